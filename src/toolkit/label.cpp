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
    // The same text cannot take another size: setText returns at once then, and so do we.
    // That keeps a clock that rewrites its captions every tick cheap.
    const bool same = text == this->text();
    setText(text);
    if (m_autoSize && !same)
        adjustSize();
}

void Label::setCaption(QStringView text)
{
    const QString current = this->text();
    if (text == current)
        setText(current);
    else
        setCaption(text.toString());
}

} // namespace ambrel
