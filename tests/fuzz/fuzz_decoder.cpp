// SPDX-License-Identifier: MIT

// libFuzzer harness over the decoder helper's open-and-decode path and what the program makes
// of its frames: whatever the bytes, the decoder either refuses them or yields at most the
// frames asked for, which the program's bound makes finite and within full scale, and the
// rate converter takes them.
#include "../memorysource.h"
#include "core/playback/decodestream.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString error;
    auto decoder = decodeMemory(data, size, &error);
    if (!decoder)
        return 0;
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_F32SYS, 2, decoder->sampleRate(), AUDIO_F32SYS, 2, 48000);
    if (!stream)
        std::abort(); // every rate the decoder lets through must be convertible
    std::vector<float> buffer(2 * 1024);
    std::vector<float> out(2 * 8192);
    std::int64_t total = 0;
    // Bounded work per input, whatever the header claims.
    while (total < (1 << 18)) {
        const std::int64_t n = decoder->readStereo(buffer.data(), 1024);
        if (n <= 0)
            break;
        if (n > 1024)
            std::abort();
        ambrel::boundSamples(buffer.data(), static_cast<size_t>(n) * 2);
        for (std::int64_t i = 0; i < n * 2; ++i) {
            if (!std::isfinite(buffer[static_cast<size_t>(i)]) || std::fabs(buffer[static_cast<size_t>(i)]) > 1.0f)
                std::abort();
        }
        total += n;
        SDL_AudioStreamPut(stream, buffer.data(), static_cast<int>(n * 2 * sizeof(float)));
        while (SDL_AudioStreamAvailable(stream) > 0)
            SDL_AudioStreamGet(stream, out.data(), static_cast<int>(out.size() * sizeof(float)));
    }
    SDL_AudioStreamFlush(stream);
    while (SDL_AudioStreamAvailable(stream) > 0)
        SDL_AudioStreamGet(stream, out.data(), static_cast<int>(out.size() * sizeof(float)));
    SDL_FreeAudioStream(stream);
    return 0;
}
