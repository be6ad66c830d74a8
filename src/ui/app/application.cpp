// SPDX-License-Identifier: MIT

#include "ui/app/application.h"

#include "ui/toolkit/timercontrol.h"

namespace ambrel {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    if (event->type() == QEvent::Timer && TimerControl::deliverTimerEvent(receiver, event))
        return true;
    return QApplication::notify(receiver, event);
}

} // namespace ambrel
