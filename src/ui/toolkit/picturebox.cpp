// SPDX-License-Identifier: MIT

#include "ui/toolkit/picturebox.h"

#include <QImageReader>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace ambrel {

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

void PictureBox::fit()
{
    if (m_autoSize && !m_image.isNull())
        resize(m_image.size() / m_image.devicePixelRatio() + QSize(2 * frameWidth(), 2 * frameWidth()));
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    if (!m_image.isNull()) {
        p.save();
        p.setClipRect(contentsRect());
        p.drawImage(contentsRect().topLeft(), m_image);
        p.restore();
    }
    // A tab stop shows that it has the focus, drawn over the picture as the style draws it.
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.backgroundColor = palette().color(QPalette::Window);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}

QImage iconImage(const QString& path, int size)
{
    QImageReader reader(path);
    QImage best;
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
