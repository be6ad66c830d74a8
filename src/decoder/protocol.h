// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>

// What the decoder helper and the program say to each other. The program starts the helper
// ahead of need and, once a file is to be played, hands it the open file: on POSIX the
// descriptor over the helper's socket (fd 0), on Windows the handle's value, duplicated into
// the helper, over its standard input. The helper answers on the same socket (POSIX) or its
// standard output (Windows) with one Header, then, for a file it can play, chunks of
// interleaved stereo float frames, each a ChunkHeader and its frames, ended by a chunk of
// no frames. The helper decodes one file and exits. The program trusts none of it: every
// number is checked against the limits below and the header's count before it is used.
namespace ambrel::decoderprotocol {

constexpr std::uint32_t kMagic = 0x4442'4d41; // "AMBD" as it lies in memory
constexpr std::uint32_t kVersion = 1;

// Most frames in one chunk, and most bytes of an error's text.
constexpr std::uint32_t kMaxChunkFrames = 4096;
constexpr std::uint32_t kMaxErrorBytes = 512;

// The rates the program plays: every rate libsndfile opens from 1 Hz up to what SDL2's rate
// converter takes at any device rate (below 2^31 / 512 Hz, a little less the faster the
// device: 4,193,554 Hz at 384 kHz).
constexpr std::int32_t kMinRate = 1;
constexpr std::int32_t kMaxRate = 4'190'000;

// The most channels a file can have: libsndfile's own bound (SF_MAX_CHANNELS).
constexpr std::int32_t kMaxChannels = 1024;

struct Header {
    std::uint32_t magic = kMagic;
    std::uint32_t version = kVersion;
    // 0 when the file cannot be played: `errorBytes` of UTF-8 text say why, and nothing follows.
    std::int32_t sampleRate = 0;
    std::int32_t channels = 0; // the file's own; what follows is always stereo
    std::int64_t frames = 0; // the most frames that will follow, already checked against the file's size
    std::uint32_t errorBytes = 0;
    std::uint32_t reserved = 0;
};
static_assert(sizeof(Header) == 32);

struct ChunkHeader {
    std::uint32_t frames = 0; // 0 ends the stream
};

} // namespace ambrel::decoderprotocol
