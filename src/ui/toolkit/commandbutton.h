// SPDX-License-Identifier: MIT

#pragma once

#include <QPushButton>

namespace ambrel {

// A command button whose caption wraps at word boundaries when it is wider than the
// button, as command buttons on the classic desktop do. Enter presses it when it has the
// focus, as Space does; it is never a window's default button.
class CommandButton : public QPushButton
{
    Q_OBJECT
public:
    CommandButton(const QString& caption, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ambrel
