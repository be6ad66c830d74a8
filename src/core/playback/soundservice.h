// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>

namespace ambrel {

// Flags of play(). Only asynchronous playing is offered: the call returns as soon as the
// request has been taken and the sound plays on the service's own threads.
constexpr std::uint32_t SND_ASYNC = 1;

// The system sound service as the window sees it: a path and flags in, nonzero back when the
// request was taken. The path is the caller's only for the duration of the call.
class SoundService
{
public:
    virtual ~SoundService() = default;
    virtual std::uint32_t play(const char* path, std::uint32_t flags) = 0;
};

} // namespace ambrel
