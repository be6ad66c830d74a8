// SPDX-License-Identifier: MIT

// Plays sound files through one of the program's sound services, for the end-to-end sound
// test under Wine:  ambrel_playfile sdl|winmm SECONDS PATH...
// Each path (wide, as the system gives it) goes to play() as the program's WTF-8, then the
// tool waits SECONDS before the next. It prints each call's result.
#include "builtdecoder.h"
#include "core/playback/sdlsoundservice.h"
#include "platform/windows/winapi.h"
#include "platform/windows/winmmsoundservice.h"

#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 4) {
        std::fprintf(stderr, "usage: ambrel_playfile sdl|winmm SECONDS PATH...\n");
        return 2;
    }
    const std::wstring kind = argv[1];
    std::unique_ptr<ambrel::SoundService> service;
    if (kind == L"sdl")
        service = std::make_unique<ambrel::SdlSoundService>(withBuiltDecoder());
    else if (kind == L"winmm")
        service = std::make_unique<ambrel::WinmmSoundService>();
    else
        return 2;
    const double seconds = std::wcstod(argv[2], nullptr);
    for (int i = 3; i < argc; ++i) {
        const QByteArray path = ambrel::programName(argv[i]);
        const std::uint32_t result = service->play(path.constData(), ambrel::SND_ASYNC);
        std::printf("play %d -> %u\n", i - 2, static_cast<unsigned>(result));
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
    LocalFree(argv);
    return 0;
}
