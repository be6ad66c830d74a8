// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace ambrel {

// The file list's pattern matching, for a native name: '*' matches any run of characters
// (none too), '?' exactly one, letter case is ignored, and "*.*" means every file, also names
// without a dot. ASCII names are matched on their bytes, others on their display text.
bool matchesPattern(QByteArrayView nativeName, QStringView pattern);

// Whether `pattern` matches every name ("*.*" or "*"), so that a listing need not be matched.
bool matchesEveryName(QStringView pattern);

} // namespace ambrel
