// SPDX-License-Identifier: MIT

#pragma once

#include "core/browse/volumes.h"

#include <chrono>
#include <memory>

namespace ambrel {

// The drive letters of this system, "C:\" and so on, each shown as "c: [LABEL]" (or the
// share's name for a network drive). A drive's label is asked for on a worker thread and
// awaited only up to a short bound, so an empty drive, a spun-down disk or a network drive
// that does not answer never holds up the list: such a drive shows its last known label,
// or none, and a drive whose query still hangs gets no second one until it returns.
class DriveLetterVolumeSource final : public VolumeSource
{
public:
    explicit DriveLetterVolumeSource(std::chrono::milliseconds labelWait = std::chrono::milliseconds(300));
    std::vector<Volume> volumes() const override;

    struct Labels;

private:
    std::shared_ptr<Labels> m_labels; // shared with queries that outlive a reading
    std::chrono::milliseconds m_labelWait;
};

// The drive list's text for a drive root and its label: "c: [LABEL]", or "c:" with none.
QString driveDisplayText(const QByteArray& root, const QString& label);

} // namespace ambrel
