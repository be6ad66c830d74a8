// SPDX-License-Identifier: MIT

#pragma once

#include <QApplication>

namespace ambrel {

// The program's application object. Two things differ from a plain QApplication:
// - It runs on Qt's own event loop where the platform's default is another (GLib's on Linux):
//   the wait for a slow listing lets the window system's held events through, a close request
//   among them, as Qt's loop does it (see carryOutPendingClose).
// - The clock's timer events go straight to their timer. No application-wide event filter,
//   gesture recognition or input-modifier tracking applies to an invisible timer's tick, and
//   the tick comes dozens of times a second while the program sits idle, each time after a
//   sleep that leaves little of that code in the caches.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    // Runs before QApplication's constructor, which makes the event loop.
    static int& chooseEventLoop(int& argc);
    static bool s_choseEventLoop;
};

} // namespace ambrel
