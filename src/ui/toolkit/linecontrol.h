// SPDX-License-Identifier: MIT

#pragma once

#include <QPoint>
#include <QWidget>

namespace ambrel {

// A straight line between two points of its parent, `width` pixels wide, drawn in the
// window-text colour. It takes no input.
class LineControl : public QWidget
{
    Q_OBJECT
public:
    LineControl(QPoint from, QPoint to, int width, QWidget* parent = nullptr);
    QPoint from() const { return m_from; }
    QPoint to() const { return m_to; }
    int lineWidth() const { return m_width; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint m_from;
    QPoint m_to;
    int m_width;
};

} // namespace ambrel
