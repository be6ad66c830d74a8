// SPDX-License-Identifier: MIT

// The program's application object: its event loop and the way timer events reach their
// receivers; and what the program is set up with.
#include "ui/app/application.h"
#include "ui/app/environment.h"
#include "ui/toolkit/timercontrol.h"

#include <QAbstractEventDispatcher>
#include <QScopeGuard>
#include <QTest>
#include <QTimerEvent>

using namespace ambrel;

namespace {

// A window's tick handler that counts its ticks.
struct TickCounter {
    int ticks = 0;
    void onTick() { ++ticks; }
};

} // namespace

class TestApplication : public QObject
{
    Q_OBJECT
private slots:
    // The program waits five seconds for a listing before it says that the folder did not
    // answer; the tests of the waiting itself each set a limit of their own.
    void shippedListingLimit() { QCOMPARE(kListingLimit, std::chrono::milliseconds(5000)); }

    // The program's application object hands a timer control's ticks straight to it; every
    // other object's timer events still pass the application's event filters, which may also
    // take them. It runs on Qt's own event loop, and does not hand that choice on to the
    // programs it starts.
    void applicationDeliversEvents()
    {
        QVERIFY(qobject_cast<Application*>(QCoreApplication::instance()));
        QVERIFY2(!QByteArray(QAbstractEventDispatcher::instance()->metaObject()->className()).contains("Glib"),
                 QAbstractEventDispatcher::instance()->metaObject()->className());
        QVERIFY(!qEnvironmentVariableIsSet("QT_NO_GLIB"));

        struct Counter : QObject {
            int timerEvents = 0;
            void timerEvent(QTimerEvent*) override { ++timerEvents; }
        } counter;
        struct Filter : QObject {
            QObject* watched = nullptr;
            bool take = false;
            int seen = 0;
            bool eventFilter(QObject* to, QEvent* event) override
            {
                if (to != watched || event->type() != QEvent::Timer)
                    return false;
                ++seen;
                return take;
            }
        } filter;
        filter.watched = &counter;
        qApp->installEventFilter(&filter);
        const auto removeFilter = qScopeGuard([&] { qApp->removeEventFilter(&filter); });

        TickCounter owner;
        TimerControl t;
        t.setHandler<&TickCounter::onTick>(&owner);
        t.setInterval(1);
        t.setEnabled(true);
        counter.startTimer(1);
        QTRY_VERIFY(filter.seen >= 3 && counter.timerEvents >= 3 && owner.ticks >= 3);
        QCOMPARE(counter.timerEvents, filter.seen);
        filter.take = true;
        const int passed = counter.timerEvents;
        const int ticked = owner.ticks;
        const int seen = filter.seen;
        QTRY_VERIFY(filter.seen >= seen + 3 && owner.ticks >= ticked + 3);
        QCOMPARE(counter.timerEvents, passed);
    }
};

// The tests run in the program's own application object.
int main(int argc, char** argv)
{
    Application app(argc, argv);
    TestApplication test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_application.moc"
