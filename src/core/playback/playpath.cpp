// SPDX-License-Identifier: MIT

#include "core/playback/playpath.h"

namespace ambrel {

// Leaves the joining of folder and file name entirely to childPath().
QByteArray composePlayPath(const QByteArray& folderPath, const QByteArray& fileName)
{
    return childPath(folderPath, fileName);
}

} // namespace ambrel
