// SPDX-License-Identifier: MIT

// The decoder helper on Windows (platform/windows/windowsdecoderprocess.h). Windows has no
// system-call filter: what confines the helper is how it is started. Its job, its token and
// the mitigations it starts with are set before its first instruction runs (it starts
// suspended), and it adds the mitigations a process can set for itself
// (platform/windows/helperchannel.cpp).
#include "platform/windows/windowsdecoderprocess.h"

#include "platform/windows/widename.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace ambrel {

namespace {

// Room for the decoder's memory and libsndfile's, as on Linux.
constexpr SIZE_T kProcessMemory = SIZE_T { 256 } << 20;

// Closes a handle on every way out unless it was taken.
class OwnedHandle
{
public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE h)
        : m_handle(h == INVALID_HANDLE_VALUE ? nullptr : h)
    {
    }
    ~OwnedHandle()
    {
        if (m_handle)
            CloseHandle(m_handle);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    HANDLE get() const { return m_handle; }
    HANDLE* put() { return &m_handle; }
    HANDLE take()
    {
        HANDLE h = m_handle;
        m_handle = nullptr;
        return h;
    }
    explicit operator bool() const { return m_handle != nullptr; }

private:
    HANDLE m_handle = nullptr;
};

QString failed(const char* what, DWORD error = GetLastError())
{
    return QStringLiteral("the decoder could not be started: %1: %2").arg(QLatin1String(what), systemMessage(error));
}

// The mitigations the helper starts with. Not among them: the Microsoft-signed-only policy
// (its own DLLs are not), and win32k's calls, which the C runtime's start-up may reach.
constexpr DWORD64 kMitigations = PROCESS_CREATION_MITIGATION_POLICY_PROHIBIT_DYNAMIC_CODE_ALWAYS_ON
    | PROCESS_CREATION_MITIGATION_POLICY_IMAGE_LOAD_NO_REMOTE_ALWAYS_ON
    | PROCESS_CREATION_MITIGATION_POLICY_IMAGE_LOAD_NO_LOW_LABEL_ALWAYS_ON
    | PROCESS_CREATION_MITIGATION_POLICY_STRICT_HANDLE_CHECKS_ALWAYS_ON
    | PROCESS_CREATION_MITIGATION_POLICY_EXTENSION_POINT_DISABLE_ALWAYS_ON
    | PROCESS_CREATION_MITIGATION_POLICY_FONT_DISABLE_ALWAYS_ON
    | PROCESS_CREATION_MITIGATION_POLICY_HEAP_TERMINATE_ALWAYS_ON
    | PROCESS_CREATION_MITIGATION_POLICY_BOTTOM_UP_ASLR_ALWAYS_ON
    | PROCESS_CREATION_MITIGATION_POLICY_HIGH_ENTROPY_ASLR_ALWAYS_ON
    | PROCESS_CREATION_MITIGATION_POLICY_FORCE_RELOCATE_IMAGES_ALWAYS_ON;

// The caller's token without its privileges (but the one every process has), as a limited
// user's, at low integrity: such a process can write to no file or key of the user's. Null
// where the system refuses one of the steps.
HANDLE lowIntegrityToken()
{
    OwnedHandle own;
    if (!OpenProcessToken(GetCurrentProcess(),
                          TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT, own.put()))
        return nullptr;
    OwnedHandle restricted;
    if (!CreateRestrictedToken(own.get(), DISABLE_MAX_PRIVILEGE | LUA_TOKEN, 0, nullptr, 0, nullptr, 0, nullptr,
                               restricted.put()))
        return nullptr;
    SID_IDENTIFIER_AUTHORITY mandatory = SECURITY_MANDATORY_LABEL_AUTHORITY;
    PSID low = nullptr;
    if (!AllocateAndInitializeSid(&mandatory, 1, SECURITY_MANDATORY_LOW_RID, 0, 0, 0, 0, 0, 0, 0, &low))
        return nullptr;
    TOKEN_MANDATORY_LABEL label {};
    label.Label.Attributes = SE_GROUP_INTEGRITY;
    label.Label.Sid = low;
    const bool set
        = SetTokenInformation(restricted.get(), TokenIntegrityLevel, &label, sizeof label + GetLengthSid(low));
    FreeSid(low);
    return set ? restricted.take() : nullptr;
}

// The job the helper runs in: ended with the program (the job's handle is the program's
// alone), one process (so none of its own), bounded memory, an unhandled exception ends it
// without a dialog, and nothing of the user's desktop.
HANDLE confiningJob(QString* error)
{
    OwnedHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) {
        *error = failed("CreateJobObject");
        return nullptr;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_ACTIVE_PROCESS
        | JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    limits.BasicLimitInformation.ActiveProcessLimit = 1;
    limits.ProcessMemoryLimit = kProcessMemory;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        *error = failed("the job's limits");
        return nullptr;
    }
    JOBOBJECT_BASIC_UI_RESTRICTIONS ui {};
    ui.UIRestrictionsClass = JOB_OBJECT_UILIMIT_DESKTOP | JOB_OBJECT_UILIMIT_DISPLAYSETTINGS
        | JOB_OBJECT_UILIMIT_EXITWINDOWS | JOB_OBJECT_UILIMIT_GLOBALATOMS | JOB_OBJECT_UILIMIT_HANDLES
        | JOB_OBJECT_UILIMIT_READCLIPBOARD | JOB_OBJECT_UILIMIT_SYSTEMPARAMETERS | JOB_OBJECT_UILIMIT_WRITECLIPBOARD;
    if (!SetInformationJobObject(job.get(), JobObjectBasicUIRestrictions, &ui, sizeof ui)) {
        *error = failed("the job's desktop limits");
        return nullptr;
    }
    return job.take();
}

// The helper's standard output: a named pipe, so that the program's end can be read with a
// timeout. One instance of a name no one else has, refusing remote clients; its client end,
// the helper's, is opened at once, so that no other process can take its place.
bool makeOutputPipe(OwnedHandle* programEnd, OwnedHandle* helperEnd, QString* error)
{
    static std::atomic<unsigned> made { 0 };
    const std::wstring name = L"\\\\.\\pipe\\ambrel-decoder-" + std::to_wstring(GetCurrentProcessId()) + L"-"
        + std::to_wstring(made.fetch_add(1)) + L"-" + std::to_wstring(GetTickCount64());
    *programEnd->put() = CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 1 << 16, 0, nullptr);
    if (programEnd->get() == INVALID_HANDLE_VALUE) {
        programEnd->take();
        *error = failed("the helper's output pipe");
        return false;
    }
    SECURITY_ATTRIBUTES inherited { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
    *helperEnd->put() = CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherited, OPEN_EXISTING, 0, nullptr);
    if (helperEnd->get() == INVALID_HANDLE_VALUE) {
        helperEnd->take();
        *error = failed("the helper's end of its output pipe");
        return false;
    }
    return true;
}

// Frees the attribute list on every way out.
class AttributeList
{
public:
    explicit AttributeList(DWORD count)
    {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, count, 0, &size);
        m_storage.resize(size);
        m_list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_storage.data());
        if (!InitializeProcThreadAttributeList(m_list, count, 0, &size))
            m_list = nullptr;
    }
    ~AttributeList()
    {
        if (m_list)
            DeleteProcThreadAttributeList(m_list);
    }
    AttributeList(const AttributeList&) = delete;
    AttributeList& operator=(const AttributeList&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return m_list; }

private:
    std::vector<unsigned char> m_storage;
    LPPROC_THREAD_ATTRIBUTE_LIST m_list = nullptr;
};

QString exceptionName(DWORD code)
{
    switch (code) {
    case 0xC0000005: return QStringLiteral(" (access violation)");
    case 0xC000001D: return QStringLiteral(" (illegal instruction)");
    case 0xC0000017: return QStringLiteral(" (no memory)");
    case 0xC00000FD: return QStringLiteral(" (stack overflow)");
    case 0xC0000374: return QStringLiteral(" (heap corruption)");
    case 0xC0000409: return QStringLiteral(" (stack buffer overrun)");
    case 0xC0000008: return QStringLiteral(" (invalid handle)");
    case 0x80000003: return QStringLiteral(" (breakpoint)");
    default: return {};
    }
}

} // namespace

WindowsDecoderProcess::WindowsDecoderProcess(const Handles& handles)
    : m_handles(handles)
    , m_readDone(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
}

WindowsDecoderProcess::~WindowsDecoderProcess()
{
    kill();
    WaitForSingleObject(m_handles.process, INFINITE);
    for (HANDLE h : { m_handles.input, m_handles.output, m_readDone, m_handles.process, m_handles.job })
        if (h)
            CloseHandle(h);
}

bool WindowsDecoderProcess::hand(const SoundFile& file)
{
    if (!m_handles.input)
        return false;
    // Read access only, whatever the program's handle has.
    HANDLE theirs = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(file.native()), m_handles.process, &theirs,
                         GENERIC_READ, FALSE, 0))
        return false;
    const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(theirs));
    DWORD written = 0;
    const bool sent = WriteFile(m_handles.input, &value, sizeof value, &written, nullptr) && written == sizeof value;
    // One file a helper: its input ends here.
    CloseHandle(m_handles.input);
    m_handles.input = nullptr;
    return sent;
}

std::int64_t WindowsDecoderProcess::read(void* into, std::size_t count, std::chrono::milliseconds timeout)
{
    if (!m_readDone)
        return 0;
    OVERLAPPED pending {};
    pending.hEvent = m_readDone;
    ResetEvent(m_readDone);
    const auto want = static_cast<DWORD>(std::min<std::size_t>(count, 1 << 20));
    if (!ReadFile(m_handles.output, into, want, nullptr, &pending) && GetLastError() != ERROR_IO_PENDING)
        return 0; // ERROR_BROKEN_PIPE: the helper has closed its end
    const DWORD waitMs = static_cast<DWORD>(std::clamp<std::int64_t>(timeout.count(), 0, INFINITE - 1));
    if (WaitForSingleObject(m_readDone, waitMs) == WAIT_TIMEOUT)
        CancelIoEx(m_handles.output, &pending);
    // After a cancel, the read may still have been done first: then its bytes count.
    DWORD got = 0;
    if (!GetOverlappedResult(m_handles.output, &pending, &got, TRUE))
        return GetLastError() == ERROR_OPERATION_ABORTED ? -1 : 0;
    return got;
}

void WindowsDecoderProcess::kill()
{
    if (TerminateProcess(m_handles.process, kKilledCode))
        m_killed = true;
}

QString WindowsDecoderProcess::exitText()
{
    WaitForSingleObject(m_handles.process, INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(m_handles.process, &code))
        return QStringLiteral("ended");
    if (m_killed && code == kKilledCode)
        return QStringLiteral("was ended by the program");
    // NTSTATUS codes of the error and warning kinds: what ends a process by exception.
    if (code >= 0x80000000u)
        return QStringLiteral("ended by exception 0x%1%2")
            .arg(QString::number(code, 16).toUpper().rightJustified(8, QLatin1Char('0')), exceptionName(code));
    return QStringLiteral("exited with %1").arg(code);
}

std::unique_ptr<DecoderProcess> startDecoderProcess(const QByteArray& program, QString* error)
{
    const std::wstring path = widePath(program);
    // It runs in its own folder.
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash + 1);

    // Its standard input: an anonymous pipe, the helper's end inheritable.
    OwnedHandle inputRead;
    OwnedHandle inputWrite;
    if (!CreatePipe(inputRead.put(), inputWrite.put(), nullptr, 0)
        || !SetHandleInformation(inputRead.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
        *error = failed("the helper's input pipe");
        return nullptr;
    }
    OwnedHandle outputRead;
    OwnedHandle outputWrite;
    if (!makeOutputPipe(&outputRead, &outputWrite, error))
        return nullptr;
    SECURITY_ATTRIBUTES inherited { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
    OwnedHandle nul(
        CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr));
    if (!nul) {
        *error = failed("NUL");
        return nullptr;
    }

    // Only these three handles are inherited, whatever else of the program's is inheritable.
    HANDLE inheritedHandles[] = { inputRead.get(), outputWrite.get(), nul.get() };
    DWORD64 mitigations = kMitigations;
    DWORD childProcesses = PROCESS_CREATION_CHILD_PROCESS_RESTRICTED;
    AttributeList attributes(3);
    if (!attributes.get()
        || !UpdateProcThreadAttribute(attributes.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inheritedHandles,
                                      sizeof inheritedHandles, nullptr, nullptr)
        || !UpdateProcThreadAttribute(attributes.get(), 0, PROC_THREAD_ATTRIBUTE_MITIGATION_POLICY, &mitigations,
                                      sizeof mitigations, nullptr, nullptr)
        || !UpdateProcThreadAttribute(attributes.get(), 0, PROC_THREAD_ATTRIBUTE_CHILD_PROCESS_POLICY, &childProcesses,
                                      sizeof childProcesses, nullptr, nullptr)) {
        *error = failed("the helper's start attributes");
        return nullptr;
    }
    STARTUPINFOEXW startup {};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = inputRead.get();
    startup.StartupInfo.hStdOutput = outputWrite.get();
    startup.StartupInfo.hStdError = nul.get();
    startup.lpAttributeList = attributes.get();

    // No environment at all, no console, and nothing runs before it is in its job.
    const wchar_t environment[2] = { 0, 0 };
    const DWORD flags = CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS
        | CREATE_DEFAULT_ERROR_MODE;
    std::wstring commandLine = L"ambrel-decoder";
    PROCESS_INFORMATION started {};
    OwnedHandle token(lowIntegrityToken());
    bool lowIntegrity = false;
    if (token) {
        lowIntegrity
            = CreateProcessAsUserW(token.get(), path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
                                   const_cast<wchar_t*>(environment), folder.c_str(), &startup.StartupInfo, &started);
    }
    // Where the system gives no such token or starts no process with it, the job and the
    // mitigations still hold.
    if (!lowIntegrity
        && !CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
                           const_cast<wchar_t*>(environment), folder.c_str(), &startup.StartupInfo, &started)) {
        *error = failed("CreateProcess");
        return nullptr;
    }
    OwnedHandle process(started.hProcess);
    OwnedHandle thread(started.hThread);
    OwnedHandle job(confiningJob(error));
    if (!job || !AssignProcessToJobObject(job.get(), process.get())) {
        if (job)
            *error = failed("AssignProcessToJobObject");
        TerminateProcess(process.get(), WindowsDecoderProcess::kKilledCode);
        WaitForSingleObject(process.get(), INFINITE);
        return nullptr;
    }
    if (ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        *error = failed("ResumeThread");
        TerminateProcess(process.get(), WindowsDecoderProcess::kKilledCode);
        WaitForSingleObject(process.get(), INFINITE);
        return nullptr;
    }
    WindowsDecoderProcess::Handles handles;
    handles.process = process.take();
    handles.job = job.take();
    handles.input = inputWrite.take();
    handles.output = outputRead.take();
    handles.id = started.dwProcessId;
    handles.lowIntegrity = lowIntegrity;
    return std::make_unique<WindowsDecoderProcess>(handles);
}

QByteArray programDecoderPath()
{
    std::vector<wchar_t> self(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (n == 0)
            return {};
        if (n < self.size())
            break;
        self.resize(self.size() * 2);
    }
    std::wstring path(self.data());
    path.resize(path.find_last_of(L'\\') + 1);
    for (const char* c = AMBREL_DECODER_RELATIVE; *c; ++c)
        path += static_cast<wchar_t>(*c == '/' ? '\\' : *c);
    return programName(path.c_str());
}

} // namespace ambrel
