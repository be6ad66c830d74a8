// SPDX-License-Identifier: MIT

#include "soundfixtures.h"

#include "core/playback/decodestream.h"
#include "decoder/decoder.h"

#include <QFile>
#include <QtGlobal>

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <sndfile.h>

#include <cmath>

namespace fixtures {

QString outcomeName(ambrel::PlayOutcome o)
{
    using ambrel::PlayOutcome;
    switch (o) {
    case PlayOutcome::Started: return QStringLiteral("Started");
    case PlayOutcome::Finished: return QStringLiteral("Finished");
    case PlayOutcome::Replaced: return QStringLiteral("Replaced");
    case PlayOutcome::NotPlayable: return QStringLiteral("NotPlayable");
    case PlayOutcome::NoDevice: return QStringLiteral("NoDevice");
    case PlayOutcome::DeviceLost: return QStringLiteral("DeviceLost");
    case PlayOutcome::Stopped: return QStringLiteral("Stopped");
    }
    // Reached when the value matches none of the cases. With no default in the switch, compilers
    // that check enum switches can warn when an enumerator is added and not named here.
    return QStringLiteral("?");
}

Signal tone(double hz, int rate, float amplitude)
{
    // Captures by value, so the Signal stays usable after this call returns. Each channel sits a
    // quarter of `hz` above the one before: 440 Hz on channel 0 gives 550 Hz on channel 1, which
    // lets a test notice swapped or merged channels.
    return [=](std::int64_t frame, int channel) {
        const double f = hz * (1.0 + 0.25 * channel);
        return amplitude * static_cast<float>(std::cos(2.0 * M_PI * f * static_cast<double>(frame) / rate));
    };
}

namespace {

// Shared by writeSound and writeMp3InWav. A negative `compression` leaves the encoder's settings
// alone, as PCM needs; from 0 to 1 it asks for a constant bitrate at that level.
bool writeWith(const QByteArray& path, int format, int channels, int rate, std::int64_t frames, const Signal& signal,
               double compression)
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
    // Both settings have to come before the first write, since the encoder is set up with them
    // when samples reach it.
    if (compression >= 0) {
        int mode = SF_BITRATE_MODE_CONSTANT;
        sf_command(f, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
        if (!sf_command(f, SFC_SET_COMPRESSION_LEVEL, &compression, sizeof compression)) {
            qWarning("cannot set the compression of %s: %s", path.constData(), sf_strerror(f));
            sf_close(f);
            return false;
        }
    }
    // Holds the whole signal, interleaved: with two channels, the right sample of frame 3 is at 3
    // * 2 + 1 = 7.
    std::vector<float> buffer(static_cast<size_t>(frames * channels));
    for (std::int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            buffer[static_cast<size_t>(i * channels + c)] = signal(i, c);
    const sf_count_t written = sf_writef_float(f, buffer.data(), frames);
    sf_close(f);
    return written == frames;
}

// Lowest byte first, as RIFF wants it whatever the host's byte order: 48000 (0xBB80) in 2 bytes
// becomes 80 BB. Bits above `bytes` are dropped.
void appendLe(QByteArray* to, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        to->append(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Bytes of the MPEG-1 or MPEG-2 layer III frame whose header starts `frame`, or 0 for anything
// else; its bitrate into `kbps`.
int layer3FrameBytes(const unsigned char* frame, qsizetype available, int* kbps)
{
    // The zero entries are indexes for which no frame length can be worked out; the function
    // returns 0 on them, which also keeps the division by `rate` valid.
    static const int kKbps1[16] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
    static const int kKbps2[16] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 };
    static const int kRates1[4] = { 44100, 48000, 32000, 0 };
    static const int kRates2[4] = { 22050, 24000, 16000, 0 };
    // 0xfa: MPEG-1 layer III, 0xf2: MPEG-2 layer III (either with its CRC bit).
    if (available < 4 || frame[0] != 0xff || ((frame[1] & 0xfe) != 0xfa && (frame[1] & 0xfe) != 0xf2))
        return 0;
    const bool mpeg1 = (frame[1] & 0xfe) == 0xfa;
    *kbps = (mpeg1 ? kKbps1 : kKbps2)[frame[2] >> 4];
    const int rate = (mpeg1 ? kRates1 : kRates2)[(frame[2] >> 2) & 3];
    if (*kbps == 0 || rate == 0)
        return 0;
    // Integer division, then one byte more if the padding bit is set. For the header FF FB 90,
    // 0x90 gives bitrate index 9 (128 kbps), rate index 0 (44100) and no padding: 144000 * 128 /
    // 44100 = 417 bytes.
    return (mpeg1 ? 144000 : 72000) * *kbps / rate + ((frame[2] >> 1) & 1);
}

} // namespace

bool writeSound(const QByteArray& path, int format, int channels, int rate, std::int64_t frames, const Signal& signal)
{
    return writeWith(path, format, channels, rate, frames, signal, -1);
}

bool writeTone(const QByteArray& path, std::int64_t frames, double hz)
{
    return writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, frames, tone(hz, 48000));
}

// Encodes to a plain MP3 file beside `path`, reads it back and deletes it, strips what is not
// audio, checks the bitrate, then builds the WAV file in memory and writes it in one go.
bool writeMp3InWav(const QByteArray& path, int kbps, int channels, int rate, std::int64_t frames, const Signal& signal)
{
    const QByteArray streamPath = path + ".mp3";
    // The encoder's compression level runs from 320 kbps at 0 to 32 kbps at 1 (MPEG-1), and
    // from 160 to 8 kbps below 32 kHz (MPEG-2).
    const bool mpeg1 = rate >= 32000;
    const int most = mpeg1 ? 320 : 160;
    // Linear between the two ends: 128 kbps at 44.1 kHz gives (320 - 128) / 288 = 0.667, and 64
    // kbps at 22.05 kHz gives (160 - 64) / 152 = 0.632.
    const double level = double(most - kbps) / (most - (mpeg1 ? 32 : 8));
    if (!writeWith(streamPath, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, channels, rate, frames, signal, level))
        return false;
    QFile streamFile(QString::fromLocal8Bit(streamPath));
    if (!streamFile.open(QIODevice::ReadOnly))
        return false;
    QByteArray stream = streamFile.readAll();
    streamFile.close();
    streamFile.remove();
    // An ID3v2 tag and the encoder's tag frame have no place in a WAV file's data.
    if (stream.startsWith("ID3") && stream.size() > 10) {
        const auto b = reinterpret_cast<const unsigned char*>(stream.constData());
        // The tag's size is stored with 7 bits to a byte and leaves out its own 10-byte header.
        // Size bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so 267 bytes go.
        stream.remove(0, 10 + (b[6] << 21 | b[7] << 14 | b[8] << 7 | b[9]));
    }
    // Taken after the tag is cut, because changing the array can move its data.
    const auto first = reinterpret_cast<const unsigned char*>(stream.constData());
    int firstKbps = 0;
    const int firstBytes = layer3FrameBytes(first, stream.size(), &firstKbps);
    if (firstBytes == 0) {
        qWarning("%s: the encoder wrote no MPEG layer III stream", path.constData());
        return false;
    }
    // The tag frame has an ordinary frame header, so it is told apart by the marker inside it. The
    // search stays within the first frame, and a stream without one keeps its first frame.
    const QByteArray head = stream.left(firstBytes);
    if (head.contains("Info") || head.contains("Xing"))
        stream.remove(0, firstBytes);
    // Parsed again because the first frame may be gone. This confirms that the level worked out
    // above really gave `kbps`, on which the header fields below depend; a bitrate outside the
    // tables fails here too.
    int streamKbps = 0;
    if (layer3FrameBytes(reinterpret_cast<const unsigned char*>(stream.constData()), stream.size(), &streamKbps) == 0
        || streamKbps != kbps) {
        qWarning("%s: the encoder wrote %d kbps, not %d", path.constData(), streamKbps, kbps);
        return false;
    }

    // The fields add up to 30 bytes: 18 of the common wave format, then the 12 that "extra bytes"
    // announces. Adding or resizing a field after that count means changing the count.
    QByteArray fmt;
    appendLe(&fmt, 0x55, 2); // MPEG layer III
    appendLe(&fmt, static_cast<quint32>(channels), 2);
    appendLe(&fmt, static_cast<quint32>(rate), 4);
    appendLe(&fmt, static_cast<quint32>(kbps * 125), 4); // bytes a second
    appendLe(&fmt, 1, 2); // block align
    appendLe(&fmt, 0, 2); // bits per sample
    appendLe(&fmt, 12, 2); // extra bytes
    appendLe(&fmt, 1, 2); // MPEG
    appendLe(&fmt, 0, 4); // padding as ISO says
    // The length without padding, by the same formula as layer3FrameBytes: 417 for 128 kbps at
    // 44.1 kHz.
    appendLe(&fmt, static_cast<quint32>((mpeg1 ? 144000 : 72000) * kbps / rate), 2); // frame size
    appendLe(&fmt, 1, 2); // frames per block
    appendLe(&fmt, 1393, 2); // the codec's delay
    QByteArray chunks = "WAVE";
    // Chunks start at even offsets, so an odd body gets a zero byte after it, which the chunk's
    // own size leaves out.
    const auto chunk = [&](const char* id, const QByteArray& body) {
        chunks.append(id, 4);
        appendLe(&chunks, static_cast<quint32>(body.size()), 4);
        chunks.append(body);
        if (body.size() % 2)
            chunks.append('\0');
    };
    QByteArray fact;
    // The length of the source signal, not a count taken from the encoded stream.
    appendLe(&fact, static_cast<quint32>(frames), 4);
    chunk("fmt ", fmt);
    chunk("fact", fact);
    chunk("data", stream);
    QByteArray file = "RIFF";
    // Counts "WAVE" and the chunks with their pad bytes, but not the 8 bytes of "RIFF" and this
    // size.
    appendLe(&file, static_cast<quint32>(chunks.size()), 4);
    file.append(chunks);
    QFile out(QString::fromLocal8Bit(path));
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

bool canEncodeMpeg()
{
    // A libsndfile built without its MPEG codecs leaves the MPEG container out of its list.
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        // `format` is an index going in and a format code coming out, so it is set afresh on each
        // pass.
        SF_FORMAT_INFO format {};
        format.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &format, sizeof format) == 0 && format.format == SF_FORMAT_MPEG)
            return true;
    }
    return false;
}

std::vector<float> decodedStereo(const QByteArray& path)
{
    SF_INFO info {};
    SNDFILE* f = sf_open(path.constData(), SFM_READ, &info);
    if (!f)
        return {};
    std::vector<float> out;
    std::vector<float> in(static_cast<size_t>(4096 * info.channels));
    std::vector<float> stereo(2 * 4096);
    sf_count_t got = 0;
    // Reads up to 4096 frames at a time. The last block may be shorter, so mixing, bounding and
    // appending go by `got`; the rest of `stereo` still holds older samples.
    while ((got = sf_readf_float(f, in.data(), 4096)) > 0) {
        ambrel::mixToStereo(in.data(), info.channels, stereo.data(), got);
        ambrel::boundSamples(stereo.data(), static_cast<size_t>(got) * 2);
        out.insert(out.end(), stereo.begin(), stereo.begin() + got * 2);
    }
    sf_close(f);
    return out;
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
    // Sized by what was decoded, so a file that yields fewer frames than its header promises adds
    // no false silence.
    std::vector<float> stereo(static_cast<size_t>(got * 2));
    ambrel::mixToStereo(in.data(), info.channels, stereo.data(), got);

    SDL_AudioStream* s = SDL_NewAudioStream(AUDIO_F32SYS, 2, info.samplerate, AUDIO_F32SYS, 2, deviceRate);
    // In parts of 256 frames, as the player hands them over, ending on one frame of silence.
    constexpr size_t kPart = 256 * 2;
    // 1,000 frames go in as parts of 256, 256, 256 and 232. Mixing has already happened, so the
    // stream changes just the rate.
    for (size_t at = 0; at < stereo.size(); at += kPart)
        SDL_AudioStreamPut(s, stereo.data() + at,
                           static_cast<int>(std::min(kPart, stereo.size() - at) * sizeof(float)));
    const float silence[2] = {};
    SDL_AudioStreamPut(s, silence, sizeof silence);
    // The resampler holds back its last samples until flushed; asking for the available size
    // before this would cut the end off.
    SDL_AudioStreamFlush(s);
    std::vector<float> out(static_cast<size_t>(SDL_AudioStreamAvailable(s)) / sizeof(float));
    const int bytes = SDL_AudioStreamGet(s, out.data(), static_cast<int>(out.size() * sizeof(float)));
    SDL_FreeAudioStream(s);
    // A failed read returns a negative count, which becomes an empty result.
    out.resize(static_cast<size_t>(std::max(bytes, 0)) / sizeof(float));
    ambrel::boundSamples(out.data(), out.size()); // the converter can overshoot full scale
    return out;
}

std::vector<float> readRaw(const QByteArray& path)
{
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    // Rounds down, so a trailing part of a float is ignored: 1,003 bytes give 250 samples.
    std::vector<float> out(static_cast<size_t>(bytes.size()) / sizeof(float));
    std::memcpy(out.data(), bytes.constData(), out.size() * sizeof(float));
    return out;
}

std::int64_t firstSoundingFrame(const std::vector<float>& stereo, float threshold)
{
    for (size_t i = 0; i < stereo.size(); ++i)
        if (std::fabs(stereo[i]) > threshold)
            return static_cast<std::int64_t>(i / 2);
    // Either channel can end the search, and the comparison is strict: at threshold 0, the first
    // sample that is not exactly zero counts.
    return -1;
}

std::vector<Span> soundingSpans(const std::vector<float>& rec, int rate)
{
    std::vector<Span> spans;
    const size_t frames = rec.size() / 2;
    const size_t gap = size_t(rate) / 50;
    // Starts as if a full gap had passed, so the first loud frame opens a span and `spans.back()`
    // is not reached while the list is empty.
    size_t quiet = gap;
    float last = 0;
    for (size_t i = 0; i < frames; ++i) {
        const float s = rec[2 * i];
        const bool loud = std::fabs(s) > 0.02f;
        if (loud) {
            if (quiet >= gap)
                spans.push_back({ double(i) / rate, double(i) / rate, 0, 0 });
            else if (quiet >= size_t(rate) / 500)
                spans.back().gaps += double(quiet) / rate;
            quiet = 0;
            // Moves on loud frames alone, so the quiet tail is left out of the span.
            spans.back().end = double(i + 1) / rate;
        } else {
            ++quiet;
        }
        // Quiet samples count as well, since a crossing passes through them. Zero ranks as not
        // positive, so a span that starts positive after silence counts one at its start. One
        // second of 440 Hz gives about 880.
        if (!spans.empty() && quiet < gap && ((s > 0) != (last > 0)))
            ++spans.back().zeroCrossings;
        last = s;
    }
    return spans;
}

} // namespace fixtures
