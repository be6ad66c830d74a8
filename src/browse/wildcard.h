#pragma once

#include <QStringView>

namespace ambrel {

// File-list pattern matching as the file list has always done it: '*' matches any run of
// characters, '?' exactly one, letter case is ignored, and "*.*" means every file, also
// names without a dot.
bool matchesPattern(QStringView name, QStringView pattern);

} // namespace ambrel
