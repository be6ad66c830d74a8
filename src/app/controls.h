#pragma once

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QPushButton>

namespace ambrel {

// Positions and sizes are laid out in twips; 15 make one logical pixel.
constexpr int px(int twips)
{
    return twips / 15;
}

// A label that can size itself to its text, as an auto-size label does. Its text is plain:
// what it shows is never read as markup.
class AutoSizeLabel : public QLabel
{
    Q_OBJECT
public:
    explicit AutoSizeLabel(QWidget* parent = nullptr);
    void setCaption(const QString& text);
};

// A command button whose caption wraps at word boundaries when it is wider than the
// button, as command buttons on the classic desktop do.
class CommandButton : public QPushButton
{
    Q_OBJECT
public:
    CommandButton(const QString& caption, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A picture box: shows an image at its top-left corner, optionally inside a sunken border
// of two pixels, optionally sized to the picture. It is a tab stop like any picture box.
class PictureBox : public QFrame
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);
    void setPicture(const QImage& image);
    const QImage& picture() const { return m_image; }
    void setSunkenBorder(bool on);
    void setAutoSize(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fit();
    QImage m_image;
    bool m_autoSize = false;
};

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

// Shows a modal warning with an OK button. Its text is plain, as it names folders and files
// from the disk.
void showWarning(QWidget* parent, const QString& title, const QString& text);

// The image of the given size from an icon file (.ico holds several), or a null image.
QImage iconImage(const QString& path, int size);

} // namespace ambrel
