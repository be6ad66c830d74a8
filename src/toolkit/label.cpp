#include "label.h"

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
    setText(text);
    if (m_autoSize)
        adjustSize();
}

} // namespace ambrel
