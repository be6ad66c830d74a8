// SPDX-License-Identifier: MIT

#include "ui/toolkit/label.h"

namespace ambrel {

Label::Label(QWidget* parent)
    : QLabel(parent)
{
    // Labels show names and paths from the disk: a name is never markup.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
}

void Label::setAutoSize(bool on)
{
    m_autoSize = on;
    setWordWrap(!on);
    if (on)
        adjustSize();
}

void Label::setCaption(const QString& text)
{
    // The same text shows the same and cannot take another size: nothing to do then. That
    // keeps a clock that rewrites its captions every tick cheap.
    if (QStringView(text) == QStringView(m_caption))
        return;
    m_caption = text;
    QLabel::setText(m_caption);
    if (m_autoSize)
        adjustSize();
}

} // namespace ambrel
