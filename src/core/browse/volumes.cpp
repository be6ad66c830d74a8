// SPDX-License-Identifier: MIT

#include "core/browse/volumes.h"

#include "core/browse/filesystem.h"
#include "core/browse/paths.h"

namespace ambrel {

int volumeOf(const std::vector<Volume>& volumes, const QByteArray& path)
{
    // -1 stands for no volume found, and it also marks that there is no earlier match whose length
    // could be compared.
    int best = -1;
    for (int i = 0; i < static_cast<int>(volumes.size()); ++i) {
        const QByteArray& mp = volumes[static_cast<size_t>(i)].mountPoint;
        // With "/" and "/mnt/usb" in the list, "/mnt/usb/a" gets the second; of two equal mount
        // points the earlier index stays.
        if (isWithin(path, mp) && (best < 0 || mp.size() > volumes[static_cast<size_t>(best)].mountPoint.size()))
            best = i;
    }
    return best;
}

std::unique_ptr<QObject> VolumeSource::watch(std::function<void()> changed) const
{
    Q_UNUSED(changed);
    return nullptr;
}

QString volumeDisplayText(const Volume& volume)
{
    return volume.display.isEmpty() ? displayName(volume.mountPoint) : visibleText(volume.display);
}

} // namespace ambrel
