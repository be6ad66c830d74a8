#include "folderlisting.h"

#include "wildcard.h"

#include <QCollator>

#include <algorithm>

namespace ambrel {

void sortForDisplay(std::vector<NamedEntry>& entries)
{
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setIgnorePunctuation(false);
    std::sort(entries.begin(), entries.end(), [&](const NamedEntry& a, const NamedEntry& b) {
        const int c = collator.compare(a.display, b.display);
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
