// SPDX-License-Identifier: MIT

#include "platform/windows/drivelettervolumes.h"

#include "platform/windows/winapi.h"

#include <winnetwk.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace ambrel {

// Lists the drive letters in use and adds labels without letting a slow drive hold up the list for
// long. volumes() starts a detached thread for each drive that has a root and no question pending,
// waits at most the label time for those threads, then builds the list from whatever labels are
// stored. The labels outlive a call, so a late answer shows up in a later list. The mutex guards
// the whole table, and no thread holds it while asking a drive.
struct DriveLetterVolumeSource::Labels {
    struct Drive {
        bool asking = false;
        QString label;
    };
    std::mutex mutex;
    std::condition_variable answered;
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
QString askLabel(const std::wstring& root, UINT type)
{
    failCriticalErrorsOnThisThread();
    if (type == DRIVE_REMOTE) {
        // The connection is looked up by the bare device name, "Z:" rather than "Z:\".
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

} // namespace

QString driveDisplayText(const QByteArray& root, const QString& label)
{
    // Root "C:\" with label "Data" gives "c: [Data]", and without a label just "c:".
    QString text = QString::fromLatin1(root.left(2)).toLower();
    if (!label.isEmpty())
        text += QStringLiteral(" [") + label + u']';
    return text;
}

DriveLetterVolumeSource::DriveLetterVolumeSource(std::chrono::milliseconds labelWait)
    : m_labels(std::make_shared<Labels>())
    , m_labelWait(labelWait)
{
}

std::vector<Volume> DriveLetterVolumeSource::volumes() const
{
    struct Found {
        int index;
        QByteArray root;
        UINT type;
    };
    std::vector<Found> found;
    const DWORD mask = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(mask & (DWORD(1) << i)))
            continue;
        const QByteArray root = QByteArray(1, static_cast<char>('A' + i)) + ":\\";
        // A letter whose root is gone (a mapping to a missing folder) stays in the list: it
        // is a drive that is unavailable, as the user will be told when choosing it.
        found.push_back({ i, root, GetDriveTypeW(widePath(root).c_str()) });
    }

    std::vector<int> asked;
    {
        std::lock_guard lock(m_labels->mutex);
        for (const Found& f : found) {
            Labels::Drive& drive = m_labels->drives[static_cast<size_t>(f.index)];
            // A drive that has not answered yet gets no second thread, so repeated calls cannot
            // pile up threads on a hanging drive.
            if (drive.asking || f.type == DRIVE_NO_ROOT_DIR)
                continue;
            drive.asking = true;
            asked.push_back(f.index);
            // The thread holds its own reference to the labels, as it may still run after the wait
            // has ended and this object is gone.
            std::thread([labels = m_labels, index = f.index, root = widePath(f.root), type = f.type] {
                const QString label = askLabel(root, type);
                std::lock_guard threadLock(labels->mutex);
                labels->drives[static_cast<size_t>(index)] = { false, label };
                labels->answered.notify_all();
            }).detach();
        }
    }

    std::unique_lock lock(m_labels->mutex);
    // Waits only for drives asked in this call; one still pending from an earlier call costs no
    // further wait.
    m_labels->answered.wait_for(lock, m_labelWait, [&] {
        for (int index : asked)
            if (m_labels->drives[static_cast<size_t>(index)].asking)
                return false;
        return true;
    });
    std::vector<Volume> result;
    for (const Found& f : found) {
        Volume v { f.root, QByteArray(typeName(f.type)) };
        // Read with the lock held again after the wait; a drive that has not answered shows its
        // previous label, or none at first.
        v.display = driveDisplayText(f.root, m_labels->drives[static_cast<size_t>(f.index)].label);
        result.push_back(std::move(v));
    }
    return result;
}

} // namespace ambrel
