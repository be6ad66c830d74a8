// SPDX-License-Identifier: MIT

#pragma once

#include "core/browse/paths.h"

#include <QByteArray>

namespace ambrel {

// The full path of a file in a folder: the folder path, one separator unless the folder
// path already ends in one, then the file name. Nothing is checked: an empty file name
// gives the folder path with a trailing separator.
QByteArray composePlayPath(const QByteArray& folderPath, const QByteArray& fileName);

} // namespace ambrel
