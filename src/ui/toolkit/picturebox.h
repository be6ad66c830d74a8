// SPDX-License-Identifier: MIT

#pragma once

#include <QFrame>
#include <QImage>
#include <QString>

namespace ambrel {

// A picture box: shows an image at its top-left corner, optionally inside a sunken border
// of two pixels, optionally sized to the picture. It is a tab stop like any picture box, and
// shows the focus with the style's focus rectangle.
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

// The image of the given size from an icon file (.ico holds several), or a null image.
QImage iconImage(const QString& path, int size);

} // namespace ambrel
