// SPDX-License-Identifier: MIT

#pragma once

#include "core/playback/decoderprocess.h"

#include "platform/windows/winapi.h"

namespace ambrel {

// The decoder helper on Windows: a process of its own job, started with a pipe to its
// standard input (the file's handle value, once the handle is in the helper), a pipe from its
// standard output (its answer), NUL as its standard error, no other handle, no environment,
// the process mitigations it can run with and, where the system lets it, a token without
// privileges at low integrity. The job ends it when the program ends, lets it start no
// process and bounds its memory.
class WindowsDecoderProcess final : public DecoderProcess
{
public:
    struct Handles {
        HANDLE process = nullptr;
        HANDLE job = nullptr;
        HANDLE input = nullptr; // the program's end of the helper's standard input
        HANDLE output = nullptr; // the program's end of the helper's standard output, overlapped
        DWORD id = 0;
        bool lowIntegrity = false; // started with the restricted token at low integrity
    };
    explicit WindowsDecoderProcess(const Handles& handles);
    ~WindowsDecoderProcess() override;
    WindowsDecoderProcess(const WindowsDecoderProcess&) = delete;
    WindowsDecoderProcess& operator=(const WindowsDecoderProcess&) = delete;

    bool hand(const SoundFile& file) override;
    std::int64_t read(void* into, std::size_t count, std::chrono::milliseconds timeout) override;
    void kill() override;
    QString exitText() override;
    std::int64_t id() const override { return m_handles.id; }

    // For the tests that read the confinement back from outside.
    HANDLE processHandle() const { return m_handles.process; }
    HANDLE job() const { return m_handles.job; }
    bool lowIntegrity() const { return m_handles.lowIntegrity; }

    // The exit code the program ends a helper with.
    static constexpr DWORD kKilledCode = 0xA3B1;

private:
    Handles m_handles;
    HANDLE m_readDone = nullptr; // the event of the overlapped reads
    bool m_killed = false;
};

} // namespace ambrel
