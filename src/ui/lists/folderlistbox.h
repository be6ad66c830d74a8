// SPDX-License-Identifier: MIT

#pragma once

#include "core/browse/filesystem.h"
#include "core/browse/foldermodel.h"
#include "core/browse/volumes.h"

#include <QListView>

#include <map>
#include <memory>
#include <set>

namespace ambrel {

class FolderIconSearch;
class IndentDelegate;

// The folder list. Opening an entry (double-click or Enter) moves Path there; the arrow
// keys move among the entries. Assigning a drive's mount point moves to that drive's current
// folder: the last one shown on it in this run, or its root. Every successful move to another
// folder raises `change` before it returns. An entry the user opens that cannot be listed
// raises `openFailed` with the system's reason, and the list stays where it was: the window
// decides what to tell.
class FolderListBox : public QListView
{
    Q_OBJECT
public:
    // `startVolumes` are the volumes as the window read them for its drive list; the folder
    // icons come from a search the window started before building the list, or, without
    // one, from a search of the list's own.
    FolderListBox(std::shared_ptr<const FileSystem> fs, std::shared_ptr<const VolumeSource> volumes,
                  std::vector<Volume> startVolumes, const QByteArray& startFolder, FolderIconSearch* iconSearch,
                  QWidget* parent);

    QByteArray Path() const { return m_path; }
    // The listing of the folder shown, as read when the list moved there: the file list
    // shows the same folder from the same listing.
    const Listing& listing() const { return m_listing; }
    // Fails, leaving the list where it was, when the folder cannot be opened or listed, or
    // is the mount point of a drive that is no longer mounted; `error` then gets the reason.
    bool setPath(const QByteArray& pathOrDrive, QString* error = nullptr);

    // How far each level of the tree is indented, in pixels.
    static constexpr int kIndentStep = 12;

signals:
    void change();
    void openFailed(const QByteArray& folder, const QString& reason);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void knowVolumes(std::vector<Volume> volumes);
    bool moveTo(const QByteArray& folder, QString* error);
    void openRow(const QModelIndex& index);
    // Scrolls so that the row's picture and name can be seen.
    void revealRow(const QModelIndex& index);

    std::shared_ptr<const FileSystem> m_fs;
    std::shared_ptr<const VolumeSource> m_volumes;
    FolderModel m_model;
    IndentDelegate* m_delegate = nullptr;
    QByteArray m_path;
    Listing m_listing;
    std::vector<Volume> m_knownVolumes; // as of the last drive assignment
    std::map<QByteArray, QByteArray> m_driveFolders; // mount point -> current folder
    std::set<QByteArray> m_mountPointsSeen; // of every mount table read
};

} // namespace ambrel
