// SPDX-License-Identifier: MIT

#pragma once

#include "core/browse/filesystem.h"
#include "core/browse/folderlisting.h"
#include "core/browse/namelistmodel.h"

#include <QListView>

#include <memory>

namespace ambrel {

// The file list: the files of one folder whose names match Pattern. Every new listing
// (new Path or Pattern) starts with nothing selected; once the user has selected an entry,
// only another entry or a new listing takes its place. `click` is raised when the user
// selects an entry, by mouse or keyboard, `dblClick` when they double-click one (after the
// first press's click). With nothing selected, the first move key selects: Down and Up the
// entry with the focus frame (the first one), Home, End and the page keys the entry they
// move to; Space selects the entry with the focus frame. An entry pressed and dragged goes
// out to other programs as a copy of its file (FileDrag); the list takes no drop.
class FileListBox : public QListView
{
    Q_OBJECT
public:
    // Starts on `startFolder`, showing `startListing`, a listing of that folder.
    FileListBox(std::shared_ptr<const FileSystem> fs, const QByteArray& startFolder, const Listing& startListing,
                QWidget* parent = nullptr);

    QByteArray Path() const { return m_path; }
    // Moves to `folder`, showing `listing`, a listing of that folder just read (the folder
    // list's, so that both lists show one scan). When it failed the list is empty, Path still
    // names the folder (so the lists stay in step) and `error` gets the system's reason. A new
    // Pattern lists the folder anew.
    bool setPath(const QByteArray& folder, const Listing& listing, QString* error = nullptr);

    QString Pattern() const { return m_pattern; }
    // Lists the folder anew with `pattern`; fails as setPath does.
    bool setPattern(const QString& pattern, QString* error = nullptr);

    // The bare name of the selected entry; empty when none is selected.
    QByteArray FileName() const;

signals:
    void click();
    void dblClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    // Shows the files of `listing` that match the pattern; false where the listing failed, its
    // reason then in `error` where one is given.
    bool showListing(const Listing& listing, QString* error);

    std::shared_ptr<const FileSystem> m_fs;
    NameListModel m_model;
    QByteArray m_path;
    QString m_pattern = QStringLiteral("*.*");
    bool m_relisting = false;
};

} // namespace ambrel
