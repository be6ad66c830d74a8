// SPDX-License-Identifier: MIT

#include "soundfixtures.h"

#include "core/playback/decoder.h"

#include <QFile>
#include <QtGlobal>

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <sndfile.h>

#include <cmath>

namespace fixtures {

Signal tone(double hz, int rate, float amplitude)
{
    return [=](std::int64_t frame, int channel) {
        const double f = hz * (1.0 + 0.25 * channel);
        return amplitude * static_cast<float>(std::cos(2.0 * M_PI * f * static_cast<double>(frame) / rate));
    };
}

bool writeSound(const QByteArray& path, int format, int channels, int rate, std::int64_t frames, const Signal& signal)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.constData(), SFM_WRITE, &info);
    if (!f) {
        qWarning("cannot write %s: %s", path.constData(), sf_strerror(nullptr));
        return false;
    }
    std::vector<float> buffer(static_cast<size_t>(frames * channels));
    for (std::int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            buffer[static_cast<size_t>(i * channels + c)] = signal(i, c);
    const sf_count_t written = sf_writef_float(f, buffer.data(), frames);
    sf_close(f);
    return written == frames;
}

std::vector<float> expectedDeviceSamples(const QByteArray& path, int deviceRate)
{
    SF_INFO info {};
    SNDFILE* f = sf_open(path.constData(), SFM_READ, &info);
    if (!f)
        return {};
    std::vector<float> in(static_cast<size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_float(f, in.data(), info.frames);
    sf_close(f);
    std::vector<float> stereo(static_cast<size_t>(got * 2));
    ambrel::mixToStereo(in.data(), info.channels, stereo.data(), got);

    SDL_AudioStream* s = SDL_NewAudioStream(AUDIO_F32SYS, 2, info.samplerate, AUDIO_F32SYS, 2, deviceRate);
    // In blocks of 1024 frames, as the player feeds it: the resampler's last few frames
    // depend on how its input was cut.
    constexpr size_t kBlock = 1024 * 2;
    for (size_t at = 0; at < stereo.size(); at += kBlock)
        SDL_AudioStreamPut(s, stereo.data() + at,
                           static_cast<int>(std::min(kBlock, stereo.size() - at) * sizeof(float)));
    SDL_AudioStreamFlush(s);
    std::vector<float> out(static_cast<size_t>(SDL_AudioStreamAvailable(s)) / sizeof(float));
    const int bytes = SDL_AudioStreamGet(s, out.data(), static_cast<int>(out.size() * sizeof(float)));
    SDL_FreeAudioStream(s);
    out.resize(static_cast<size_t>(std::max(bytes, 0)) / sizeof(float));
    return out;
}

std::vector<float> readRaw(const QByteArray& path)
{
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    std::vector<float> out(static_cast<size_t>(bytes.size()) / sizeof(float));
    std::memcpy(out.data(), bytes.constData(), out.size() * sizeof(float));
    return out;
}

std::int64_t firstSoundingFrame(const std::vector<float>& stereo, float threshold)
{
    for (size_t i = 0; i < stereo.size(); ++i)
        if (std::fabs(stereo[i]) > threshold)
            return static_cast<std::int64_t>(i / 2);
    return -1;
}

std::vector<Span> soundingSpans(const std::vector<float>& rec, int rate)
{
    std::vector<Span> spans;
    const size_t frames = rec.size() / 2;
    const size_t gap = size_t(rate) / 50;
    size_t quiet = gap;
    float last = 0;
    for (size_t i = 0; i < frames; ++i) {
        const float s = rec[2 * i];
        const bool loud = std::fabs(s) > 0.02f;
        if (loud) {
            if (quiet >= gap)
                spans.push_back({ double(i) / rate, double(i) / rate, 0 });
            quiet = 0;
            spans.back().end = double(i + 1) / rate;
        } else {
            ++quiet;
        }
        if (!spans.empty() && quiet < gap && ((s > 0) != (last > 0)))
            ++spans.back().zeroCrossings;
        last = s;
    }
    return spans;
}

} // namespace fixtures
