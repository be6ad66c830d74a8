// SPDX-License-Identifier: MIT

#include "ui/toolkit/timercontrol.h"

#include <QMetaMethod>
#include <QTimerEvent>

#include <algorithm>
#include <typeinfo>

namespace ambrel {

// Not a Q_OBJECT: what Qt asks of every receiver's meta-object is answered by QObject's own.
class TimerControl::Ticker final : public QObject
{
public:
    explicit Ticker(TimerControl* owner)
        : QObject(owner)
        , m_owner(owner)
    {
    }

    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() == m_owner->m_timer.timerId())
            m_owner->fire();
        else
            QObject::timerEvent(event);
    }

private:
    TimerControl* m_owner;
};

bool TimerControl::deliverTimerEvent(QObject* receiver, QEvent* event)
{
    if (typeid(*receiver) != typeid(Ticker))
        return false;
    static_cast<Ticker*>(receiver)->timerEvent(static_cast<QTimerEvent*>(event));
    return true;
}

TimerControl::TimerControl(QObject* parent)
    : QObject(parent)
    , m_ticker(new Ticker(this))
{
}

void TimerControl::setInterval(int ms)
{
    m_interval = ms;
    m_period = std::max(ms, kFloorMs);
    // A running timer starts its new period now.
    if (m_timer.isActive())
        m_timer.start(m_period, Qt::PreciseTimer, m_ticker);
}

void TimerControl::setEnabled(bool on)
{
    if (on && m_interval > 0)
        m_timer.start(m_period, Qt::PreciseTimer, m_ticker);
    else
        m_timer.stop();
}

void TimerControl::fire()
{
    if (m_invoke)
        m_invoke(m_receiver);
    if (m_tickConnected && m_recheckConnected.exchange(false, std::memory_order_relaxed))
        m_tickConnected = isSignalConnected(QMetaMethod::fromSignal(&TimerControl::tick));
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
    // Qt may call this with one of its connection locks held (a receiver being destroyed
    // holds its own, which can be the very lock that guards this object's connections), so
    // nothing here may ask Qt anything: the next tick looks again whether tick() is still
    // connected.
    m_recheckConnected.store(true, std::memory_order_relaxed);
}

} // namespace ambrel
