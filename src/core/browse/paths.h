// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace ambrel {

// The grammar of native folder paths, as the lists and play use it. One declaration here;
// each platform implements it in its own paths.cpp.

// The separator between a folder and the names within it.
extern const char kPathSeparator;

// `folder` joined with a child name: one separator between them unless `folder` already ends
// in one (as a root does).
inline QByteArray childPath(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith(kPathSeparator) ? folder + name : folder + kPathSeparator + name;
}

// An absolute folder path in its plain form: no doubled or trailing separators, no "." or
// ".." components; the root keeps its own form.
QByteArray cleanFolderPath(const QByteArray& path);

// The chain from the root down to `folder` itself: "/", "/home", "/home/ann".
std::vector<QByteArray> folderChain(const QByteArray& folder);

// True when `folder` is `ancestor` itself or lies below it.
bool isWithin(const QByteArray& folder, const QByteArray& ancestor);

// True for a name that the lists leave out by its form alone: dot names on POSIX. (Windows
// marks hidden files by an attribute, which its file system reads.)
bool isHiddenName(QByteArrayView name);

// What follows "file:" in the URL of the file at the absolute path `path`, before
// percent-encoding: the path with '/' between its names, after an empty authority ("///" then
// the path) or a share's server ("//server/share/..."). The names' bytes are kept as they are.
QByteArray fileUrlPart(const QByteArray& path);

} // namespace ambrel
