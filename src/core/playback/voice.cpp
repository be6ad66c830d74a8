// SPDX-License-Identifier: MIT

#include "core/playback/voice.h"

#include "core/playback/decodestream.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>

namespace ambrel {

std::unique_ptr<Voice> Voice::make(PlayRequest request, std::shared_ptr<PlaySource> source, int fileRate,
                                   int deviceRate, QString* error)
{
    SDL_AudioStream* converter = SDL_NewAudioStream(AUDIO_F32SYS, 2, fileRate, AUDIO_F32SYS, 2, deviceRate);
    if (!converter) {
        *error = QString::fromUtf8(SDL_GetError());
        source->abandon();
        return nullptr;
    }
    return std::unique_ptr<Voice>(new Voice(std::move(request), std::move(source), converter));
}

Voice::Voice(PlayRequest r, std::shared_ptr<PlaySource> s, SDL_AudioStream* converter)
    : MixerVoice(kRingFrames)
    , request(std::move(r))
    , m_source(std::move(s))
    , m_converter(converter)
{
}

Voice::~Voice()
{
    SDL_FreeAudioStream(m_converter);
    m_source->abandon();
}

void Voice::feed(Buffers& buffers, std::size_t target)
{
    const std::size_t decodeFrames = buffers.decoded.size() / 2;
    const std::size_t transferFrames = buffers.converted.size() / 2;
    while (!decodeDone.load(std::memory_order_relaxed) && ring.readable() < target) {
        const int available = SDL_AudioStreamAvailable(m_converter);
        if (available > 0) {
            const std::size_t room = std::min(ring.writable(), transferFrames);
            if (room == 0)
                return;
            const int bytes = static_cast<int>(
                std::min<std::size_t>(static_cast<std::size_t>(available), room * 2 * sizeof(float)));
            const int got = SDL_AudioStreamGet(m_converter, buffers.converted.data(), bytes);
            if (got <= 0)
                return;
            const std::size_t frames = static_cast<std::size_t>(got) / (2 * sizeof(float));
            // The rate converter can overshoot full scale a little.
            boundSamples(buffers.converted.data(), frames * 2);
            ring.write(buffers.converted.data(), frames);
            continue;
        }
        if (m_inputDone) {
            decodeDone.store(true, std::memory_order_release);
            return;
        }
        if (ring.writable() == 0)
            return;
        bool ended = false;
        const std::size_t n = m_source->read(buffers.decoded.data(), decodeFrames, &ended);
        if (n > 0) {
            SDL_AudioStreamPut(m_converter, buffers.decoded.data(), static_cast<int>(n * 2 * sizeof(float)));
        } else if (ended) {
            SDL_AudioStreamFlush(m_converter);
            m_inputDone = true;
        } else {
            return; // the file is slow: the source has nothing yet
        }
    }
}

} // namespace ambrel
