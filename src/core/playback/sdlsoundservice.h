// SPDX-License-Identifier: MIT

#pragma once

#include "core/playback/decoderprocess.h"
#include "core/playback/playreport.h"
#include "core/playback/soundfile.h"
#include "core/playback/soundservice.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace ambrel {

// The sound service on SDL2 audio, with every file decoded by a confined helper process
// (libsndfile's, see decoderprocess.h), never in the program. play() only hands the path to the
// service's worker thread. The file is opened on a thread of the request's own, so that a file
// system that never answers holds nothing else, and handed to a helper started ahead of need;
// the worker converts the decoded frames to the device's rate and streams them through a small
// ring into SDL's audio callback; memory stays constant whatever the file's length. A helper
// that crashes, garbles its answer or stops giving frames ends its own play, nothing more. A new play lets the sound
// that is playing go on until the new file is open and ready, then fades it out (`fade`) straight into the new sound; a
// new file that cannot be played ends it then, and one that takes longer than `replaceWait` to open ends it at that
// bound. Every request gets exactly one final report, after its Started if it has one. Where a sound server mixes
// streams, each sound is handed to a device of its own, so that its first frames are not queued behind what the device
// before holds; that device fades out the sound it played and is closed. The newest device is kept open after its sound
// and closed after an idle time, so that a sound server that restarts or starts later is found again. The service's end
// never waits long for the sound output, so that a program whose sound server hangs still ends.
class SdlSoundService final : public SoundService
{
public:
    struct Options {
        int deviceRate = 48000;
        // The device's buffer: a new sound is heard about one buffer (10.7 ms at 48 kHz) after
        // the device wants it. The smallest that holds without a dropout while every core is
        // busy beside it.
        int bufferFrames = 512;
        std::chrono::milliseconds fade { 5 };
        // How long a sound that plays goes on while the file that replaces it is being opened.
        std::chrono::milliseconds replaceWait { 500 };
        std::chrono::milliseconds idleClose { 10000 };
        // Told on the service's thread what became of each request.
        std::function<void(const PlayReport&)> onReport;
        // Opens a request's file, on a thread of that request's own; tests hand in one that
        // never answers, as a share whose server went away does.
        using OpenFile = std::function<SoundFile(const QByteArray& path, QString* error)>;
        OpenFile openFile = &openSoundFile;
        // The decoder helper program: the program's own, beside its executable.
        QByteArray decoderProgram = programDecoderPath();
        // How long a helper may give nothing while its sound wants frames before it is ended.
        std::chrono::milliseconds stallLimit { 2000 };
    };

    SdlSoundService();
    explicit SdlSoundService(Options options);
    ~SdlSoundService() override;

    std::uint32_t play(const char* path, std::uint32_t flags) override;

    // For tests and benchmarks: waits until every request has been dealt with and nothing
    // plays any more. False when the time ran out first.
    bool waitIdle(std::chrono::milliseconds timeout);
    // Closes the device now (it opens again at the next play).
    void closeDevice();
    // The rate the device was opened at, 0 while it is closed.
    int deviceRate() const;

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};

} // namespace ambrel
