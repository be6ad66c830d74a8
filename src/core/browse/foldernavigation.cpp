// SPDX-License-Identifier: MIT

#include "core/browse/foldernavigation.h"

#include "core/browse/folderlisting.h"
#include "core/browse/paths.h"

#include <algorithm>

namespace ambrel {

// Startup, setPath() and openRow() all go through moveTo(), which lists the folder first and
// replaces the rows, path, listing and current row only when that succeeded. setPath() puts the
// drive rules in front of it, working from the mount points knowVolumes() records and the
// per-drive folders moveTo() remembers. The constructor takes in the volumes before its first
// move, because moveTo() needs them to tell which drive a folder is on.
FolderNavigation::FolderNavigation(std::shared_ptr<const FileSystem> fs, std::shared_ptr<const VolumeSource> volumes,
                                   std::vector<Volume> startVolumes, const QByteArray& startFolder)
    : m_fs(std::move(fs))
    , m_volumes(std::move(volumes))
{
    knowVolumes(std::move(startVolumes));
    const QByteArray start = cleanFolderPath(startFolder);
    const std::vector<QByteArray> chain = folderChain(start);
    if (std::none_of(chain.rbegin(), chain.rend(), [&](const QByteArray& f) { return moveTo(f).ok; }))
        m_path = start;
}

FolderNavigation::Move FolderNavigation::setPath(const QByteArray& pathOrDrive)
{
    const QByteArray target = cleanFolderPath(pathOrDrive);
    // A drive assignment is where newly mounted volumes come to be known.
    knowVolumes(m_volumes->volumes());
    const bool isDrive = std::any_of(m_knownVolumes.begin(), m_knownVolumes.end(),
                                     [&](const Volume& v) { return v.mountPoint == target; });
    // Unmounted, a drive leaves its mount-point folder behind (empty, or showing what lies
    // beneath): the drive is unavailable, not that folder.
    if (!isDrive && m_mountPointsSeen.count(target))
        return { false, false, QStringLiteral("The drive is no longer mounted.") };
    if (!isDrive)
        return moveTo(target);
    // With /mnt/usb/a remembered for /mnt/usb, asking for /mnt/usb opens /mnt/usb/a. A remembered
    // folder equal to the target is left to the last line, which lists it once.
    auto it = m_driveFolders.find(target);
    if (it != m_driveFolders.end() && it->second != target) {
        Move move = moveTo(it->second);
        if (move.ok)
            return move;
    }
    // The folder the user left is gone: back to the drive's root.
    return moveTo(target);
}

FolderNavigation::Move FolderNavigation::openRow(int row)
{
    if (row < 0 || row >= m_model.rowCount())
        return {};
    // This skips setPath()'s drive rule, so the row of a mount point opens that very folder, not
    // the one remembered for the drive.
    return moveTo(m_model.row(row).path);
}

void FolderNavigation::knowVolumes(std::vector<Volume> volumes)
{
    m_knownVolumes = std::move(volumes);
    // Mount points are only added here: one missing from the new table stays in the set, which is
    // how setPath() tells a vanished drive from an ordinary folder.
    for (const Volume& v : m_knownVolumes)
        m_mountPointsSeen.insert(v.mountPoint);
}

FolderNavigation::Move FolderNavigation::moveTo(QByteArray folder)
{
    Listing listing = m_fs->list(folder);
    if (!listing.ok)
        return { false, false, listing.error };

    std::vector<FolderModel::Row> rows;
    const std::vector<QByteArray> chain = folderChain(folder);
    for (size_t i = 0; i < chain.size(); ++i) {
        const QByteArray& p = chain[i];
        const QByteArray name = i == 0 ? p : p.mid(p.lastIndexOf(kPathSeparator) + 1);
        rows.push_back({ p, displayName(name), static_cast<int>(i), true });
    }
    const int depth = static_cast<int>(chain.size());
    for (const QByteArray& sub : visibleSubfolders(listing))
        rows.push_back({ childPath(folder, sub), displayName(sub), depth, false });
    m_model.setRows(std::move(rows));
    const bool changed = folder != m_path;
    m_path = folder;
    m_listing = std::move(listing);
    // For /home/ann the chain fills rows 0 to 2, so its subfolders get depth 3 and the current row
    // is 2.
    m_currentRow = depth - 1;

    const int v = volumeOf(m_knownVolumes, folder);
    if (v >= 0)
        m_driveFolders[m_knownVolumes[static_cast<size_t>(v)].mountPoint] = folder;
    return { true, changed, {} };
}

} // namespace ambrel
