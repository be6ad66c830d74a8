// SPDX-License-Identifier: MIT

#pragma once

#include "platform/hotpath.h"

#include <QApplication>

namespace ambrel {

// The program's application object. Two things differ from a plain QApplication, both for
// the price of the clock's sixty-odd wake-ups a second while the program sits idle:
// - On Linux and other Unix systems it runs on Qt's own event loop rather than GLib's (one
//   poll per wake-up, without GLib's round of prepare, query, check and dispatch over every
//   source). Nothing in the program needs GLib's loop. A QT_NO_GLIB set by the user is kept;
//   one set here is taken out of the environment again once the loop exists, so that
//   programs started from this one get the default.
// - The clock's timer events go straight to their timer: no application-wide event filter,
//   gesture recognition or input-modifier tracking applies to an invisible timer's tick.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    AMBREL_TICK_PATH bool notify(QObject* receiver, QEvent* event) override;

private:
    // Runs before QApplication's constructor, which makes the event loop.
    static int& chooseEventLoop(int& argc);
    static bool s_setNoGlib;
};

} // namespace ambrel
