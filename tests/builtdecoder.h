// SPDX-License-Identifier: MIT

#pragma once

#include "core/playback/decodestream.h"
#include "core/playback/sdlsoundservice.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <vector>

// The sound service's options with this build's decoder helper, which tests and benchmarks
// use in place of the program's own beside its executable.
inline ambrel::SdlSoundService::Options withBuiltDecoder(ambrel::SdlSoundService::Options options = {})
{
    options.decoderProgram = AMBREL_DECODER;
    return options;
}

// Every frame this build's decoder helper gives for the file at `path`, as the program takes
// them; empty, with the reason, when it gives none.
inline std::vector<float> decodeThroughHelper(const QByteArray& path, QString* error,
                                              const QByteArray& program = AMBREL_DECODER)
{
    ambrel::SoundFile file = ambrel::openSoundFile(path, error);
    if (!file.isOpen())
        return {};
    std::unique_ptr<ambrel::DecoderProcess> helper = ambrel::startDecoderProcess(program, error);
    if (!helper || !helper->hand(file))
        return {};
    file.reset();
    ambrel::DecodeStream stream(std::move(helper), std::chrono::seconds(10));
    if (!stream.open(error))
        return {};
    std::vector<float> all;
    std::vector<float> chunk(2 * 4096);
    std::int64_t n = 0;
    while ((n = stream.read(chunk.data(), 4096, error)) > 0)
        all.insert(all.end(), chunk.begin(), chunk.begin() + n * 2);
    if (n < 0)
        return {};
    return all;
}
