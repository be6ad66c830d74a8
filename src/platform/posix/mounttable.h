// SPDX-License-Identifier: MIT

#pragma once

#include "core/browse/volumes.h"

#include <QByteArray>

#include <vector>

namespace ambrel {

// The volumes of this system from /proc/self/mounts: those of parseMountTable whose mount
// point is a folder. The kernel marks the table exceptional (POLLPRI) for whoever polls it
// after a mount or an unmount; a watch waits for that on the event loop. A table that is a
// plain file is never marked.
class MountTableVolumeSource final : public VolumeSource
{
public:
    explicit MountTableVolumeSource(QByteArray mountTable = QByteArrayLiteral("/proc/self/mounts"));
    std::vector<Volume> volumes() const override;
    std::unique_ptr<QObject> watch(std::function<void()> changed) const override;

private:
    QByteArray m_mountTable;
};

// Parses mount-table text (fstab format, octal escapes in the fields) into the volumes a
// user would call drives: "/" first, then real file systems in mount-point order; pseudo
// file systems (proc, sysfs, cgroup, tmpfs, …) are left out. Where a mount point appears
// twice, the later entry is the one in force.
std::vector<Volume> parseMountTable(const QByteArray& text);

} // namespace ambrel
