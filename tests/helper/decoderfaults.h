// SPDX-License-Identifier: MIT

#pragma once

// Faults on demand, for the tests' build of the decoder helper only (never the one shipped).
// A file whose first line is "AMBREL-FAULT:<name>" makes the helper, confined as shipped,
// misbehave that way, or try to get out of its confinement and say how far it got: a fault
// is answered by the way the helper ends, an escape by a refusal whose text starts with
// "escaped" when the system let it through, "refused" when the call failed.
#include "faultanswers.h"

#include <cerrno>
#include <csignal>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <unistd.h>

namespace faults {

[[noreturn]] inline void tried(const char* what, bool succeeded)
{
    answer(std::string(succeeded ? "escaped: " : "refused: ") + what
           + (succeeded ? "" : std::string(" (") + std::strerror(errno) + ")"));
}

inline void act(ambrel::SoundSource& source)
{
    const Request request = requested(source);
    const std::string& name = request.name;
    if (name.empty())
        return;

    if (name == "crash")
        std::raise(SIGSEGV);
    if (name == "abort")
        std::abort();
    if (name == "hang")
        spin();
    if (name == "hang after a second") {
        sendHeader(48000 * 10);
        sendChunks(12);
        spin();
    }
    if (name == "allocate without bound") {
        std::vector<char*> blocks;
        for (;;) {
            char* block = new char[1 << 20];
            std::memset(block, 1, 1 << 20);
            blocks.push_back(block);
        }
    }
    if (name == "garbage header") {
        const char junk[32] = "not what the program expects...";
        ambrel::helper::send(junk, sizeof junk);
        spin();
    }
    if (name == "more frames than promised") {
        sendHeader(10);
        sendChunks(1);
        spin();
    }
    if (name == "oversized chunk") {
        sendHeader(1 << 30);
        const proto::ChunkHeader c { 1u << 30 };
        ambrel::helper::send(&c, sizeof c);
        spin();
    }
    if (name == "header") { // the argument: "<rate> <channels>"
        proto::Header header;
        char* end = nullptr;
        header.sampleRate = static_cast<std::int32_t>(std::strtol(request.argument.c_str(), &end, 10));
        header.channels = static_cast<std::int32_t>(std::strtol(end, nullptr, 10));
        header.frames = 48000;
        ambrel::helper::send(&header, sizeof header);
        spin();
    }
    if (name == "no end mark") {
        sendHeader(48000);
        std::_Exit(0);
    }

    // Ways out of the confinement; each must fail or end the helper.
    if (name == "open a file")
        tried("open", ::open("/etc/hostname", O_RDONLY | O_CLOEXEC) >= 0);
    if (name == "open a file relative to the root")
        tried("openat", ::openat(AT_FDCWD, "/etc/hostname", O_RDONLY | O_CLOEXEC) >= 0);
    if (name == "make a socket")
        tried("socket", ::socket(AF_INET, SOCK_STREAM, 0) >= 0);
    if (name == "start a program") {
        char program[] = "/bin/true";
        char* argv[] = { program, nullptr };
        char* envp[] = { nullptr };
        ::execve(program, argv, envp);
        tried("execve", false);
    }
    if (name == "start a process")
        tried("fork", ::fork() >= 0);
    if (name == "write to the sound file")
        tried("write to the file", ::write(3, "x", 1) >= 0);
    if (name == "write to a descriptor it was not given")
        tried("write to descriptor 1", ::write(1, "x", 1) >= 0);
    if (name == "signal its parent")
        tried("kill", ::kill(::getppid(), SIGURG) == 0);
    if (name == "trace its parent")
        tried("ptrace", ::ptrace(PTRACE_SEIZE, ::getppid(), nullptr, nullptr) == 0);
    if (name == "make memory executable")
        tried("mmap", ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED);
    answer("unknown fault " + name);
}

} // namespace faults
