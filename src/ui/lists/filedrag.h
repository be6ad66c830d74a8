// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>

#include <functional>

class QAbstractItemView;
class QPixmap;

namespace ambrel {

// Drags a list's files out to other programs. A left press on an entry and a move past the
// platform's drag distance start a drag of that entry's file, offered as a copy only: the
// program never moves or deletes a file. The press itself goes on to the list, which selects
// the entry as ever; while the button is held the moves are the drag's, so the selection
// stays on the pressed entry. A press on no entry starts nothing.
// Watches the view's viewport; owned by the view.
class FileDrag final : public QObject
{
    Q_OBJECT
public:
    // `pathOf` gives the full native path of the file at a row of the view.
    FileDrag(QAbstractItemView* view, std::function<QByteArray(const QModelIndex&)> pathOf);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start(const QModelIndex& index);
    // The entry's name (and its picture, if the list shows one) as it follows the pointer.
    QPixmap picture(const QModelIndex& index, QPoint* hotSpot) const;

    QAbstractItemView* m_view;
    QObject* m_viewport;
    std::function<QByteArray(const QModelIndex&)> m_pathOf;
    QPersistentModelIndex m_pressed;
    QPoint m_pressPos;
};

} // namespace ambrel
