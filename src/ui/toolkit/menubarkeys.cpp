// SPDX-License-Identifier: MIT

#include "ui/toolkit/menubarkeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QShortcut>

namespace ambrel {

void letF10ReachMenuBar(QMainWindow* window)
{
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), window);
    f10->setContext(Qt::WindowShortcut);
    QObject::connect(f10, &QShortcut::activated, window, [window] {
        // The menu bar's keyboard mode is entered the way the menu bar itself enters it: Alt
        // pressed alone and let go, at the control that has the focus. Qt offers no other way
        // in that leaves the menus closed.
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::AltModifier);
        QCoreApplication::sendEvent(target, &override);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    });
}

} // namespace ambrel
