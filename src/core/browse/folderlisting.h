// SPDX-License-Identifier: MIT

#pragma once

#include "core/browse/filesystem.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>
#include <string>
#include <vector>

namespace ambrel {

// The files (not folders) of a listing whose names match `pattern`, without hidden (dot)
// files, sorted case-insensitively and numerically (take2 before take10).
// Names are the native bytes; their display text is made only when a row is drawn.
std::vector<QByteArray> matchingFiles(const Listing& listing, QStringView pattern);
// The same as a table that shares the listing's bytes: no string per name.
DirEntries matchingFileTable(const Listing& listing, QStringView pattern);

// The subfolders of a listing, without hidden ones, sorted like the files.
std::vector<QByteArray> visibleSubfolders(const Listing& listing);

// A key whose plain byte order is the lists' order on the name's display text:
// case-insensitive, with runs of the digits 0-9 compared by their value.
std::string naturalSortKey(const QByteArray& nativeName);

// Sorts native names in the lists' order: case-insensitive and numeric, ties broken by the
// bytes.
void sortForDisplay(std::vector<QByteArray>& names);

// Puts each listing's entries in the lists' order while the folder is still being read: the
// parts the inner file system hands on are keyed and sorted on a thread of their own beside
// the scan, so that what is left when the scan ends is the last part and a merge. The lists
// take their rows from that order (the order they would sort them to themselves). Listings
// of an inner file system that hands no parts, and small folders, come without an order.
class SortedScanFileSystem final : public FileSystem
{
public:
    explicit SortedScanFileSystem(std::shared_ptr<const FileSystem> inner);
    Listing list(const QByteArray& folder) const override;

private:
    std::shared_ptr<const FileSystem> m_inner;
};

} // namespace ambrel
