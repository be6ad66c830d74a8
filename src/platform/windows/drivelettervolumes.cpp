// SPDX-License-Identifier: MIT

#include "platform/windows/drivelettervolumes.h"

#include "platform/windows/winapi.h"

#include <dbt.h>
#include <winnetwk.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace ambrel {

// Lists the drive letters with a type and label each, without letting a slow drive hold the caller
// beyond a set wait. volumes() puts its questions to each drive on a detached thread; the threads
// store their answers in this shared state, and the list is built from what is there when the wait
// ends. A late answer is kept for the next call, and shared ownership keeps the state alive for
// threads that outlast the source. The mutex guards the drives, while the queries are const and
// read without it. Separately, watch() reports volumes that arrive or go through a hidden window.
struct DriveLetterVolumeSource::Answers {
    struct Drive {
        // Set under the mutex before the thread starts and cleared along with its answer, so a
        // drive has at most one question open.
        bool asking = false;
        UINT type = DRIVE_UNKNOWN; // until the drive first answers
        QString label;
    };
    explicit Answers(Queries q)
        : queries(std::move(q))
    {
    }
    const Queries queries;
    std::mutex mutex;
    std::condition_variable answered;
    // Indexed by letter, 0 for A to 25 for Z. Entries last between calls, so a drive that is slow
    // this time shows its previous type and label.
    std::array<Drive, 26> drives;
};

namespace {

const char* typeName(UINT type)
{
    switch (type) {
    case DRIVE_REMOVABLE: return "removable";
    case DRIVE_FIXED: return "fixed";
    case DRIVE_REMOTE: return "remote";
    case DRIVE_CDROM: return "cdrom";
    case DRIVE_RAMDISK: return "ramdisk";
    default: return "unknown";
    }
}

// The label of a drive, or for a network drive the share it is connected to; empty when the
// drive has none or cannot say (no medium, say).
QString askLabel(const std::wstring& root, unsigned type)
{
    if (type == DRIVE_REMOTE) {
        // The connection is looked up by device name, without the backslash: "Z:\" becomes "Z:".
        const std::wstring local = root.substr(0, 2);
        std::array<wchar_t, 1024> remote {};
        DWORD size = remote.size();
        if (WNetGetConnectionW(local.c_str(), remote.data(), &size) == NO_ERROR)
            return QString::fromWCharArray(remote.data());
        return {};
    }
    std::array<wchar_t, MAX_PATH + 1> name {};
    if (GetVolumeInformationW(root.c_str(), name.data(), static_cast<DWORD>(name.size()), nullptr, nullptr, nullptr,
                              nullptr, 0))
        return QString::fromWCharArray(name.data());
    return {};
}

// A hidden top-level window, for the system's broadcasts of volumes that arrive or go (a
// message-only window would hear none). The window's procedure runs inside the sender's
// call: it only queues the news for the event loop.
class DeviceChangeWatch final : public QObject
{
public:
    explicit DeviceChangeWatch(std::function<void()> changed)
        : m_changed(std::move(changed))
    {
        // Registered once per process; a failure is remembered as 0, and then no later watch
        // listens either.
        static const ATOM windowClass = [] {
            WNDCLASSEXW wc {};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = &DeviceChangeWatch::windowProc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"AmbrelDriveWatch";
            return RegisterClassExW(&wc);
        }();
        if (!windowClass)
            return;
        m_window = CreateWindowExW(WS_EX_TOOLWINDOW, MAKEINTATOM(windowClass), L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
        if (m_window)
            SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~DeviceChangeWatch() override
    {
        // Windows lets only the thread that created a window destroy it, so a watch must end on
        // the thread that made it.
        if (m_window)
            DestroyWindow(m_window);
    }
    bool listening() const { return m_window != nullptr; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_DEVICECHANGE && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)) {
            const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
            auto* watch = reinterpret_cast<DeviceChangeWatch*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            // The watch is the context object of the queued call: if it is destroyed before the
            // event loop gets there, Qt drops the call.
            if (watch && header && header->dbch_devicetype == DBT_DEVTYP_VOLUME)
                QMetaObject::invokeMethod(
                    watch, [watch] { watch->m_changed(); }, Qt::QueuedConnection);
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    std::function<void()> m_changed;
    HWND m_window = nullptr;
};

} // namespace

QString driveDisplayText(const QByteArray& root, const QString& label)
{
    // Root "C:\" with label "Music" gives "c: [Music]"; without a label it gives "c:".
    QString text = QString::fromLatin1(root.left(2)).toLower();
    if (!label.isEmpty())
        text += QStringLiteral(" [") + label + u']';
    return text;
}

DriveLetterVolumeSource::Queries DriveLetterVolumeSource::systemQueries()
{
    return {
        [] { return static_cast<std::uint32_t>(GetLogicalDrives()); },
        [](const std::wstring& root) { return static_cast<unsigned>(GetDriveTypeW(root.c_str())); },
        &askLabel,
    };
}

DriveLetterVolumeSource::DriveLetterVolumeSource(std::chrono::milliseconds answerWait, Queries queries)
    : m_answers(std::make_shared<Answers>(std::move(queries)))
    , m_answerWait(answerWait)
{
}

std::vector<Volume> DriveLetterVolumeSource::volumes() const
{
    // A letter whose root is gone (a mapping to a missing folder) stays in the list: it is a
    // drive that is unavailable, as the user will be told when choosing it.
    std::vector<int> letters;
    // Bit 0 stands for A: a mask of 12 (binary 1100) gives indexes 2 and 3, drives C and D.
    const std::uint32_t mask = m_answers->queries.letters();
    for (int i = 0; i < 26; ++i) {
        if (mask & (std::uint32_t(1) << i))
            letters.push_back(i);
    }

    // Only the drives this call asks. One still busy with an earlier question is listed but not
    // waited for, so a hanging drive does not cost the full wait each time.
    std::vector<int> asked;
    {
        std::lock_guard lock(m_answers->mutex);
        for (int index : letters) {
            Answers::Drive& drive = m_answers->drives[static_cast<size_t>(index)];
            if (drive.asking)
                continue;
            drive.asking = true;
            asked.push_back(index);
            std::thread([answers = m_answers, index] {
                failCriticalErrorsOnThisThread();
                const std::wstring root { static_cast<wchar_t>(L'A' + index), L':', L'\\' };
                const unsigned type = answers->queries.type(root);
                const QString label = type == DRIVE_NO_ROOT_DIR ? QString() : answers->queries.label(root, type);
                // Locked only once the queries have returned: they may block for long, and
                // volumes() needs the mutex to finish.
                std::lock_guard threadLock(answers->mutex);
                answers->drives[static_cast<size_t>(index)] = { false, type, label };
                answers->answered.notify_all();
            }).detach();
        }
    }

    std::unique_lock lock(m_answers->mutex);
    // Returns at once when nothing was asked. The mutex is released during the wait, so the
    // threads can store their answers, and held again while the list is built.
    m_answers->answered.wait_for(lock, m_answerWait, [&] {
        for (int index : asked)
            if (m_answers->drives[static_cast<size_t>(index)].asking)
                return false;
        return true;
    });
    std::vector<Volume> result;
    for (int index : letters) {
        const Answers::Drive& drive = m_answers->drives[static_cast<size_t>(index)];
        const QByteArray root = QByteArray(1, static_cast<char>('A' + index)) + ":\\";
        Volume v { root, QByteArray(typeName(drive.type)) };
        v.display = driveDisplayText(root, drive.label);
        result.push_back(std::move(v));
    }
    return result;
}

std::unique_ptr<QObject> DriveLetterVolumeSource::watch(std::function<void()> changed) const
{
    auto watch = std::make_unique<DeviceChangeWatch>(std::move(changed));
    if (!watch->listening())
        return nullptr;
    return watch;
}

} // namespace ambrel
