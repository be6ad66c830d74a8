/*
 * Small widgets that add sizing and painting rules to Qt's own, plus a plain-text warning box and
 * an icon reader. The setters of the picture box store a property and then recompute its size, so
 * picture, border and auto-size can be set in any order. The line widget takes its geometry from
 * its two end points and keeps them in parent coordinates, mapping them back to its own when it
 * paints.
 */
#include "controls.h"

#include <QImageReader>
#include <QMessageBox>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace ambrel {

AutoSizeLabel::AutoSizeLabel(QWidget* parent)
    : QLabel(parent)
{
    // Labels show names and paths from the disk: a name is never markup.
    setTextFormat(Qt::PlainText);
}

void AutoSizeLabel::setCaption(const QString& text)
{
    setText(text);
    adjustSize();
}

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
    // The style draws only the button's face here; with the text left in, the caption would appear
    // twice, once unwrapped.
    option.text.clear();
    p.drawControl(QStyle::CE_PushButton, option);
    const QRect textArea = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(textArea, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, text());
}

PictureBox::PictureBox(QWidget* parent)
    : QFrame(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::NoFrame);
}

void PictureBox::setPicture(const QImage& image)
{
    m_image = image;
    fit();
    update();
}

void PictureBox::setSunkenBorder(bool on)
{
    setFrameStyle(on ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
    setLineWidth(on ? 2 : 0);
    fit();
}

void PictureBox::setAutoSize(bool on)
{
    m_autoSize = on;
    fit();
}

// Turns image pixels into logical ones and adds the frame on both sides: a 32x32 image at ratio 1
// inside the two-pixel border gives 36x36. Without auto-size or a picture, the size stays as it
// is.
void PictureBox::fit()
{
    if (m_autoSize && !m_image.isNull())
        resize(m_image.size() / m_image.devicePixelRatio() + QSize(2 * frameWidth(), 2 * frameWidth()));
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setClipRect(contentsRect());
    p.drawImage(contentsRect().topLeft(), m_image);
}

LineControl::LineControl(QPoint from, QPoint to, int width, QWidget* parent)
    : QWidget(parent)
    , m_from(from)
    , m_to(to)
    , m_width(width)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    const int half = width / 2;
    // QRect takes both corners as inclusive, hence the extra -1: a horizontal line at y = 10 with
    // width 2 covers rows 9 and 10.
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

void showWarning(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QImage iconImage(const QString& path, int size)
{
    QImageReader reader(path);
    QImage best;
    // A reader that reports no image count still gets one attempt, and a failed jump to the first
    // image is ignored. Only the width is compared; with no match, the first image that could be
    // read is returned.
    for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
        if (!reader.jumpToImage(i) && i > 0)
            break;
        QImage img = reader.read();
        if (img.width() == size)
            return img;
        if (best.isNull())
            best = img;
    }
    return best;
}

} // namespace ambrel
