// SPDX-License-Identifier: MIT

#include "core/browse/paths.h"

#include <QList>

namespace ambrel {

// Works on slash-separated paths as plain bytes, without asking the file system, so links are not
// resolved. folderChain() cleans its input through cleanFolderPath(), while isWithin() compares
// its arguments as they come.
const char kPathSeparator = '/';

QByteArray cleanFolderPath(const QByteArray& path)
{
    std::vector<QByteArray> parts;
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        // A ".." at the root is dropped: "/a/../../b" becomes "/b".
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
    // Starts past the leading slash, so "/a/b" gives "/", "/a", "/a/b".
    for (qsizetype i = 1; i < clean.size(); ++i) {
        if (clean[i] == '/')
            chain.push_back(clean.left(i));
    }
    if (clean != "/")
        chain.push_back(clean);
    return chain;
}

bool isWithin(const QByteArray& folder, const QByteArray& ancestor)
{
    if (ancestor == "/")
        return folder.startsWith('/');
    // The slash check keeps "/running" out of "/run"; at() stays in range because equal paths were
    // accepted before it.
    return folder == ancestor || (folder.startsWith(ancestor) && folder.at(ancestor.size()) == '/');
}

bool isHiddenName(QByteArrayView name)
{
    return name.startsWith('.');
}

QByteArray fileUrlPart(const QByteArray& path)
{
    return "//" + path;
}

} // namespace ambrel
