#pragma once

#include <QByteArrayView>
#include <QStringView>

namespace ambrel {

// File-list pattern matching as the file list has always done it: '*' matches any run of
// characters, '?' exactly one, letter case is ignored, and "*.*" means every file, also
// names without a dot.
bool matchesPattern(QStringView name, QStringView pattern);

// The same for a native name: ASCII names are matched on their bytes, others on their
// display text.
bool matchesPattern(QByteArrayView nativeName, QStringView pattern);

} // namespace ambrel
