// SPDX-License-Identifier: MIT

#include "ui/toolkit/linecontrol.h"

#include <QPainter>

#include <algorithm>

namespace ambrel {

// Fits a widget around a thick line given in its parent's coordinates, then paints it by moving
// both ends into the widget's own.
LineControl::LineControl(QPoint from, QPoint to, int width, QWidget* parent)
    : QWidget(parent)
    , m_from(from)
    , m_to(to)
    , m_width(width)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    const int half = width / 2;
    // Width 3 adds 1 pixel on every side; width 2 adds 1 left and above, 0 right and below.
    const QRect box = QRect(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                            QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y())))
                          .adjusted(-half, -half, width - 1 - half, width - 1 - half);
    setGeometry(box);
}

void LineControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QPen pen(palette().color(QPalette::WindowText), m_width, Qt::SolidLine, Qt::SquareCap);
    p.setPen(pen);
    const QPoint offset = geometry().topLeft();
    p.drawLine(m_from - offset, m_to - offset);
}

} // namespace ambrel
