// SPDX-License-Identifier: MIT

#pragma once

#include <QApplication>

namespace ambrel {

// The program's application object. It differs from a plain QApplication in one thing: the
// clock's timer events go straight to their timer. No application-wide event filter, gesture
// recognition or input-modifier tracking applies to an invisible timer's tick, and the tick
// comes dozens of times a second while the program sits idle, each time after a sleep that
// leaves little of that code in the caches.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace ambrel
