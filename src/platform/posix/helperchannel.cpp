// SPDX-License-Identifier: MIT

// The decoder helper on Linux. The program starts it with its socket as descriptor 0,
// /dev/null as 1 and 2 and an empty environment. It closes whatever else it was left, takes
// away its own rights and installs a system-call filter that allows only what decoding needs;
// any other call ends the process. The file comes afterwards, as a descriptor over the socket.
#include "decoder/helperchannel.h"

#include <seccomp.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ambrel::helper {

namespace {

constexpr int kChannel = 0;

// Room for the decoder's own memory and libsndfile's: a file that makes it ask for more is
// not a sound worth having. The sanitizers' runtime reserves terabytes of address space, so
// their builds (never shipped) go without this one limit.
constexpr rlim_t kAddressSpace = rlim_t { 256 } << 20;
// The same builds' runtime checks whether memory is readable by writing it to a pipe of its
// own, and reads its stack's bounds; they are allowed that much more.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

class FileSource final : public SoundSource
{
public:
    explicit FileSource(int fd)
        : m_fd(fd)
    {
        // The program checked it is a regular file; its end is its size.
        m_size = ::lseek(m_fd, 0, SEEK_END);
        ::lseek(m_fd, 0, SEEK_SET);
    }
    ~FileSource() override { ::close(m_fd); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::int64_t size() override { return m_size; }
    std::int64_t seek(std::int64_t offset, int whence) override { return ::lseek(m_fd, offset, whence); }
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
    std::int64_t m_size = 0;
};

// The allow-list. Reading and seeking any descriptor the helper holds (it holds only its
// socket, /dev/null and the file), writing to the socket alone, taking the file from it,
// memory that is never executable, futexes and clocks for the C library, its own signals
// for abort(), and exit. Everything else (opening files, sockets, new processes or programs,
// ptrace, signals to others, mount, ...) kills the process.
bool installFilter(std::string* why)
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (!filter) {
        *why = "no system-call filter";
        return false;
    }
    const auto pid = static_cast<scmp_datum_t>(::getpid());
    const auto noExec = SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0);
    struct Rule {
        int call;
        unsigned count;
        scmp_arg_cmp arg;
    };
    const Rule rules[] = {
        { SCMP_SYS(read), 0, {} },
        { SCMP_SYS(readv), 0, {} },
        { SCMP_SYS(pread64), 0, {} },
        { SCMP_SYS(lseek), 0, {} },
        { SCMP_SYS(write), 1, SCMP_A0(SCMP_CMP_EQ, kChannel) },
        { SCMP_SYS(writev), 1, SCMP_A0(SCMP_CMP_EQ, kChannel) },
        { SCMP_SYS(recvmsg), 1, SCMP_A0(SCMP_CMP_EQ, kChannel) },
        { SCMP_SYS(close), 0, {} },
        { SCMP_SYS(brk), 0, {} },
        { SCMP_SYS(mmap), 1, noExec },
        { SCMP_SYS(mprotect), 1, noExec },
        { SCMP_SYS(munmap), 0, {} },
        { SCMP_SYS(mremap), 0, {} },
        { SCMP_SYS(madvise), 0, {} },
        { SCMP_SYS(futex), 0, {} },
        { SCMP_SYS(clock_gettime), 0, {} },
        { SCMP_SYS(clock_getres), 0, {} },
        { SCMP_SYS(gettimeofday), 0, {} },
        { SCMP_SYS(getpid), 0, {} },
        { SCMP_SYS(gettid), 0, {} },
        { SCMP_SYS(rt_sigprocmask), 0, {} },
        { SCMP_SYS(rt_sigaction), 0, {} },
        { SCMP_SYS(rt_sigreturn), 0, {} },
        { SCMP_SYS(tgkill), 1, SCMP_A0(SCMP_CMP_EQ, pid) },
        { SCMP_SYS(exit), 0, {} },
        { SCMP_SYS(exit_group), 0, {} },
    };
    // The C library's sort asks how much memory the machine has; it does without the answer.
    bool ok = seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(sysinfo), 0) == 0;
    for (const Rule& r : rules) {
        const int added = r.count ? seccomp_rule_add(filter, SCMP_ACT_ALLOW, r.call, 1, r.arg)
                                  : seccomp_rule_add(filter, SCMP_ACT_ALLOW, r.call, 0);
        ok = ok && added == 0;
    }
    if (kSanitized) {
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(pipe2), 0) == 0
            && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(sigaltstack), 0) == 0
            && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(write), 1, SCMP_A0(SCMP_CMP_GE, 3)) == 0;
    }
    // Loading it sets no-new-privileges too, so the filter binds for good.
    ok = ok && seccomp_attr_set(filter, SCMP_FLTATR_CTL_NNP, 1) == 0 && seccomp_load(filter) == 0;
    seccomp_release(filter);
    if (!ok)
        *why = "the system-call filter was refused";
    return ok;
}

} // namespace

bool confine(std::string* why)
{
    // Nothing of the program's but the socket and /dev/null.
    if (::close_range(3, ~0U, 0) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    // No core file of a hostile file's work, no file written, one descriptor more at most (the
    // sound file's). Should the program end first, the socket's end is the helper's end: a
    // spare finds it closed, a decoding helper's next write fails and ends it.
    const rlimit none { 0, 0 };
    // The three it has and the sound file (and the sanitizers' pipe).
    const rlim_t files = kSanitized ? 8 : 4;
    const rlimit oneFile { files, files };
    const rlimit space { kAddressSpace, kAddressSpace };
    if (::setrlimit(RLIMIT_CORE, &none) != 0 || ::setrlimit(RLIMIT_FSIZE, &none) != 0
        || ::setrlimit(RLIMIT_NOFILE, &oneFile) != 0 || (!kSanitized && ::setrlimit(RLIMIT_AS, &space) != 0)) {
        *why = std::strerror(errno);
        return false;
    }
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    return installFilter(why);
}

std::unique_ptr<SoundSource> receiveFile()
{
    char byte = 0;
    iovec data { &byte, 1 };
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr message {};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got = 0;
    do
        got = ::recvmsg(kChannel, &message, 0);
    while (got < 0 && errno == EINTR);
    if (got != 1)
        return nullptr;
    const cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (!header || header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS
        || header->cmsg_len != CMSG_LEN(sizeof(int)) || (message.msg_flags & MSG_CTRUNC))
        return nullptr;
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    return std::make_unique<FileSource>(fd);
}

bool send(const void* bytes, std::size_t count)
{
    const auto* p = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t put = ::write(kChannel, p, count);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

} // namespace ambrel::helper
