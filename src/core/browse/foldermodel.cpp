// SPDX-License-Identifier: MIT

#include "core/browse/foldermodel.h"

namespace ambrel {

// Keeps the folder list's rows in one flat vector that is replaced whole inside a model reset, so
// indexes a view held from before become invalid.
void FolderModel::setRows(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int FolderModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children: a nonzero count under a valid parent would make this list look like a
    // tree.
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
    case DepthRole: return r.depth;
    case OpenRole: return r.open;
    default: return {};
    }
}

} // namespace ambrel
