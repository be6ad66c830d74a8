// SPDX-License-Identifier: MIT

#include "decoder/decoder.h"

#include "decoder/protocol.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ambrel {

namespace {

using decoderprotocol::kMaxChannels;
using decoderprotocol::kMaxRate;
using decoderprotocol::kMinRate;
// What one read from libsndfile decodes: 4,096 frames, fewer the more channels a file has, so
// that its buffer stays the same size whatever the file.
constexpr std::int64_t kChunkSamples = 4096 * 64;
constexpr std::int64_t kMaxChunkFrames = 4096;

// The fewest bytes one sample can take in `format`, or 0 where its coding sets no floor. For
// a compressed coding this is its densest form with some room to spare, so that no real file
// is ever cut.
double minBytesPerSample(int format)
{
    // Lossless and perceptual coders compress whatever their subtype says.
    const int container = format & SF_FORMAT_TYPEMASK;
    if (container == SF_FORMAT_FLAC || container == SF_FORMAT_OGG)
        return 0;
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
    case SF_FORMAT_DPCM_8: return 1;
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_DPCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    // ADPCM: a fixed number of bits a sample, plus block headers.
    case SF_FORMAT_G723_40: return 0.6;
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM:
    case SF_FORMAT_VOX_ADPCM:
    case SF_FORMAT_G721_32:
    case SF_FORMAT_NMS_ADPCM_32: return 0.45;
    case SF_FORMAT_G723_24:
    case SF_FORMAT_NMS_ADPCM_24: return 0.35;
    case SF_FORMAT_NMS_ADPCM_16: return 0.24;
    // GSM 6.10: 65 bytes for 320 samples in WAV, 33 for 160 elsewhere.
    case SF_FORMAT_GSM610: return 0.2;
    // MPEG layers I to III: at their lowest bitrate and highest rate for it, a frame of
    // 24 bytes carries 576 stereo frames.
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III: return 1.0 / 64;
    default: return 0;
    }
}

// libsndfile's virtual I/O over a SoundSource.
SoundSource* asSource(void* user)
{
    return static_cast<SoundSource*>(user);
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

sf_count_t sourceWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t sourceTell(void* user)
{
    return asSource(user)->tell();
}

} // namespace

struct Decoder::Stream {
    ~Stream()
    {
        if (file)
            sf_close(file);
    }
    std::unique_ptr<SoundSource> source; // outlives `file`, which reads it
    SNDFILE* file = nullptr;
    std::vector<float> scratch;
};

Decoder::Decoder()
    : m_stream(std::make_unique<Stream>())
{
}

Decoder::~Decoder() = default;

std::unique_ptr<Decoder> Decoder::open(std::unique_ptr<SoundSource> source, std::string* error)
{
    std::unique_ptr<Decoder> d(new Decoder);
    Stream& s = *d->m_stream;
    s.source = std::move(source);
    const std::int64_t byteSize = s.source->size();
    SF_VIRTUAL_IO io { sourceLength, sourceSeek, sourceRead, sourceWrite, sourceTell };
    SF_INFO info {};
    s.file = sf_open_virtual(&io, SFM_READ, &info, s.source.get());
    if (!s.file) {
        *error = sf_strerror(nullptr);
        return nullptr;
    }
    if (info.channels < 1 || info.channels > kMaxChannels) {
        *error = "unsupported channel count " + std::to_string(info.channels);
        return nullptr;
    }
    if (info.samplerate < kMinRate || info.samplerate > kMaxRate) {
        *error = "unsupported sample rate " + std::to_string(info.samplerate);
        return nullptr;
    }
    std::int64_t frames = info.frames;
    const double perSample = minBytesPerSample(info.format);
    if (perSample > 0)
        frames = std::min<std::int64_t>(
            frames, static_cast<std::int64_t>(static_cast<double>(byteSize) / (perSample * info.channels)));
    if (frames <= 0) {
        *error = "the file holds no sound";
        return nullptr;
    }
    d->m_channels = info.channels;
    d->m_sampleRate = info.samplerate;
    d->m_frames = d->m_left = frames;
    d->m_chunkFrames = std::min(kMaxChunkFrames, kChunkSamples / info.channels);
    s.scratch.resize(static_cast<size_t>(d->m_chunkFrames * info.channels));
    return d;
}

std::int64_t Decoder::readStereo(float* out, std::int64_t frames)
{
    std::int64_t done = 0;
    frames = std::min(frames, m_left);
    while (done < frames) {
        const sf_count_t want = std::min(frames - done, m_chunkFrames);
        const sf_count_t got = sf_readf_float(m_stream->file, m_stream->scratch.data(), want);
        if (got <= 0)
            break;
        mixToStereo(m_stream->scratch.data(), m_channels, out + done * 2, got);
        done += got;
        if (got < want)
            break;
    }
    m_left -= done;
    return done;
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
        if (n >= static_cast<int>(kLayouts.size())) {
            (c % 2 ? right : left)[c] = 1; // no known order: alternate sides
            continue;
        }
        switch (kLayouts[static_cast<size_t>(n)][static_cast<size_t>(c)]) {
        case FL: left[c] = 1; break;
        case FR: right[c] = 1; break;
        case FC: left[c] = right[c] = k3dB; break;
        case LFE: break;
        case BL:
        case SL: left[c] = k3dB; break;
        case BR:
        case SR: right[c] = k3dB; break;
        case BC: left[c] = right[c] = 0.5f; break;
        }
    }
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
