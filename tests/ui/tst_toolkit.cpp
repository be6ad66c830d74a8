// SPDX-License-Identifier: MIT

// The toolkit's timer control: its handler, its tick() listeners and its floor.
#include "ui/toolkit/timercontrol.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace ambrel;

namespace {

// A window's tick handler that counts its ticks.
struct TickCounter {
    int ticks = 0;
    void onTick() { ++ticks; }
};

} // namespace

class TestToolkit : public QObject
{
    Q_OBJECT
private slots:
    // A tick reaches the handler set for it and whatever is connected to tick(), and keeps
    // reaching the handler once all of those are gone.
    void timerHandlerAndSignal()
    {
        TickCounter owner;
        TimerControl t;
        t.setHandler<&TickCounter::onTick>(&owner);
        int signalled = 0;
        auto* context = new QObject;
        connect(&t, &TimerControl::tick, context, [&] { ++signalled; });
        t.setInterval(1);
        t.setEnabled(true);
        QTRY_VERIFY(signalled >= 3);
        QVERIFY(std::abs(owner.ticks - signalled) <= 1);
        delete context; // its connection goes with it
        const int handled = owner.ticks;
        const int before = signalled;
        QTRY_VERIFY(owner.ticks >= handled + 3);
        QCOMPARE(signalled, before);
        connect(&t, &TimerControl::tick, this, [&] { ++signalled; });
        QTRY_VERIFY(signalled >= before + 3);
        disconnect(&t, nullptr, this, nullptr);
        t.setEnabled(false);
    }

    // Whatever listens to tick() may go at any time, also while the timer runs: a listener
    // that is destroyed tells the timer so with one of Qt's connection locks held, and which
    // lock that is depends on where the two objects lie in memory. Many listeners, so that
    // some share the timer's lock.
    void listenersComeAndGo()
    {
        TimerControl t;
        t.setInterval(1);
        t.setEnabled(true);
        int signalled = 0;
        // All alive at once, so that each lies somewhere else.
        std::vector<std::unique_ptr<QObject>> listeners(2000);
        for (auto& listener : listeners) {
            listener = std::make_unique<QObject>();
            connect(&t, &TimerControl::tick, listener.get(), [&] { ++signalled; });
        }
        listeners.clear();
        auto* last = new QObject;
        connect(&t, &TimerControl::tick, last, [&] { ++signalled; });
        QTRY_VERIFY(signalled >= 2);
        delete last;
    }

    // Ticks come no faster than the floor, whatever the interval asks: twenty periods of a
    // 1 ms timer take at least nineteen floors (the first may come late and the rest catch up
    // by less than one).
    void timerHasAFloor()
    {
        TimerControl t;
        t.setInterval(1);
        QCOMPARE(t.Interval(), 1);
        // A plain event loop: QTRY's own waits would pace the ticks themselves.
        QEventLoop loop;
        QElapsedTimer clock;
        int ticks = 0;
        qint64 twentyPeriods = -1;
        connect(&t, &TimerControl::tick, [&] {
            if (ticks == 0)
                clock.start();
            if (++ticks == 21) {
                twentyPeriods = clock.elapsed();
                loop.quit();
            }
        });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        t.setEnabled(true);
        loop.exec();
        QVERIFY(twentyPeriods >= 0);
        QVERIFY2(twentyPeriods >= 19 * TimerControl::kFloorMs, qPrintable(QString::number(twentyPeriods)));
    }
};

QTEST_MAIN(TestToolkit)
#include "tst_toolkit.moc"
