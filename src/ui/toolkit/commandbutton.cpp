// SPDX-License-Identifier: MIT

#include "ui/toolkit/commandbutton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace ambrel {

// Paints a push button in two steps, the style's button without a caption and then the wrapped
// caption, and keeps it from becoming a dialog's default button.
CommandButton::CommandButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent)
{
    setAutoDefault(false);
    setDefault(false);
}

void CommandButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Left in, the style would draw its own caption beneath the wrapped one.
    option.text.clear();
    p.drawControl(QStyle::CE_PushButton, option);
    const QRect textArea = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(textArea, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, text());
}

} // namespace ambrel
