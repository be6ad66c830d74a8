#include "playpath.h"

namespace ambrel {

QByteArray composePlayPath(const QByteArray& folderPath, const QByteArray& fileName)
{
    const bool endsInSeparator = folderPath.endsWith(kPathSeparator);
    return endsInSeparator ? folderPath + fileName : folderPath + kPathSeparator + fileName;
}

} // namespace ambrel
