#include "timercontrol.h"

#include <algorithm>

namespace ambrel {

TimerControl::TimerControl(QObject* parent)
    : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TimerControl::tick);
}

void TimerControl::setInterval(int ms)
{
    m_interval = ms;
    m_timer.setInterval(std::max(ms, kFloorMs));
}

void TimerControl::setEnabled(bool on)
{
    if (on && m_interval > 0)
        m_timer.start();
    else
        m_timer.stop();
}

} // namespace ambrel
