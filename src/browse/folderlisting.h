#pragma once

#include "filesystem.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <vector>

namespace ambrel {

// A name as the lists keep it: the native bytes for identity, the text for display.
struct NamedEntry {
    QByteArray name;
    QString display;
};

// The files (not folders) of a listing whose names match `pattern`, without hidden (dot)
// files, sorted case-insensitively and numerically (take2 before take10).
std::vector<NamedEntry> matchingFiles(const Listing& listing, QStringView pattern);

// The subfolders of a listing, without hidden ones, sorted like the files.
std::vector<NamedEntry> visibleSubfolders(const Listing& listing);

// Case-insensitive comparison in which runs of digits compare by their value.
int naturalCompare(QStringView a, QStringView b);

// Sorts in the lists' order: case-insensitive and numeric, ties broken by the bytes.
void sortForDisplay(std::vector<NamedEntry>& entries);

// `folder` joined with a child name, with exactly one separator between them.
QByteArray childPath(const QByteArray& folder, const QByteArray& name);

// An absolute folder path in its plain form: no doubled or trailing separators, no "." or
// ".." components; "/" for the root.
QByteArray cleanFolderPath(const QByteArray& path);

// The chain from the root down to `folder` itself: "/", "/home", "/home/ann".
std::vector<QByteArray> folderChain(const QByteArray& folder);

} // namespace ambrel
