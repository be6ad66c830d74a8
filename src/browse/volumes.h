#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace ambrel {

// A mounted volume: what the drive list calls a drive. Its identity is the mount point,
// in the file system's own bytes.
struct Volume {
    QByteArray mountPoint;
    QByteArray fsType;
};

// Where the drive list gets its volumes from; tests hand in a fixed set.
class VolumeSource
{
public:
    virtual ~VolumeSource() = default;
    virtual std::vector<Volume> volumes() const = 0;
};

// The volumes of this system from /proc/self/mounts.
class MountTableVolumeSource final : public VolumeSource
{
public:
    explicit MountTableVolumeSource(QByteArray mountTable = QByteArrayLiteral("/proc/self/mounts"));
    std::vector<Volume> volumes() const override;

private:
    QByteArray m_mountTable;
};

// Parses mount-table text (fstab format, octal escapes in the fields) into the volumes a
// user would call drives: "/" first, then real file systems in mount-point order; pseudo
// file systems (proc, sysfs, cgroup, tmpfs, …) and duplicate mount points are left out.
std::vector<Volume> parseMountTable(const QByteArray& text);

// The volume that holds `path`: the one with the longest mount point that is a prefix of it
// on a component boundary. Returns an index into `volumes`, or -1.
int volumeOf(const std::vector<Volume>& volumes, const QByteArray& path);

// True when `folder` is `ancestor` itself or lies below it.
bool isWithin(const QByteArray& folder, const QByteArray& ancestor);

} // namespace ambrel
