// SPDX-License-Identifier: MIT

#pragma once

#include "core/playback/mixer.h"
#include "core/playback/playreport.h"
#include "core/playback/playsource.h"

#include <cstddef>
#include <memory>
#include <vector>

struct _SDL_AudioStream;

namespace ambrel {

// One play request from the moment its sound is handed to the mixer: its source, the rate
// converter from the file's rate to the device's, and the ring and flags it shares with the
// mixer. The service's worker owns it; the mixer only borrows it.
class Voice final : public MixerVoice
{
public:
    // Scratch space the worker lends to feed(); `stretched` holds as many frames as `decoded`.
    struct Buffers {
        std::vector<float> decoded;
        std::vector<float> converted;
        std::vector<float> stretched;
    };

    // nullptr, with SDL's reason, when there is no converter for these rates.
    static std::unique_ptr<Voice> make(PlayRequest request, std::shared_ptr<PlaySource> source, int fileRate,
                                       int deviceRate, QString* error);
    ~Voice() override;
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    static constexpr std::size_t kRingFrames = 1 << 16; // about 1.4 s at 48 kHz

    // Moves decoded, converted frames into the ring while there is room, until it holds at
    // least `target` frames; the last of them marks the ring complete (decodeDone).
    void feed(Buffers& buffers, std::size_t target = kRingFrames);

    PlaySource& source() { return *m_source; }

    PlayRequest request;
    bool startReported = false;

private:
    Voice(PlayRequest r, std::shared_ptr<PlaySource> s, _SDL_AudioStream* converter, int stretch);
    // Into the converter, in pieces it always stages.
    void put(const float* frames, std::size_t count);
    // `n` frames, each brought to `m_stretch` frames by linear interpolation from the one
    // before, into `out`; the last frame waits for the next one (or the end, where it is held).
    std::size_t stretch(const float* in, std::size_t n, float* out);

    std::shared_ptr<PlaySource> m_source;
    _SDL_AudioStream* m_converter;
    int m_stretch; // frames made of each of the file's before the converter
    float m_last[2] = {}; // the file's last frame, once `m_haveLast`
    bool m_haveLast = false;
    bool m_inputDone = false; // the source has given its last frame
};

} // namespace ambrel
