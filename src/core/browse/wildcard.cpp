// SPDX-License-Identifier: MIT

#include "core/browse/wildcard.h"

#include "core/browse/filesystem.h"

#include <QString>

#include <algorithm>

namespace ambrel {

namespace {

bool sameLetter(QChar a, QChar b)
{
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

bool sameLetter(char a, QChar b)
{
    return asciiLower(char16_t(static_cast<unsigned char>(a))) == asciiLower(b.unicode());
}

bool matchesAll(QStringView pattern)
{
    return pattern == u"*.*" || pattern == u"*";
}

// Iterative glob with single-star backtracking: linear in practice, no recursion.
template <typename Name> bool glob(const Name& name, QStringView pattern)
{
    qsizetype n = 0, p = 0;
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
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// A pattern of one leading '*' and then no wildcard ("*.wav"): a name matches it exactly when
// its last characters match the rest letter for letter, which is checked from the end without
// the general loop.
bool isStarThenLiteral(QStringView pattern)
{
    return pattern.size() > 1 && pattern[0] == u'*'
        && std::none_of(pattern.begin() + 1, pattern.end(), [](QChar c) { return c == u'*' || c == u'?'; });
}

template <typename Name> bool endsLike(const Name& name, QStringView literal)
{
    if (name.size() < literal.size())
        return false;
    const qsizetype from = name.size() - literal.size();
    for (qsizetype k = 0; k < literal.size(); ++k)
        if (!sameLetter(name[from + k], literal[k]))
            return false;
    return true;
}

template <typename Name> bool match(const Name& name, QStringView pattern)
{
    return isStarThenLiteral(pattern) ? endsLike(name, pattern.sliced(1)) : glob(name, pattern);
}

} // namespace

bool matchesPattern(QByteArrayView nativeName, QStringView pattern)
{
    if (matchesAll(pattern))
        return true;
    if (isAscii(nativeName))
        return match(nativeName, pattern);
    return match(displayName(nativeName), pattern);
}

Wildcard::Wildcard(QStringView pattern)
    : m_pattern(pattern.toString())
{
    if (ambrel::matchesAll(pattern)) {
        m_kind = Kind::All;
    } else if (isStarThenLiteral(pattern)
               && std::all_of(pattern.begin() + 1, pattern.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        m_kind = Kind::AsciiEnd;
        for (const QChar c : pattern.sliced(1))
            m_end += asciiLower(static_cast<char>(c.unicode()));
    }
}

bool Wildcard::matches(QByteArrayView nativeName) const
{
    if (m_kind == Kind::All)
        return true;
    if (m_kind == Kind::AsciiEnd && nativeName.size() >= m_end.size()) {
        // Where the name's last bytes are ASCII they are its last characters whatever comes
        // before them, and an ASCII letter matches only itself in either case: the bytes settle
        // it. Other characters can fold to ASCII letters; those take the general way.
        const QByteArrayView end = nativeName.last(m_end.size());
        if (isAscii(end)) {
            for (qsizetype k = 0; k < end.size(); ++k) {
                if (asciiLower(end[k]) != m_end[k])
                    return false;
            }
            return true;
        }
    } else if (m_kind == Kind::AsciiEnd) {
        return false; // fewer bytes than the end has characters: fewer characters too
    }
    return matchesPattern(nativeName, m_pattern);
}

} // namespace ambrel
