// SPDX-License-Identifier: MIT

#pragma once

#include <QFrame>
#include <QImage>
#include <QList>
#include <QString>

namespace ambrel {

// A picture box: shows an image at its top-left corner, optionally inside a sunken border
// of two pixels, optionally sized to the picture. It is a tab stop like any picture box, and
// shows the focus with the style's focus rectangle. A picture may come drawn at several pixel
// densities, each image carrying its device pixel ratio: the box is sized by the one at 1x and
// draws the one that suits its screen, so that at 150 % and 200 % the picture is sharp rather
// than enlarged.
class PictureBox : public QFrame
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);
    void setPicture(const QImage& image);
    // The same picture at several densities, the one at 1x among them.
    void setPicture(QList<QImage> images);
    // The picture at 1x.
    QImage picture() const { return m_images.isEmpty() ? QImage() : m_images.front(); }
    void setSunkenBorder(bool on);
    void setAutoSize(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fit();
    const QImage& imageFor(qreal devicePixelRatio) const;
    QList<QImage> m_images; // by density, the least dense first
    bool m_autoSize = false;
};

// The image of the given size from an icon file (.ico holds several), or a null image.
QImage iconImage(const QString& path, int size);

// An icon file's picture shown at size x size pixels at 1x: that image, and the file's larger
// ones as the same picture at finer densities (48 pixels for a 32-pixel picture at 1.5x).
QList<QImage> iconPicture(const QString& path, int size);

// A bitmap file's picture: the file, and the finer drawings of it beside it, named by their
// density ("globe@1.5x.bmp" and "globe@2x.bmp" beside "globe.bmp").
QList<QImage> bitmapPicture(const QString& path);

} // namespace ambrel
