// SPDX-License-Identifier: MIT

#pragma once

#include "core/browse/volumes.h"

#include <QComboBox>

#include <memory>

namespace ambrel {

// The drive list: a drop-down of the mounted volumes. The list is read again each time it
// is opened, so media mounted since show up. `change` is raised only when the user picks a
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
    void onActivated(int index);

    std::shared_ptr<const VolumeSource> m_source;
    std::vector<Volume> m_volumes;
    QByteArray m_drive;
};

} // namespace ambrel
