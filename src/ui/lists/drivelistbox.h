// SPDX-License-Identifier: MIT

#pragma once

#include "core/browse/volumes.h"

#include <QComboBox>

#include <memory>

namespace ambrel {

// The drive list: a drop-down of the mounted volumes. It follows the volumes as the system
// announces them coming and going, so the arrow keys reach a medium mounted a moment ago as
// the opened list does, and it reads them again each time it is opened (for a system that
// announces nothing). The drive shown stays shown across such changes, even when its volume
// goes away, until the user picks another. `change` is raised only when the user picks a
// drive other than the one shown; `Drive` already names it then. The wheel changes drive
// only while the list has the focus, not when it merely passes under the pointer.
class DriveListBox : public QComboBox
{
    Q_OBJECT
public:
    // `startVolumes` is the source's reading at start-up, which the folder list shares.
    DriveListBox(std::shared_ptr<const VolumeSource> volumes, std::vector<Volume> startVolumes,
                 const QByteArray& startFolder, QWidget* parent = nullptr);

    // The mount point of the drive shown, in the form the folder list's Path accepts.
    QByteArray Drive() const { return m_drive; }

    void showPopup() override;

signals:
    void change();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void refill();
    void volumesChanged();
    void onActivated(int index);

    std::shared_ptr<const VolumeSource> m_source;
    std::vector<Volume> m_volumes;
    QByteArray m_drive;
    std::unique_ptr<QObject> m_watch; // ends before the source it watches
};

} // namespace ambrel
