// SPDX-License-Identifier: MIT

// The toolkit's controls: the timer control's handler, its tick() listeners and its floor;
// the picture box's focus mark and the command button's keys.
#include "ui/toolkit/commandbutton.h"
#include "ui/toolkit/picturebox.h"
#include "ui/toolkit/timercontrol.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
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

// A picture with something in every pixel: a gradient crossed by a diagonal.
QImage testPicture(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, x == y ? QColor(Qt::white) : QColor(x * 7 % 256, y * 5 % 256, 90));
    }
    return image;
}

QImage grabbed(QWidget* w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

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

    // A picture box that has the focus shows it with the style's focus rectangle, over its
    // picture; without the focus it shows its picture alone, exactly as drawn, and the same as
    // a box that never had the focus.
    void pictureShowsFocus_data()
    {
        QTest::addColumn<QString>("styleName");
        QTest::addColumn<bool>("sunken");
        for (const char* style : { "Fusion", "Windows" }) {
            QTest::addRow("%s, no border", style) << QString::fromLatin1(style) << false;
            QTest::addRow("%s, sunken border", style) << QString::fromLatin1(style) << true;
        }
    }
    void pictureShowsFocus()
    {
        QFETCH(QString, styleName);
        QFETCH(bool, sunken);
        const std::unique_ptr<QStyle> style(QStyleFactory::create(styleName));
        QVERIFY(style);
        QWidget window;
        auto* before = new QPushButton(QStringLiteral("before"), &window);
        before->setGeometry(0, 0, 80, 30);
        const QImage image = testPicture(sunken ? QSize(78, 79) : QSize(32, 32));
        PictureBox* boxes[2];
        for (int i = 0; i < 2; ++i) {
            auto* box = new PictureBox(&window);
            box->setStyle(style.get());
            box->move(10 + 100 * i, 40);
            if (sunken) {
                box->setSunkenBorder(true);
                box->setAutoSize(true);
            } else {
                box->resize(33, 33);
            }
            box->setPicture(image);
            boxes[i] = box;
        }
        PictureBox* box = boxes[0];
        PictureBox* neverFocused = boxes[1];
        neverFocused->setFocusPolicy(Qt::NoFocus);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        before->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(before));
        const QImage plain = grabbed(box);
        QCOMPARE(plain, grabbed(neverFocused));
        const QRect drawn(box->contentsRect().topLeft(), image.size());
        QCOMPARE(plain.copy(drawn), image);

        QTest::keyClick(before, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
        const QImage focused = grabbed(box);
        QVERIFY(focused != plain);
        // The mark lies along the edges: the picture within stays as it was.
        // The mark is a frame along the box's edges (whatever the style draws within it).
        const QRect top(0, 0, box->width(), 1);
        const QRect left(0, 0, 1, box->height());
        QVERIFY(focused.copy(top) != plain.copy(top));
        QVERIFY(focused.copy(left) != plain.copy(left));

        QTest::keyClick(box, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(before));
        QCOMPARE(grabbed(box), plain);
    }

    // Enter and the keypad's Enter press a command button that has the focus, once, as Space
    // does; other keys, and Enter with a modifier, do not. No button becomes a default one.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("clicks");
        QTest::newRow("Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 1;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 1;
        QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << 1;
        QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0;
        QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::AltModifier) << 0;
        QTest::newRow("A") << int(Qt::Key_A) << Qt::KeyboardModifiers() << 0;
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, clicks);
        QWidget window;
        auto* first = new CommandButton(QStringLiteral("First"), &window);
        first->setGeometry(0, 0, 100, 40);
        auto* second = new CommandButton(QStringLiteral("Second"), &window);
        second->setGeometry(0, 50, 100, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        second->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(second));
        QSignalSpy firstClicks(first, &QAbstractButton::clicked);
        QSignalSpy secondClicks(second, &QAbstractButton::clicked);
        QTest::keyClick(second, Qt::Key(key), modifiers);
        QCOMPARE(secondClicks.size(), clicks);
        QCOMPARE(firstClicks.size(), 0);
        for (QPushButton* b : { static_cast<QPushButton*>(first), static_cast<QPushButton*>(second) })
            QVERIFY(!b->isDefault() && !b->autoDefault());
    }
};

QTEST_MAIN(TestToolkit)
#include "tst_toolkit.moc"
