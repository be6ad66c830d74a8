// SPDX-License-Identifier: MIT

#pragma once

#include "core/browse/filesystem.h"
#include "core/browse/foldermodel.h"
#include "core/browse/volumes.h"

#include <map>
#include <memory>
#include <set>

namespace ambrel {

// Where the folder list stands, and the rules of moving it. Moving to a drive's mount point
// moves to that drive's current folder: the last one shown on it in this run, or its root.
// The mount point of a drive that is no longer mounted is refused, not listed. A move lists
// the folder once; the listing is kept for the file list, which shows the same folder, and
// the rows (the chain from the root down, then the subfolders) are set on the model.
class FolderNavigation
{
public:
    struct Move {
        bool ok = false;
        bool changed = false; // the folder shown is another one
        QString error; // the reason, when !ok
    };

    // `startVolumes` are the volumes as the window read them for its drive list. A start folder
    // that cannot be listed gives way to the nearest folder above it that can; where none can,
    // the navigation still stands there, with no subfolders.
    FolderNavigation(std::shared_ptr<const FileSystem> fs, std::shared_ptr<const VolumeSource> volumes,
                     std::vector<Volume> startVolumes, const QByteArray& startFolder);

    const QByteArray& path() const { return m_path; }
    const Listing& listing() const { return m_listing; }
    FolderModel& model() { return m_model; }
    // The row of the folder shown, the last of the chain.
    int currentRow() const { return m_currentRow; }

    // Moves to a folder or a drive (its mount point). Fails, leaving everything where it was,
    // when the folder cannot be listed or is the mount point of a drive no longer mounted.
    Move setPath(const QByteArray& pathOrDrive);
    // Moves to the folder of a row. Opening the folder shown lists it again but is no change.
    Move openRow(int row);

private:
    void knowVolumes(std::vector<Volume> volumes);
    Move moveTo(QByteArray folder); // by value: it may be a row of the model it replaces

    std::shared_ptr<const FileSystem> m_fs;
    std::shared_ptr<const VolumeSource> m_volumes;
    FolderModel m_model;
    QByteArray m_path;
    Listing m_listing;
    int m_currentRow = -1;
    std::vector<Volume> m_knownVolumes; // as of the last drive assignment
    std::map<QByteArray, QByteArray> m_driveFolders; // mount point -> current folder
    std::set<QByteArray> m_mountPointsSeen; // of every mount table read
};

} // namespace ambrel
