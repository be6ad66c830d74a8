// SPDX-License-Identifier: MIT

#include "core/playback/decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace ambrel {

namespace {

// Also the size of the weight tables in mixToStereo(); finishOpen() refuses a file with more
// channels.
constexpr int kMaxChannels = 64;
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 768000;
// The most frames decoded in one step; m_scratch is sized for exactly this many.
constexpr std::int64_t kChunkFrames = 4096;

SNDFILE* asFile(void* p)
{
    return static_cast<SNDFILE*>(p);
}

// Bytes one sample takes at least in the file, or 0 where the format gives no fixed bound.
double minBytesPerSample(int format)
{
    const int container = format & SF_FORMAT_TYPEMASK;
    // Containers that compress whatever their subtype says: no bound from the file's size.
    if (container == SF_FORMAT_FLAC || container == SF_FORMAT_OGG || container == SF_FORMAT_MPEG)
        return 0;
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    // Other subtypes go on to the container check: 65 / 320 is about 0.203 bytes a sample, and the
    // factor 0.9 lowers the bound to about 0.183 to leave some slack.
    default: break;
    }
    // Compressed WAV flavours: GSM 6.10, the densest, packs 320 samples into 65 bytes.
    if (container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX || container == SF_FORMAT_RF64)
        return 65.0 / 320.0 * 0.9;
    return 0;
}

// A buffer the caller keeps alive.
class MemorySource final : public Decoder::Source
{
public:
    // Takes no copy: the buffer must outlive this source and the decoder that owns it.
    MemorySource(const void* data, std::size_t size)
        : m_data(static_cast<const unsigned char*>(data))
        , m_size(static_cast<std::int64_t>(size))
    {
    }
    std::int64_t size() override { return m_size; }
    std::int64_t seek(std::int64_t offset, int whence) override
    {
        // Stays 0 for SEEK_SET, and for any other value of `whence` that is not tested below.
        std::int64_t base = 0;
        if (whence == SEEK_CUR)
            base = m_pos;
        else if (whence == SEEK_END)
            base = m_size;
        // libsndfile passes header numbers through unchecked: a seek may be anywhere.
        std::int64_t target = 0;
        // The end itself is a valid position, where reads give 0. With 100 bytes and the position
        // at 90, SEEK_CUR by 20 gives -1 and the position stays 90.
        if (__builtin_add_overflow(base, offset, &target) || target < 0 || target > m_size)
            return -1;
        m_pos = target;
        return m_pos;
    }
    std::int64_t read(void* into, std::int64_t count) override
    {
        // Cut to what is left, and a negative count becomes 0: at position 90 of 100, a request
        // for 4096 bytes gives 10.
        const std::int64_t n = std::max<std::int64_t>(0, std::min(count, m_size - m_pos));
        if (n > 0)
            std::memcpy(into, m_data + m_pos, static_cast<size_t>(n));
        m_pos += n;
        return n;
    }
    std::int64_t tell() override { return m_pos; }

private:
    const unsigned char* m_data;
    std::int64_t m_size;
    std::int64_t m_pos = 0;
};

Decoder::Source* asSource(void* user)
{
    return static_cast<Decoder::Source*>(user);
}

sf_count_t sourceLength(void* user)
{
    return asSource(user)->size();
}

sf_count_t sourceSeek(sf_count_t offset, int whence, void* user)
{
    return asSource(user)->seek(offset, whence);
}

sf_count_t sourceRead(void* ptr, sf_count_t count, void* user)
{
    return asSource(user)->read(ptr, count);
}

// Fills the write slot of the callback table; the file is opened for reading, so it accepts no
// bytes.
sf_count_t sourceWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t sourceTell(void* user)
{
    return asSource(user)->tell();
}

} // namespace

Decoder::~Decoder()
{
    // The destructor's body runs before the members are destroyed, so the source behind the
    // callbacks still exists while libsndfile closes.
    if (m_file)
        sf_close(asFile(m_file));
#ifndef _WIN32
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

std::unique_ptr<Decoder> Decoder::openMemory(const void* data, std::size_t size, QString* error)
{
    return openSource(std::make_unique<MemorySource>(data, size), error);
}

std::unique_ptr<Decoder> Decoder::openSource(std::unique_ptr<Source> source, QString* error)
{
    std::unique_ptr<Decoder> d(new Decoder);
    // The decoder owns the source before the open, as libsndfile keeps the bare pointer given
    // below and calls back through it for as long as the handle lives.
    d->m_source = std::move(source);
    const std::int64_t size = d->m_source->size();
    SF_VIRTUAL_IO io { sourceLength, sourceSeek, sourceRead, sourceWrite, sourceTell };
    SF_INFO info {};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, d->m_source.get());
    // With no handle to ask, sf_strerror(nullptr) gives the reason of the failed open.
    if (!file) {
        *error = QString::fromLocal8Bit(sf_strerror(nullptr));
        return nullptr;
    }
    return finishOpen(std::move(d), file, &info, size, error);
}

std::unique_ptr<Decoder> Decoder::finishOpen(std::unique_ptr<Decoder> d, void* sndfile, const void* infoPtr,
                                             std::int64_t byteSize, QString* error)
{
    const SF_INFO& info = *static_cast<const SF_INFO*>(infoPtr);
    // Stored before the checks, so that each refusal below closes the handle when `d` is
    // destroyed.
    d->m_file = sndfile;
    d->m_channels = info.channels;
    d->m_sampleRate = info.samplerate;
    d->m_frames = info.frames;

    if (info.channels < 1 || info.channels > kMaxChannels) {
        *error = QStringLiteral("unsupported channel count %1").arg(info.channels);
        return nullptr;
    }
    if (info.samplerate < kMinRate || info.samplerate > kMaxRate) {
        *error = QStringLiteral("unsupported sample rate %1").arg(info.samplerate);
        return nullptr;
    }
    if (info.frames <= 0) {
        *error = QStringLiteral("the file holds no sound");
        return nullptr;
    }
    const double perSample = minBytesPerSample(info.format);
    // 0 means that no bound is known, so the frame count is then taken as the header gives it.
    if (perSample > 0) {
        // Computed in double, as a huge frame count could overflow a 64-bit product. 44100 stereo
        // frames of 16 bits claim 44100 * 2 * 2 = 176400 bytes, and a smaller file is refused. The
        // size compared includes the header, which makes the check slightly lenient.
        const double claimed = static_cast<double>(info.frames) * info.channels * perSample;
        if (claimed > static_cast<double>(byteSize)) {
            *error = QStringLiteral("the header claims more sound than the file holds");
            return nullptr;
        }
    }
    // Holds one chunk with all of the file's channels, before the mix to stereo.
    d->m_scratch.resize(static_cast<size_t>(kChunkFrames * info.channels));
    return d;
}

std::int64_t Decoder::readStereo(float* out, std::int64_t frames)
{
    std::int64_t done = 0;
    while (done < frames) {
        // Never more than m_scratch can hold: 10000 frames are read as 4096, 4096 and 1808.
        const sf_count_t want = std::min(frames - done, kChunkFrames);
        const sf_count_t got = sf_readf_float(asFile(m_file), m_scratch.data(), want);
        if (got <= 0)
            break;
        mixToStereo(m_scratch.data(), m_channels, out + done * 2, got);
        // Bounded after the mix, since a NaN in one channel that has a weight reaches the mixed
        // sample too.
        boundSamples(out + done * 2, static_cast<std::size_t>(got) * 2);
        done += got;
        // A short read is taken as the end, which saves one more call that would give nothing.
        if (got < want)
            break;
    }
    return done;
}

void boundSamples(float* samples, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const float s = samples[i];
        // The finite test has to come first, as std::clamp hands a NaN back unchanged. 1.5 becomes
        // 1, while an infinity becomes 0 and not full scale.
        samples[i] = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    }
}

void mixToStereo(const float* in, int channels, float* out, std::int64_t frames)
{
    if (channels == 1) {
        for (std::int64_t i = 0; i < frames; ++i)
            out[2 * i] = out[2 * i + 1] = in[i];
        return;
    }
    if (channels == 2) {
        std::copy(in, in + frames * 2, out);
        return;
    }
    // The default speaker order of WAV files for each channel count, as weights to the
    // left and right: front 1, centre and surrounds -3 dB, back centre -6 dB to both, LFE out.
    constexpr float k3dB = 0.70710678f;
    enum Speaker { FL, FR, FC, LFE, BL, BR, BC, SL, SR };
    // Indexed by the channel count, then by the channel. The first three entries are empty because
    // one and two channels have returned above and are never looked up.
    static const std::vector<std::vector<Speaker>> kLayouts = {
        {},
        {},
        {},
        { FL, FR, FC },
        { FL, FR, BL, BR },
        { FL, FR, FC, BL, BR },
        { FL, FR, FC, LFE, BL, BR },
        { FL, FR, FC, LFE, BC, SL, SR },
        { FL, FR, FC, LFE, BL, BR, SL, SR },
    };
    float left[kMaxChannels] = {};
    float right[kMaxChannels] = {};
    const int n = std::min(channels, kMaxChannels);
    for (int c = 0; c < n; ++c) {
        // The table ends at eight channels. From nine on, even channels go left and odd ones
        // right.
        if (n >= static_cast<int>(kLayouts.size())) {
            (c % 2 ? right : left)[c] = 1; // no known order: alternate sides
            continue;
        }
        switch (kLayouts[static_cast<size_t>(n)][static_cast<size_t>(c)]) {
        case FL: left[c] = 1; break;
        case FR: right[c] = 1; break;
        case FC: left[c] = right[c] = k3dB; break;
        // Both weights keep the 0 they were initialised with.
        case LFE: break;
        case BL:
        case SL: left[c] = k3dB; break;
        case BR:
        case SR: right[c] = k3dB; break;
        case BC: left[c] = right[c] = 0.5f; break;
        }
    }
    // Dividing by the sum makes each side's weights add up to 1. For 5.1 the left sum is 1 + 0.707
    // + 0.707 = 2.414, so the front left ends at about 0.414, the centre and back left at about
    // 0.293 each.
    float sumL = 0, sumR = 0;
    for (int c = 0; c < n; ++c) {
        sumL += left[c];
        sumR += right[c];
    }
    for (int c = 0; c < n; ++c) {
        left[c] /= sumL;
        right[c] /= sumR;
    }
    for (std::int64_t i = 0; i < frames; ++i) {
        // Steps by the real channel count, not by `n`, to stay in line with the interleaved input.
        const float* f = in + i * channels;
        float l = 0, r = 0;
        for (int c = 0; c < n; ++c) {
            l += left[c] * f[c];
            r += right[c] * f[c];
        }
        out[2 * i] = l;
        out[2 * i + 1] = r;
    }
}

} // namespace ambrel
