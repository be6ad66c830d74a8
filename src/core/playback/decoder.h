// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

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

// Opens a regular file for reading; folders, FIFOs and devices are refused without blocking.
// The path is native: the file system's bytes on POSIX, WTF-8 on Windows. Each platform
// implements it in its own folder (platform/<name>/soundfile.cpp).
std::unique_ptr<SoundSource> openSoundFile(const QByteArray& path, QString* error);

// One sound file opened for streaming through libsndfile. The header's numbers are checked
// before they are trusted: a header that claims more sound than the bytes can hold plays
// what the bytes hold and stops. Reads come out as interleaved stereo floats.
class Decoder
{
public:
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // The file at `path` (see openSoundFile).
    static std::unique_ptr<Decoder> openFile(const QByteArray& path, QString* error);
    static std::unique_ptr<Decoder> open(std::unique_ptr<SoundSource> source, QString* error);

    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }
    std::int64_t frames() const { return m_frames; }

    // Up to `frames` frames into `out` (2 floats a frame), bounded as boundSamples does;
    // returns the frames read, 0 at the end.
    std::int64_t readStereo(float* out, std::int64_t frames);

private:
    struct Stream; // libsndfile's handle on the source, and the buffer it decodes into
    Decoder();

    std::unique_ptr<Stream> m_stream;
    int m_channels = 0;
    int m_sampleRate = 0;
    std::int64_t m_frames = 0;
    std::int64_t m_left = 0; // frames still to read
};

// Mixes interleaved frames of `channels` channels down (or up) to stereo. Mono goes to both
// sides; three to eight channels are taken in WAV's default speaker order (3.0, quad, 5.0,
// 5.1, 6.1, 7.1), with centre and surrounds at -3 dB and the LFE left out; more channels
// alternate left and right. Each side is scaled so that full-scale input cannot clip.
void mixToStereo(const float* in, int channels, float* out, std::int64_t frames);

// What a float file holds is not always a sound: samples that are not finite become silence
// (a sound server's own processing can go silent for every program on one NaN), the rest is
// clamped to full scale.
void boundSamples(float* samples, std::size_t count);

} // namespace ambrel
