// SPDX-License-Identifier: MIT

#include "ui/lists/folderlistbox.h"

#include "ui/lists/foldericons.h"

#include <algorithm>

#include <QKeyEvent>
#include <QScrollBar>
#include <QShowEvent>

namespace ambrel {

FolderListBox::FolderListBox(std::shared_ptr<const FileSystem> fs, std::shared_ptr<const VolumeSource> volumes,
                             std::vector<Volume> startVolumes, const QByteArray& startFolder,
                             FolderIconSearch* iconSearch, QWidget* parent)
    : QListView(parent)
    , m_nav(std::move(fs), std::move(volumes), std::move(startVolumes), startFolder)
{
    setAccessibleName(QStringLiteral("Folders"));
    setModel(&m_nav.model());
    // The style's folder icons are the desktop theme's "folder-open" and "folder" where the
    // theme has them, its own pictures otherwise: asked of the style alone, so that the theme
    // is searched once for each (QIcon::fromTheme(name, fallback) would search it twice).
    FolderIcons icons = iconSearch ? iconSearch->icons(style()) : FolderIconSearch().icons(style());
    m_delegate = new IndentDelegate(std::move(icons.open), std::move(icons.closed), this);
    setItemDelegate(m_delegate);
    connect(&m_nav.model(), &QAbstractItemModel::modelReset, this, [this] { m_delegate->forgetWidest(); });
    setUniformItemSizes(true);
    // As the file list: a folder of many subfolders shows sooner scrolled by pixels.
    setVerticalScrollMode(ScrollPerPixel);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    connect(this, &QListView::doubleClicked, this, &FolderListBox::openRow);
    // The start state raises no change event.
    const QModelIndex current = m_nav.model().index(m_nav.currentRow());
    setCurrentIndex(current);
    revealRow(current);
}

bool FolderListBox::setPath(const QByteArray& pathOrDrive, QString* error)
{
    const FolderNavigation::Move move = m_nav.setPath(pathOrDrive);
    if (!move.ok) {
        if (error)
            *error = move.error;
        return false;
    }
    showMove(move);
    return true;
}

void FolderListBox::showMove(const FolderNavigation::Move& move)
{
    const QModelIndex current = m_nav.model().index(m_nav.currentRow());
    setCurrentIndex(current);
    revealRow(current);
    // Opening the folder shown reads its subfolders again but is no change: the file list
    // keeps its listing and its selection.
    if (move.changed)
        emit change();
}

void FolderListBox::revealRow(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    scrollTo(index);
    // A row spans the widest row's width, so scrollTo shows its left edge: bring its picture
    // and name into view as well, the whole name where it fits and its start where not.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const auto [start, end] = m_delegate->extent(option, index);
    QScrollBar* bar = horizontalScrollBar();
    const int rowLeft = visualRect(index).left() + bar->value();
    int value = std::max(bar->value(), rowLeft + end - viewport()->width());
    value = std::min(value, rowLeft + start);
    bar->setValue(value);
}

void FolderListBox::showEvent(QShowEvent* event)
{
    QListView::showEvent(event);
    // Laid out at its own size before the window placed it: shown, the current folder is
    // brought into view at the size it has.
    if (!event->spontaneous())
        revealRow(currentIndex());
}

void FolderListBox::openRow(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const FolderNavigation::Move move = m_nav.openRow(index.row());
    if (move.ok)
        showMove(move);
    else
        emit openFailed(m_nav.model().row(index.row()).path, move.error);
}

void FolderListBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openRow(currentIndex());
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace ambrel
