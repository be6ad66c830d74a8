// SPDX-License-Identifier: MIT

#include "ui/lists/filelistbox.h"

#include "core/playback/playpath.h"
#include "ui/lists/filedrag.h"

#include <QEvent>
#include <QItemSelectionModel>

namespace ambrel {

FileListBox::FileListBox(std::shared_ptr<const FileSystem> fs, const QByteArray& startFolder,
                         const Listing& startListing, QWidget* parent)
    : QListView(parent)
    , m_fs(std::move(fs))
    , m_path(startFolder)
{
    setAccessibleName(QStringLiteral("Files"));
    setModel(&m_model);
    setUniformItemSizes(true);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    // Files are dragged out to other programs; nothing dropped here is taken.
    new FileDrag(this,
                 [this](const QModelIndex& index) { return composePlayPath(m_path, m_model.entry(index.row())); });
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_relisting && selectionModel()->hasSelection())
            emit click();
    });
    connect(this, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit dblClick();
    });
    QString ignored;
    showListing(startListing, &ignored);
}

bool FileListBox::setPath(const QByteArray& folder, const Listing& listing, QString* error)
{
    m_path = folder;
    QString reason;
    const bool ok = showListing(listing, &reason);
    if (!ok && error)
        *error = reason;
    return ok;
}

bool FileListBox::setPattern(const QString& pattern, QString* error)
{
    m_pattern = pattern;
    QString reason;
    const bool ok = showListing(m_fs->list(m_path), &reason);
    if (!ok && error)
        *error = reason;
    return ok;
}

bool FileListBox::showListing(const Listing& listing, QString* error)
{
    m_relisting = true;
    const bool ok = listing.ok;
    if (!ok)
        *error = listing.error;
    m_model.setNames(ok ? matchingFileTable(listing, m_pattern) : DirEntries {});
    selectionModel()->clear();
    m_relisting = false;
    return ok;
}

QItemSelectionModel::SelectionFlags FileListBox::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // The user cannot empty the list's selection: a press on no entry, a drag off the
    // entries and Ctrl on the selected entry change nothing, so FileName keeps naming the
    // file the label names.
    if (event && !index.isValid())
        return QItemSelectionModel::NoUpdate;
    const QItemSelectionModel::SelectionFlags command = QListView::selectionCommand(index, event);
    if (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
        return QItemSelectionModel::NoUpdate;
    return command;
}

QByteArray FileListBox::FileName() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return {};
    return m_model.entry(selected.first().row());
}

} // namespace ambrel
