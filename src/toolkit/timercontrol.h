#pragma once

#include <QBasicTimer>
#include <QObject>

#include <functional>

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
    template <typename Receiver> void setHandler(Receiver* receiver, void (Receiver::*handler)())
    {
        m_handler = [receiver, handler] { (receiver->*handler)(); };
    }

signals:
    void tick();

protected:
    void timerEvent(QTimerEvent* event) override;
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    // The window system's timer straight to the handler: no signal activation on every tick,
    // which after 16 ms of sleep costs more than the handler's own work.
    QBasicTimer m_timer;
    std::function<void()> m_handler;
    bool m_tickConnected = false;
    int m_interval = 0;
    int m_period = kFloorMs;
};

} // namespace ambrel
