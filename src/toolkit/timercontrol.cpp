#include "timercontrol.h"

#include <QMetaMethod>
#include <QTimerEvent>

#include <algorithm>

namespace ambrel {

TimerControl::TimerControl(QObject* parent)
    : QObject(parent)
{
}

void TimerControl::setInterval(int ms)
{
    m_interval = ms;
    m_period = std::max(ms, kFloorMs);
    // A running timer starts its new period now.
    if (m_timer.isActive())
        m_timer.start(m_period, Qt::PreciseTimer, this);
}

void TimerControl::setEnabled(bool on)
{
    if (on && m_interval > 0)
        m_timer.start(m_period, Qt::PreciseTimer, this);
    else
        m_timer.stop();
}

void TimerControl::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    if (m_handler)
        m_handler();
    if (m_tickConnected)
        emit tick();
}

void TimerControl::connectNotify(const QMetaMethod& signal)
{
    if (signal == QMetaMethod::fromSignal(&TimerControl::tick))
        m_tickConnected = true;
}

void TimerControl::disconnectNotify(const QMetaMethod&)
{
    // Called with no method when everything was disconnected at once: ask again.
    m_tickConnected = isSignalConnected(QMetaMethod::fromSignal(&TimerControl::tick));
}

} // namespace ambrel
