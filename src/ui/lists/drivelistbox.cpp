// SPDX-License-Identifier: MIT

#include "ui/lists/drivelistbox.h"

#include "core/browse/filesystem.h"

#include <QSignalBlocker>
#include <QWheelEvent>

namespace ambrel {

DriveListBox::DriveListBox(std::shared_ptr<const VolumeSource> volumes, std::vector<Volume> startVolumes,
                           const QByteArray& startFolder, QWidget* parent)
    : QComboBox(parent)
    , m_source(std::move(volumes))
    , m_volumes(std::move(startVolumes))
{
    // On Linux a combo box reads out its value as its name; the description says what it is.
    setAccessibleName(QStringLiteral("Drives"));
    setAccessibleDescription(QStringLiteral("Drives"));
    const int start = volumeOf(m_volumes, startFolder);
    m_drive = start >= 0 ? m_volumes[static_cast<size_t>(start)].mountPoint : QByteArrayLiteral("/");
    refill();
    connect(this, &QComboBox::activated, this, &DriveListBox::onActivated);
    m_watch = m_source->watch([this] { volumesChanged(); });
}

void DriveListBox::refill()
{
    const QSignalBlocker blocker(this);
    clear();
    bool shown = false;
    for (const Volume& v : m_volumes) {
        addItem(volumeDisplayText(v), v.mountPoint);
        shown = shown || v.mountPoint == m_drive;
    }
    // A drive that went away stays shown until the user picks another one.
    if (!shown)
        addItem(displayName(m_drive), m_drive);
    setCurrentIndex(findData(m_drive));
}

void DriveListBox::volumesChanged()
{
    // Most changes the system announces are of mounts that are no drives.
    std::vector<Volume> now = m_source->volumes();
    if (now == m_volumes)
        return;
    m_volumes = std::move(now);
    refill();
}

void DriveListBox::showPopup()
{
    m_volumes = m_source->volumes();
    refill();
    QComboBox::showPopup();
}

void DriveListBox::wheelEvent(QWheelEvent* event)
{
    // Each notch would be a drive change, and on a dead share each costs a wait and a box.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void DriveListBox::onActivated(int index)
{
    const QByteArray picked = itemData(index).toByteArray();
    if (picked.isEmpty() || picked == m_drive)
        return;
    m_drive = picked;
    // The drive left may be one that went away: it is offered no more.
    if (count() != static_cast<int>(m_volumes.size()))
        refill();
    emit change();
}

} // namespace ambrel
