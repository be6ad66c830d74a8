// SPDX-License-Identifier: MIT

#include "core/browse/wildcard.h"

#include "core/browse/filesystem.h"

#include <QString>

namespace ambrel {

namespace {

bool sameLetter(QChar a, QChar b)
{
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

bool sameLetter(char a, QChar b)
{
    // The byte goes through unsigned char first, because a plain char may be signed and a negative
    // value would widen to a different UTF-16 unit.
    return asciiLower(char16_t(static_cast<unsigned char>(a))) == asciiLower(b.unicode());
}

// Iterative glob with single-star backtracking: linear in practice, no recursion.
template <typename Name> bool glob(const Name& name, QStringView pattern)
{
    qsizetype n = 0, p = 0;
    // starP is the place of the last '*' seen and starN the name position up to which that star
    // has swallowed; -1 means no star to go back to.
    qsizetype starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || (pattern[p] != u'*' && sameLetter(name[n], pattern[p])))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            // The star takes one more character and the rest is tried again: "aab" against "*ab"
            // fails at the second 'a', restarts there and matches.
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool matchesPattern(QByteArrayView nativeName, QStringView pattern)
{
    // Asked before the glob, which would take "*.*" literally and refuse a name without a dot.
    if (matchesEveryName(pattern))
        return true;
    if (isAscii(nativeName))
        return glob(nativeName, pattern);
    return glob(displayName(nativeName), pattern);
}

bool matchesEveryName(QStringView pattern)
{
    return pattern == u"*.*" || pattern == u"*";
}

} // namespace ambrel
