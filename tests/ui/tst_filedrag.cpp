// SPDX-License-Identifier: MIT

// Files dragged out of the file list: the data other programs receive, the press and move
// that start a drag, and the window refusing whatever is dropped on it.
#include "dragdata.h"
#include "fakes.h"
#include "ui/app/mainform.h"
#include "ui/lists/drivelistbox.h"
#include "ui/lists/filelistbox.h"
#include "ui/lists/folderlistbox.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace ambrel;

namespace {

// A mouse event as the window system delivers it, with the buttons held after it.
void sendMouse(QWidget* viewport, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    // The position is the viewport's own and the global one is worked out from it, so both agree.
    // The button is the one that changed: a move passes NoButton there and names the pressed
    // button only among those held. sendEvent returns after the event is handled, so a caller can
    // check its effects at once.
    QMouseEvent e(type, pos, viewport->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &e);
}

QPoint rowCentre(FileListBox* list, const QByteArray& name)
{
    const QModelIndexList hits = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole,
                                                      QString::fromUtf8(name), 1, Qt::MatchExactly);
    return hits.isEmpty() ? QPoint() : list->visualRect(hits.first()).center();
}

// The drag the list started, if any: it lives until the event loop deletes it.
QDrag* startedDrag(FileListBox* list)
{
    return list->findChild<QDrag*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

class TestFileDrag : public QObject
{
    Q_OBJECT
private slots:
    // What a drag carries: the URL exact to the path's bytes, and as text the path as the
    // lists show it, which is UTF-8 whatever the names' bytes are.
    void data_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ascii") << QByteArray("/home/ann/sounds/ding.wav")
                               << QByteArray("file:///home/ann/sounds/ding.wav")
                               << QStringLiteral("/home/ann/sounds/ding.wav");
        QTest::newRow("not utf-8") << QByteArray("/home/ann/caf\xe9 \xff.wav")
                                   << QByteArray("file:///home/ann/caf%E9%20%FF.wav")
                                   << QStringLiteral("/home/ann/caf\uFFFD \uFFFD.wav");
        // The \xc3 starts a two-byte UTF-8 sequence, but a full stop follows it. Only the lone
        // byte becomes U+FFFD in the text, and ".wav" survives.
        QTest::newRow("not utf-8 in a folder")
            << QByteArray("/media/m\xfcsic/caf\xc3.wav") << QByteArray("file:///media/m%FCsic/caf%C3.wav")
            << QStringLiteral("/media/m\uFFFDsic/caf\uFFFD.wav");
        // A raw line break would split the entry in a text/uri-list, where each line is one URL.
        // It travels as %0A there, and the text spells it out as <U+000A>.
        QTest::newRow("not utf-8, a line break")
            << QByteArray("/s/caf\xe9\n.wav") << QByteArray("file:///s/caf%E9%0A.wav")
            << QStringLiteral("/s/caf\uFFFD<U+000A>.wav");
        QTest::newRow("utf-8") << QByteArray("/home/ann/\xc3\xa9t\xc3\xa9.wav")
                               << QByteArray("file:///home/ann/%C3%A9t%C3%A9.wav")
                               << QStringLiteral("/home/ann/\u00e9t\u00e9.wav");
        // Left bare, # would start a fragment, ? a query and % an escape, so the path would be cut
        // short or decoded wrongly.
        QTest::newRow("space # % ?") << QByteArray("/home/ann/take 1#2 100%?.wav")
                                     << QByteArray("file:///home/ann/take%201%232%20100%25%3F.wav")
                                     << QStringLiteral("/home/ann/take 1#2 100%?.wav");
        // Of these characters only : and ~ stay bare; the other delimiters are escaped, for
        // example ; as %3B and @ as %40.
        QTest::newRow("delimiters") << QByteArray("/home/ann/a;b=c&d+e,f@g[h]:i~j.wav")
                                    << QByteArray("file:///home/ann/a%3Bb%3Dc%26d%2Be%2Cf%40g%5Bh%5D:i~j.wav")
                                    << QStringLiteral("/home/ann/a;b=c&d+e,f@g[h]:i~j.wav");
        QTest::newRow("folder at the root") << QByteArray("/media/ding.wav") << QByteArray("file:///media/ding.wav")
                                            << QStringLiteral("/media/ding.wav");
        QTest::newRow("at the root") << QByteArray("/ding.wav") << QByteArray("file:///ding.wav")
                                     << QStringLiteral("/ding.wav");
        QTest::newRow("deeper") << QByteArray("/media/usb/field/2024/birds.wav")
                                << QByteArray("file:///media/usb/field/2024/birds.wav")
                                << QStringLiteral("/media/usb/field/2024/birds.wav");
    }
    void data()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, url);
        QFETCH(QString, shown);
        QUrl got;
        verifyDragData(path, url, shown, &got);
        // A failed check inside verifyDragData returns only from that helper, so the test has to
        // stop here itself before it looks at the URL.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(got.scheme(), QStringLiteral("file"));
        QVERIFY(got.host().isEmpty());
        // What a target decodes: the path's own bytes.
        QCOMPARE(QByteArray::fromPercentEncoding(got.path(QUrl::FullyEncoded).toLatin1()), path);
        // toLocalFile gives a QString, which can stand for the path only if its bytes are valid
        // UTF-8. The round trip tells: \xe9 becomes U+FFFD and comes back as the three bytes EF BF
        // BD, so such a path is left out of this check.
        if (QString::fromUtf8(path).toUtf8() == path)
            QCOMPARE(got.toLocalFile(), QString::fromUtf8(path));
    }

    void pressAndMoveDrags()
    {
        auto fs = std::make_shared<fakes::FileSystem>();
        const QByteArray odd("caf\xe9.wav");
        fs->addFolder("/home/ann/sounds", { "a.wav", "b.wav", odd, "c d#1.wav" });
        FileListBox list(fs, "/home/ann/sounds", fs->list("/home/ann/sounds"));
        list.resize(300, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QSignalSpy clicks(&list, &FileListBox::click);

        const QPoint from = rowCentre(&list, "b.wav");
        QVERIFY(!from.isNull());
        sendMouse(list.viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(list.FileName(), QByteArray("b.wav"));
        // Within the drag distance: no drag yet.
        const int distance = QApplication::startDragDistance();
        // With a drag distance of 10 this moves 4 pixels to the right, well short of a drag.
        sendMouse(list.viewport(), QEvent::MouseMove, from + QPoint(distance / 2 - 1, 0), Qt::NoButton, Qt::LeftButton);
        QVERIFY(!startedDrag(&list));
        // Onto the next row and past the distance: the pressed file is dragged, as a copy, and
        // the selection stays on it.
        const QPoint next = rowCentre(&list, odd);
        // If the rows were closer together than the drag distance, the next move would not have to
        // start a drag and the checks after it would prove nothing.
        QVERIFY((next - from).manhattanLength() > distance);
        sendMouse(list.viewport(), QEvent::MouseMove, next, Qt::NoButton, Qt::LeftButton);
        // The pointer is good only until the event loop runs and deletes the drag, so everything
        // about it is checked before the QTRY_VERIFY below.
        QDrag* drag = startedDrag(&list);
        QVERIFY(drag);
        QCOMPARE(drag->supportedActions(), Qt::DropActions(Qt::CopyAction));
        QCOMPARE(drag->defaultAction(), Qt::CopyAction);
        QCOMPARE(drag->mimeData()->data(QStringLiteral("text/uri-list")),
                 QByteArray("file:///home/ann/sounds/b.wav\r\n"));
        QCOMPARE(drag->mimeData()->data(QStringLiteral("text/plain")), QByteArray("/home/ann/sounds/b.wav"));
        QVERIFY(!drag->pixmap().isNull());
        const QSize picture = drag->pixmap().deviceIndependentSize().toSize();
        // Measured in device-independent pixels, as the font's metrics are, so the comparison also
        // holds on a scaled screen. The picture must be wider than the file's name drawn alone.
        QVERIFY2(picture.width() > QFontMetrics(list.font()).horizontalAdvance(QStringLiteral("b.wav")),
                 qPrintable(QString::number(picture.width())));
        QVERIFY(QRect(QPoint(), picture).contains(drag->hotSpot()));
        QCOMPARE(list.FileName(), QByteArray("b.wav"));
        // Still the one click from the press: moving over another row while dragging must not
        // report a new one.
        QCOMPARE(clicks.size(), 1);
        sendMouse(list.viewport(), QEvent::MouseButtonRelease, next, Qt::LeftButton, Qt::NoButton);
        // Runs the event loop until the first drag is gone. Otherwise startedDrag could find it
        // again below and the second press would seem to work without starting anything.
        QTRY_VERIFY(!startedDrag(&list));

        // A name that is not UTF-8 goes out as its own bytes.
        const QPoint oddRow = rowCentre(&list, odd);
        sendMouse(list.viewport(), QEvent::MouseButtonPress, oddRow, Qt::LeftButton, Qt::LeftButton);
        // One pixel past the distance and sideways, so the pointer stays at the height of the same
        // row.
        sendMouse(list.viewport(), QEvent::MouseMove, oddRow + QPoint(distance + 1, 0), Qt::NoButton, Qt::LeftButton);
        drag = startedDrag(&list);
        QVERIFY(drag);
        QCOMPARE(drag->mimeData()->data(QStringLiteral("text/uri-list")),
                 QByteArray("file:///home/ann/sounds/caf%E9.wav\r\n"));
        // Its text is the name as the list shows it, in UTF-8.
        const QString shown
            = QStringLiteral("/home/ann/sounds/") + list.currentIndex().data(Qt::DisplayRole).toString();
        // Pins the displayed name itself, since the text below is compared with whatever the model
        // shows.
        QCOMPARE(shown, QStringLiteral("/home/ann/sounds/caf\uFFFD.wav"));
        QCOMPARE(drag->mimeData()->data(QStringLiteral("text/plain")), shown.toUtf8());
        QCOMPARE(list.FileName(), odd);
        sendMouse(list.viewport(), QEvent::MouseButtonRelease, oddRow, Qt::LeftButton, Qt::NoButton);
        QTRY_VERIFY(!startedDrag(&list));
    }

    void pressesThatDragNothing_data()
    {
        QTest::addColumn<bool>("onEntry");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("below the entries") << false << Qt::LeftButton;
        QTest::newRow("right button") << true << Qt::RightButton;
    }
    void pressesThatDragNothing()
    {
        QFETCH(bool, onEntry);
        QFETCH(Qt::MouseButton, button);
        auto fs = std::make_shared<fakes::FileSystem>();
        fs->addFolder("/s", { "a.wav", "b.wav" });
        FileListBox list(fs, "/s", fs->list("/s"));
        list.resize(300, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Two entries at the top of a list 300 pixels high leave the point at y 250 on empty
        // space.
        const QPoint at = onEntry ? rowCentre(&list, "a.wav") : QPoint(20, 250);
        QVERIFY(!at.isNull());
        sendMouse(list.viewport(), QEvent::MouseButtonPress, at, button, button);
        // Three times the drag distance, so the move is long enough for a drag and only the place
        // or the button of the press can prevent it. With a distance of 10 the press at (20, 250)
        // moves to (20, 220).
        sendMouse(list.viewport(), QEvent::MouseMove, at + QPoint(0, -3 * QApplication::startDragDistance()),
                  Qt::NoButton, button);
        QVERIFY(!startedDrag(&list));
        sendMouse(list.viewport(), QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }

    // Whatever another program drops on the window is refused, and nothing changes.
    void dropsAreRefused()
    {
        fakes::World world;
        // The folder and file dropped below really exist in this file system, so a refusal cannot
        // be put down to a missing path.
        world.fs->addFolder("/home/ann/sounds/incoming", { "new.wav" });
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The search goes through all levels, so the viewports inside the lists are included. The
        // window is not its own child and is checked separately after the loop.
        const QList<QWidget*> widgets = w.findChildren<QWidget*>();
        for (QWidget* widget : widgets)
            QVERIFY2(
                !widget->acceptDrops(),
                qPrintable(widget->objectName() + QLatin1Char(' ') + QLatin1String(widget->metaObject()->className())));
        QVERIFY(!w.acceptDrops());

        QMimeData dropped;
        dropped.setUrls({ QUrl(QStringLiteral("file:///home/ann/sounds/incoming")),
                          QUrl(QStringLiteral("file:///home/ann/sounds/incoming/new.wav")) });
        dropped.setText(QStringLiteral("/home/ann/sounds/incoming/new.wav"));
        QWidget* targets[] = { &w, w.File1->viewport(), w.Dir1->viewport(), w.Drive1 };
        for (QWidget* target : targets) {
            const QPoint at = target->rect().center();
            // All three actions are offered, so no widget can turn the drop down merely for want
            // of an action it supports.
            QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &dropped, Qt::LeftButton,
                                  Qt::NoModifier);
            // Starting from not accepted, the flag can be set afterwards only by something that
            // handled the event.
            enter.setAccepted(false);
            QApplication::sendEvent(target, &enter);
            QVERIFY2(!enter.isAccepted(), target->metaObject()->className());
            // Sent although the enter was refused, so that a widget acting on the drop alone would
            // be noticed too.
            QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &dropped, Qt::LeftButton,
                            Qt::NoModifier);
            drop.setAccepted(false);
            QApplication::sendEvent(target, &drop);
            QVERIFY2(!drop.isAccepted(), target->metaObject()->className());
        }
        // Dropping a folder could have changed the path, and dropping a file could have selected
        // or played it. The lists stay where they were, nothing is selected and the sound service
        // has received no call.
        QCOMPARE(w.Dir1->Path(), QByteArray("/home/ann/sounds"));
        QCOMPARE(w.File1->Path(), QByteArray("/home/ann/sounds"));
        QCOMPARE(w.File1->FileName(), QByteArray());
        QCOMPARE(w.File1->model()->rowCount(), 4);
        QVERIFY(world.sound.calls.empty());
    }
};

QTEST_MAIN(TestFileDrag)
#include "tst_filedrag.moc"
