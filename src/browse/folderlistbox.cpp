/*
 * Shows the current folder as a flat list of rows: the folders leading down to it, drawn open,
 * then its subfolders, drawn closed and one step deeper. Assigning a path, double-clicking a row
 * and pressing Enter all end in moveTo(), which lists the folder first and changes the rows, the
 * path and the remembered folder of the drive only if that succeeds. The known volumes must be
 * read before a move, because they decide which drive the folder is remembered under.
 */
#include "folderlistbox.h"

#include "../toolkit/messagebox.h"
#include "folderlisting.h"
#include "paths.h"

#include <algorithm>

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>

namespace ambrel {

namespace {

constexpr int kIndent = 12;

class IndentDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem indented = option;
        // Only the left edge moves, so a row at depth 3 starts 36 pixels in and still ends at the
        // right edge.
        indented.rect.adjust(kIndent * index.data(FolderModel::DepthRole).toInt(), 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }
};

} // namespace

// Does not notify the views, so the icons are set before the model is attached.
void FolderModel::setIcons(QIcon open, QIcon closed)
{
    m_openIcon = std::move(open);
    m_closedIcon = std::move(closed);
}

void FolderModel::setRows(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int FolderModel::rowCount(const QModelIndex& parent) const
{
    // The model is flat: rows have no children, and the tree look comes from DepthRole alone.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant FolderModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& r = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return r.display;
    case Qt::DecorationRole: return r.open ? m_openIcon : m_closedIcon;
    case DepthRole: return r.depth;
    default: return {};
    }
}

FolderListBox::FolderListBox(std::shared_ptr<const FileSystem> fs, std::shared_ptr<const VolumeSource> volumes,
                             const QByteArray& startFolder, QWidget* parent)
    : QListView(parent)
    , m_fs(std::move(fs))
    , m_volumes(std::move(volumes))
{
    setAccessibleName(QStringLiteral("Folders"));
    m_model.setIcons(QIcon::fromTheme(QStringLiteral("folder-open"), style()->standardIcon(QStyle::SP_DirOpenIcon)),
                     QIcon::fromTheme(QStringLiteral("folder"), style()->standardIcon(QStyle::SP_DirClosedIcon)));
    setModel(&m_model);
    setItemDelegate(new IndentDelegate(this));
    setUniformItemSizes(true);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    connect(this, &QListView::doubleClicked, this, &FolderListBox::openRow);

    // The start state raises no change event. If the start folder cannot be listed the list
    // still shows where it is, with no subfolders.
    m_knownVolumes = m_volumes->volumes();
    QString ignored;
    const QSignalBlocker blocker(this);
    const QByteArray start = cleanFolderPath(startFolder);
    // If the start folder cannot be listed, the top of its chain is tried before giving up.
    if (!moveTo(start, &ignored) && !moveTo(folderChain(start).front(), &ignored)) {
        m_path = start;
    }
}

// Assigning a drive returns to the folder last shown on it: with /mnt/usb/music remembered,
// /mnt/usb opens /mnt/usb/music. Other paths are opened as given. `error` may be null and is
// written only on failure, with the reason from the last attempt.
bool FolderListBox::setPath(const QByteArray& pathOrDrive, QString* error)
{
    QString reason;
    const QByteArray target = cleanFolderPath(pathOrDrive);
    // A drive assignment is where newly mounted volumes come to be known.
    m_knownVolumes = m_volumes->volumes();
    const bool isDrive = std::any_of(m_knownVolumes.begin(), m_knownVolumes.end(),
                                     [&](const Volume& v) { return v.mountPoint == target; });
    bool moved = false;
    if (isDrive) {
        auto it = m_driveFolders.find(target);
        // A remembered folder equal to the root is skipped here, as the fallback below lists it
        // anyway.
        if (it != m_driveFolders.end() && it->second != target)
            moved = moveTo(it->second, &reason);
        // The folder the user left is gone: back to the drive's root.
        if (!moved)
            moved = moveTo(target, &reason);
    } else {
        moved = moveTo(target, &reason);
    }
    if (!moved && error)
        *error = reason;
    return moved;
}

// Unlike in setPath(), `error` must not be null. On failure the rows and the path stay as they
// were.
bool FolderListBox::moveTo(const QByteArray& folder, QString* error)
{
    const Listing listing = m_fs->list(folder);
    if (!listing.ok) {
        *error = listing.error;
        return false;
    }

    std::vector<FolderModel::Row> rows;
    const std::vector<QByteArray> chain = folderChain(folder);
    for (size_t i = 0; i < chain.size(); ++i) {
        const QByteArray& p = chain[i];
        // The first element keeps its whole path as its name: a root such as / has nothing after
        // its separator.
        const QByteArray name = i == 0 ? p : p.mid(p.lastIndexOf(kPathSeparator) + 1);
        rows.push_back({ p, displayName(name), static_cast<int>(i), true });
    }
    // For a chain of /, /srv and /srv/music, depth is 3: the chain takes rows 0 to 2, the
    // subfolders follow at depth 3, and row 2 becomes current.
    const int depth = static_cast<int>(chain.size());
    for (const QByteArray& sub : visibleSubfolders(listing))
        rows.push_back({ childPath(folder, sub), displayName(sub), depth, false });
    m_model.setRows(std::move(rows));
    // Compared before m_path is overwritten, as the signal at the end depends on it.
    const bool changed = folder != m_path;
    m_path = folder;
    // Resetting the model drops the view's current row, so it is set again after the new rows are
    // in.
    const QModelIndex current = m_model.index(depth - 1);
    setCurrentIndex(current);
    scrollTo(current);

    // A folder on no known volume is shown but not remembered.
    const int v = volumeOf(m_knownVolumes, folder);
    if (v >= 0)
        m_driveFolders[m_knownVolumes[static_cast<size_t>(v)].mountPoint] = folder;

    // Opening the folder shown reads its subfolders again but is no change: the file list
    // keeps its listing and its selection.
    if (changed)
        emit change();
    return true;
}

void FolderListBox::openRow(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // A copy, because moveTo() replaces the rows and still uses the path afterwards.
    const QByteArray target = m_model.row(index.row()).path;
    QString reason;
    if (!moveTo(target, &reason)) {
        showWarning(this, QStringLiteral("Ambrel"),
                    QStringLiteral("The folder %1 cannot be opened: %2").arg(displayName(target), reason));
    }
}

void FolderListBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // With no current row the index is invalid and openRow() does nothing; the key is consumed
        // either way.
        openRow(currentIndex());
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace ambrel
