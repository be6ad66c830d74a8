// SPDX-License-Identifier: MIT

#include "platform/system.h"

#include "platform/windows/winmmsoundservice.h"

namespace ambrel {

// Gives the caller sole ownership of a service that loads nothing until its first play.
std::unique_ptr<SoundService> makeProgramSoundService()
{
    return std::make_unique<WinmmSoundService>();
}

} // namespace ambrel
