// SPDX-License-Identifier: MIT

#include "ui/toolkit/layout.h"

#include <QPalette>

namespace ambrel {

// Builds fonts from a family and point size, and recolours a widget's text through its own
// palette.
QFont layoutFont(const QString& family, double points)
{
    QFont f(family);
    f.setPointSizeF(points);
    return f;
}

void setTextColour(QWidget* w, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    w->setPalette(p);
}

} // namespace ambrel
