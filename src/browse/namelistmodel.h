#pragma once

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
    void setEntries(std::vector<QByteArray> names);
    const QByteArray& entry(int row) const { return m_entries[static_cast<size_t>(row)]; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<QByteArray> m_entries;
};

} // namespace ambrel
