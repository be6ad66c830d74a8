#include "folderlisting.h"

#include "paths.h"
#include "wildcard.h"

#include <QList>

#include <algorithm>

namespace ambrel {

int naturalCompare(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Runs of digits compare by value: skip leading zeros, then the longer run is
            // larger, then the first differing digit decides.
            while (i < a.size() && a[i] == u'0')
                ++i;
            while (j < b.size() && b[j] == u'0')
                ++j;
            qsizetype ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei]))
                ++ei;
            while (ej < b.size() && isDigit(b[ej]))
                ++ej;
            if (ei - i != ej - j)
                return ei - i < ej - j ? -1 : 1;
            for (; i < ei; ++i, ++j)
                if (a[i] != b[j])
                    return a[i] < b[j] ? -1 : 1;
            continue;
        }
        const char32_t ca = a[i].toCaseFolded().unicode();
        const char32_t cb = b[j].toCaseFolded().unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

namespace {

bool isAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Appends a digit run as '0', the count of its significant digits, then those digits, so
// that runs compare by value in plain byte order.
template <typename Digits>
void appendDigitRun(std::string& key, const Digits& digits, qsizetype begin, qsizetype end, qsizetype& next)
{
    while (begin < end && digits(begin) == '0')
        ++begin;
    qsizetype stop = begin;
    while (stop < end && digits(stop) >= '0' && digits(stop) <= '9')
        ++stop;
    key.push_back('0');
    key.push_back(static_cast<char>(std::min<qsizetype>(stop - begin, 0xff)));
    for (qsizetype i = begin; i < stop; ++i)
        key.push_back(static_cast<char>(digits(i)));
    next = stop;
}

} // namespace

std::string naturalSortKey(const QByteArray& nativeName)
{
    std::string key;
    key.reserve(static_cast<size_t>(nativeName.size()) + 4);
    if (isAscii(nativeName)) {
        // The common case, byte by byte.
        const auto at = [&](qsizetype i) { return nativeName[i]; };
        for (qsizetype i = 0; i < nativeName.size();) {
            const char c = nativeName[i];
            if (c >= '0' && c <= '9') {
                appendDigitRun(key, at, i, nativeName.size(), i);
            } else {
                key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
                ++i;
            }
        }
        return key;
    }
    // Other names: fold the display text, and keep it in UTF-8, whose byte order is the
    // order of the code points.
    const QString text = displayName(nativeName);
    const auto at = [&](qsizetype i) { return text[i].unicode() < 0x80 ? static_cast<char>(text[i].unicode()) : '\0'; };
    for (qsizetype i = 0; i < text.size();) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            appendDigitRun(key, at, i, text.size(), i);
            continue;
        }
        qsizetype n = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            n = 2;
        key += text.mid(i, n).toCaseFolded().toStdString();
        i += n;
    }
    return key;
}

void sortForDisplay(std::vector<QByteArray>& names)
{
    struct Keyed {
        std::string key;
        QByteArray name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (QByteArray& n : names) {
        std::string key = naturalSortKey(n);
        keyed.push_back({ std::move(key), std::move(n) });
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int c = a.key.compare(b.key);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        names[i] = std::move(keyed[i].name);
}

namespace {

std::vector<QByteArray> visibleEntries(const Listing& listing, bool folders, QStringView pattern)
{
    std::vector<QByteArray> out;
    out.reserve(listing.entries.size());
    for (const DirEntry& e : listing.entries) {
        if (e.isFolder != folders || isHiddenName(e.name))
            continue;
        if (!folders && !matchesPattern(e.name, pattern))
            continue;
        out.push_back(e.name);
    }
    sortForDisplay(out);
    return out;
}

} // namespace

std::vector<QByteArray> matchingFiles(const Listing& listing, QStringView pattern)
{
    return visibleEntries(listing, false, pattern);
}

std::vector<QByteArray> visibleSubfolders(const Listing& listing)
{
    return visibleEntries(listing, true, {});
}

} // namespace ambrel
