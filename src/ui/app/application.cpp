// SPDX-License-Identifier: MIT

#include "ui/app/application.h"

#include "platform/system.h"
#include "ui/toolkit/timercontrol.h"

namespace ambrel {

// Settles the event loop before QApplication is built and gives timer events a shorter route. The
// choice is made while the base's arguments are evaluated, so it waits in a static until the
// constructor body can release it.
bool Application::s_choseEventLoop = false;

int& Application::chooseEventLoop(int& argc)
{
    s_choseEventLoop = chooseToolkitEventLoop();
    return argc;
}

Application::Application(int& argc, char** argv)
    : QApplication(chooseEventLoop(argc), argv)
{
    if (s_choseEventLoop) {
        forgetEventLoopChoice();
        s_choseEventLoop = false;
    }
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    if (event->type() == QEvent::Timer && TimerControl::deliverTimerEvent(receiver, event))
        return true;
    // Timer events that deliverTimerEvent declines also take this ordinary route.
    return QApplication::notify(receiver, event);
}

} // namespace ambrel
