#include "timercontrol.h"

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
    if (event->timerId() == m_timer.timerId())
        emit tick();
    else
        QObject::timerEvent(event);
}

} // namespace ambrel
