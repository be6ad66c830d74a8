// SPDX-License-Identifier: MIT

#include "ui/app/environment.h"

#include "platform/system.h"

#include <QCoreApplication>

namespace ambrel {

void pumpWithoutInput(std::chrono::milliseconds slice)
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, static_cast<int>(slice.count()));
}

Environment systemEnvironment(SoundService& sound)
{
    Environment env;
    env.fileSystem = std::make_shared<BoundedFileSystem>(makeSystemFileSystem(), kListingLimit, &pumpWithoutInput);
    env.volumes = makeSystemVolumeSource();
    env.clock = std::make_shared<SystemClock>();
    env.sound = &sound;
    env.startFolder = systemWorkingFolder();
    return env;
}

} // namespace ambrel
