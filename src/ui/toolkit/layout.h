// SPDX-License-Identifier: MIT

#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace ambrel {

// The units of the windows' layout tables, in the toolkit's terms.

// Positions and sizes are laid out in twips; 15 make one logical pixel.
constexpr int px(int twips)
{
    return twips / 15;
}

// A font by family and point size, regular weight.
QFont layoutFont(const QString& family, double points);

// Sets the colour a control draws its text in.
void setTextColour(QWidget* w, const QColor& colour);

} // namespace ambrel
