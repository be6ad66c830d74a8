// SPDX-License-Identifier: MIT

#include "ui/toolkit/picturebox.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ambrel {

// Shows one picture held as a list of images sorted by density, and builds such lists from icon
// and bitmap files. The setters store their state and call fit(), which resizes the box from the
// first image when auto-size is on. Painting picks the image for the screen's density on each
// pass, so a move to another screen needs no reload.
PictureBox::PictureBox(QWidget* parent)
    : QFrame(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::NoFrame);
}

void PictureBox::setPicture(const QImage& image)
{
    setPicture(QList<QImage> { image });
}

void PictureBox::setPicture(QList<QImage> images)
{
    // Null images go first, so an empty list is the one sign of no picture, which fit() and
    // paintEvent() test for. The stable sort lets the earlier of two equally dense images win in
    // imageFor().
    images.removeIf([](const QImage& image) { return image.isNull(); });
    std::stable_sort(images.begin(), images.end(),
                     [](const QImage& a, const QImage& b) { return a.devicePixelRatio() < b.devicePixelRatio(); });
    m_images = std::move(images);
    fit();
    update();
}

void PictureBox::setSunkenBorder(bool on)
{
    setFrameStyle(on ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
    setLineWidth(on ? 2 : 0);
    // Runs after the frame changes, since fit() adds the new frame width.
    fit();
}

void PictureBox::setAutoSize(bool on)
{
    m_autoSize = on;
    fit();
}

void PictureBox::fit()
{
    if (m_autoSize && !m_images.isEmpty()) {
        const QImage& image = m_images.front();
        // Works in logical pixels: a 64-pixel image at ratio 2 counts as 32, and the sunken border
        // makes the box 36.
        resize(image.size() / image.devicePixelRatio() + QSize(2 * frameWidth(), 2 * frameWidth()));
    }
}

// The least dense image that is at least as dense as the screen, so that it is drawn at its
// own pixels or made smaller; the densest where none is.
const QImage& PictureBox::imageFor(qreal devicePixelRatio) const
{
    // The list must not be empty, as back() needs an element. With images at 1, 1.5 and 2, a
    // screen at 1.25 gets 1.5 and one at 2.5 gets 2.
    for (const QImage& image : m_images)
        if (image.devicePixelRatio() >= devicePixelRatio - 0.01)
            return image;
    return m_images.back();
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    if (!m_images.isEmpty()) {
        const qreal ratio = devicePixelRatioF();
        const QImage& image = imageFor(ratio);
        p.save();
        // Keeps a picture larger than the box off the border; restore() lifts the clip before the
        // focus rectangle is drawn.
        p.setClipRect(contentsRect());
        // Drawn at other than its own density (a screen at 125 %), the picture is resampled
        // smoothly; at its own, it is drawn pixel for pixel.
        if (std::abs(image.devicePixelRatio() - ratio) > 0.01)
            p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(contentsRect().topLeft(), image);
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
        // A failed jump to the first image is tolerated, as a format without random access can
        // still be read once.
        if (!reader.jumpToImage(i) && i > 0)
            break;
        QImage img = reader.read();
        if (img.width() == size)
            return img;
        // Without an exact width, the first image that decodes is returned.
        if (best.isNull())
            best = img;
    }
    return best;
}

QList<QImage> iconPicture(const QString& path, int size)
{
    QList<QImage> out;
    QImageReader reader(path);
    for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
        if (!reader.jumpToImage(i) && i > 0)
            break;
        QImage image = reader.read();
        if (image.isNull() || image.width() < size || image.width() != image.height())
            continue;
        // A 48-pixel image for size 32 gets ratio 1.5, so it still covers 32 logical pixels.
        image.setDevicePixelRatio(qreal(image.width()) / size);
        out.push_back(std::move(image));
    }
    if (out.isEmpty()) {
        const QImage any = iconImage(path, size);
        if (!any.isNull())
            out.push_back(any);
    }
    return out;
}

QList<QImage> bitmapPicture(const QString& path)
{
    QList<QImage> out;
    QImage base(path);
    // Without a readable base file the result is empty, even if finer drawings exist.
    if (base.isNull())
        return out;
    base.setDevicePixelRatio(1);
    out.push_back(base);
    qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0)
        dot = path.size();
    const std::pair<const char*, qreal> densities[] = { { "@1.5x", 1.5 }, { "@2x", 2.0 } };
    for (const auto& [suffix, ratio] : densities) {
        const QString finer = path.left(dot) + QLatin1String(suffix) + path.mid(dot);
        QImage image = QFile::exists(finer) ? QImage(finer) : QImage();
        if (image.isNull())
            continue;
        image.setDevicePixelRatio(ratio);
        out.push_back(std::move(image));
    }
    return out;
}

} // namespace ambrel
