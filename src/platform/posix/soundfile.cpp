// SPDX-License-Identifier: MIT

// Sound files on POSIX, opened by their bytes and read through their descriptor.
#include "core/playback/decoder.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ambrel {

namespace {

class FileSource final : public SoundSource
{
public:
    FileSource(int fd, std::int64_t size)
        : m_fd(fd)
        , m_size(size)
    {
    }
    ~FileSource() override { ::close(m_fd); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::int64_t size() override { return m_size; }
    std::int64_t seek(std::int64_t offset, int whence) override
    {
        // Before the start is an error for the system too; past the end is allowed there and
        // simply reads nothing.
        return ::lseek(m_fd, offset, whence);
    }
    std::int64_t read(void* into, std::int64_t count) override
    {
        std::int64_t done = 0;
        auto* out = static_cast<char*>(into);
        while (done < count) {
            const ssize_t got = ::read(m_fd, out + done, static_cast<size_t>(count - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        return done;
    }
    std::int64_t tell() override { return ::lseek(m_fd, 0, SEEK_CUR); }

private:
    int m_fd;
    std::int64_t m_size;
};

} // namespace

std::unique_ptr<SoundSource> openSoundFile(const QByteArray& path, QString* error)
{
    // O_NONBLOCK so that a FIFO named like a sound file cannot hang the open; the type check
    // is made on the open descriptor, so nothing can be swapped in between.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = QStringLiteral("not a regular file");
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return std::make_unique<FileSource>(fd, st.st_size);
}

} // namespace ambrel
