// SPDX-License-Identifier: MIT

#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

#include <utility>

namespace ambrel {

class FolderModel;

// Draws the folder list's rows: each indented by its depth, with the open or closed folder
// picture. Every row is given the size of the widest one, its indent included: the view keeps
// one size for all rows, and the rows' width is the horizontal scroll range, so each row can be
// scrolled to its whole name however deep it lies.
class IndentDelegate final : public QStyledItemDelegate
{
public:
    // How far each level of the tree is indented, in pixels.
    static constexpr int kIndentStep = 12;

    IndentDelegate(QIcon open, QIcon closed, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where a row's picture and name lie across the row, from its left edge.
    std::pair<int, int> extent(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // The rows changed: the widest is looked for again when the view next asks.
    void forgetWidest() { m_widest = {}; }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    struct Widest {
        int row = -1;
        qreal width = 0; // the row's indent and name
    };
    static int indentOf(const QModelIndex& index);
    static Widest widestRow(const QStyleOptionViewItem& option, const FolderModel& model);

    QIcon m_open;
    QIcon m_closed;
    mutable Widest m_widest;
};

} // namespace ambrel
