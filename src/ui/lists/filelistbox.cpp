// SPDX-License-Identifier: MIT

#include "ui/lists/filelistbox.h"

#include "core/playback/playpath.h"
#include "ui/lists/filedrag.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QStyledItemDelegate>

#include <optional>

namespace ambrel {

namespace {

// Gives every row the size of the one with the longest name. The view keeps one size for all
// rows, and their width is the horizontal scroll range, so that a long name can be scrolled
// to in full wherever it lies in the list; laying out every name to find the widest would
// take longer than the listing.
class LongestRowDelegate final : public QStyledItemDelegate
{
public:
    LongestRowDelegate(const NameListModel& model, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int longest = m_model.longestRow();
        return QStyledItemDelegate::sizeHint(option, longest < 0 ? index : m_model.index(longest));
    }

private:
    const NameListModel& m_model;
};

} // namespace

FileListBox::FileListBox(std::shared_ptr<const FileSystem> fs, const QByteArray& startFolder,
                         const Listing& startListing, QWidget* parent)
    : QListView(parent)
    , m_fs(std::move(fs))
    , m_path(startFolder)
{
    setAccessibleName(QStringLiteral("Files"));
    setModel(&m_model);
    setItemDelegate(new LongestRowDelegate(m_model, this));
    setUniformItemSizes(true);
    // Scrolling by rows keeps a table of every row's place, made anew for each listing: a
    // large folder shows sooner scrolled by pixels.
    setVerticalScrollMode(ScrollPerPixel);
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
    showListing(startListing, nullptr);
}

bool FileListBox::setPath(const QByteArray& folder, const Listing& listing, QString* error)
{
    m_path = folder;
    return showListing(listing, error);
}

bool FileListBox::setPattern(const QString& pattern, QString* error)
{
    m_pattern = pattern;
    return showListing(m_fs->list(m_path), error);
}

bool FileListBox::showListing(const Listing& listing, QString* error)
{
    m_relisting = true;
    const bool ok = listing.ok;
    if (!ok && error)
        *error = listing.error;
    size_t longest = 0;
    EntryRows rows = ok ? matchingFileTable(listing, m_pattern, &longest) : EntryRows {};
    m_model.setNames(std::move(rows), longest);
    selectionModel()->clear();
    m_relisting = false;
    return ok;
}

void FileListBox::keyPressEvent(QKeyEvent* event)
{
    // The focus frame that a list shows on its first entry when it takes the focus marks no
    // choice: with nothing selected, the first move by keyboard selects, so that the first
    // entry can be chosen like any other.
    std::optional<CursorAction> move;
    switch (event->key()) {
    case Qt::Key_Down: move = MoveDown; break;
    case Qt::Key_Up: move = MoveUp; break;
    case Qt::Key_Home: move = MoveHome; break;
    case Qt::Key_End: move = MoveEnd; break;
    case Qt::Key_PageDown: move = MovePageDown; break;
    case Qt::Key_PageUp: move = MovePageUp; break;
    default: break;
    }
    const bool plainMove = move && !(event->modifiers() & (Qt::AltModifier | Qt::MetaModifier));
    if (!plainMove || selectionModel()->hasSelection() || m_model.rowCount() == 0) {
        QListView::keyPressEvent(event);
        return;
    }
    if (!currentIndex().isValid())
        selectionModel()->setCurrentIndex(m_model.index(0), QItemSelectionModel::NoUpdate);
    const QModelIndex target
        = (*move == MoveDown || *move == MoveUp) ? currentIndex() : moveCursor(*move, event->modifiers());
    if (target.isValid()) {
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
        scrollTo(target);
    }
    event->accept();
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
