// SPDX-License-Identifier: MIT

#include "ui/lists/filedrag.h"

#include "core/browse/filedragdata.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QIcon>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace ambrel {

namespace {

// Turns a left press and a long enough move on a view's viewport into an outgoing file drag. The
// event filter keeps the pressed entry and the press position between events; once the pointer has
// gone far enough it hands the entry to the drag, which asks the path callback for the file and
// paints a picture to follow the pointer. The picture's hot spot comes from the stored press
// position, so a press must come first.
constexpr int kMargin = 4;

} // namespace

FileDrag::FileDrag(QAbstractItemView* view, std::function<QByteArray(const QModelIndex&)> pathOf)
    : QObject(view)
    , m_view(view)
    , m_viewport(view->viewport())
    , m_pathOf(std::move(pathOf))
{
    m_viewport->installEventFilter(this);
}

bool FileDrag::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport still has events while the view is destroyed: nothing here asks the view
    // before the event is known to be a mouse event on the viewport.
    if (watched != m_viewport)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(event);
        // A persistent index turns invalid if its row is removed before the pointer moves, and the
        // move then starts nothing. A press of another button also clears it.
        m_pressed = e->button() == Qt::LeftButton ? QPersistentModelIndex(m_view->indexAt(e->position().toPoint()))
                                                  : QPersistentModelIndex();
        m_pressPos = e->position().toPoint();
        return false;
    }
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (!m_pressed.isValid() || !(e->buttons() & Qt::LeftButton))
            return false;
        // The distance is the sum of both axes and must exceed the limit: with a limit of 10, a
        // move by (6, 4) starts nothing and (6, 5) starts the drag.
        if ((e->position().toPoint() - m_pressPos).manhattanLength() > QApplication::startDragDistance()) {
            const QModelIndex index = m_pressed;
            // Cleared first, because the drag runs its own event loop and the viewport may not see
            // the release; a later move must not start it again.
            m_pressed = QPersistentModelIndex();
            start(index);
        }
        return true;
    }
    case QEvent::MouseButtonRelease: m_pressed = QPersistentModelIndex(); return false;
    default: return false;
    }
}

void FileDrag::start(const QModelIndex& index)
{
    // Deleted by Qt once the drag is over.
    auto* drag = new QDrag(m_view);
    drag->setMimeData(fileDragData(m_pathOf(index)));
    QPoint hotSpot;
    drag->setPixmap(picture(index, &hotSpot));
    drag->setHotSpot(hotSpot);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

// The hot spot is clamped into the picture: in one 128 wide, a press 300 into the row gives x =
// 127.
QPixmap FileDrag::picture(const QModelIndex& index, QPoint* hotSpot) const
{
    const QRect row = m_view->visualRect(index);
    const QString name = index.data(Qt::DisplayRole).toString();
    const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    const QFontMetrics metrics(m_view->font());
    const int iconSide = icon.isNull() ? 0 : m_view->iconSize().isValid() ? m_view->iconSize().height() : row.height();
    const int iconWidth = iconSide > 0 ? iconSide + kMargin : 0;
    // With a 16-pixel icon and a name 100 wide: 4 + 20 + 100 + 4 = 128.
    const QSize size(kMargin + iconWidth + metrics.horizontalAdvance(name) + kMargin,
                     std::max({ row.height(), metrics.height(), iconSide }));

    const qreal ratio = m_view->devicePixelRatioF();
    // Allocated in device pixels, painted in logical ones: at ratio 2, 128 by 20 becomes 256 by
    // 40.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    const QPalette& palette = m_view->palette();
    pixmap.fill(palette.color(QPalette::Highlight));
    QPainter painter(&pixmap);
    if (iconSide > 0)
        icon.paint(&painter, QRect(kMargin, (size.height() - iconSide) / 2, iconSide, iconSide));
    painter.setFont(m_view->font());
    painter.setPen(palette.color(QPalette::HighlightedText));
    painter.drawText(QRect(kMargin + iconWidth, 0, size.width() - kMargin - iconWidth, size.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, name);
    painter.end();

    // The name stays where the pointer took hold of it.
    const QPoint grip = m_pressPos - row.topLeft();
    *hotSpot = QPoint(std::clamp(grip.x(), 0, size.width() - 1), std::clamp(grip.y(), 0, size.height() - 1));
    return pixmap;
}

} // namespace ambrel
