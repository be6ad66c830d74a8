// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ambrel {

// A mounted volume: what the drive list calls a drive. Its identity is the mount point,
// in the file system's own bytes.
struct Volume {
    QByteArray mountPoint;
    QByteArray fsType;
    QString display = {}; // the drive list's text; empty: the mount point's display form

    bool operator==(const Volume&) const = default;
};

// The text the drive list shows for a volume.
QString volumeDisplayText(const Volume& volume);

// Where the drive list gets its volumes from; tests hand in a fixed set.
class VolumeSource
{
public:
    virtual ~VolumeSource() = default;
    virtual std::vector<Volume> volumes() const = 0;
    // Starts telling `changed`, on the calling thread from its event loop, each time the
    // system's volumes may have come or gone; the telling lasts as long as the returned object.
    // The system announces such changes, so a watch costs nothing while none happens. Null
    // where the source cannot tell: its volumes are then known only when read.
    virtual std::unique_ptr<QObject> watch(std::function<void()> changed) const;
};

// The volume that holds `path`: the one with the longest mount point that is a prefix of it
// on a component boundary. Returns an index into `volumes`, or -1.
int volumeOf(const std::vector<Volume>& volumes, const QByteArray& path);

} // namespace ambrel
