// SPDX-License-Identifier: MIT

#include "ui/app/application.h"

#include "ui/toolkit/timercontrol.h"

namespace ambrel {

bool Application::s_setNoGlib = false;

int& Application::chooseEventLoop(int& argc)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) {
        qputenv("QT_NO_GLIB", "1");
        s_setNoGlib = true;
    }
#endif
    return argc;
}

Application::Application(int& argc, char** argv)
    : QApplication(chooseEventLoop(argc), argv)
{
    if (s_setNoGlib) {
        qunsetenv("QT_NO_GLIB");
        s_setNoGlib = false;
    }
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    if (event->type() == QEvent::Timer && TimerControl::deliverTimerEvent(receiver, event))
        return true;
    return QApplication::notify(receiver, event);
}

} // namespace ambrel
