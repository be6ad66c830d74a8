// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ambrel {

// One sound file opened for streaming through libsndfile, with the sanity checks that its
// header numbers need before they are trusted. Reads come out as interleaved stereo floats.
class Decoder
{
public:
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Bytes that libsndfile reads through its virtual I/O.
    class Source
    {
    public:
        virtual ~Source() = default;
        virtual std::int64_t size() = 0;
        // The new position, or -1 (and the position unchanged) for one outside the bytes.
        virtual std::int64_t seek(std::int64_t offset, int whence) = 0;
        virtual std::int64_t read(void* into, std::int64_t count) = 0;
        virtual std::int64_t tell() = 0;
    };

    // Opens a regular file (folders, FIFOs and devices are refused without blocking). The
    // path is native: the file system's bytes on POSIX, WTF-8 on Windows. Each platform
    // implements it in its own folder (platform/<name>/soundfile.cpp).
    static std::unique_ptr<Decoder> openFile(const QByteArray& path, QString* error);
    // Decodes from memory the caller keeps alive; used by the fuzzer and tests.
    static std::unique_ptr<Decoder> openMemory(const void* data, std::size_t size, QString* error);
    // Decodes from a source of its own.
    static std::unique_ptr<Decoder> openSource(std::unique_ptr<Source> source, QString* error);

    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }
    std::int64_t frames() const { return m_frames; }

    // Up to `frames` frames into `out` (2 floats a frame), bounded as boundSamples does;
    // returns the frames read, 0 at the end.
    std::int64_t readStereo(float* out, std::int64_t frames);

private:
    Decoder() = default;
    static std::unique_ptr<Decoder> finishOpen(std::unique_ptr<Decoder> d, void* sndfile, const void* info,
                                               std::int64_t byteSize, QString* error);

    void* m_file = nullptr; // SNDFILE*
    int m_fd = -1;
    int m_channels = 0;
    int m_sampleRate = 0;
    std::int64_t m_frames = 0;
    std::vector<float> m_scratch;
    std::unique_ptr<Source> m_source;
};

// Mixes interleaved frames of `channels` channels down (or up) to stereo. Mono goes to both
// sides; three to eight channels are taken in WAV's default speaker order (3.0, quad, 5.0,
// 5.1, 6.1, 7.1), with centre and surrounds at -3 dB and the LFE left out; more channels
// alternate left and right. Each side is scaled so that full-scale input cannot clip.
void mixToStereo(const float* in, int channels, float* out, std::int64_t frames);

// What a float file holds is not always a sound: samples that are not finite become silence
// (NaN can silence a sound server's own processing for every program), the rest is clamped
// to full scale.
void boundSamples(float* samples, std::size_t count);

} // namespace ambrel
