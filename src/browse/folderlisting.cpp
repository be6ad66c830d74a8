#include "folderlisting.h"

#include "wildcard.h"


#include <QList>

#include <algorithm>

namespace ambrel {

int naturalCompare(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            // Runs of digits compare by value: skip leading zeros, then the longer run is
            // larger, then the first differing digit decides.
            while (i < a.size() && a[i] == u'0')
                ++i;
            while (j < b.size() && b[j] == u'0')
                ++j;
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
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

void sortForDisplay(std::vector<NamedEntry>& entries)
{
    std::sort(entries.begin(), entries.end(), [](const NamedEntry& a, const NamedEntry& b) {
        const int c = naturalCompare(a.display, b.display);
        return c != 0 ? c < 0 : a.name < b.name;
    });
}

namespace {

std::vector<NamedEntry> visibleEntries(const Listing& listing, bool folders, QStringView pattern)
{
    std::vector<NamedEntry> out;
    out.reserve(listing.entries.size());
    for (const DirEntry& e : listing.entries) {
        if (e.isFolder != folders || e.name.startsWith('.'))
            continue;
        QString display = displayName(e.name);
        if (!folders && !matchesPattern(display, pattern))
            continue;
        out.push_back({ e.name, std::move(display) });
    }
    sortForDisplay(out);
    return out;
}

} // namespace

std::vector<NamedEntry> matchingFiles(const Listing& listing, QStringView pattern)
{
    return visibleEntries(listing, false, pattern);
}

std::vector<NamedEntry> visibleSubfolders(const Listing& listing)
{
    return visibleEntries(listing, true, {});
}

QByteArray childPath(const QByteArray& folder, const QByteArray& name)
{
    if (folder.endsWith('/'))
        return folder + name;
    return folder + '/' + name;
}

QByteArray cleanFolderPath(const QByteArray& path)
{
    std::vector<QByteArray> parts;
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    QByteArray out;
    for (const QByteArray& part : parts)
        out += '/' + part;
    return out.isEmpty() ? QByteArrayLiteral("/") : out;
}

std::vector<QByteArray> folderChain(const QByteArray& folder)
{
    std::vector<QByteArray> chain { QByteArrayLiteral("/") };
    const QByteArray clean = cleanFolderPath(folder);
    for (qsizetype i = 1; i < clean.size(); ++i) {
        if (clean[i] == '/')
            chain.push_back(clean.left(i));
    }
    if (clean != "/")
        chain.push_back(clean);
    return chain;
}

} // namespace ambrel
