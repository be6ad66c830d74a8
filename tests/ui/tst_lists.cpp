// SPDX-License-Identifier: MIT

// The drive, folder and file lists as a user works them: by keyboard alone, from the first
// Tab to the played file, and in folder trees too deep and names too long for the list.
#include "fakes.h"
#include "ui/app/mainform.h"
#include "ui/lists/drivelistbox.h"
#include "ui/lists/filelistbox.h"
#include "ui/lists/folderlistbox.h"
#include "ui/toolkit/label.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace ambrel;

namespace {

using Keys = QList<Qt::Key>;

// A world whose start folder holds `files`.
fakes::World worldStartingIn(const QByteArray& folder, const std::vector<QByteArray>& files)
{
    fakes::World world;
    world.fs->addFolder(folder, files);
    return world;
}

ambrel::Environment startingIn(fakes::World& world, const QByteArray& folder)
{
    ambrel::Environment env = world.environment();
    env.startFolder = folder;
    return env;
}

void press(const Keys& keys)
{
    for (Qt::Key key : keys)
        QTest::keyClick(QApplication::focusWidget(), key);
}

// Whether anything is drawn in the part of `row` that the viewport shows: a blank row is
// one colour from end to end.
bool rowDrawn(QAbstractItemView* view, const QModelIndex& row)
{
    const QImage shot = view->viewport()->grab().toImage();
    const QRect band = view->visualRect(row).intersected(view->viewport()->rect());
    if (band.isEmpty())
        return false;
    const QRgb background = shot.pixel(band.topLeft());
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            if (shot.pixel(x, y) != background)
                return true;
    return false;
}

} // namespace

class TestLists : public QObject
{
    Q_OBJECT
private slots:
    // By keyboard alone: Tab to the folder list, Tab to the file list, Down chooses the first
    // file, Tab past the two pictures to the play button, Space plays it.
    void keyboardAlonePlaysTheFirstFile_data()
    {
        QTest::addColumn<std::vector<QByteArray>>("files");
        QTest::newRow("one file") << std::vector<QByteArray> { "solo.wav" };
        QTest::newRow("three files") << std::vector<QByteArray> { "a.wav", "b.wav", "c.wav" };
    }
    void keyboardAlonePlaysTheFirstFile()
    {
        QFETCH(std::vector<QByteArray>, files);
        const QByteArray folder = "/home/ann/keys";
        fakes::World world = worldStartingIn(folder, files);
        MainForm w(startingIn(world, folder));
        w.showAtStart();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(QApplication::focusWidget(), w.Drive1);
        press({ Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Down });
        QCOMPARE(QApplication::focusWidget(), w.File1);
        QCOMPARE(w.MrLabel->text(), QStringLiteral("Selected File: ") + QString::fromUtf8(files.front()));
        press({ Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab });
        QCOMPARE(QApplication::focusWidget(), w.Command1);
        press({ Qt::Key_Space });
        QCOMPARE(world.sound.calls.size(), size_t(1));
        QCOMPARE(world.sound.calls[0].path, folder + "/" + files.front());
    }

    // With nothing selected, the first move key selects (the first entry for Down), and each
    // selection by keyboard raises the click event, so the label follows.
    void fileListKeys_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("clicks");
        QTest::newRow("Down") << Keys { Qt::Key_Down } << "a.wav" << 1;
        QTest::newRow("Up") << Keys { Qt::Key_Up } << "a.wav" << 1;
        QTest::newRow("Home") << Keys { Qt::Key_Home } << "a.wav" << 1;
        QTest::newRow("End") << Keys { Qt::Key_End } << "c.wav" << 1;
        QTest::newRow("Page Down") << Keys { Qt::Key_PageDown } << "c.wav" << 1;
        QTest::newRow("Page Up") << Keys { Qt::Key_PageUp } << "a.wav" << 1;
        QTest::newRow("Space") << Keys { Qt::Key_Space } << "a.wav" << 1;
        QTest::newRow("Down, Down") << Keys { Qt::Key_Down, Qt::Key_Down } << "b.wav" << 2;
        QTest::newRow("End, Up") << Keys { Qt::Key_End, Qt::Key_Up } << "b.wav" << 2;
        QTest::newRow("Down, Space") << Keys { Qt::Key_Down, Qt::Key_Space } << "a.wav" << 1;
    }
    void fileListKeys()
    {
        QFETCH(Keys, keys);
        QFETCH(QString, selected);
        QFETCH(int, clicks);
        const QByteArray folder = "/home/ann/keys";
        fakes::World world = worldStartingIn(folder, { "a.wav", "b.wav", "c.wav" });
        MainForm w(startingIn(world, folder));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QSignalSpy clicked(w.File1, &FileListBox::click);
        w.Dir1->setFocus();
        press({ Qt::Key_Tab });
        QCOMPARE(QApplication::focusWidget(), w.File1);
        QCOMPARE(w.File1->FileName(), QByteArray());
        press(keys);
        QCOMPARE(QString::fromUtf8(w.File1->FileName()), selected);
        QCOMPARE(clicked.size(), clicks);
        QCOMPARE(w.MrLabel->text(), QStringLiteral("Selected File: ") + selected);
        w.Command1->click();
        QCOMPARE(world.sound.calls.back().path, folder + "/" + selected.toUtf8());
    }

    // The folder list by keyboard: the arrows move among the folders, Enter opens one, and
    // the file list follows.
    void folderListKeys()
    {
        fakes::World world;
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.Drive1->setFocus();
        press({ Qt::Key_Tab });
        QCOMPARE(QApplication::focusWidget(), w.Dir1);
        QCOMPARE(w.Dir1->currentIndex().data().toString(), QStringLiteral("sounds"));
        press({ Qt::Key_Down, Qt::Key_Return });
        QCOMPARE(w.Dir1->Path(), QByteArray("/home/ann/sounds/loops"));
        QCOMPARE(w.File1->Path(), QByteArray("/home/ann/sounds/loops"));
        QCOMPARE(w.MrLabel->text(), QStringLiteral("Selected File: "));
        press({ Qt::Key_Up, Qt::Key_Up, Qt::Key_Enter });
        QCOMPARE(w.Dir1->Path(), QByteArray("/home/ann"));
        press({ Qt::Key_Home, Qt::Key_Return });
        QCOMPARE(w.Dir1->Path(), QByteArray("/"));
        QCOMPARE(w.File1->Path(), QByteArray("/"));
    }

    // The drive list by keyboard: Alt+Down opens it, the arrows and Enter choose, Escape
    // closes it with nothing changed.
    void driveListKeys()
    {
        fakes::World world;
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QSignalSpy changed(w.Drive1, &DriveListBox::change);
        w.Drive1->setFocus();
        QTest::keyClick(w.Drive1, Qt::Key_Down, Qt::AltModifier);
        QAbstractItemView* popup = w.Drive1->view();
        QTRY_VERIFY(popup->isVisible());
        QTest::keyClick(popup, Qt::Key_Escape);
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(changed.size(), 0);
        QCOMPARE(w.Drive1->Drive(), QByteArray("/"));

        QTest::keyClick(w.Drive1, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(popup->isVisible());
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(w.Drive1->Drive(), QByteArray("/media/usb"));
        QCOMPARE(w.Dir1->Path(), QByteArray("/media/usb"));
        QCOMPARE(w.File1->Path(), QByteArray("/media/usb"));
        QCOMPARE(w.MrLabel->text(), QStringLiteral("Selected File: "));
    }

    // The drive list follows the volumes as they come and go: the arrow keys reach a medium
    // mounted while the list was closed, the drive shown stays shown when others go, and when
    // its own volume goes, until another is chosen.
    void driveListFollowsVolumes()
    {
        fakes::World world;
        world.fs->addFolder("/media/cam", { "clip.wav" });
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QSignalSpy changed(w.Drive1, &DriveListBox::change);
        w.Drive1->setFocus();
        world.volumes->add("/media/cam");
        world.volumes->announce();
        press({ Qt::Key_Down, Qt::Key_Down });
        QCOMPARE(w.Drive1->Drive(), QByteArray("/media/cam"));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(w.Dir1->Path(), QByteArray("/media/cam"));
        QCOMPARE(w.File1->Path(), QByteArray("/media/cam"));

        const auto texts = [&] {
            QStringList out;
            for (int i = 0; i < w.Drive1->count(); ++i)
                out << w.Drive1->itemText(i);
            return out;
        };
        world.volumes->remove("/media/usb");
        world.volumes->announce();
        QCOMPARE(texts(), QStringList({ QStringLiteral("/"), QStringLiteral("/media/cam") }));
        QCOMPARE(w.Drive1->currentText(), QStringLiteral("/media/cam"));

        world.volumes->remove("/media/cam");
        world.volumes->announce();
        QCOMPARE(texts(), QStringList({ QStringLiteral("/"), QStringLiteral("/media/cam") }));
        QCOMPARE(w.Drive1->currentText(), QStringLiteral("/media/cam"));
        QCOMPARE(w.Drive1->Drive(), QByteArray("/media/cam"));
        QCOMPARE(changed.size(), 2);
        // Gone from the list once another drive is chosen.
        press({ Qt::Key_Up });
        QCOMPARE(w.Drive1->Drive(), QByteArray("/"));
        QCOMPARE(texts(), QStringList({ QStringLiteral("/") }));
        QCOMPARE(changed.size(), 3);
    }

    // Every row of the folder list can be read by scrolling, however deep it lies and however
    // long its name, and after a folder change the folder shown is in view.
    void deepAndLongFolderNames_data()
    {
        const QByteArray longName = "Greatest Hits 1971-1999 (Remastered Deluxe Edition with Bonus Tracks, Demos and "
                                    "Live Recordings from the World Tour)";
        QTest::addColumn<QByteArray>("target");
        QByteArray deep = "/music";
        for (int level = 1; level < 60; ++level)
            deep += "/level" + QByteArray::number(level);
        QTest::newRow("60 levels") << deep;
        QTest::newRow("a long name") << "/music/albums/" + longName;
        QTest::newRow("a long name 50 levels down") << deep.left(deep.indexOf("/level50")) + "/" + longName;
    }
    void deepAndLongFolderNames()
    {
        QFETCH(QByteArray, target);
        fakes::World world;
        world.fs->addFolder(target, { "track.wav" }, { "short" });
        FolderListBox list(world.fs, world.volumes, world.volumes->volumes(), "/home/ann/sounds", nullptr, nullptr);
        list.resize(305, 362); // the window's size for it
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(list.setPath(target));

        // The folder shown: its picture and the start of its name in view, and drawn.
        const QModelIndex current = list.currentIndex();
        QCOMPARE(list.model()->data(current, Qt::DisplayRole).toString(),
                 QString::fromUtf8(target.mid(target.lastIndexOf('/') + 1)));
        const int depth = list.model()->data(current, FolderModel::DepthRole).toInt();
        const QRect row = list.visualRect(current);
        const int textStart = row.left() + depth * FolderListBox::kIndentStep;
        QVERIFY2(textStart >= 0 && textStart < list.viewport()->width() - list.iconSize().width(),
                 qPrintable(QStringLiteral("name starts at %1 of %2").arg(textStart).arg(list.viewport()->width())));
        QVERIFY(rowDrawn(&list, current));

        // Every row's indent and whole name lie within the scroll range, and scrolled to, the
        // row is drawn.
        QScrollBar* bar = list.horizontalScrollBar();
        const int scrollWidth = bar->maximum() + list.viewport()->width();
        for (int i = 0; i < list.model()->rowCount(); ++i) {
            const QModelIndex index = list.model()->index(i, 0);
            const int indent = list.model()->data(index, FolderModel::DepthRole).toInt() * FolderListBox::kIndentStep;
            const int needed = indent + list.fontMetrics().horizontalAdvance(list.model()->data(index).toString());
            QVERIFY2(needed < scrollWidth,
                     qPrintable(QStringLiteral("row %1 needs %2 of %3").arg(i).arg(needed).arg(scrollWidth)));
            list.scrollTo(index);
            bar->setValue(indent);
            QVERIFY2(rowDrawn(&list, index), qPrintable(QStringLiteral("row %1 blank").arg(i)));
        }
    }

    // Every file's whole name can be read by scrolling, wherever the longest sorts and in
    // names beyond ASCII too: scrolled to its end, the row is drawn.
    void longFileNames_data()
    {
        const QByteArray longName = "Greatest Hits 1971-1999 (Remastered Deluxe Edition with Bonus Tracks) - 01.wav";
        QTest::addColumn<std::vector<QByteArray>>("files");
        QTest::newRow("sorted first") << std::vector<QByteArray> { "A " + longName, "b.wav", "c.wav" };
        QTest::newRow("sorted in the middle") << std::vector<QByteArray> { "a.wav", "b " + longName, "c.wav" };
        QTest::newRow("sorted last") << std::vector<QByteArray> { "a.wav", "b.wav", "z " + longName };
        QTest::newRow("beyond ASCII") << std::vector<QByteArray> { "a.wav",
                                                                   "Gl\xc3\xb6"
                                                                   "ckchen "
                                                                       + longName,
                                                                   "\xe5\xa4\xaa\xe9\xbc\x93.wav" };
    }
    void longFileNames()
    {
        QFETCH(std::vector<QByteArray>, files);
        auto fs = std::make_shared<fakes::FileSystem>();
        fs->addFolder("/s", files);
        FileListBox list(fs, "/s", fs->list("/s"));
        list.resize(273, 355); // the window's size for it
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(list.model()->rowCount(), int(files.size()));

        QScrollBar* bar = list.horizontalScrollBar();
        const int scrollWidth = bar->maximum() + list.viewport()->width();
        for (int i = 0; i < list.model()->rowCount(); ++i) {
            const QModelIndex index = list.model()->index(i, 0);
            const int needed = list.fontMetrics().horizontalAdvance(list.model()->data(index).toString());
            QVERIFY2(needed < scrollWidth,
                     qPrintable(QStringLiteral("row %1 needs %2 of %3").arg(i).arg(needed).arg(scrollWidth)));
            list.scrollTo(index);
            bar->setValue(needed - list.viewport()->width() / 2);
            QVERIFY2(rowDrawn(&list, index), qPrintable(QStringLiteral("row %1 blank").arg(i)));
        }
    }
};

QTEST_MAIN(TestLists)
#include "tst_lists.moc"
