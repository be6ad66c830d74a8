// SPDX-License-Identifier: MIT

#pragma once

#include "core/playback/decoderprocess.h"

#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace ambrel {

// The program's side of the decoder protocol (decoder/protocol.h) over one helper: it reads
// the helper's header and its chunks of frames, and takes nothing on trust. A header or a
// chunk out of bounds, more frames than the header promised, an end without the end mark, or
// a helper that gives nothing for `stallLimit` while frames are wanted is a fault: the helper
// is ended and the fault said in words. Samples come out bounded (boundSamples).
class DecodeStream
{
public:
    DecodeStream(std::unique_ptr<DecoderProcess> process, std::chrono::milliseconds stallLimit);
    ~DecodeStream();
    DecodeStream(const DecodeStream&) = delete;
    DecodeStream& operator=(const DecodeStream&) = delete;

    // Reads the header. True when the helper can play the file; otherwise `error` says why.
    bool open(QString* error);
    int sampleRate() const { return m_sampleRate; }

    // Up to `frames` stereo frames into `out`: the frames read, 0 at the sound's end, or -1
    // on a fault, which `error` then describes. The helper is ended at either end.
    std::int64_t read(float* out, std::size_t frames, QString* error);

private:
    enum class Got { All, Ended, Stalled };
    Got readExact(void* into, std::size_t bytes);
    // Ends the helper; `what` it did, or nothing for an end without the end mark.
    QString fault(const QString& what);

    std::unique_ptr<DecoderProcess> m_process;
    std::chrono::milliseconds m_stallLimit;
    int m_sampleRate = 0;
    std::int64_t m_promised = 0; // frames the header allows
    std::int64_t m_received = 0;
    std::uint32_t m_chunkLeft = 0; // frames of the current chunk not yet read
    bool m_ended = false;
};

// What a helper sends, or a rate converter makes of it, is not always a sound: samples that
// are not finite become silence (a sound server's own processing can go silent for every
// program on one NaN), the rest is clamped to full scale.
void boundSamples(float* samples, std::size_t count);

} // namespace ambrel
