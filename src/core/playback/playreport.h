// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>

namespace ambrel {

// One call of play(), as the sound service keeps it from the call until its final report.
struct PlayRequest {
    std::uint64_t id = 0; // 1 for the first play of the service, counting up
    QByteArray path;
    std::chrono::steady_clock::time_point requested;
};

// What became of one play request, as the sound service tells it to whoever listens.
enum class PlayOutcome {
    Started, // the first frames reached the device
    Finished, // played to its end
    Replaced, // cut off (with a fade) or never started because a newer play came
    NotPlayable, // no sound could be had from the path; `detail` says why
    NoDevice, // no sound output could be opened; `detail` says why
    DeviceLost, // the output went away while it played
    Stopped, // the device was closed, or the service ended, before it played to its end
};

struct PlayReport {
    PlayRequest request;
    PlayOutcome outcome = PlayOutcome::Started;
    QString detail;
    std::chrono::steady_clock::time_point when;
};

} // namespace ambrel
