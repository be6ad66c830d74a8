// SPDX-License-Identifier: MIT

#pragma once

// The program's main window as the program runs it (the real file system, volumes, clock
// and sound service), starting in a folder of the benchmark's choosing.

#include "../tests/builtdecoder.h"
#include "core/playback/sdlsoundservice.h"
#include "ui/app/mainform.h"

namespace bench {

struct ProgramWindow {
    ambrel::SdlSoundService sound { withBuiltDecoder() };
    ambrel::MainForm window;

    explicit ProgramWindow(const QByteArray& startFolder)
        : window(environment(sound, startFolder))
    {
        window.showAtStart();
    }

    static ambrel::Environment environment(ambrel::SoundService& sound, const QByteArray& startFolder)
    {
        ambrel::Environment env = ambrel::systemEnvironment(sound);
        env.startFolder = startFolder;
        return env;
    }
};

} // namespace bench
