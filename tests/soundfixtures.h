// SPDX-License-Identifier: MIT

#pragma once

#include "core/playback/playreport.h"

#include <QByteArray>
#include <QStringList>
#include <QTest>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// Sound files made by the tests themselves, and the samples a device should get from them.
namespace fixtures {

// A signal as a function of (frame, channel), in [-1, 1].
using Signal = std::function<float(std::int64_t frame, int channel)>;

// A cosine of `hz` per channel (a different one per channel), starting at full `amplitude`,
// so the first frame is never silent.
Signal tone(double hz, int rate, float amplitude = 0.5f);

// Writes `frames` frames of `signal` with libsndfile; returns false (and warns) on failure.
bool writeSound(const QByteArray& path, int format, int channels, int rate, std::int64_t frames, const Signal& signal);

// Writes `frames` frames of a `hz` tone, mono 16-bit at 48 kHz (the device's own rate), as
// writeSound does.
bool writeTone(const QByteArray& path, std::int64_t frames, double hz = 440);

// An MPEG layer III stream at a constant `kbps` (MPEG-1: 32 to 320 at 32, 44.1 or 48 kHz;
// MPEG-2: 8 to 160 at 16, 22.05 or 24 kHz), from libsndfile's encoder, inside a WAV file as the system codecs write
// one: format tag 0x55, a 'fact' chunk, and no tag frame in the data. False (and a warning) when this libsndfile cannot
// encode MPEG.
bool writeMp3InWav(const QByteArray& path, int kbps, int channels, int rate, std::int64_t frames, const Signal& signal);

// Whether this libsndfile has its MPEG codecs.
bool canEncodeMpeg();

// Every frame libsndfile decodes from `path`, mixed to stereo and bounded as the player does.
std::vector<float> decodedStereo(const QByteArray& path);

// What the device should receive from `path`: the file decoded by libsndfile, mixed to
// stereo and converted to `deviceRate` by SDL, as interleaved stereo floats. (For files of
// 1,000 Hz and more; the player first stretches slower ones.)
std::vector<float> expectedDeviceSamples(const QByteArray& path, int deviceRate);

// Raw float stereo written by SDL's disk driver.
std::vector<float> readRaw(const QByteArray& path);

// Index of the first frame with a sample above `threshold`, or -1.
std::int64_t firstSoundingFrame(const std::vector<float>& stereo, float threshold = 0.0f);

// A sounding stretch of a recording and how often its left channel crosses zero.
struct Span {
    double start = -1; // seconds into the recording
    double end = -1;
    int zeroCrossings = 0;
    // Silences of 2 ms or more inside it: a stream the server found empty for a moment (a
    // loaded machine), which a tone of its own never has.
    double gaps = 0;
    double heard() const { return end - start - gaps; }
};

// The sounding stretches of a stereo float recording at `rate`, split where it is silent
// for 20 ms.
std::vector<Span> soundingSpans(const std::vector<float>& rec, int rate);

QString outcomeName(ambrel::PlayOutcome o);

// Collects the service's reports, which arrive on its own thread.
class Reports
{
public:
    std::function<void(const ambrel::PlayReport&)> sink()
    {
        return [this](const ambrel::PlayReport& r) {
            std::lock_guard lock(m_mutex);
            m_reports.push_back(r);
        };
    }
    std::vector<ambrel::PlayReport> all() const
    {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }
    std::vector<ambrel::PlayOutcome> outcomesOf(std::uint64_t request) const
    {
        std::vector<ambrel::PlayOutcome> out;
        for (const ambrel::PlayReport& r : all())
            if (r.request.id == request)
                out.push_back(r.outcome);
        return out;
    }
    // The outcomes of `request` in order, as "Started Finished".
    QString outcomeNames(std::uint64_t request) const
    {
        QStringList names;
        for (ambrel::PlayOutcome o : outcomesOf(request))
            names << outcomeName(o);
        return names.join(u' ');
    }
    bool waitFor(std::uint64_t request, ambrel::PlayOutcome outcome,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            for (ambrel::PlayOutcome o : outcomesOf(request))
                if (o == outcome)
                    return true;
            QTest::qSleep(5);
        }
        return false;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<ambrel::PlayReport> m_reports;
};

} // namespace fixtures
