// SPDX-License-Identifier: MIT

// The decoder helper on POSIX: spawned with a socket as its descriptor 0, /dev/null as 1 and
// 2, nothing else open, no environment and every signal at its default; the file goes over
// the socket as a descriptor, the answer comes back on it.
#include "core/playback/decoderprocess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ambrel {

namespace {

// Owns one child process and the program's end of its socket. Ending the child, collecting its
// status and closing the socket happen once each, so the object cannot be copied.
class PosixDecoderProcess final : public DecoderProcess
{
public:
    PosixDecoderProcess(pid_t pid, int channel)
        : m_pid(pid)
        , m_channel(channel)
    {
    }
    ~PosixDecoderProcess() override
    {
        // Killing comes first: reap() waits without a timeout and would otherwise last as long as
        // the helper chose to run.
        kill();
        reap();
        ::close(m_channel);
    }
    PosixDecoderProcess(const PosixDecoderProcess&) = delete;
    PosixDecoderProcess& operator=(const PosixDecoderProcess&) = delete;

    // Passes a duplicate of the file's descriptor; the program's own stays open. Both share one
    // file offset, so the helper's seeks move it for the program too.
    bool hand(const SoundFile& file) override
    {
        const int fd = static_cast<int>(file.native());
        // A stream socket carries a descriptor only along with ordinary data. The helper checks
        // that one byte came, not which.
        char byte = 'F';
        iovec data { &byte, 1 };
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr message {};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        // CMSG_FIRSTHDR gives null unless the control buffer and its length are already set.
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
        ssize_t sent = 0;
        // MSG_NOSIGNAL turns a helper that has gone into a failed send; otherwise SIGPIPE could
        // end the program.
        do
            sent = ::sendmsg(m_channel, &message, MSG_NOSIGNAL);
        while (sent < 0 && errno == EINTR);
        return sent == 1;
    }

    // Returns -1 when nothing came in time, 0 at the end of the stream or on an error, else the
    // bytes read. That may be fewer than `count`, since one read takes what has arrived.
    std::int64_t read(void* into, std::size_t count, std::chrono::milliseconds timeout) override
    {
        pollfd p { m_channel, POLLIN, 0 };
        int ready = 0;
        do
            ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
        while (ready < 0 && errno == EINTR);
        if (ready == 0)
            return -1;
        ssize_t got = 0;
        do
            got = ::read(m_channel, into, count);
        while (got < 0 && errno == EINTR);
        return got < 0 ? 0 : got;
    }

    void kill() override
    {
        // Until it is reaped, an ended child keeps its pid; afterwards the system may give that
        // number to another process, which the signal would then hit.
        if (!m_reaped)
            ::kill(m_pid, SIGKILL);
    }

    // Blocks until the helper has ended, so it belongs after the end of the stream or a kill(). A
    // killed helper gives "ended by signal 9 (SIGKILL)".
    QString exitText() override
    {
        reap();
        if (WIFEXITED(m_status))
            return QStringLiteral("exited with %1").arg(WEXITSTATUS(m_status));
        if (WIFSIGNALED(m_status)) {
            const int signal = WTERMSIG(m_status);
            // Null for a number without a name, hence the "?" below.
            const char* name = sigabbrev_np(signal);
            return QStringLiteral("ended by signal %1 (SIG%2)").arg(signal).arg(QLatin1String(name ? name : "?"));
        }
        return QStringLiteral("ended");
    }

    std::int64_t id() const override { return m_pid; }

private:
    void reap()
    {
        if (m_reaped)
            return;
        pid_t done = 0;
        do
            done = ::waitpid(m_pid, &m_status, 0);
        while (done < 0 && errno == EINTR);
        m_reaped = true;
    }

    pid_t m_pid;
    int m_channel;
    bool m_reaped = false;
    // As waitpid fills it in; meaningful only after reap().
    int m_status = 0;
};

// Frees the spawn attributes on every way out.
struct SpawnSetup {
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

} // namespace

// On failure returns null with the reason in `error`, which must not be null.
std::unique_ptr<DecoderProcess> startDecoderProcess(const QByteArray& program, QString* error)
{
    int ends[2] = { -1, -1 };
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    SpawnSetup setup;
    // These actions run in the order added: the socket must be on 0 before everything from 3 up is
    // closed. The copy on 0 lacks the close-on-exec flag, so it survives into the helper.
    posix_spawn_file_actions_adddup2(&setup.actions, ends[1], 0);
    posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    // Whatever thread starts it, the helper starts with no signal blocked or caught.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    // Without these flags the two signal sets above are ignored.
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char name[] = "ambrel-decoder";
    char* argv[] = { name, nullptr };
    char* envp[] = { nullptr };
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, program.constData(), &setup.actions, &setup.attributes, argv, envp);
    ::close(ends[1]);
    // posix_spawn returns the error number itself. The helper's end is closed here by now, so that
    // its exit shows as the end of the stream.
    if (failed != 0) {
        ::close(ends[0]);
        *error
            = QStringLiteral("the decoder could not be started: %1").arg(QString::fromLocal8Bit(std::strerror(failed)));
        return nullptr;
    }
    return std::make_unique<PosixDecoderProcess>(pid, ends[0]);
}

QByteArray programDecoderPath()
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    // readlink writes no terminating zero, so the length comes from `n`. Cutting after the last
    // slash turns "/usr/bin/ambrel" into "/usr/bin/".
    QByteArray path(self, n);
    path.truncate(path.lastIndexOf('/') + 1);
    return path + AMBREL_DECODER_RELATIVE;
}

} // namespace ambrel
