// SPDX-License-Identifier: MIT

#pragma once

#include <QDialog>
#include <QRect>

class QPushButton;

namespace ambrel {

class Label;
class PictureBox;

// What the three information windows share: a fixed dialog frame with a close box only, a
// stored place on the screen, their own icon, the shared picture at the top left, and no
// default or cancel button, so Enter and Escape close nothing. Each opening is a fresh
// window; the handler that shows it holds it for the length of exec().
class InfoWindow : public QDialog
{
    Q_OBJECT
protected:
    InfoWindow(const QString& objectName, const QString& caption, QRect clientTwips, const QString& iconPath,
               QWidget* parent);

    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

    PictureBox* makePicture(int leftTwips, int topTwips);
    Label* makeLabel(const QString& name, QRect twips, const QFont& font, bool wrapping, const QString& text);
    QPushButton* makeButton(const QString& name, QRect twips, const QString& caption);
    void setFocusOnOpen(QWidget* w) { m_firstFocus = w; }

private:
    QWidget* m_firstFocus = nullptr;
};

} // namespace ambrel
