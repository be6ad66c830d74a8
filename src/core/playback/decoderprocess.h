// SPDX-License-Identifier: MIT

#pragma once

#include "core/playback/soundfile.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace ambrel {

// One decoder helper process (the program `ambrel-decoder`), started ahead of need, confined
// by itself and by the way it is started, and handed one file. Everything it says is read
// through read() and trusted no further than decodestream.h checks it. The process is the
// object's: destroying the object ends the process if it still runs and reaps it. Each
// platform implements it in its own folder (platform/<name>/decoderprocess.cpp).
class DecoderProcess
{
public:
    virtual ~DecoderProcess() = default;

    // Hands the helper its own copy of `file`. False when the helper is gone.
    virtual bool hand(const SoundFile& file) = 0;

    // Up to `count` bytes of the helper's answer, waiting at most `timeout` for the first:
    // the bytes read, 0 once the helper has closed its end, -1 when the time ran out.
    virtual std::int64_t read(void* into, std::size_t count, std::chrono::milliseconds timeout) = 0;

    // Ends the helper now.
    virtual void kill() = 0;

    // How the helper ended ("exited with 1", "ended by signal 11"), for a report; waits for
    // it to end, so only for after it has closed its end or was killed.
    virtual QString exitText() = 0;

    // The system's id of the process.
    virtual std::int64_t id() const = 0;
};

// Starts the helper program at `program` (a native path). nullptr, with the reason, when it
// cannot be started.
std::unique_ptr<DecoderProcess> startDecoderProcess(const QByteArray& program, QString* error);

// Where the program's own helper is: beside the program's executable as installed, never
// found through the environment or a search path.
QByteArray programDecoderPath();

} // namespace ambrel
