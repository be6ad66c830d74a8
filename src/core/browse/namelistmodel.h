// SPDX-License-Identifier: MIT

#pragma once

#include "core/browse/filesystem.h"

#include <QAbstractListModel>
#include <QByteArray>

#include <vector>

namespace ambrel {

// Native names, shown by their display text, which is made only for the rows drawn: no
// object per entry.
class NameListModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    // The rows, indices into a listing's table (shared with the listing's other holders), and
    // the row of a name with the most characters (matchingFileTable's `longest`).
    void setNames(EntryRows names, size_t longest = 0);
    QByteArray entry(int row) const { return m_entries.name(static_cast<size_t>(row)).toByteArray(); }
    // The row given as the longest, which the list sizes its rows by; -1 when there is none.
    int longestRow() const { return m_longest < m_entries.size() ? int(m_longest) : -1; }
    // The view asks for the index of every row when it lays out a new listing: answered here
    // without the base class's round of virtual calls for the row and column counts.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    EntryRows m_entries;
    size_t m_longest = 0;
};

} // namespace ambrel
