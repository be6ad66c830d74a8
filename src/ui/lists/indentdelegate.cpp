// SPDX-License-Identifier: MIT

#include "ui/lists/indentdelegate.h"

#include "core/browse/foldermodel.h"

#include <algorithm>
#include <array>

#include <QFontMetricsF>
#include <QStyle>
#include <QtMath>

namespace ambrel {

IndentDelegate::IndentDelegate(QIcon open, QIcon closed, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_open(std::move(open))
    , m_closed(std::move(closed))
{
}

void IndentDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem indented = option;
    indented.rect.adjust(indentOf(index), 0, 0, 0);
    QStyledItemDelegate::paint(painter, indented, index);
}

QSize IndentDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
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

std::pair<int, int> IndentDelegate::extent(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int start = indentOf(index);
    return { start, start + QStyledItemDelegate::sizeHint(option, index).width() };
}

void IndentDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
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

int IndentDelegate::indentOf(const QModelIndex& index)
{
    return kIndentStep * index.data(FolderModel::DepthRole).toInt();
}

// All rows share the font and the picture's size, so the widest is the one whose indent and
// name together are widest. A name of ASCII characters alone is measured as the sum of its
// characters' advances, its laid-out width but for kerning, cheap enough for a folder of many
// thousands of subfolders; other names are laid out.
IndentDelegate::Widest IndentDelegate::widestRow(const QStyleOptionViewItem& option, const FolderModel& model)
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
        width += kIndentStep * r.depth;
        if (widest.row < 0 || width > widest.width)
            widest = { row, width };
    }
    return widest;
}

} // namespace ambrel
