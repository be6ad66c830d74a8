// SPDX-License-Identifier: MIT

#pragma once

#include <QPushButton>

namespace ambrel {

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

} // namespace ambrel
