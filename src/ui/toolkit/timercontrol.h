// SPDX-License-Identifier: MIT

#pragma once

#include <QBasicTimer>
#include <QObject>

#include <atomic>

namespace ambrel {

// An invisible timer control with a millisecond interval. Like the timers of the desktops
// this program grew up on, it has a floor: ticks come no faster than once a display frame,
// whatever the interval asks, so a 1 ms interval does not keep a core busy.
class TimerControl : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFloorMs = 16;

    explicit TimerControl(QObject* parent = nullptr);

    int Interval() const { return m_interval; }
    void setInterval(int ms);
    bool Enabled() const { return m_timer.isActive(); }
    void setEnabled(bool on);

    // The tick's handler of the window that owns this timer, called straight from the
    // timer's event, before tick() is emitted (which it is only while something is connected
    // to it). The receiver must outlive the timer, as a window outlives its controls.
    //   Timer1->setHandler<&MainForm::Timer1_Timer>(this);
    template <auto Handler, typename Receiver> void setHandler(Receiver* receiver)
    {
        m_receiver = receiver;
        m_invoke = &invoke<Receiver, Handler>;
    }

    // For an application's notify(): hands a timer event meant for a timer control's own
    // receiver straight to it, past the application's event filters (nothing outside this
    // class knows that receiver). False, and nothing done, for any other receiver.
    static bool deliverTimerEvent(QObject* receiver, QEvent* event);

signals:
    void tick();

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    // The timer's events go to a plain object of its own, without a meta-object of ours:
    // the application hands them to it by its type alone, and nothing on the way reads more
    // than QObject's own.
    class Ticker;
    template <typename Receiver, void (Receiver::*Handler)()> static void invoke(void* receiver)
    {
        (static_cast<Receiver*>(receiver)->*Handler)();
    }
    void fire();

    // The window system's timer straight to the handler: the tick's whole path is a few
    // plain calls, and the signal is activated only while something listens to it.
    QBasicTimer m_timer;
    Ticker* m_ticker = nullptr;
    void* m_receiver = nullptr;
    void (*m_invoke)(void*) = nullptr;
    bool m_tickConnected = false;
    std::atomic<bool> m_recheckConnected { false }; // set by a disconnection, on any thread
    int m_interval = 0;
    int m_period = kFloorMs;
};

} // namespace ambrel
