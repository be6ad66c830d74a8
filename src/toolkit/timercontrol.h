#pragma once

#include <QBasicTimer>
#include <QObject>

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

signals:
    void tick();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // The window system's timer straight to tick(): no signal in between on every tick.
    QBasicTimer m_timer;
    int m_interval = 0;
    int m_period = kFloorMs;
};

} // namespace ambrel
