#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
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

// What the device should receive from `path`: the file decoded by libsndfile, mixed to
// stereo and converted to `deviceRate` by SDL, as interleaved stereo floats.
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
};

// The sounding stretches of a stereo float recording at `rate`, split where it is silent
// for 20 ms.
std::vector<Span> soundingSpans(const std::vector<float>& rec, int rate);

} // namespace fixtures
