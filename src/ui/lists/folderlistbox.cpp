// SPDX-License-Identifier: MIT

#include "ui/lists/folderlistbox.h"

#include "core/browse/folderlisting.h"
#include "core/browse/paths.h"
#include "ui/lists/foldericons.h"

#include <algorithm>
#include <array>

#include <QFontMetricsF>
#include <QIcon>
#include <QKeyEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QtMath>

namespace ambrel {

namespace {
constexpr int kIndent = FolderListBox::kIndentStep;
} // namespace

// Indents each row by its depth and gives it the open or closed folder picture. Every row is
// given the size of the widest one, its indent included: the view keeps one size for all
// rows, and the rows' width is the horizontal scroll range, so each row can be scrolled to
// its whole name however deep it lies.
class IndentDelegate final : public QStyledItemDelegate
{
public:
    IndentDelegate(QIcon open, QIcon closed, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_open(std::move(open))
        , m_closed(std::move(closed))
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem indented = option;
        indented.rect.adjust(indentOf(index), 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* model = qobject_cast<const FolderModel*>(index.model());
        if (!model)
            return QStyledItemDelegate::sizeHint(option, index);
        if (m_widest.row < 0 || m_widest.row >= model->rowCount())
            m_widest = widestRow(option, *model);
        const QModelIndex widest = model->index(m_widest.row, 0);
        // The style's size holds the row's name as it lays it out, with the picture and the
        // margins: widened by the indent, and by what the measure of the name gave more.
        QSize size = QStyledItemDelegate::sizeHint(option, widest);
        const qreal laidOut = QFontMetricsF(option.font).horizontalAdvance(widest.data().toString());
        size.rwidth() += qCeil(std::max(m_widest.width - laidOut, qreal(indentOf(widest))));
        return size;
    }

    // Where a row's picture and name lie across the row, from its left edge.
    std::pair<int, int> extent(const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        const int start = indentOf(index);
        return { start, start + QStyledItemDelegate::sizeHint(option, index).width() };
    }

    // The rows changed: the widest is looked for again when the view next asks.
    void forgetWidest() { m_widest = {}; }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->icon = index.data(FolderModel::OpenRole).toBool() ? m_open : m_closed;
        if (option->icon.isNull())
            return;
        option->features |= QStyleOptionViewItem::HasDecoration;
        // As the base class sizes an icon from the decoration role: no larger than asked.
        const QIcon::Mode mode = !(option->state & QStyle::State_Enabled) ? QIcon::Disabled
            : (option->state & QStyle::State_Selected)                    ? QIcon::Selected
                                                                          : QIcon::Normal;
        const QIcon::State state = (option->state & QStyle::State_Open) ? QIcon::On : QIcon::Off;
        option->decorationSize
            = option->decorationSize.boundedTo(option->icon.actualSize(option->decorationSize, mode, state));
    }

private:
    static int indentOf(const QModelIndex& index) { return kIndent * index.data(FolderModel::DepthRole).toInt(); }

    struct Widest {
        int row = -1;
        qreal width = 0; // the row's indent and name
    };

    // All rows share the font and the picture's size, so the widest is the one whose indent
    // and name together are widest. A name of ASCII characters alone is measured as the sum
    // of its characters' advances, its laid-out width but for kerning, cheap enough for a
    // folder of many thousands of subfolders; other names are laid out.
    static Widest widestRow(const QStyleOptionViewItem& option, const FolderModel& model)
    {
        const QFontMetricsF metrics(option.font);
        std::array<qreal, 128> ascii {};
        for (char16_t c = 0; c < ascii.size(); ++c)
            ascii[c] = metrics.horizontalAdvance(QChar(c));
        Widest widest;
        for (int row = 0, rows = model.rowCount(); row < rows; ++row) {
            const FolderModel::Row& r = model.row(row);
            const QString& name = r.display;
            qreal width = 0;
            for (const QChar c : name) {
                if (c.unicode() >= ascii.size()) {
                    width = metrics.horizontalAdvance(name);
                    break;
                }
                width += ascii[c.unicode()];
            }
            width += kIndent * r.depth;
            if (widest.row < 0 || width > widest.width)
                widest = { row, width };
        }
        return widest;
    }

    QIcon m_open;
    QIcon m_closed;
    mutable Widest m_widest;
};

FolderListBox::FolderListBox(std::shared_ptr<const FileSystem> fs, std::shared_ptr<const VolumeSource> volumes,
                             std::vector<Volume> startVolumes, const QByteArray& startFolder,
                             FolderIconSearch* iconSearch, QWidget* parent)
    : QListView(parent)
    , m_fs(std::move(fs))
    , m_volumes(std::move(volumes))
{
    setAccessibleName(QStringLiteral("Folders"));
    setModel(&m_model);
    // The style's folder icons are the desktop theme's "folder-open" and "folder" where the
    // theme has them, its own pictures otherwise: asked of the style alone, so that the theme
    // is searched once for each (QIcon::fromTheme(name, fallback) would search it twice).
    FolderIcons icons = iconSearch ? iconSearch->icons(style()) : FolderIconSearch().icons(style());
    m_delegate = new IndentDelegate(std::move(icons.open), std::move(icons.closed), this);
    setItemDelegate(m_delegate);
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] { m_delegate->forgetWidest(); });
    setUniformItemSizes(true);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    connect(this, &QListView::doubleClicked, this, &FolderListBox::openRow);

    // The start state raises no change event. A start folder that cannot be listed gives way
    // to the nearest folder above it that can; where none can, the list still shows where it
    // is, with no subfolders.
    knowVolumes(std::move(startVolumes));
    QString ignored;
    const QSignalBlocker blocker(this);
    const QByteArray start = cleanFolderPath(startFolder);
    const std::vector<QByteArray> chain = folderChain(start);
    if (std::none_of(chain.rbegin(), chain.rend(), [&](const QByteArray& f) { return moveTo(f, &ignored); }))
        m_path = start;
}

bool FolderListBox::setPath(const QByteArray& pathOrDrive, QString* error)
{
    QString reason;
    const QByteArray target = cleanFolderPath(pathOrDrive);
    // A drive assignment is where newly mounted volumes come to be known.
    knowVolumes(m_volumes->volumes());
    const bool isDrive = std::any_of(m_knownVolumes.begin(), m_knownVolumes.end(),
                                     [&](const Volume& v) { return v.mountPoint == target; });
    // Unmounted, a drive leaves its mount-point folder behind (empty, or showing what lies
    // beneath): the drive is unavailable, not that folder.
    if (!isDrive && m_mountPointsSeen.count(target)) {
        if (error)
            *error = QStringLiteral("The drive is no longer mounted.");
        return false;
    }
    bool moved = false;
    if (isDrive) {
        auto it = m_driveFolders.find(target);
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

void FolderListBox::knowVolumes(std::vector<Volume> volumes)
{
    m_knownVolumes = std::move(volumes);
    for (const Volume& v : m_knownVolumes)
        m_mountPointsSeen.insert(v.mountPoint);
}

bool FolderListBox::moveTo(const QByteArray& folder, QString* error)
{
    Listing listing = m_fs->list(folder);
    if (!listing.ok) {
        *error = listing.error;
        return false;
    }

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
    const QModelIndex current = m_model.index(depth - 1);
    setCurrentIndex(current);
    revealRow(current);

    const int v = volumeOf(m_knownVolumes, folder);
    if (v >= 0)
        m_driveFolders[m_knownVolumes[static_cast<size_t>(v)].mountPoint] = folder;

    // Opening the folder shown reads its subfolders again but is no change: the file list
    // keeps its listing and its selection.
    if (changed)
        emit change();
    return true;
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
    const QByteArray target = m_model.row(index.row()).path;
    QString reason;
    if (!moveTo(target, &reason))
        emit openFailed(target, reason);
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
