// SPDX-License-Identifier: MIT

#include "core/playback/decodestream.h"

#include "decoder/protocol.h"

#include <algorithm>
#include <cmath>

namespace ambrel {

namespace proto = decoderprotocol;

DecodeStream::DecodeStream(std::unique_ptr<DecoderProcess> process, std::chrono::milliseconds stallLimit)
    : m_process(std::move(process))
    , m_stallLimit(stallLimit)
{
}

DecodeStream::~DecodeStream() = default;

// The stall limit holds for each wait and not for the whole amount, so a slow helper that keeps
// sending is not cut off. When this gives Ended or Stalled, part of `into` may already be written.
DecodeStream::Got DecodeStream::readExact(void* into, std::size_t bytes)
{
    auto* p = static_cast<char*>(into);
    while (bytes > 0) {
        const std::int64_t got = m_process->read(p, bytes, m_stallLimit);
        if (got < 0)
            return Got::Stalled;
        if (got == 0)
            return Got::Ended;
        p += got;
        bytes -= static_cast<std::size_t>(got);
    }
    return Got::All;
}

QString DecodeStream::fault(const QString& what)
{
    // From here on read() gives 0 without asking the process again.
    m_ended = true;
    m_process->kill();
    // An end without the end mark is said as the way the helper ended. (It was killed first:
    // a helper that closed its end may still be running.)
    return QStringLiteral("the decoder %1").arg(what.isEmpty() ? m_process->exitText() : what);
}

bool DecodeStream::open(QString* error)
{
    // Filled from the raw bytes, so the helper must be built with the same layout of this struct.
    proto::Header header;
    switch (readExact(&header, sizeof header)) {
    case Got::All: break;
    case Got::Ended: *error = fault({}); return false;
    case Got::Stalled: *error = fault(QStringLiteral("did not answer")); return false;
    }
    if (header.magic != proto::kMagic || header.version != proto::kVersion) {
        *error = fault(QStringLiteral("answered in a form it does not speak"));
        return false;
    }
    // Must come before the range check, which would report a rate of 0 as a header out of bounds
    // and lose the helper's reason.
    if (header.sampleRate == 0) {
        // A refusal: its reason, as far as it is text of a bounded length.
        QByteArray why(static_cast<int>(std::min(header.errorBytes, proto::kMaxErrorBytes)), '\0');
        // A reason longer than the limit is not read at all; it counts as Ended and gives the
        // general message.
        const Got got
            = header.errorBytes <= proto::kMaxErrorBytes ? readExact(why.data(), size_t(why.size())) : Got::Ended;
        *error
            = got == Got::All && !why.isEmpty() ? QString::fromUtf8(why) : QStringLiteral("the file cannot be played");
        m_ended = true;
        return false;
    }
    if (header.sampleRate < proto::kMinRate || header.sampleRate > proto::kMaxRate || header.channels < 1
        || header.channels > proto::kMaxChannels || header.frames <= 0) {
        *error = fault(QStringLiteral("gave a header out of bounds"));
        return false;
    }
    m_sampleRate = header.sampleRate;
    // The upper limit for all chunks together; read() accepts an earlier end mark.
    m_promised = header.frames;
    return true;
}

std::int64_t DecodeStream::read(float* out, std::size_t frames, QString* error)
{
    // Holds after a fault as well as after the end mark, so an error is reported by one call and
    // later ones give 0.
    if (m_ended)
        return 0;
    if (m_chunkLeft == 0) {
        proto::ChunkHeader chunk;
        switch (readExact(&chunk, sizeof chunk)) {
        case Got::All: break;
        case Got::Ended: *error = fault({}); return -1;
        case Got::Stalled: *error = fault(QStringLiteral("stopped giving frames")); return -1;
        }
        // A chunk of no frames is the end mark.
        if (chunk.frames == 0) {
            m_ended = true;
            return 0;
        }
        // With 10000 frames promised and 8192 received, a chunk of 1808 passes and one of 1809 is
        // a fault.
        if (chunk.frames > proto::kMaxChunkFrames || m_received + chunk.frames > m_promised) {
            *error = fault(QStringLiteral("gave more frames than it promised"));
            return -1;
        }
        m_chunkLeft = chunk.frames;
    }
    // One call stays within one chunk, so fewer frames than asked for do not mean the end. A chunk
    // of 4096 read 1024 at a time takes four calls, and the fifth reads the next chunk header.
    const std::size_t n = std::min<std::size_t>(frames, m_chunkLeft);
    switch (readExact(out, n * 2 * sizeof(float))) {
    case Got::All: break;
    case Got::Ended: *error = fault({}); return -1;
    case Got::Stalled: *error = fault(QStringLiteral("stopped giving frames")); return -1;
    }
    m_chunkLeft -= static_cast<std::uint32_t>(n);
    m_received += static_cast<std::int64_t>(n);
    // The floats come from another process as raw bits and may hold any value, so they are bounded
    // before the caller sees them.
    boundSamples(out, n * 2);
    return static_cast<std::int64_t>(n);
}

void boundSamples(float* samples, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const float s = samples[i];
        // A NaN would pass through std::clamp, hence the finite test before it.
        samples[i] = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    }
}

} // namespace ambrel
