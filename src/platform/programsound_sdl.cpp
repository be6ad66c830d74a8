// SPDX-License-Identifier: MIT

#include "platform/system.h"

#include "core/playback/sdlsoundservice.h"

namespace ambrel {

// Builds the SDL sound service with its default options; the caller owns it.
std::unique_ptr<SoundService> makeProgramSoundService()
{
    return std::make_unique<SdlSoundService>();
}

} // namespace ambrel
