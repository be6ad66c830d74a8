// SPDX-License-Identifier: MIT

// A FUSE file system with one file, stuck.wav, whose open never answers, and one folder,
// stuck, whose listing never answers: a share whose server went away, as the process that
// opens them sees one (a hard NFS mount: a caller that is killed is let go). Listing the
// root and stat answer as usual.
// Each open that comes in is told on standard output ("open /stuck.wav", "opendir /stuck").
//   hangfs -f MOUNTPOINT
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kFile = "/stuck.wav";
constexpr const char* kFolder = "/stuck";

// The kernel tells of a caller that was interrupted (or killed) with an interrupt request.
// The library hands it on only where the file system asks for it: libfuse 3.17 otherwise
// answers the kernel that interrupts are not handled, and from then on the kernel waits out
// every open this server holds, even for a process that is ending. Asked for, the library
// marks the request (fuse_interrupted) and sends SIGUSR1 to the thread that serves it.
void* init(fuse_conn_info*, fuse_config* config)
{
    config->intr = 1;
    config->intr_signal = SIGUSR1;
    return nullptr;
}

// SIGUSR1 only cuts the open's sleep short. Installed before the library looks: libfuse
// 3.14 sends the signal without installing a handler of its own when interrupts are asked
// for in init (its default action would end the server).
void wakeUp(int)
{
}

int getAttributes(const char* path, struct stat* st, fuse_file_info*)
{
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0 || std::strcmp(path, kFolder) == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (std::strcmp(path, kFile) == 0) {
        st->st_mode = S_IFREG | 0644;
        st->st_nlink = 1;
        st->st_size = 1 << 20;
        return 0;
    }
    return -ENOENT;
}

int readFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
{
    if (std::strcmp(path, "/") != 0)
        return -ENOENT;
    const fuse_fill_dir_flags none {};
    fill(buffer, ".", nullptr, 0, none);
    fill(buffer, "..", nullptr, 0, none);
    fill(buffer, kFile + 1, nullptr, 0, none);
    fill(buffer, kFolder + 1, nullptr, 0, none);
    return 0;
}

// Never answers, until the kernel interrupts the caller: as with a hard-mounted NFS share,
// a process that is killed (or ends) is let go. Without this no process that has ever
// opened the file or the folder could end while this server runs.
int hang(const char* what, const char* path)
{
    std::printf("%s %s\n", what, path);
    std::fflush(stdout);
    while (!fuse_interrupted())
        ::usleep(10000);
    return -EINTR;
}

int openFile(const char* path, fuse_file_info*)
{
    return hang("open", path);
}

int openFolder(const char* path, fuse_file_info*)
{
    if (std::strcmp(path, kFolder) == 0)
        return hang("opendir", path);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    struct sigaction wake = {};
    wake.sa_handler = &wakeUp;
    sigemptyset(&wake.sa_mask);
    if (sigaction(SIGUSR1, &wake, nullptr) != 0) {
        std::perror("hangfs: sigaction");
        return 1;
    }
    fuse_operations operations {};
    operations.init = &init;
    operations.getattr = &getAttributes;
    operations.readdir = &readFolder;
    operations.open = &openFile;
    operations.opendir = &openFolder;
    return fuse_main(argc, argv, &operations, nullptr);
}
