// SPDX-License-Identifier: MIT

#pragma once

#include "core/browse/foldernavigation.h"
#include "ui/lists/indentdelegate.h"

#include <QListView>

#include <memory>

namespace ambrel {

class FolderIconSearch;

// The folder list: shows where its navigation stands (the rules of moving are the
// navigation's). Opening an entry (double-click or Enter) moves Path there; the arrow keys move
// among the entries. Every successful move to another folder raises `change` before it returns. An entry the user opens
// that cannot be listed raises `openFailed` with the system's reason, and the list stays where it was: the window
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

    QByteArray Path() const { return m_nav.path(); }
    // The listing of the folder shown, as read when the list moved there: the file list
    // shows the same folder from the same listing.
    const Listing& listing() const { return m_nav.listing(); }
    // Fails, leaving the list where it was, when the folder cannot be opened or listed, or
    // is the mount point of a drive that is no longer mounted; `error` then gets the reason.
    bool setPath(const QByteArray& pathOrDrive, QString* error = nullptr);

    // How far each level of the tree is indented, in pixels.
    static constexpr int kIndentStep = IndentDelegate::kIndentStep;

signals:
    void change();
    void openFailed(const QByteArray& folder, const QString& reason);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Shows a move that succeeded: the current folder selected and in view, and `change`
    // raised when it is another folder.
    void showMove(const FolderNavigation::Move& move);
    void openRow(const QModelIndex& index);
    // Scrolls so that the row's picture and name can be seen.
    void revealRow(const QModelIndex& index);

    FolderNavigation m_nav;
    IndentDelegate* m_delegate = nullptr;
};

} // namespace ambrel
