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

// One pattern matched against many native names, as matchesPattern() does: what kind of
// pattern it is is worked out once.
class Wildcard
{
public:
    explicit Wildcard(QStringView pattern);
    bool matchesAll() const { return m_kind == Kind::All; }
    bool matches(QByteArrayView nativeName) const;

private:
    enum class Kind { All, AsciiEnd, Other };
    QString m_pattern;
    Kind m_kind = Kind::Other;
    QByteArray m_end; // AsciiEnd: the pattern after its star, in lower case
};

} // namespace ambrel
