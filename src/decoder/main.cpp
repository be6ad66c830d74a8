// SPDX-License-Identifier: MIT

// ambrel-decoder: decodes one sound file for the program, confined. The program starts it
// ahead of need; it confines itself at once, waits for the file, answers as decoder/protocol.h
// says and exits. Whatever a file does to libsndfile or its codecs here, it can do no more than
// this process may: read the one file, write to the program, use its own memory.
#include "decoder/decoder.h"
#include "decoder/helperchannel.h"
#include "decoder/protocol.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#ifdef AMBREL_DECODER_FAULTS
// The tests' build of the helper only: faults on demand (tests/helper/decoderfaults.h).
#include "decoderfaults.h"
#endif

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers' builds (never shipped): their runtime's own leak check and crash reports
// need calls the filter refuses, so a crash is left to end the helper as it would unsanitized.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigfpe=0";
}
#endif

namespace {

using namespace ambrel;
namespace proto = ambrel::decoderprotocol;

bool sendRefusal(const std::string& why)
{
    proto::Header header;
    header.errorBytes = static_cast<std::uint32_t>(std::min<std::size_t>(why.size(), proto::kMaxErrorBytes));
    return helper::send(&header, sizeof header) && helper::send(why.data(), header.errorBytes);
}

} // namespace

int main()
{
    std::string why;
    const bool confined = helper::confine(&why);
    std::unique_ptr<SoundSource> source = helper::receiveFile();
    if (!source)
        return 0;
    if (!confined) {
        sendRefusal("the decoder could not be confined: " + why);
        return 1;
    }
#ifdef AMBREL_DECODER_FAULTS
    faults::act(*source);
#endif
    std::string error;
    const std::unique_ptr<Decoder> decoder = Decoder::open(std::move(source), &error);
    if (!decoder)
        return sendRefusal(error) ? 0 : 1;
    proto::Header header;
    header.sampleRate = decoder->sampleRate();
    header.channels = decoder->channels();
    header.frames = decoder->frames();
    if (!helper::send(&header, sizeof header))
        return 1;
    // One write a chunk: its count, then its frames.
    std::vector<float> buffer(1 + 2 * proto::kMaxChunkFrames);
    static_assert(sizeof(proto::ChunkHeader) == sizeof(float));
    for (;;) {
        const std::int64_t n = decoder->readStereo(buffer.data() + 1, proto::kMaxChunkFrames);
        const proto::ChunkHeader chunk { static_cast<std::uint32_t>(std::max<std::int64_t>(n, 0)) };
        std::memcpy(buffer.data(), &chunk, sizeof chunk);
        if (!helper::send(buffer.data(), sizeof(float) * (1 + 2 * chunk.frames)))
            return 1;
        if (chunk.frames == 0)
            return 0;
    }
}
