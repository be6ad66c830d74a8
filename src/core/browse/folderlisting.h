// SPDX-License-Identifier: MIT

#pragma once

#include "core/browse/filesystem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <string>
#include <vector>

namespace ambrel {

// The lists' order is case-insensitive and numeric (take2 before take10) on the names'
// characters, a replacement character standing for each byte that is not UTF-8; names that
// compare equal so are ordered by their bytes.

// The files (not folders) of a listing whose names match `pattern`, without hidden (dot)
// files, in the lists' order, as rows into the listing's table, which they share: no string
// and no second slot per name. `longest`, where given, gets the row of a name with the most
// characters (0 when there are none): the likeliest to be the widest.
EntryRows matchingFileTable(const Listing& listing, QStringView pattern, size_t* longest = nullptr);

// The subfolders of a listing, without hidden ones, in the lists' order.
std::vector<QByteArray> visibleSubfolders(const Listing& listing);

// A key whose plain byte order is the lists' order on the name's characters:
// case-insensitive, with runs of the digits 0-9 compared by their value.
std::string naturalSortKey(QByteArrayView nativeName);

} // namespace ambrel
