// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ambrel {

// The bytes of one sound file as a decoder reads them. `whence` is SEEK_SET, SEEK_CUR or
// SEEK_END.
class SoundSource
{
public:
    virtual ~SoundSource() = default;
    virtual std::int64_t size() = 0;
    // The new position, or -1 (and the position unchanged) for one the source cannot take.
    virtual std::int64_t seek(std::int64_t offset, int whence) = 0;
    virtual std::int64_t read(void* into, std::int64_t count) = 0;
    virtual std::int64_t tell() = 0;
};

// One sound file opened for streaming through libsndfile: the decoder helper's, and never the
// program's, since it runs whatever a file's bytes make of libsndfile and its codecs. The header's numbers are checked
// before they are trusted: a header that claims more sound than the bytes can hold plays
// what the bytes hold and stops. Reads come out as interleaved stereo floats.
class Decoder
{
public:
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    static std::unique_ptr<Decoder> open(std::unique_ptr<SoundSource> source, std::string* error);

    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }
    std::int64_t frames() const { return m_frames; }

    // Up to `frames` frames into `out` (2 floats a frame), mixed down to stereo; returns the
    // frames read, 0 at the end. The program bounds the samples it is given.
    std::int64_t readStereo(float* out, std::int64_t frames);

private:
    struct Stream; // libsndfile's handle on the source, and the buffer it decodes into
    Decoder();

    std::unique_ptr<Stream> m_stream;
    int m_channels = 0;
    int m_sampleRate = 0;
    std::int64_t m_frames = 0;
    std::int64_t m_left = 0; // frames still to read
    std::int64_t m_chunkFrames = 0; // frames a read from libsndfile decodes at most
};

// Mixes interleaved frames of `channels` channels down (or up) to stereo. Mono goes to both
// sides; three to eight channels are taken in WAV's default speaker order (3.0, quad, 5.0,
// 5.1, 6.1, 7.1), with centre and surrounds at -3 dB and the LFE left out; more channels
// alternate left and right. Each side is scaled so that full-scale input cannot clip.
void mixToStereo(const float* in, int channels, float* out, std::int64_t frames);

} // namespace ambrel
