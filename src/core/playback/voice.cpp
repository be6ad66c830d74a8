// SPDX-License-Identifier: MIT

#include "core/playback/voice.h"

#include "core/playback/decodestream.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>

namespace ambrel {

namespace {

// SDL2's converter takes its input 512 frames at a time and makes all of a piece's output at
// once: from a rate far below the device's that is a great deal of memory (196 MB a piece
// from 1 Hz to 48 kHz). A file slower than this is first brought up to a whole multiple of
// its rate at least as fast, by linear interpolation; each piece is then at most ~400 kB.
constexpr int kMinConverterRate = 1000;

// SDL2's converter converts its input in pieces of 512 frames or more, gathered in a staging
// buffer, but takes a larger part handed to it while that buffer is empty as it comes, and
// its flush lets out the frames it holds back for its filter only from a staging buffer that
// is not empty. Handed over in smaller parts, the input is always staged: what comes out
// does not depend on how the file's frames arrived, and the flush at the end lets all of it
// out (with one frame of silence put last, in case the input filled a whole piece).
constexpr std::size_t kConverterPiece = 256;

} // namespace

std::unique_ptr<Voice> Voice::make(PlayRequest request, std::shared_ptr<PlaySource> source, int fileRate,
                                   int deviceRate, QString* error)
{
    const int stretch
        = fileRate > 0 && fileRate < kMinConverterRate ? (kMinConverterRate + fileRate - 1) / fileRate : 1;
    SDL_AudioStream* converter = SDL_NewAudioStream(AUDIO_F32SYS, 2, fileRate * stretch, AUDIO_F32SYS, 2, deviceRate);
    if (!converter) {
        *error = QString::fromUtf8(SDL_GetError());
        source->abandon();
        return nullptr;
    }
    return std::unique_ptr<Voice>(new Voice(std::move(request), std::move(source), converter, stretch));
}

Voice::Voice(PlayRequest r, std::shared_ptr<PlaySource> s, SDL_AudioStream* converter, int stretch)
    : MixerVoice(kRingFrames)
    , request(std::move(r))
    , m_source(std::move(s))
    , m_converter(converter)
    , m_stretch(stretch)
{
}

void Voice::put(const float* frames, std::size_t count)
{
    for (std::size_t at = 0; at < count; at += kConverterPiece) {
        const std::size_t n = std::min(kConverterPiece, count - at);
        SDL_AudioStreamPut(m_converter, frames + 2 * at, static_cast<int>(n * 2 * sizeof(float)));
    }
}

std::size_t Voice::stretch(const float* in, std::size_t n, float* out)
{
    std::size_t made = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const float left = in[2 * i];
        const float right = in[2 * i + 1];
        if (m_haveLast) {
            for (int j = 0; j < m_stretch; ++j, ++made) {
                const float t = static_cast<float>(j) / static_cast<float>(m_stretch);
                out[2 * made] = m_last[0] + (left - m_last[0]) * t;
                out[2 * made + 1] = m_last[1] + (right - m_last[1]) * t;
            }
        }
        m_last[0] = left;
        m_last[1] = right;
        m_haveLast = true;
    }
    return made;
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
        const std::size_t want = std::max<std::size_t>(1, decodeFrames / static_cast<std::size_t>(m_stretch));
        const std::size_t n = m_source->read(buffers.decoded.data(), want, &ended);
        if (n > 0 && m_stretch == 1) {
            put(buffers.decoded.data(), n);
        } else if (n > 0) {
            put(buffers.stretched.data(), stretch(buffers.decoded.data(), n, buffers.stretched.data()));
        } else if (ended) {
            if (m_stretch > 1 && m_haveLast) {
                // The last frame is held for its own length.
                for (std::size_t j = 0; j < static_cast<std::size_t>(m_stretch); ++j) {
                    buffers.stretched[2 * j] = m_last[0];
                    buffers.stretched[2 * j + 1] = m_last[1];
                }
                put(buffers.stretched.data(), static_cast<std::size_t>(m_stretch));
            }
            // One frame of silence: the flush lets out the frames the converter holds back
            // only when its staging piece is not empty.
            const float silence[2] = {};
            put(silence, 1);
            SDL_AudioStreamFlush(m_converter);
            m_inputDone = true;
        } else {
            return; // the file is slow: the source has nothing yet
        }
    }
}

} // namespace ambrel
