// SPDX-License-Identifier: MIT

// The path grammar of Windows: drive roots "C:\" and shares "\\server\share\", "\" between
// the components, and letter case ignored when paths are compared.
#include "core/browse/paths.h"

#include "platform/windows/widename.h"

#include <QList>
#include <QString>

#include <vector>

namespace ambrel {

namespace {

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

struct Split {
    QByteArray root; // "C:\", "\\server\share\", "\" or empty
    QList<QByteArray> parts;
};

// Splits a path in either separator into its root and its components. The long-path prefix
// "\\?\" is taken off: the program's own paths never carry it.
Split split(const QByteArray& path)
{
    QByteArray p = path;
    p.replace('/', '\\');
    if (p.startsWith("\\\\?\\UNC\\"))
        p = "\\\\" + p.mid(8);
    else if (p.startsWith("\\\\?\\"))
        p = p.mid(4);

    Split s;
    QByteArray rest;
    if (p.size() >= 2 && isLetter(p[0]) && p[1] == ':') {
        s.root = QByteArray(1, upper(p[0])) + ":\\";
        rest = p.mid(2);
    } else if (p.startsWith("\\\\")) {
        QList<QByteArray> names;
        for (const QByteArray& n : p.mid(2).split('\\'))
            if (!n.isEmpty())
                names.push_back(n);
        if (names.size() >= 2) {
            s.root = "\\\\" + names[0] + '\\' + names[1] + '\\';
            names.remove(0, 2);
        } else {
            s.root = "\\\\";
        }
        rest = names.join('\\');
    } else if (p.startsWith('\\')) {
        s.root = "\\";
        rest = p;
    } else {
        rest = p;
    }
    for (const QByteArray& part : rest.split('\\')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!s.parts.isEmpty())
                s.parts.pop_back();
            continue;
        }
        s.parts.push_back(part);
    }
    return s;
}

QString comparable(const QByteArray& path)
{
    const std::u16string wide = utf16FromWtf8(path);
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

} // namespace

const char kPathSeparator = '\\';

QByteArray cleanFolderPath(const QByteArray& path)
{
    const Split s = split(path);
    return s.root + s.parts.join('\\');
}

std::vector<QByteArray> folderChain(const QByteArray& folder)
{
    const Split s = split(folder);
    std::vector<QByteArray> chain { s.root };
    QByteArray path = s.root;
    for (const QByteArray& part : s.parts) {
        path = childPath(path, part);
        chain.push_back(path);
    }
    return chain;
}

bool isWithin(const QByteArray& folder, const QByteArray& ancestor)
{
    const QString f = comparable(folder);
    const QString a = comparable(ancestor);
    if (!f.startsWith(a, Qt::CaseInsensitive))
        return false;
    return f.size() == a.size() || a.endsWith(u'\\') || f.at(a.size()) == u'\\';
}

bool isHiddenName(QByteArrayView)
{
    return false;
}

QByteArray fileUrlPart(const QByteArray& path)
{
    // C:\SOUNDS\DING.WAV gives ///C:/SOUNDS/DING.WAV; \\srv\music\a.wav gives //srv/music/a.wav.
    QByteArray p = path;
    p.replace('\\', '/');
    return p.startsWith("//") ? p : "///" + p;
}

} // namespace ambrel
