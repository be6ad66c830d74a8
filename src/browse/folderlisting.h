#pragma once

#include "filesystem.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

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

} // namespace ambrel
