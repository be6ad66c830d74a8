// SPDX-License-Identifier: MIT

#pragma once

#include "core/browse/volumes.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ambrel {

// The drive letters of this system, "C:\" and so on, each shown as "c: [LABEL]" (or the
// share's name for a network drive). Whatever has to ask a drive itself, its type and its
// label, is asked on a worker thread and awaited only up to a short bound, so an empty drive,
// a spun-down disk or a network drive that does not answer never holds up the list: such a
// drive is listed all the same, with its last known type and label or none, and a drive whose
// question still hangs gets no second one until it returns. The letters themselves come from
// the system's table, which asks no drive. A watch hears the system's broadcast of a volume
// that arrives or goes, on a hidden window of its own.
class DriveLetterVolumeSource final : public VolumeSource
{
public:
    // What the source asks of the system; tests hand in their own.
    struct Queries {
        std::function<std::uint32_t()> letters; // a bit for each letter in use, A first
        std::function<unsigned(const std::wstring& root)> type; // a DRIVE_* value
        std::function<QString(const std::wstring& root, unsigned type)> label; // empty: none
    };
    static Queries systemQueries();

    explicit DriveLetterVolumeSource(std::chrono::milliseconds answerWait = std::chrono::milliseconds(300),
                                     Queries queries = systemQueries());
    std::vector<Volume> volumes() const override;
    std::unique_ptr<QObject> watch(std::function<void()> changed) const override;

    struct Answers;

private:
    std::shared_ptr<Answers> m_answers; // shared with questions that outlive a reading
    std::chrono::milliseconds m_answerWait;
};

// The drive list's text for a drive root and its label: "c: [LABEL]", or "c:" with none.
QString driveDisplayText(const QByteArray& root, const QString& label);

} // namespace ambrel
