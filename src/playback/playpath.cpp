/*
 * Joins a folder and a file name by childPath's rules alone.
 */
#include "playpath.h"

namespace ambrel {

QByteArray composePlayPath(const QByteArray& folderPath, const QByteArray& fileName)
{
    return childPath(folderPath, fileName);
}

} // namespace ambrel
