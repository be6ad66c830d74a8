// SPDX-License-Identifier: MIT

#pragma once

#include <QLabel>

#include <algorithm>

namespace ambrel {

// A label as the layout tables describe one. With auto-size on it fits itself to its text on
// every caption; with it off it keeps its place and size and wraps its text at word
// boundaries inside them. Its text is plain: what it shows is never read as markup.
class Label : public QLabel
{
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);

    void setAutoSize(bool on);
    void setCaption(const QString& text);
    // The same for a text that is written over and over, mostly unchanged (the clock's):
    // no string is made while it stays the same.
    void setCaption(QStringView text)
    {
        // Compared here, in line: a clock caption mostly repeats the last one.
        if (text.size() != m_caption.size()
            || !std::equal(text.begin(), text.end(), reinterpret_cast<const char16_t*>(m_caption.constData())))
            setCaption(text.toString());
    }

private:
    // The caption last set, shared with what QLabel shows: a caption is compared with it
    // here, so an unchanged one goes no further than this class.
    QString m_caption;
    bool m_autoSize = false;
};

} // namespace ambrel
