// SPDX-License-Identifier: MIT

#include "core/browse/namelistmodel.h"

#include "core/browse/filesystem.h"

namespace ambrel {

// Swaps in a whole new set of rows under one model reset, and makes a name's display text anew
// each time data() is asked for it. The list is flat, so a valid parent has no rows and no
// indexes.
void NameListModel::setNames(EntryRows names, size_t longest)
{
    beginResetModel();
    // Both members change inside the reset, so a view reading longestRow() once it ends gets a row
    // of the new names.
    m_entries = std::move(names);
    m_longest = longest;
    endResetModel();
}

QModelIndex NameListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column != 0 || parent.isValid() || size_t(row) >= m_entries.size())
        return {};
    return createIndex(row, column);
}

int NameListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant NameListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return displayName(m_entries.name(static_cast<size_t>(index.row())));
    return {};
}

} // namespace ambrel
