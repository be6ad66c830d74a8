#include "environment.h"

#include "../platform/system.h"

#include <QCoreApplication>

namespace ambrel {

namespace {

constexpr std::chrono::milliseconds kListingLimit { 5000 };

} // namespace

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
