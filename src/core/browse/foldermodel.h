// SPDX-License-Identifier: MIT

#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QString>

#include <vector>

namespace ambrel {

// Rows of the folder list: the chain of folders from the root down to the current one,
// then the current folder's subfolders, each indented one step deeper. The view draws the
// open or closed folder picture from OpenRole.
class FolderModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    struct Row {
        QByteArray path;
        QString display;
        int depth = 0;
        bool open = false; // on the chain down to the current folder
    };
    enum Roles { DepthRole = Qt::UserRole + 1, OpenRole };

    using QAbstractListModel::QAbstractListModel;
    void setRows(std::vector<Row> rows);
    const Row& row(int i) const { return m_rows[static_cast<size_t>(i)]; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Row> m_rows;
};

} // namespace ambrel
