// SPDX-License-Identifier: MIT

#include "ui/info/infowindow.h"

#include "ui/toolkit/commandbutton.h"
#include "ui/toolkit/label.h"
#include "ui/toolkit/layout.h"
#include "ui/toolkit/picturebox.h"

#include <QKeyEvent>
#include <QPushButton>

namespace ambrel {

// Builds a modal dialog of fixed size from measures in twips, each passed through px before it
// reaches a widget. The make functions create children owned by the dialog, so the pointers they
// return must not outlive it. A focus choice stored through setFocusOnOpen takes effect only when
// the window is shown.
InfoWindow::InfoWindow(const QString& objectName, const QString& caption, QRect clientTwips, const QString& iconPath,
                       QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | Qt::MSWindowsFixedSizeDialogHint)
{
    const QRect clientArea(px(clientTwips.x()), px(clientTwips.y()), px(clientTwips.width()), px(clientTwips.height()));
    setObjectName(objectName);
    setWindowTitle(caption);
    setWindowIcon(QIcon(iconPath));
    setModal(true);
    setSizeGripEnabled(false);
    setFixedSize(clientArea.size());
    // setGeometry leaves the window frame out, so the title bar lies above this rectangle.
    setGeometry(clientArea);
}

void InfoWindow::keyPressEvent(QKeyEvent* event)
{
    // QDialog would close on Escape and press a default button on Enter; these windows have
    // neither, so the keys go no further than the focused control.
    switch (event->key()) {
    case Qt::Key_Escape:
    // Qt reports the main key as Key_Return and the keypad's as Key_Enter, so both are named.
    case Qt::Key_Return:
    case Qt::Key_Enter: event->accept(); return;
    default: QDialog::keyPressEvent(event);
    }
}

void InfoWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Null unless setFocusOnOpen was called; Qt's own choice of focus then stands.
    if (m_firstFocus)
        m_firstFocus->setFocus(Qt::ActiveWindowFocusReason);
}

PictureBox* InfoWindow::makePicture(int leftTwips, int topTwips)
{
    auto* picture = new PictureBox(this);
    // The name is fixed, so after a second call in one window findChild could not tell the
    // pictures apart by name.
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->move(px(leftTwips), px(topTwips));
    picture->setSunkenBorder(true);
    picture->setAutoSize(true);
    picture->setPicture(bitmapPicture(QStringLiteral(":/pictures/globeword.bmp")));
    picture->setAccessibleName(QStringLiteral("Globe"));
    return picture;
}

Label* InfoWindow::makeLabel(const QString& name, QRect twips, const QFont& font, bool wrapping, const QString& text)
{
    auto* label = new Label(this);
    label->setObjectName(name);
    label->setFont(font);
    label->setGeometry(px(twips.x()), px(twips.y()), px(twips.width()), px(twips.height()));
    label->setAutoSize(!wrapping);
    label->setCaption(text);
    return label;
}

// No click handler is connected here; that is left to the caller.
QPushButton* InfoWindow::makeButton(const QString& name, QRect twips, const QString& caption)
{
    auto* button = new CommandButton(caption, this);
    button->setObjectName(name);
    button->setGeometry(px(twips.x()), px(twips.y()), px(twips.width()), px(twips.height()));
    return button;
}

} // namespace ambrel
