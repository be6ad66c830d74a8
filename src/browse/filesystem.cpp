#include "filesystem.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ambrel {

QString displayName(const QByteArray& nativeName)
{
    return QString::fromUtf8(nativeName);
}

namespace {

QString systemReason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

Listing PosixFileSystem::list(const QByteArray& folder) const
{
    Listing result;
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        result.error = systemReason(errno);
        return result;
    }
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        result.error = systemReason(errno);
        ::close(dirFd);
        return result;
    }
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        bool isFolder = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st {
            };
            // Follows links: a link to a folder is walked like a folder.
            isFolder = ::fstatat(dirFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        result.entries.push_back({ QByteArray(name), isFolder });
        errno = 0;
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        result.entries.clear();
        result.error = systemReason(readError);
        return result;
    }
    result.ok = true;
    return result;
}

BoundedFileSystem::BoundedFileSystem(std::shared_ptr<const FileSystem> inner, std::chrono::milliseconds limit,
                                     Pump pump)
    : m_inner(std::move(inner))
    , m_limit(limit)
    , m_pump(pump)
{
}

Listing BoundedFileSystem::list(const QByteArray& folder) const
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        Listing listing;
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, inner = m_inner, folder] {
        Listing l = inner->list(folder);
        std::lock_guard lock(shared->mutex);
        shared->listing = std::move(l);
        shared->finished = true;
        shared->done.notify_all();
    }).detach();

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + m_limit;
    // A fast folder answers within the first short wait, with no event processing at all.
    constexpr auto kSlice = std::chrono::milliseconds(15);
    for (;;) {
        {
            std::unique_lock lock(shared->mutex);
            if (shared->done.wait_for(lock, kSlice, [&] { return shared->finished; }))
                return std::move(shared->listing);
        }
        if (Clock::now() >= deadline)
            break;
        if (m_pump)
            m_pump(kSlice);
    }
    Listing timedOut;
    timedOut.error = QStringLiteral("The folder did not answer within %1 seconds.")
                         .arg(static_cast<double>(m_limit.count()) / 1000.0);
    return timedOut;
}

} // namespace ambrel
