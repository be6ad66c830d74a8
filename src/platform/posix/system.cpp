// SPDX-License-Identifier: MIT

#include "platform/system.h"

#include "platform/posix/mounttable.h"
#include "platform/posix/posixfilesystem.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace ambrel {

std::shared_ptr<const FileSystem> makeSystemFileSystem()
{
    return std::make_shared<PosixFileSystem>();
}

std::shared_ptr<const VolumeSource> makeSystemVolumeSource()
{
    return std::make_shared<MountTableVolumeSource>();
}

QByteArray systemWorkingFolder()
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

std::tm systemLocalTime()
{
    timespec real {};
    ::clock_gettime(CLOCK_REALTIME, &real);
    // Within one second every reading converts to the same local time: the conversion, and
    // the look at the time zone with it, is made once a second. tzset() re-reads TZ, and
    // /etc/localtime when that has changed, at the cost of a stat; localtime_r alone never
    // looks again.
    thread_local std::time_t convertedSecond = -1;
    thread_local std::tm local {};
    if (real.tv_sec != convertedSecond) {
        ::tzset();
        ::localtime_r(&real.tv_sec, &local);
        convertedSecond = real.tv_sec;
    }
    return local;
}

bool chooseToolkitEventLoop()
{
    // A choice the user made is kept.
    if (qEnvironmentVariableIsSet("QT_NO_GLIB"))
        return false;
    qputenv("QT_NO_GLIB", "1");
    return true;
}

void forgetEventLoopChoice()
{
    qunsetenv("QT_NO_GLIB");
}

bool systemFontsLoadOffThread()
{
    // fontconfig may be set up from any thread.
    return true;
}

} // namespace ambrel
