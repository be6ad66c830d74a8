#include "environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <unistd.h>

namespace ambrel {

namespace {

constexpr std::chrono::milliseconds kListingLimit { 5000 };

QByteArray workingFolder()
{
    // getcwd keeps the bytes of names that are not valid UTF-8.
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return QFile::encodeName(QDir::currentPath());
        buffer.resize(buffer.size() * 2);
    }
    return QByteArray(buffer.data());
}

} // namespace

void pumpWithoutInput(std::chrono::milliseconds slice)
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, static_cast<int>(slice.count()));
}

Environment systemEnvironment(SoundService& sound)
{
    Environment env;
    env.fileSystem
        = std::make_shared<BoundedFileSystem>(std::make_shared<PosixFileSystem>(), kListingLimit, &pumpWithoutInput);
    env.volumes = std::make_shared<MountTableVolumeSource>();
    env.clock = std::make_shared<SystemClock>();
    env.sound = &sound;
    env.startFolder = workingFolder();
    return env;
}

} // namespace ambrel
