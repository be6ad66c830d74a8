#pragma once

#include "filesystem.h"
#include "volumes.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QListView>

#include <map>
#include <memory>

namespace ambrel {

// Rows of the folder list: the chain of folders from the root down to the current one,
// then the current folder's subfolders, each indented one step deeper.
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
    enum Roles { DepthRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;
    void setIcons(QIcon open, QIcon closed);
    void setRows(std::vector<Row> rows);
    const Row& row(int i) const { return m_rows[static_cast<size_t>(i)]; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Row> m_rows;
    QIcon m_openIcon;
    QIcon m_closedIcon;
};

// The folder list. Opening an entry (double-click or Enter) moves Path there. Assigning a
// drive's mount point moves to that drive's current folder: the last one shown on it in this
// run, or its root. Every successful move to another folder raises `change` before it
// returns.
class FolderListBox : public QListView
{
    Q_OBJECT
public:
    FolderListBox(std::shared_ptr<const FileSystem> fs, std::shared_ptr<const VolumeSource> volumes,
                  const QByteArray& startFolder, QWidget* parent = nullptr);

    QByteArray Path() const { return m_path; }
    // Fails, leaving the list where it was, when the folder cannot be opened or listed;
    // `error` then gets the system's reason.
    bool setPath(const QByteArray& pathOrDrive, QString* error = nullptr);

signals:
    void change();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool moveTo(const QByteArray& folder, QString* error);
    void openRow(const QModelIndex& index);

    std::shared_ptr<const FileSystem> m_fs;
    std::shared_ptr<const VolumeSource> m_volumes;
    FolderModel m_model;
    QByteArray m_path;
    std::vector<Volume> m_knownVolumes;               // as of the last drive assignment
    std::map<QByteArray, QByteArray> m_driveFolders; // mount point -> current folder
};

} // namespace ambrel
