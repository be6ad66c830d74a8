// SPDX-License-Identifier: MIT

#pragma once

// What the tests' builds of the decoder helper share, on every platform: the fault a file
// asks for, and the answers a fault or an escape gives. A file whose first line is
// "AMBREL-FAULT:<name>" asks for a fault; its second line, if any, is the fault's argument.
#include "decoder/decoder.h"
#include "decoder/helperchannel.h"
#include "decoder/protocol.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace faults {

namespace proto = ambrel::decoderprotocol;

struct Request {
    std::string name; // empty: no fault, the file is decoded as usual
    std::string argument;
};

inline Request requested(ambrel::SoundSource& source)
{
    char head[96] = {};
    const std::int64_t got = source.read(head, sizeof head - 1);
    source.seek(0, SEEK_SET);
    const char prefix[] = "AMBREL-FAULT:";
    if (got < static_cast<std::int64_t>(sizeof prefix) || std::strncmp(head, prefix, sizeof prefix - 1) != 0)
        return {};
    std::string name(head + sizeof prefix - 1);
    const std::size_t end = name.find('\n');
    std::string argument = end == std::string::npos ? std::string() : name.substr(end + 1);
    return { name.substr(0, end), argument.substr(0, argument.find('\n')) };
}

// A refusal whose text the test reads, and the helper's end.
[[noreturn]] inline void answer(const std::string& what)
{
    proto::Header header;
    header.errorBytes = static_cast<std::uint32_t>(what.size());
    ambrel::helper::send(&header, sizeof header);
    ambrel::helper::send(what.data(), what.size());
    std::_Exit(0);
}

[[noreturn]] inline void spin()
{
    static volatile unsigned long counter = 0;
    for (;;)
        counter = counter + 1;
}

inline void sendHeader(std::int64_t frames)
{
    proto::Header header;
    header.sampleRate = 48000;
    header.channels = 2;
    header.frames = frames;
    ambrel::helper::send(&header, sizeof header);
}

// `count` chunks of 4,096 frames of a quiet sound.
inline void sendChunks(int count)
{
    float chunk[1 + 2 * 4096];
    for (float& s : chunk)
        s = 0.25f;
    const proto::ChunkHeader c { 4096 };
    std::memcpy(chunk, &c, sizeof c);
    for (int i = 0; i < count; ++i)
        ambrel::helper::send(chunk, sizeof chunk);
}

} // namespace faults
