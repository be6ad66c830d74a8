// SPDX-License-Identifier: MIT

// The main window: its layout, menus and start state, the play commands, navigation with
// the device-unavailable recovery, the filter toggle and the clock.
#include "fakes.h"
#include "platform/system.h"
#include "ui/app/application.h"
#include "ui/app/mainform.h"
#include "ui/lists/drivelistbox.h"
#include "ui/lists/filelistbox.h"
#include "ui/lists/folderlistbox.h"
#include "ui/toolkit/label.h"
#include "ui/toolkit/linecontrol.h"
#include "ui/toolkit/picturebox.h"
#include "ui/toolkit/timercontrol.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWheelEvent>
#include <qpa/qwindowsysteminterface.h>

#include <time.h>

using namespace ambrel;

namespace {

// Chooses a drive the way a user does. Drives are looked up by the item data, the mount path as
// bytes, not by the text shown. A drive that is missing fails the test, but the QVERIFY2 leaves
// this helper alone, so the calling test runs on to its own checks.
void pickDrive(DriveListBox* box, const QByteArray& drive)
{
    // QComboBox::findData gives -1 for a value that no entry holds, hence the check before the
    // index is used.
    const int index = box->findData(drive);
    QVERIFY2(index >= 0, drive.constData());
    // QComboBox sends activated for a user's choice but not for setCurrentIndex, so the signal is
    // sent by hand. The index moves first, so a handler that reads the current entry sees the new
    // drive. When the drive is already current, setCurrentIndex does nothing and activated still
    // goes out, which is what choosingTheShownDrive needs.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// The row of a list that shows `name`; invalid (and the test failed) when there is none.
QModelIndex rowNamed(const QAbstractItemView* view, const QString& name)
{
    // The search starts at the first row, stops at one hit and compares the whole name with its
    // case, so "ding.wav" would not find "DING.WAV". Lists show marks in place of control
    // characters, so the name to pass is the shown one.
    const QModelIndexList hits
        = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
    if (hits.isEmpty()) {
        // QTest::qFail records the failure without returning. The QFAIL macro contains a bare
        // return, which would not compile in a function that returns an index.
        QTest::qFail(qPrintable(QStringLiteral("no row ") + name), __FILE__, __LINE__);
        return {};
    }
    return hits.first();
}

// Selects a file with a real mouse click, so the list's own click handling and the signals behind
// it run as they do for a user. It takes the name as shown, see rowNamed.
void selectFile(FileListBox* list, const QString& name)
{
    const QModelIndex row = rowNamed(list, name);
    QVERIFY(row.isValid());
    // Item views receive mouse events on their viewport, and visualRect is in viewport
    // coordinates, so the two fit together without any mapping.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
}

// As the window system delivers it: a click, then the second press as a double-click.
void doubleClickRow(QAbstractItemView* view, const QModelIndex& index)
{
    // The point is worked out once, before the first click, so both clicks land on the same spot
    // even if the first one changes the list.
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// The first click of the pair also selects the row, so a test sees the selection change as well as
// the double-click.
void doubleClickFile(FileListBox* list, const QString& name)
{
    const QModelIndex row = rowNamed(list, name);
    QVERIFY(row.isValid());
    doubleClickRow(list, row);
}

// Whether a label draws its text as markup: rich text, or automatic text that looks like it.
bool drawnAsMarkup(const QLabel* label)
{
    // An AutoText label is judged by Qt::mightBeRichText, the test Qt itself applies to such text.
    // Formats other than plain and automatic text count as markup whatever the text is, so a label
    // set to rich text is reported even while its current text is harmless.
    switch (label->textFormat()) {
    case Qt::PlainText: return false;
    case Qt::AutoText: return Qt::mightBeRichText(label->text());
    default: return true;
    }
}

// Returns to the event loop until it has waited for input once.
void waitForInput()
{
    QEventLoop loop;
    // The nested loop runs until a 20 ms timer ends it. Events already posted and timers that are
    // due get their turn before the caller goes on, so work put off to the event loop has shown
    // its effect by then.
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

// The display texts in row order, so a comparison with the result checks the sorting as well as
// the contents.
QStringList fileNames(FileListBox* list)
{
    QStringList out;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        out << list->model()->index(i, 0).data().toString();
    return out;
}

// Answers the message boxes that come up, in order, by the captions of the buttons to press.
// Records what each box said.
struct BoxAnswerer {
    // The timers in arm() use this object as their context, and Qt drops a single-shot timer whose
    // context is destroyed. Without it a timer still pending at the end of a test would call into
    // an answerer that no longer exists.
    QObject context; // pending answers die with the answerer
    // Taken from the front, one for each box. Once the list is empty, Cancel is pressed.
    QStringList answers;
    QStringList titles;
    QStringList texts;
    // One entry for each box: the captions from left to right, joined by commas, for example
    // "Retry,Cancel".
    QStringList buttonOrders;
    QList<QMessageBox::Icon> icons;
    // The caption of the default button, or an empty string for a box that has none, so the lists
    // keep one entry per box and the same index fits them all.
    QStringList defaults;
    QList<bool> markup; // whether the box drew its text as markup

    // Must be called before the action that brings up the box: a modal box blocks the caller in
    // its own event loop, and the timer set here fires inside that loop.
    void arm()
    {
        QTimer::singleShot(20, &context, [this] { answer(); });
    }
    void answer()
    {
        // Without a message box on top the timer is set again, so the answerer looks every 20 ms
        // for as long as it lives. A test that expects no box can therefore arm one and check
        // afterwards that nothing was recorded.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            arm();
            return;
        }
        // What the box says is recorded before any button is pressed, because the box may be gone
        // once it has been answered.
        titles << box->windowTitle();
        texts << box->text();
        icons << box->icon();
        // The name is the one Qt gives the text label inside a QMessageBox. If no such label is
        // found the box counts as drawing markup, so a check for plain text fails instead of
        // passing unnoticed.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        markup << (!label || drawnAsMarkup(label));
        QStringList order;
        QList<QAbstractButton*> buttons = box->buttons();
        // QMessageBox::buttons() does not promise the order on screen, which depends on the
        // platform's button layout. Sorting by the x position gives the order the user sees.
        std::sort(buttons.begin(), buttons.end(),
                  [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
        // Captions carry an ampersand for the mnemonic, which is removed here and in the
        // comparisons below so that tests can write plain "Retry".
        for (QAbstractButton* b : buttons)
            order << b->text().remove(u'&');
        buttonOrders << order.join(u',');
        defaults << (box->defaultButton() ? box->defaultButton()->text().remove(u'&') : QString());
        const QString want = answers.isEmpty() ? QStringLiteral("Cancel") : answers.takeFirst();
        for (QAbstractButton* b : box->buttons()) {
            if (b->text().remove(u'&') == want) {
                // The next timer is set before the click, so a following box, such as the one
                // after a failed Retry, is met as well. The callback also runs before the click:
                // what it changes, for example a drive that works again, is in place when the code
                // waiting for the answer goes on.
                arm();
                if (onAnswer)
                    onAnswer(titles.size());
                b->click();
                return;
            }
        }
        // A caption that the box does not offer is a failure of the test; no other button is
        // pressed in its place.
        QFAIL(qPrintable(QStringLiteral("no button ") + want));
    }
    // Optional hook, called with the number of the box, counted from 1, after the box was recorded
    // and before its button is pressed.
    std::function<void(int)> onAnswer;
};

} // namespace

// Qt Test runs the private slots by name; a slot ending in _data fills the table for the slot
// without that ending, which then runs once per row. Tests keep no state in this class: they build
// a fake world and a window of their own. The world is declared before the window, so the window
// is destroyed first while the fakes it was given are still there.
class TestMainForm : public QObject
{
    Q_OBJECT
private slots:
    // Positions and sizes are in twips, 1440 to the inch. At 96 dots per inch that is 15 twips to
    // a pixel, so Drive1 at (120, 1200) sized 2175 by 315 becomes (8, 80) sized 145 by 21. The
    // values divide by 15 without a remainder; a new row should too, because the integer division
    // in layout() would drop the rest.
    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        QTest::newRow("Drive1") << "Drive1" << QRect(120, 1200, 2175, 315);
        QTest::newRow("Dir1") << "Dir1" << QRect(120, 1560, 4575, 5430);
        QTest::newRow("File1") << "File1" << QRect(4800, 1560, 4095, 5325);
        QTest::newRow("Picture1") << "Picture1" << QRect(360, 240, 495, 495);
        QTest::newRow("Picture2") << "Picture2" << QRect(11160, 240, 495, 495);
        QTest::newRow("Command1") << "Command1" << QRect(9720, 3240, 1695, 615);
        QTest::newRow("Command2") << "Command2" << QRect(9720, 4080, 1695, 615);
        QTest::newRow("Picture3") << "Picture3" << QRect(9240, 5880, 480, 480);
        QTest::newRow("Label4") << "Label4" << QRect(9240, 6480, 2175, 1335);
    }
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        fakes::World world;
        MainForm w(world.environment());
        // Controls are found by object name, so renaming one in the window breaks its row here.
        auto* control = w.findChild<QWidget*>(name);
        QVERIFY(control);
        // Geometry is relative to the parent. With the central widget as parent, y counts from
        // below the menu bar, and the expected numbers do not depend on the height of the bar.
        QCOMPARE(control->parentWidget(), w.centralWidget());
        QCOMPARE(control->geometry(), QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
        // Nothing reacts to the window's size.
        w.resize(300, 200);
        // The place is compared after shrinking the window and the size after enlarging it: a
        // layout manager or an anchored edge would show up in one or the other.
        QCOMPARE(control->geometry().topLeft(), QPoint(twips.x() / 15, twips.y() / 15));
        w.resize(1600, 1000);
        QCOMPARE(control->geometry().size(), QSize(twips.width() / 15, twips.height() / 15));
    }

    // Labels have a place but no size in this table, because they size themselves to their text.
    // Label2 and Label3 start empty and are filled by the first tick of the clock. The odd point
    // sizes are whole pixels at 96 dots per inch: 15.75 points are 21 pixels and 14.25 points are
    // 19.
    void labels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("twips");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("points");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("Label1") << "Label1" << QPoint(2280, 120) << "Welcome to Ambrel"
                                << "Times New Roman" << 36.0 << QColor(0, 0, 255);
        QTest::newRow("MrLabel") << "MrLabel" << QPoint(2400, 1200) << "Selected file: None"
                                 << "Times New Roman" << 15.75 << QColor(255, 0, 0);
        QTest::newRow("Label2") << "Label2" << QPoint(240, 7320) << ""
                                << "Times New Roman" << 14.25 << QColor(255, 0, 0);
        QTest::newRow("Label3") << "Label3" << QPoint(5400, 7320) << ""
                                << "Times New Roman" << 14.25 << QColor(255, 0, 0);
    }
    void labels()
    {
        QFETCH(QString, name);
        QFETCH(QPoint, twips);
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(double, points);
        QFETCH(QColor, colour);
        fakes::World world;
        MainForm w(world.environment());
        auto* label = w.findChild<QLabel*>(name);
        QVERIFY(label);
        QCOMPARE(label->pos(), QPoint(twips.x() / 15, twips.y() / 15));
        QCOMPARE(label->text(), text);
        QCOMPARE(label->font().family(), family);
        QCOMPARE(label->font().pointSizeF(), points);
        // Only the plain face is accepted, so a style that makes label fonts bold would be noticed
        // here.
        QVERIFY(!label->font().bold() && !label->font().italic() && !label->font().underline());
        QCOMPARE(label->palette().color(QPalette::WindowText), colour);
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        // The two labels that start without text are left out of the size check; the clock test
        // compares the size of Label2 once it has some.
        if (!text.isEmpty()) // auto-size: the size of its text, not the design size
            QCOMPARE(label->size(), label->sizeHint());
    }

    void buttonsAndNotice()
    {
        fakes::World world;
        MainForm w(world.environment());
        QCOMPARE(w.Command1->text(), QStringLiteral("Play Selected WAV File"));
        QCOMPARE(w.Command2->text(), QStringLiteral("Enable Filtering"));
        for (QPushButton* b : { w.Command1, w.Command2 }) {
            QCOMPARE(b->font().family(), QStringLiteral("Times New Roman"));
            QCOMPARE(b->font().pointSizeF(), 11.25);
            // Neither button may be the default or become it by taking the focus. With a default
            // button, Enter pressed elsewhere in the window could start a sound or switch the
            // filter.
            QVERIFY(!b->isDefault());
            QVERIFY(!b->autoDefault());
        }
        QVERIFY(w.Label4->wordWrap());
        QCOMPARE(w.Label4->frameShape(), QFrame::Box);
        QCOMPARE(w.Label4->lineWidth(), 1);
        QVERIFY(w.Label4->text().contains(QStringLiteral("example.com")));
        // The notice wraps at the width inside its frame, and the height it then needs must fit
        // inside the frame too. A longer text or a larger font that would be cut off at the bottom
        // fails here.
        QVERIFY(w.Label4->heightForWidth(w.Label4->contentsRect().width()) <= w.Label4->contentsRect().height());
        QVERIFY(!w.Picture1->picture().isNull());
        QCOMPARE(w.Picture1->picture().size(), QSize(32, 32));
        // The first two picture boxes show equal pictures; the third shows a different one, which
        // is checked two lines further down.
        QCOMPARE(w.Picture1->picture(), w.Picture2->picture());
        QCOMPARE(w.Picture3->picture().size(), QSize(32, 32));
        QVERIFY(w.Picture1->picture() != w.Picture3->picture());
        QCOMPARE(w.Picture1->frameShape(), QFrame::NoFrame);
        QVERIFY(!w.windowIcon().isNull());
        QCOMPARE(w.windowTitle(), QStringLiteral("Ambrel By Tobrin"));
        // This asks just that the three lists have a name at all. The names themselves are
        // compared in accessibleNames, through the accessibility interface.
        QVERIFY(!w.Drive1->accessibleName().isEmpty());
        QVERIFY(!w.Dir1->accessibleName().isEmpty());
        QVERIFY(!w.File1->accessibleName().isEmpty());
    }

    // End points in twips, as in layout_data. The order of the two ends is part of the check:
    // Line3 runs upwards, from (608, 552) to (608, 72) in pixels.
    void lines_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::newRow("Line1") << "Line1" << QPoint(0, 1080) << QPoint(12000, 1080);
        QTest::newRow("Line2") << "Line2" << QPoint(0, 7080) << QPoint(9120, 7080);
        QTest::newRow("Line3") << "Line3" << QPoint(9120, 8280) << QPoint(9120, 1080);
    }
    void lines()
    {
        QFETCH(QString, name);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        fakes::World world;
        MainForm w(world.environment());
        auto* line = w.findChild<LineControl*>(name);
        QVERIFY(line);
        QCOMPARE(line->from(), from / 15);
        QCOMPARE(line->to(), to / 15);
        QCOMPARE(line->lineWidth(), 3);
        // Three pixels across, the whole length along.
        const QRect g = line->geometry();
        // The lines are horizontal or vertical, so the smaller side of the widget is the thickness
        // of the line. If the widget were thinner than the 3 pixel pen, part of the line would be
        // clipped.
        QCOMPARE(std::min(g.width(), g.height()), 3);
        // QRect::contains counts the edges as inside, so the widget has to reach both end points
        // but need not go beyond them.
        QVERIFY(g.contains(from / 15) && g.contains(to / 15));
    }

    // Comparing whole action lists fixes the order and also catches an entry that was added, which
    // looking up single items would miss.
    void menus()
    {
        fakes::World world;
        MainForm w(world.environment());
        const QList<QAction*> top = w.menuBar()->actions();
        QCOMPARE(top.size(), 3);
        QCOMPARE(top[0]->text(), QStringLiteral("&File"));
        QCOMPARE(top[1]->text(), QStringLiteral("&Options"));
        QCOMPARE(top[2]->text(), QStringLiteral("&Help"));
        QCOMPARE(w.menuFile->actions(), QList<QAction*> { w.menuExit });
        QCOMPARE(w.menuExit->text(), QStringLiteral("&Exit Ambrel..."));
        QCOMPARE(w.menuOptions->actions(), QList<QAction*> { w.menuFilter });
        QCOMPARE(w.menuFilter->text(), QStringLiteral("F&ile Filtering"));
        // The filter item starts unmarked, in step with the flag value 1 that startState checks.
        QVERIFY(!w.menuFilter->isChecked());
        QCOMPARE(w.menuHelp->actions(), (QList<QAction*> { w.menuGenHelp, w.MrDash2, w.menuAbout }));
        QCOMPARE(w.menuGenHelp->text(), QStringLiteral("&General Help..."));
        // The separator is an action like the others and has an object name, so it can be found;
        // the loop below leaves it out because it has no caption to choose.
        QVERIFY(w.MrDash2->isSeparator());
        QCOMPARE(w.MrDash2->objectName(), QStringLiteral("MrDash2"));
        QCOMPARE(w.menuAbout->text(), QStringLiteral("&About..."));
        for (QAction* a : { w.menuExit, w.menuFilter, w.menuGenHelp, w.menuAbout }) {
            QVERIFY(a->isEnabled() && a->isVisible());
            // No menu item has a shortcut. The underlined letters and the keys tested in
            // keysReachTheMenuBar are the keyboard's way in.
            QVERIFY(a->shortcut().isEmpty());
        }
    }

    void startState()
    {
        fakes::World world;
        MainForm w(world.environment());
        // The flag counts the unusual way round: 1 means that all files are shown and 0 that only
        // WAV files are, as filterToggle spells out.
        QCOMPARE(w.filterFlag, qint16(1));
        QCOMPARE(w.Drive1->Drive(), QByteArray("/"));
        QCOMPARE(w.Dir1->Path(), QByteArray("/home/ann/sounds"));
        QCOMPARE(w.File1->Path(), QByteArray("/home/ann/sounds"));
        QCOMPARE(w.File1->Pattern(), QStringLiteral("*.*"));
        QCOMPARE(w.File1->FileName(), QByteArray());
        // Sorted without regard to case: by character code README would come before ding.wav.
        QCOMPARE(fileNames(w.File1), QStringList({ "CHIMES.WAV", "ding.wav", "notes.txt", "README" }));
        // The start text has a small "f" and the word None. After a file click or a folder change
        // the label begins with "Selected File: " and a capital F. Other tests rely on this
        // difference to tell that no change event has run.
        QCOMPARE(w.MrLabel->text(), QStringLiteral("Selected file: None"));
        QVERIFY(w.Label2->text().isEmpty());
        QVERIFY(w.Label3->text().isEmpty());
        // An interval of 1 makes the timer tick about every millisecond, so the time and date
        // labels are filled almost as soon as the event loop runs.
        QCOMPARE(w.Timer1->Interval(), 1);
        QVERIFY(w.Timer1->Enabled());
        // The folder list shows the chain down to the start folder, then its subfolders.
        QStringList rows;
        for (int i = 0; i < w.Dir1->model()->rowCount(); ++i)
            rows << w.Dir1->model()->index(i, 0).data().toString();
        // These positions are used by number in other tests: row 0 is the root, row 3 the folder
        // shown, row 4 "loops" and row 5 "old". A change to the fake world's start folders has to
        // be followed there.
        QCOMPARE(rows, QStringList({ "/", "home", "ann", "sounds", "loops", "old" }));
    }

    // Maximising must not lose the size the window returns to, so the test looks at the state on
    // screen and at the stored normal geometry.
    void opensMaximisedWithFocusOnDrives()
    {
        fakes::World world;
        MainForm w(world.environment());
        w.showAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.isMaximized());
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The cast gives both sides of the comparison the same type, which the macro requires. The
        // focus is polled because it arrives with the window's activation, through the event loop.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Drive1));
        // Restored, the client area below the menu bar is back at its stored place.
        const QRect normal = w.normalGeometry().adjusted(0, w.menuBar()->height(), 0, 0);
        // normalGeometry leaves out the window frame but includes the menu bar. Taking the height
        // of the bar off the top leaves the client area, which must equal the rectangle that
        // restoredClientArea names.
        QCOMPARE(normal, QRect(0, 44, 800, 521));
        QCOMPARE(MainForm::restoredClientArea(), QRect(0, 44, 800, 521));
    }

    void tabOrder()
    {
        fakes::World world;
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.Drive1->setFocus();
        QStringList visited;
        // Eight controls take the focus and nine names are collected, so the last one proves that
        // Tab wraps round from Picture3 to Drive1. The labels do not appear because they take no
        // focus.
        for (int i = 0; i < 9; ++i) {
            visited << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(visited,
                 QStringList({ "Drive1", "Dir1", "File1", "Picture1", "Picture2", "Command1", "Command2", "Picture3",
                               "Drive1" }));
    }

    // Enter and the keypad's Enter press the focused button, as Space does, once; no button of
    // the window is its default, nor becomes one.
    void enterPressesTheFocusedButton_data()
    {
        // Two buttons and three keys make six rows. The keypad's Enter is a key code of its own
        // and carries the keypad modifier, as it does when it comes from a keyboard, so code that
        // checks for Key_Return with no modifiers would miss it.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        for (const char* button : { "Command1", "Command2" }) {
            QTest::addRow("%s, Enter", button)
                << QString::fromLatin1(button) << int(Qt::Key_Return) << Qt::KeyboardModifiers();
            QTest::addRow("%s, keypad Enter", button)
                << QString::fromLatin1(button) << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
            QTest::addRow("%s, Space", button)
                << QString::fromLatin1(button) << int(Qt::Key_Space) << Qt::KeyboardModifiers();
        }
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        fakes::World world;
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // A file is selected first, so that a press of Command1 has a path that can be checked.
        selectFile(w.File1, QStringLiteral("ding.wav"));
        const QList<QPushButton*> buttons = w.findChildren<QPushButton*>();
        // The window has just these two push buttons, so the loop at the end covers the whole
        // window.
        QCOMPARE(buttons.size(), 2);
        auto* target = w.findChild<QPushButton*>(button);
        QVERIFY(target);
        target->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(target));
        // Exactly one click is expected. Enter handled both by the button and by an added handler
        // would count two, and for the filter two presses would cancel each other out.
        QSignalSpy clicks(target, &QAbstractButton::clicked);
        QTest::keyClick(target, Qt::Key(key), modifiers);
        QCOMPARE(clicks.size(), 1);
        // Each button is recognised by its effect: Command1 makes one call to the sound service,
        // Command2 makes none and takes the filter flag from 1 to 0.
        if (target == w.Command1) {
            QCOMPARE(world.sound.calls.size(), size_t(1));
            QCOMPARE(world.sound.calls.front().path, QByteArray("/home/ann/sounds/ding.wav"));
        } else {
            QVERIFY(world.sound.calls.empty());
            QCOMPARE(w.filterFlag, qint16(0));
        }
        for (QPushButton* b : buttons)
            QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
    }

    // F10, and Alt pressed alone, take the keyboard to the menu bar: the first title
    // highlighted, its menu still closed; the arrows move along the titles and open one;
    // Escape closes the menu, and Escape again goes back to the control that had the focus.
    // With the styles of both desktops.
    void keysReachTheMenuBar_data()
    {
        // Both styles are run because a QStyle decides part of the menu bar's keyboard behaviour,
        // such as whether Alt alone reaches it.
        QTest::addColumn<QString>("styleName");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        for (const char* style : { "Fusion", "Windows" }) {
            QTest::addRow("F10, %s", style)
                << QString::fromLatin1(style) << int(Qt::Key_F10) << Qt::KeyboardModifiers();
            QTest::addRow("Alt, %s", style)
                << QString::fromLatin1(style) << int(Qt::Key_Alt) << Qt::KeyboardModifiers(Qt::AltModifier);
        }
    }
    void keysReachTheMenuBar()
    {
        QFETCH(QString, styleName);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        const QString before = QApplication::style()->name();
        // The style belongs to the application and would outlast this test. The guard puts the old
        // one back even when a failed check returns early.
        const auto restore = qScopeGuard([&] { QApplication::setStyle(before); });
        QVERIFY(QApplication::setStyle(styleName));
        fakes::World world;
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The focus starts on a button, so the end of the test can show that it comes back to that
        // button, and the sound check that the key did not press it.
        w.Command1->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Command1));
        QMenuBar* bar = w.menuBar();
        QCOMPARE(bar->activeAction(), nullptr);

        // keyClick sends a press and a release. Both matter for Alt, which selects the menu bar
        // only if it is let go with no other key in between.
        QTest::keyClick(w.Command1, Qt::Key(key), modifiers);
        QTRY_COMPARE(bar->activeAction(), w.menuFile->menuAction());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(bar));
        // A highlighted title with no popup on screen: the menu is reached but not yet opened.
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QVERIFY(world.sound.calls.empty());

        QTest::keyClick(bar, Qt::Key_Right);
        QCOMPARE(bar->activeAction(), w.menuOptions->menuAction());
        QTest::keyClick(bar, Qt::Key_Down);
        QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(w.menuOptions));
        // Keys go to the popup while a menu is open. This first Escape closes the menu and leaves
        // its title highlighted, which the two checks after it confirm.
        QTest::keyClick(w.menuOptions, Qt::Key_Escape);
        QTRY_COMPARE(QApplication::activePopupWidget(), nullptr);
        QCOMPARE(bar->activeAction(), w.menuOptions->menuAction());
        // With the menu closed the key goes to whatever holds the focus now; the second Escape
        // clears the highlight and hands the focus back.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(bar->activeAction(), nullptr);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Command1));
        // Nothing was run on the way.
        QCOMPARE(w.filterFlag, qint16(1));
        QVERIFY(!w.menuFilter->isChecked());
    }

    void exitEndsAtOnce()
    {
        fakes::World world;
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The trigger runs the slot before it returns, so the window must be hidden by the next
        // line without any waiting.
        w.menuExit->trigger();
        QVERIFY(!w.isVisible());
        QVERIFY(!QApplication::activeModalWidget()); // no question asked

        // A fresh window for the second way out, since the first one is closed by now.
        MainForm w2(world.environment());
        w2.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w2));
        // close() returns false when the close event is refused, so a question or a veto added to
        // the window would fail here.
        QVERIFY(w2.close()); // the close box: nothing stands in between
        QVERIFY(!w2.isVisible());
    }

    // Button and double-click hand the same path to the sound service.
    void play_data()
    {
        // An empty drive stays in the start folder. In the root the path must have one slash,
        // "/root.wav" and not "//root.wav". With no file selected, the path handed over is the
        // folder and its slash. The name's ending is not checked before playing, so notes.txt is
        // passed on like any other file.
        QTest::addColumn<QByteArray>("drive");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("root folder") << QByteArray("/") << "root.wav" << QByteArray("/root.wav");
        QTest::newRow("subfolder") << QByteArray("/media/usb") << "TAKE2.WAV" << QByteArray("/media/usb/TAKE2.WAV");
        QTest::newRow("no file selected") << QByteArray("/media/usb") << "" << QByteArray("/media/usb/");
        QTest::newRow("not a WAV file") << QByteArray() << "notes.txt" << QByteArray("/home/ann/sounds/notes.txt");
    }
    void play()
    {
        QFETCH(QByteArray, drive);
        QFETCH(QString, file);
        QFETCH(QByteArray, expected);
        fakes::World world;
        world.fs->addFolder("/", { "root.wav" });
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The start drive is already "/", and choosing the drive shown changes nothing, so the
        // root is reached through the folder list. Another drive is chosen in the drive list.
        if (drive == "/") {
            // The root of the start drive: open "/" in the folder list.
            const QModelIndex root = w.Dir1->model()->index(0, 0);
            doubleClickRow(w.Dir1, root);
            QCOMPARE(w.Dir1->Path(), QByteArray("/"));
        } else if (!drive.isEmpty()) {
            pickDrive(w.Drive1, drive);
        }
        if (!file.isEmpty())
            selectFile(w.File1, file);
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        // The first play comes from the button and the second from a double-click. Without a file
        // there is no row to double-click, so the button is pressed again to keep the number of
        // calls at two.
        if (!file.isEmpty())
            doubleClickFile(w.File1, file);
        else
            w.Command1->click();
        // Exactly two also proves that the single clicks on the way, the selection and the first
        // click of the double-click, play nothing.
        QCOMPARE(world.sound.calls.size(), size_t(2));
        for (const auto& call : world.sound.calls) {
            QCOMPARE(call.path, expected);
            QCOMPARE(call.flags, 1u);
        }
    }

    void fileClickNamesTheFile()
    {
        fakes::World world;
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        selectFile(w.File1, QStringLiteral("CHIMES.WAV"));
        QCOMPARE(w.MrLabel->text(), QStringLiteral("Selected File: CHIMES.WAV"));
        QCOMPARE(w.File1->FileName(), QByteArray("CHIMES.WAV"));
        // The label has grown or shrunk with its new text; if it kept the old size, a longer name
        // would be cut off.
        QCOMPARE(w.MrLabel->size(), w.MrLabel->sizeHint());
        // A double-click names the file before it plays.
        doubleClickFile(w.File1, QStringLiteral("ding.wav"));
        QCOMPARE(w.MrLabel->text(), QStringLiteral("Selected File: ding.wav"));
        QCOMPARE(world.sound.calls.back().path, QByteArray("/home/ann/sounds/ding.wav"));
    }

    // Names are text: a name that looks like markup shows as it is, in the label and in the
    // boxes that name a folder.
    void namesAreText_data()
    {
        // The middle row holds character entities. If the text were taken as markup they would
        // turn into other characters, so the name must come through with its entities spelled out.
        QTest::addColumn<QString>("name");
        QTest::newRow("bold tag") << "<b>LOUD.wav";
        QTest::newRow("escaped tag") << "&lt;b&gt;&amp;.wav";
        QTest::newRow("line break tag") << "a<br>b.wav";
    }
    void namesAreText()
    {
        QFETCH(QString, name);
        fakes::World world;
        const QByteArray folder = "/home/ann/sounds/" + name.toUtf8();
        // The name is given to a file and to a folder beside it, so one row tests the label
        // through the file list and the boxes through the folder list.
        world.fs->addFolder("/home/ann/sounds", { name.toUtf8() }, { name.toUtf8() });
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        selectFile(w.File1, name);
        QCOMPARE(w.MrLabel->text(), QStringLiteral("Selected File: ") + name);
        QVERIFY(!drawnAsMarkup(w.MrLabel));
        // Every label of the window is checked, not just the one with the file name, so a label
        // added later has to be plain text as well.
        for (QLabel* label : w.findChildren<QLabel*>())
            QVERIFY2(!drawnAsMarkup(label), qPrintable(label->objectName()));

        const QModelIndexList rows
            = w.Dir1->model()->match(w.Dir1->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        QVERIFY(!rows.isEmpty());
        BoxAnswerer answerer;
        // Two boxes are due: one when the folder cannot be opened and one when its files cannot be
        // listed again after the filter is switched.
        answerer.answers = { QStringLiteral("OK"), QStringLiteral("OK") };
        answerer.arm();
        world.fs->setFailing(folder, true); // cannot be opened
        doubleClickRow(w.Dir1, rows.first());
        world.fs->setFailing(folder, false);
        // The failed attempt left the list where it was, so the row index found before is still
        // good for the second try.
        doubleClickRow(w.Dir1, rows.first());
        QCOMPARE(w.Dir1->Path(), folder);
        // The count says which of the coming listings fails; 1 is the very next one, made by the
        // filter button below.
        world.fs->failListing(folder, 1); // opened, but its files cannot be listed anew
        w.Command2->click();
        QCOMPARE(answerer.texts.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QVERIFY2(answerer.texts[i].contains(name), qPrintable(answerer.texts[i]));
            QVERIFY(!answerer.markup[i]);
        }
    }

    // A name shows on one line and in the order its characters are stored: controls and
    // bidirectional controls as visible marks, in the lists, the label and the boxes. What is
    // played is the name's own bytes.
    void namesShowAsStored_data()
    {
        // A control is shown as its code point in angle brackets, with four hexadecimal digits:
        // the newline becomes <U+000A>. The accents row is the counter-example, where ordinary
        // letters outside ASCII stay as they are. When adding names, mind that a C++ hex escape
        // takes in every hex digit after it, so a following letter from a to f needs a split
        // literal.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("newline") << QByteArray("two\nlines.wav") << QStringLiteral("two<U+000A>lines.wav");
        QTest::newRow("tab") << QByteArray("a\tb.wav") << QStringLiteral("a<U+0009>b.wav");
        QTest::newRow("carriage return") << QByteArray("cr\r.wav") << QStringLiteral("cr<U+000D>.wav");
        QTest::newRow("right-to-left override")
            << QByteArray("f_rtl_\xe2\x80\xaeVAW.exe.wav") << QStringLiteral("f_rtl_<U+202E>VAW.exe.wav");
        QTest::newRow("right-to-left isolate")
            << QByteArray("f_\xe2\x81\xa7vaw.exe\xe2\x81\xa9.wav") << QStringLiteral("f_<U+2067>vaw.exe<U+2069>.wav");
        QTest::newRow("accents") << QByteArray("Caf\xc3\xa9 No\xc3\xabl.wav")
                                 << QStringLiteral("Caf\u00e9 No\u00ebl.wav");
    }
    void namesShowAsStored()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        fakes::World world;
        const QByteArray folder = "/home/ann/sounds/" + name;
        world.fs->addFolder("/home/ann/sounds", { name }, { name });
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Measured while the label shows its start text, which is one line. A newline that got
        // through would make the label taller than this.
        const int oneLine = w.MrLabel->height();
        selectFile(w.File1, shown);
        // The row is found by the shown text, but FileName returns the stored bytes. If the marks
        // leaked into it, the path played would name a file that does not exist.
        QCOMPARE(w.File1->FileName(), name);
        QCOMPARE(w.MrLabel->text(), QStringLiteral("Selected File: ") + shown);
        QCOMPARE(w.MrLabel->height(), oneLine);
        w.Command1->click();
        QCOMPARE(world.sound.calls.back().path, "/home/ann/sounds/" + name);

        const QModelIndex row = rowNamed(w.Dir1, shown);
        QVERIFY(row.isValid());
        BoxAnswerer answerer;
        answerer.answers = { QStringLiteral("OK"), QStringLiteral("OK") };
        answerer.arm();
        world.fs->setFailing(folder, true); // cannot be opened
        doubleClickRow(w.Dir1, row);
        world.fs->setFailing(folder, false);
        doubleClickRow(w.Dir1, row);
        QCOMPARE(w.Dir1->Path(), folder);
        // The folder just opened is the current row and is shown with the same marks, now as the
        // last link of the chain instead of a subfolder.
        QCOMPARE(rowNamed(w.Dir1, shown), w.Dir1->currentIndex());
        world.fs->failListing(folder, 1); // opened, but its files cannot be listed anew
        w.Command2->click();
        QCOMPARE(answerer.texts.size(), 2);
        // Both boxes give the full path with the marks in it, so a newline in a name cannot add
        // lines to a message.
        for (const QString& text : answerer.texts)
            QVERIFY2(text.contains(QStringLiteral("/home/ann/sounds/") + shown), qPrintable(text));
    }

    // The folder list only reports a folder it cannot open: no box of its own, no move, no
    // change; the window shows the box.
    void folderOpenFailureReported()
    {
        fakes::World world;
        world.fs->setFailing("/home/ann/sounds/loops", true);
        // The folder list is built on its own, without the main window, so that any box seen here
        // could come from nowhere but the list.
        FolderListBox list(world.fs, world.volumes, world.volumes->volumes(), "/home/ann/sounds", nullptr, nullptr);
        list.resize(300, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QSignalSpy failed(&list, &FolderListBox::openFailed);
        QSignalSpy changed(&list, &FolderListBox::change);
        BoxAnswerer answerer; // a box of the list's own would be answered and recorded here
        answerer.answers = { QStringLiteral("OK") };
        answerer.arm();
        const QModelIndex loops = rowNamed(&list, QStringLiteral("loops"));
        QVERIFY(loops.isValid());
        doubleClickRow(&list, loops);
        QCOMPARE(failed.size(), 1);
        // The signal carries the path as bytes and the system's reason as text, which is what the
        // window needs for its box.
        QCOMPARE(failed[0][0].toByteArray(), QByteArray("/home/ann/sounds/loops"));
        QCOMPARE(failed[0][1].toString(), QStringLiteral("Input/output error"));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(list.Path(), QByteArray("/home/ann/sounds"));
        // A box run modally would keep doubleClickRow from returning and be answered by the timer
        // in the meantime, so it would already be on record here.
        QVERIFY(answerer.texts.isEmpty());
    }

    // The file list cannot be emptied by the user, so the label and what Play plays agree.
    void fileListKeepsItsSelection_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::newRow("press below the entries") << "press below";
        QTest::newRow("Ctrl+click on the selected entry") << "ctrl click";
        QTest::newRow("Ctrl+Space on the selected entry") << "ctrl space";
        QTest::newRow("drag off the entries") << "drag off";
    }
    void fileListKeepsItsSelection()
    {
        QFETCH(QString, gesture);
        fakes::World world;
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        selectFile(w.File1, QStringLiteral("ding.wav"));
        QCOMPARE(w.File1->FileName(), QByteArray("ding.wav"));
        QWidget* viewport = w.File1->viewport();
        const QPoint entry = w.File1->visualRect(w.File1->currentIndex()).center();
        // A point five pixels above the bottom edge. The check after it makes sure that no entry
        // lies there; with more files in the fake folder the gesture would hit a row and prove
        // nothing.
        const QPoint empty(10, viewport->height() - 5);
        QVERIFY(!w.File1->indexAt(empty).isValid());
        if (gesture == QStringLiteral("press below")) {
            QTest::mouseClick(viewport, Qt::LeftButton, {}, empty);
        } else if (gesture == QStringLiteral("ctrl click")) {
            // In an ordinary list, Ctrl+click on the selected entry takes the selection away.
            // Ctrl+Space does the same by keyboard.
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, entry);
        } else if (gesture == QStringLiteral("ctrl space")) {
            w.File1->setFocus();
            QTest::keyClick(w.File1, Qt::Key_Space, Qt::ControlModifier);
        } else {
            // The press starts on the entry and the release comes over the empty part, with a move
            // between so that the list sees a drag.
            QTest::mousePress(viewport, Qt::LeftButton, {}, entry);
            QTest::mouseMove(viewport, empty);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, empty);
        }
        // All three must agree: the name the list reports, the text of the label and the path that
        // is played.
        QCOMPARE(w.File1->FileName(), QByteArray("ding.wav"));
        QCOMPARE(w.MrLabel->text(), QStringLiteral("Selected File: ding.wav"));
        w.Command1->click();
        QCOMPARE(world.sound.calls.back().path, QByteArray("/home/ann/sounds/ding.wav"));
    }

    // Opening the folder already shown is no folder change: the file list keeps its listing
    // and its selection.
    void folderChangeOnlyWhenPathChanges_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("double-click on the folder shown") << "double-click";
        QTest::newRow("Enter on the folder shown") << "Enter";
        QTest::newRow("drive change that lands on the folder shown") << "drive";
    }
    void folderChangeOnlyWhenPathChanges()
    {
        QFETCH(QString, how);
        fakes::World world;
        // Only the "drive" row visits this drive. It has to fail there, so that the folder list
        // stays on the start folder while the drive list has moved on.
        world.fs->setFailing("/media/usb", true);
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        selectFile(w.File1, QStringLiteral("ding.wav"));
        const QModelIndex shown = w.Dir1->model()->index(3, 0);
        QCOMPARE(shown.data().toString(), QStringLiteral("sounds"));
        QSignalSpy changes(w.Dir1, &FolderListBox::change);
        if (how == QStringLiteral("double-click")) {
            doubleClickRow(w.Dir1, shown);
        } else if (how == QStringLiteral("Enter")) {
            w.Dir1->setFocus();
            // Setting the current index moves the marker and opens nothing; the Enter that follows
            // is what asks for the folder.
            w.Dir1->setCurrentIndex(shown);
            QTest::keyClick(w.Dir1, Qt::Key_Return);
        } else {
            // No answers are given, so the box gets Cancel. The drive list then shows /media/usb
            // and the folder list still the old folder. Going back to "/" is therefore a real
            // drive change, yet it ends on the folder already shown.
            BoxAnswerer answerer; // the other drive cannot be used: Cancel, then back
            answerer.arm();
            pickDrive(w.Drive1, "/media/usb");
            QCOMPARE(answerer.titles.size(), 1);
            pickDrive(w.Drive1, "/");
            QCOMPARE(w.Drive1->Drive(), QByteArray("/"));
        }
        QCOMPARE(w.Dir1->Path(), QByteArray("/home/ann/sounds"));
        // The spy was set up after the window had started, so it counts what the gesture did and
        // nothing from start-up.
        QCOMPARE(changes.count(), 0);
        QCOMPARE(w.File1->FileName(), QByteArray("ding.wav"));
        QCOMPARE(w.MrLabel->text(), QStringLiteral("Selected File: ding.wav"));
        // A folder that is another one still changes.
        doubleClickRow(w.Dir1, w.Dir1->model()->index(4, 0));
        // The counterpart: a different folder does raise one change and clears the selection.
        // Without it, a signal that was not connected at all would pass the test.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(w.File1->FileName(), QByteArray());
    }

    // The wheel over the closed drive list changes drive only when the list has the focus.
    void wheelOverDriveList_data()
    {
        // The focus is the only difference between the rows, and the same wheel event is sent in
        // both.
        QTest::addColumn<bool>("focused");
        QTest::newRow("without the focus") << false;
        QTest::newRow("with the focus") << true;
    }
    void wheelOverDriveList()
    {
        QFETCH(bool, focused);
        fakes::World world;
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        (focused ? static_cast<QWidget*>(w.Drive1) : w.File1)->setFocus();
        QTRY_COMPARE(w.Drive1->hasFocus(), focused);
        QSignalSpy changes(w.Drive1, &DriveListBox::change);
        const QPoint at = w.Drive1->rect().center();
        // An angle delta of 120 is one notch of a common mouse wheel, and the minus sign means
        // towards the user. In a combo box that is one entry down, from "/" to "/media/usb".
        QWheelEvent notch(at, w.Drive1->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Sent straight to the drive list whether or not it has the focus, since the window system
        // delivers wheel events by the position of the pointer.
        QApplication::sendEvent(w.Drive1, &notch);
        QCOMPARE(changes.count(), focused ? 1 : 0);
        QCOMPARE(w.Drive1->Drive(), focused ? QByteArray("/media/usb") : QByteArray("/"));
        QCOMPARE(w.Drive1->currentText(), focused ? QStringLiteral("/media/usb") : QStringLiteral("/"));
        // The folder list is looked at too, so a wheel turn with the focus is shown to be a
        // complete drive change and not just a new text in the box.
        QCOMPARE(w.Dir1->Path(), focused ? QByteArray("/media/usb") : QByteArray("/home/ann/sounds"));
    }

    void folderChangeFollows_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("double-click") << false;
        QTest::newRow("Enter") << true;
    }
    void folderChangeFollows()
    {
        QFETCH(bool, byKeyboard);
        fakes::World world;
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        selectFile(w.File1, QStringLiteral("CHIMES.WAV"));
        // The row is looked up before the folder opens, and its text is checked so that the test
        // fails clearly if the order of the rows changes.
        const QModelIndex loops = w.Dir1->model()->index(4, 0);
        QCOMPARE(loops.data().toString(), QStringLiteral("loops"));
        if (byKeyboard) {
            w.Dir1->setFocus();
            w.Dir1->setCurrentIndex(loops);
            // Enter opens the current row, so it takes the same way as the double-click and must
            // lead to the same result.
            QTest::keyClick(w.Dir1, Qt::Key_Return);
        } else {
            doubleClickRow(w.Dir1, loops);
        }
        QCOMPARE(w.Dir1->Path(), QByteArray("/home/ann/sounds/loops"));
        QCOMPARE(w.File1->Path(), w.Dir1->Path());
        QCOMPARE(fileNames(w.File1), QStringList { "beat.wav" });
        QCOMPARE(w.File1->FileName(), QByteArray());
        // Nothing is selected in the new folder, so the label ends after the colon. It does not go
        // back to the start text with None.
        QCOMPARE(w.MrLabel->text(), QStringLiteral("Selected File: "));
    }

    // The file list shows the listing the folder list moved with: a listing of the folder that
    // would fail right after it is never made, so both lists show the same folder and its
    // files, with no box; also inside a drive change.
    void folderChangeFailure_data()
    {
        QTest::addColumn<bool>("insideDriveChange");
        QTest::newRow("folder opened") << false;
        QTest::newRow("inside a drive change") << true;
    }
    void folderChangeFailure()
    {
        QFETCH(bool, insideDriveChange);
        fakes::World world;
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QByteArray target = insideDriveChange ? "/media/usb" : "/home/ann/sounds/loops";
        // The folder list's listing works, a second one right after it would fail.
        world.fs->failListing(target, 2);
        BoxAnswerer answerer;
        answerer.answers = { QStringLiteral("OK") };
        answerer.arm();
        if (insideDriveChange)
            pickDrive(w.Drive1, target);
        else
            doubleClickRow(w.Dir1, w.Dir1->model()->index(4, 0));
        QCOMPARE(answerer.texts.size(), 0);
        // One listing served both lists. This count catches a second listing directly, even if its
        // failure were swallowed.
        QCOMPARE(world.fs->listings(target), 1);
        QCOMPARE(w.Dir1->Path(), target);
        QCOMPARE(w.File1->Path(), w.Dir1->Path());
        // Again sorted without regard to case, so take1.wav comes before TAKE2.WAV.
        QCOMPARE(fileNames(w.File1),
                 insideDriveChange ? QStringList({ "take1.wav", "TAKE2.WAV" }) : QStringList { "beat.wav" });
        QCOMPARE(w.MrLabel->text(), QStringLiteral("Selected File: "));
        // Nothing is stuck: the next folder works as usual.
        doubleClickRow(w.Dir1, w.Dir1->model()->index(0, 0));
        // Row 0 is the root in either case, the top of the chain the folder list shows.
        QCOMPARE(w.File1->Path(), QByteArray("/"));
        QCOMPARE(fileNames(w.File1), QStringList { "root.wav" });
    }

    // A folder the user cannot open: told why, and the lists stay where they were.
    void folderThatCannotBeOpened()
    {
        fakes::World world;
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Marked as failing after the window is built, and it is a subfolder, so the start listing
        // is not touched by it.
        world.fs->setFailing("/home/ann/sounds/old", true);
        BoxAnswerer answerer;
        answerer.answers = { QStringLiteral("OK") };
        answerer.arm();
        doubleClickRow(w.Dir1, w.Dir1->model()->index(5, 0));
        // One box for one failed attempt: the folder list reports the failure and the window turns
        // it into a message.
        QCOMPARE(answerer.texts.size(), 1);
        QVERIFY(answerer.texts[0].contains(QStringLiteral("Input/output error")));
        QCOMPARE(w.Dir1->Path(), QByteArray("/home/ann/sounds"));
        QCOMPARE(w.File1->Path(), w.Dir1->Path());
        QCOMPARE(w.MrLabel->text(), QStringLiteral("Selected file: None")); // no change event ran
    }

    void driveChange_data()
    {
        QTest::addColumn<QStringList>("answers"); // to the boxes, in order
        QTest::addColumn<int>("comesBackAfterBox"); // the drive works again after this box (0: never, -1: always)
        QTest::addColumn<int>("boxes");
        QTest::addColumn<bool>("moved");
        QTest::newRow("available") << QStringList {} << -1 << 0 << true;
        QTest::newRow("fails, Cancel") << QStringList { "Cancel" } << 0 << 1 << false;
        QTest::newRow("fails, Retry after it comes back") << QStringList { "Retry" } << 1 << 1 << true;
        // Traced: the first attempt fails and box 1 gets Retry, the second fails and box 2 gets
        // Retry, the third fails and box 3 gets Cancel. That makes three boxes and no move.
        QTest::newRow("Retry fails again, then Cancel")
            << QStringList { "Retry", "Retry", "Cancel" } << 0 << 3 << false;
        // The drive works again while box 2 is being answered, before its Retry is pressed, so the
        // third attempt succeeds: two boxes and a move.
        QTest::newRow("Retry twice, then it works") << QStringList { "Retry", "Retry" } << 2 << 2 << true;
    }
    void driveChange()
    {
        QFETCH(QStringList, answers);
        QFETCH(int, comesBackAfterBox);
        QFETCH(int, boxes);
        QFETCH(bool, moved);
        fakes::World world;
        if (comesBackAfterBox != -1)
            world.fs->setFailing("/media/usb", true);
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        selectFile(w.File1, QStringLiteral("ding.wav"));

        BoxAnswerer answerer;
        answerer.answers = answers;
        // Boxes are numbered from 1, so a value of 0 or -1 matches no box and the drive stays as
        // it was set up.
        answerer.onAnswer = [&](int boxNumber) {
            if (boxNumber == comesBackAfterBox)
                world.fs->setFailing("/media/usb", false);
        };
        if (boxes > 0)
            answerer.arm();
        pickDrive(w.Drive1, "/media/usb");
        QCOMPARE(answerer.titles.size(), boxes);
        for (int i = 0; i < boxes; ++i) {
            QCOMPARE(answerer.titles[i], QStringLiteral("Device Unavailable"));
            QCOMPARE(answerer.texts[i],
                     QStringLiteral("The device that you are trying to use is unavailable. If this is "
                                    "a network device, please make sure that the network is "
                                    "functioning properly"));
            // Icon, button order, default button and wording are compared for every box in the
            // row, so a box shown after a Retry must be the same as the first.
            QCOMPARE(answerer.icons[i], QMessageBox::Warning);
            QCOMPARE(answerer.buttonOrders[i], QStringLiteral("Retry,Cancel"));
            QCOMPARE(answerer.defaults[i], QStringLiteral("Retry"));
            QVERIFY(!answerer.markup[i]);
        }
        QCOMPARE(w.Drive1->Drive(), QByteArray("/media/usb")); // never set back
        if (moved) {
            QCOMPARE(w.Dir1->Path(), QByteArray("/media/usb"));
            QCOMPARE(w.File1->Path(), QByteArray("/media/usb"));
            QCOMPARE(fileNames(w.File1), QStringList({ "take1.wav", "TAKE2.WAV" }));
            QCOMPARE(w.MrLabel->text(), QStringLiteral("Selected File: "));
        } else {
            // After Cancel the folder list, the file list and the label still describe the old
            // folder with its selection, while the drive list keeps the drive that was asked for.
            QCOMPARE(w.Dir1->Path(), QByteArray("/home/ann/sounds"));
            QCOMPARE(w.File1->Path(), QByteArray("/home/ann/sounds"));
            QCOMPARE(w.MrLabel->text(), QStringLiteral("Selected File: ding.wav"));
            QCOMPARE(w.File1->FileName(), QByteArray("ding.wav"));
            // Playing still works on the folder the folder list shows.
            w.Command1->click();
            QCOMPARE(world.sound.calls.back().path, QByteArray("/home/ann/sounds/ding.wav"));
            // Choosing the drive the list already shows is no change: no box, nothing moves.
            BoxAnswerer none;
            none.arm();
            pickDrive(w.Drive1, "/media/usb");
            // More than two rounds of the 20 ms timers, enough for a box to have been noticed.
            QTest::qWait(50);
            QVERIFY(none.titles.isEmpty());
            // Two answerers are looking for boxes now and either could get one first, so both
            // records have to be checked.
            QCOMPARE(answerer.titles.size(), boxes); // the first answerer is still armed
            QCOMPARE(w.Dir1->Path(), QByteArray("/home/ann/sounds"));
            // Another, available drive brings all three lists back in step. Its folder is the
            // one shown, so nothing is listed again and the file stays selected.
            pickDrive(w.Drive1, "/");
            QCOMPARE(w.Dir1->Path(), QByteArray("/home/ann/sounds"));
            QCOMPARE(w.File1->Path(), w.Dir1->Path());
            QCOMPARE(w.MrLabel->text(), QStringLiteral("Selected File: ding.wav"));
            QCOMPARE(w.File1->FileName(), QByteArray("ding.wav"));
        }
    }

    // A start folder that cannot be listed (no permission to read it, or it never answers): the
    // lists start at the nearest folder above it that can be, the drive list on that folder's
    // drive, and no change event has run.
    void startFolderThatCannotBeListed_data()
    {
        // The last folder column is the nearest one above the start that can be listed. In the row
        // where the drive's root fails too, /media/usb/field and /media/usb are passed over and
        // the lists start at /media. That folder lies on "/", so the drive list must show "/" and
        // not the drive of the start folder.
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArrayList>("failing");
        QTest::addColumn<bool>("hangs"); // the start folder never answers
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("drive");
        QTest::addColumn<QByteArray>("otherDrive");
        QTest::newRow("cannot be read") << QByteArray("/home/ann/sounds") << QByteArrayList { "/home/ann/sounds" }
                                        << false << QByteArray("/home/ann") << QByteArray("/")
                                        << QByteArray("/media/usb");
        QTest::newRow("nor its parent") << QByteArray("/home/ann/sounds/loops")
                                        << QByteArrayList { "/home/ann/sounds/loops", "/home/ann/sounds" } << false
                                        << QByteArray("/home/ann") << QByteArray("/") << QByteArray("/media/usb");
        QTest::newRow("on another drive")
            << QByteArray("/media/usb/field") << QByteArrayList { "/media/usb/field" } << false
            << QByteArray("/media/usb") << QByteArray("/media/usb") << QByteArray("/");
        QTest::newRow("nor its drive's root")
            << QByteArray("/media/usb/field") << QByteArrayList { "/media/usb/field", "/media/usb" } << false
            << QByteArray("/media") << QByteArray("/") << QByteArray("/media/usb");
        QTest::newRow("never answers") << QByteArray("/home/ann/sounds") << QByteArrayList {} << true
                                       << QByteArray("/home/ann") << QByteArray("/") << QByteArray("/media/usb");
    }
    void startFolderThatCannotBeListed()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArrayList, failing);
        QFETCH(bool, hangs);
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, drive);
        QFETCH(QByteArray, otherDrive);
        fakes::World world;
        for (const QByteArray& f : failing)
            world.fs->setFailing(f, true);
        if (hangs)
            world.fs->setHanging(start);
        // Lets a listing that is still held go on, also when a check fails and the test returns
        // early.
        const auto release = qScopeGuard([&] { world.fs->releaseHanging(); });
        // The wrapper gives up on a listing after 200 ms, which turns a folder that does not
        // answer into one that fails. The same search upwards then serves both cases.
        Environment env = world.environment(
            std::make_shared<BoundedFileSystem>(world.fs, std::chrono::milliseconds(200), &pumpWithoutInput));
        env.startFolder = start;
        MainForm w(std::move(env));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.Dir1->Path(), folder);
        QCOMPARE(w.File1->Path(), folder);
        QCOMPARE(w.Drive1->Drive(), drive);
        // The drive property and the entry selected in the box are separate things to read; they
        // must not disagree after the start on another drive.
        QCOMPARE(w.Drive1->currentData().toByteArray(), drive);
        // The start text with None is still there, so the window was set up without running the
        // handlers for a folder change.
        QCOMPARE(w.MrLabel->text(), QStringLiteral("Selected file: None"));
        // The lists and the drive list agree: away to another drive and back is back there.
        for (const QByteArray& f : failing)
            world.fs->setFailing(f, false);
        BoxAnswerer answerer; // a box would be answered, and fail the comparison below
        answerer.arm();
        // Going away and back is a stronger check than reading the properties: it shows that the
        // fallback folder, not the failed start folder, is the one remembered for this drive.
        pickDrive(w.Drive1, otherDrive);
        pickDrive(w.Drive1, drive);
        QVERIFY(answerer.titles.isEmpty());
        QCOMPARE(w.Dir1->Path(), folder);
        QCOMPARE(w.File1->Path(), folder);
    }

    // Choosing the drive the list already shows raises no change: nothing is listed again and
    // the label keeps its text, at start as after a drive change.
    void choosingTheShownDrive_data()
    {
        QTest::addColumn<QByteArray>("changeTo"); // first, by a drive change; empty: none
        QTest::newRow("at start") << QByteArray();
        QTest::newRow("after a drive change") << QByteArray("/media/usb");
    }
    void choosingTheShownDrive()
    {
        QFETCH(QByteArray, changeTo);
        fakes::World world;
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (!changeTo.isEmpty()) {
            pickDrive(w.Drive1, changeTo);
            // Gives the label a file name. A stray folder change would cut it back to "Selected
            // File: " and so be seen.
            selectFile(w.File1, QStringLiteral("take1.wav"));
        }
        const QByteArray shown = w.Drive1->Drive();
        const QByteArray folder = w.Dir1->Path();
        const QString label = w.MrLabel->text();
        // Taken just before the choice, because the listings made by the start or by the earlier
        // drive change are already in the count.
        const int listings = world.fs->listings(folder);
        QSignalSpy driveChanges(w.Drive1, &DriveListBox::change);
        QSignalSpy folderChanges(w.Dir1, &FolderListBox::change);
        pickDrive(w.Drive1, shown);
        // Gives work that was merely queued the chance to run before the counts are compared.
        waitForInput();
        QCOMPARE(driveChanges.size(), 0);
        QCOMPARE(folderChanges.size(), 0);
        QCOMPARE(world.fs->listings(folder), listings);
        QCOMPARE(w.Drive1->Drive(), shown);
        QCOMPARE(w.Dir1->Path(), folder);
        QCOMPARE(w.MrLabel->text(), label);
    }

    // Each drive keeps its folder: back on a drive, the lists return where the user left it,
    // or to the drive's root when that folder has gone.
    void drivesRememberTheirFolder()
    {
        fakes::World world;
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        pickDrive(w.Drive1, "/media/usb");
        // Subfolders come after the chain of folders, so the last row is the drive's one
        // subfolder, "field". The path check below confirms it.
        const QModelIndex field = w.Dir1->model()->index(w.Dir1->model()->rowCount() - 1, 0);
        doubleClickRow(w.Dir1, field);
        QCOMPARE(w.Dir1->Path(), QByteArray("/media/usb/field"));
        pickDrive(w.Drive1, "/");
        QCOMPARE(w.Dir1->Path(), QByteArray("/home/ann/sounds")); // the start drive's start folder
        pickDrive(w.Drive1, "/media/usb");
        QCOMPARE(w.Dir1->Path(), QByteArray("/media/usb/field"));
        QCOMPARE(w.File1->Path(), QByteArray("/media/usb/field"));
        // The drive is left first, because choosing it while it is shown would do nothing. The
        // remembered folder fails from now on, so the return has to fall back to /media/usb, with
        // the drive still counting as available.
        pickDrive(w.Drive1, "/");
        world.fs->setFailing("/media/usb/field", true);
        pickDrive(w.Drive1, "/media/usb");
        QCOMPARE(w.Dir1->Path(), QByteArray("/media/usb"));
    }

    // A drive whose mount has gone leaves its mount-point folder behind: the drive is
    // unavailable, not that folder; mounted again, Retry reaches it.
    void unmountedDrive_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("Cancel") << "Cancel";
        QTest::newRow("mounted again, Retry") << "Retry";
    }
    void unmountedDrive()
    {
        QFETCH(QString, answer);
        fakes::World world;
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The volume goes, but its folder can still be listed in the fake file system. A window
        // that tested the drive by listing the folder alone would move to it and show no box.
        world.volumes->remove("/media/usb");
        BoxAnswerer answerer;
        answerer.answers = { answer };
        // With Retry the volume is back before the button is pressed, so the second attempt finds
        // it. With Cancel nothing changes and the lists stay on the start folder.
        answerer.onAnswer = [&](int) {
            if (answer == QStringLiteral("Retry"))
                world.volumes->add("/media/usb");
        };
        answerer.arm();
        pickDrive(w.Drive1, "/media/usb");
        // One box in either row: Retry succeeds at the first repeat.
        QCOMPARE(answerer.titles, QStringList { QStringLiteral("Device Unavailable") });
        const QByteArray expected = answer == QStringLiteral("Retry") ? "/media/usb" : "/home/ann/sounds";
        QCOMPARE(w.Dir1->Path(), expected);
        QCOMPARE(w.File1->Path(), expected);
    }

    // A share that hangs: the window keeps serving events while it waits (ten ticks of another
    // timer come in before the share gives up with an error), and the drive change ends with
    // the device-unavailable box.
    void hangingDrive()
    {
        fakes::World world;
        world.fs->setHanging("/media/usb");
        // The limit of 60 seconds is far beyond the length of the test, so the wait ends through
        // the release below and not by running out of time.
        auto bounded = std::make_shared<BoundedFileSystem>(world.fs, std::chrono::seconds(60), &pumpWithoutInput);
        MainForm w(world.environment(bounded));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        int ticksWhileWaiting = 0;
        QTimer other;
        other.setInterval(20);
        connect(&other, &QTimer::timeout, [&] {
            // The tenth tick comes after about 200 ms. The failure is set before the release,
            // because the held listing goes on as soon as it is let go and has to find the error
            // by then.
            if (++ticksWhileWaiting == 10) {
                world.fs->setFailing("/media/usb", true);
                world.fs->releaseHanging();
            }
        });
        BoxAnswerer answerer;
        answerer.answers = { QStringLiteral("Cancel") };
        answerer.arm();
        // Started right before the drive change, so the ticks counted are those that arrive while
        // the window waits.
        other.start();
        pickDrive(w.Drive1, "/media/usb");
        QCOMPARE(answerer.titles, QStringList { QStringLiteral("Device Unavailable") });
        // Fewer than ten ticks would mean that the window had stopped serving timers during the
        // wait.
        QVERIFY2(ticksWhileWaiting >= 10, qPrintable(QString::number(ticksWhileWaiting)));
        QCOMPARE(w.Dir1->Path(), QByteArray("/home/ann/sounds"));
        // Does nothing new after the release at the tenth tick, but frees the listing if those
        // ticks did not come.
        world.fs->releaseHanging();
    }

    // The window system asks to close the window (its close box, Alt+F4) while the window
    // waits for a slow listing: the close is carried out at once, ending the wait, whatever
    // the listing would have done, and no box comes up for the closed window.
    void closeWhileWaiting_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("outcome");
        // Three actions and three outcomes make nine rows. Together they cover each place where
        // the window waits for a listing, whatever that listing brings in the end.
        for (const char* action : { "open folder", "choose drive", "toggle filter" }) {
            for (const char* outcome : { "lists", "fails", "does not answer" })
                QTest::addRow("%s, %s", action, outcome) << QString::fromLatin1(action) << QString::fromLatin1(outcome);
        }
    }
    void closeWhileWaiting()
    {
        QFETCH(QString, action);
        QFETCH(QString, outcome);
        fakes::World world;
        // The times are staggered: the close arrives at 50 ms, the listing is let go at 150 ms,
        // and the limit is 400 ms. The close is therefore the first thing to happen in every row.
        auto bounded = std::make_shared<BoundedFileSystem>(world.fs, std::chrono::milliseconds(400), &pumpWithoutInput);
        MainForm w(world.environment(bounded));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QByteArray slow = action == QStringLiteral("open folder") ? "/home/ann/sounds/loops"
            : action == QStringLiteral("choose drive")                  ? "/media/usb"
                                                                        : "/home/ann/sounds";
        // Held back after the window has started. For the filter this is the start folder itself,
        // and holding it earlier would have delayed the start instead.
        world.fs->setHanging(slow);
        const auto release = qScopeGuard([&] { world.fs->releaseHanging(); });
        // A folder can be slow and failing at once: the error comes out when the listing is let
        // go, after the window has been closed.
        if (outcome == QStringLiteral("fails"))
            world.fs->setFailing(slow, true);
        // Handed in at the level of the window system, the way a platform plug-in reports a click
        // on the close box. Calling close() on the widget would skip the event queue, and it is
        // the delivery during the wait that is tested.
        QTimer::singleShot(50, &w, [&] { QWindowSystemInterface::handleCloseEvent(w.windowHandle()); });
        if (outcome != QStringLiteral("does not answer"))
            QTimer::singleShot(150, &w, [&] { world.fs->releaseHanging(); });
        BoxAnswerer answerer; // a box would be answered and recorded here
        // Each action has its own kind of box with its own button. The right answer is at hand so
        // that an unwanted box is recorded and the test ends in a clear comparison.
        answerer.answers
            = { action == QStringLiteral("choose drive") ? QStringLiteral("Cancel") : QStringLiteral("OK") };
        answerer.arm();
        if (action == QStringLiteral("open folder"))
            doubleClickRow(w.Dir1, rowNamed(w.Dir1, QStringLiteral("loops")));
        else if (action == QStringLiteral("choose drive"))
            pickDrive(w.Drive1, slow);
        else
            w.Command2->click();
        // A box could still come up from queued work after the action has returned, so the event
        // loop runs once more before the record is read.
        waitForInput();
        QVERIFY(!w.isVisible());
        QCOMPARE(answerer.titles, QStringList());
    }

    // Closed while it waits for the first of the two listings a drive change can make (the
    // folder left on that drive, then the drive's root, both on a share that does not
    // answer): the second wait ends at once too, however long the limit.
    void closeEndsEveryWait()
    {
        fakes::World world;
        // A limit of one hour means that the test can come to an end only if closing the window
        // ends both waits.
        auto bounded = std::make_shared<BoundedFileSystem>(world.fs, std::chrono::hours(1), &pumpWithoutInput);
        MainForm w(world.environment(bounded));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        pickDrive(w.Drive1, "/media/usb");
        // The user goes into the subfolder and then leaves the drive, so the folder remembered for
        // it differs from its root. That difference is what makes two listings possible on the way
        // back.
        doubleClickRow(w.Dir1, w.Dir1->model()->index(w.Dir1->model()->rowCount() - 1, 0));
        QCOMPARE(w.Dir1->Path(), QByteArray("/media/usb/field"));
        pickDrive(w.Drive1, "/");
        // The root was already listed on the first visit, so the count is compared with this value
        // and not with zero.
        const int rootListings = world.fs->listings("/media/usb");
        world.fs->setHanging("/media/usb/field");
        world.fs->setHanging("/media/usb");
        const auto release = qScopeGuard([&] { world.fs->releaseHanging(); });
        QTimer::singleShot(50, &w, [&] { QWindowSystemInterface::handleCloseEvent(w.windowHandle()); });
        BoxAnswerer answerer;
        answerer.answers = { QStringLiteral("Cancel") };
        answerer.arm();
        pickDrive(w.Drive1, "/media/usb");
        QVERIFY(!w.isVisible());
        QCOMPARE(answerer.titles, QStringList());
        // The one further listing shows that the second wait really began. Without it the test
        // could pass by giving up after the first listing and say nothing about the second.
        QTRY_COMPARE(world.fs->listings("/media/usb"), rootListings + 1); // the root was asked for
    }

    void filterToggle_data()
    {
        // Each click flips the same state, whether it comes from the button or the menu, so an odd
        // number of clicks ends with WAV files only and an even number with all files. The mixed
        // rows would fail if the two controls kept separate states.
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<bool>("wavOnly");
        QTest::newRow("button") << QStringList { "button" } << true;
        QTest::newRow("menu") << QStringList { "menu" } << true;
        QTest::newRow("button, button") << QStringList { "button", "button" } << false;
        QTest::newRow("button, menu") << QStringList { "button", "menu" } << false;
        QTest::newRow("menu, button") << QStringList { "menu", "button" } << false;
        QTest::newRow("menu, menu, button") << QStringList { "menu", "menu", "button" } << true;
    }
    void filterToggle()
    {
        QFETCH(QStringList, clicks);
        QFETCH(bool, wavOnly);
        fakes::World world;
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A file that the filter hides is selected on purpose, so the label check shows that the
        // text stays even when its file is no longer listed.
        selectFile(w.File1, QStringLiteral("notes.txt"));
        const QString label = w.MrLabel->text();
        const QByteArray folder = w.Dir1->Path();
        for (const QString& c : clicks) {
            if (c == QStringLiteral("button"))
                QTest::mouseClick(w.Command2, Qt::LeftButton);
            else
                w.menuFilter->trigger();
        }
        // One click takes the flag from 1 to 0. The caption of the button names what the next
        // press will do, while the menu item keeps its caption and shows the state by its mark.
        QCOMPARE(w.filterFlag, qint16(wavOnly ? 0 : 1));
        QCOMPARE(w.Command2->text(),
                 wavOnly ? QStringLiteral("Disable Filtering") : QStringLiteral("Enable Filtering"));
        QCOMPARE(w.menuFilter->isChecked(), wavOnly);
        QCOMPARE(w.menuFilter->text(), QStringLiteral("F&ile Filtering"));
        // The pattern is written in small letters and still lets CHIMES.WAV through, so the
        // comparison with file names ignores case.
        QCOMPARE(w.File1->Pattern(), wavOnly ? QStringLiteral("*.wav") : QStringLiteral("*.*"));
        QCOMPARE(fileNames(w.File1),
                 wavOnly ? QStringList({ "CHIMES.WAV", "ding.wav" })
                         : QStringList({ "CHIMES.WAV", "ding.wav", "notes.txt", "README" }));
        // The toggle leaves the label and the folder alone; the new listing has no selection.
        QCOMPARE(w.MrLabel->text(), label);
        QCOMPARE(w.Dir1->Path(), folder);
        QCOMPARE(w.File1->FileName(), QByteArray());
        w.Command1->click();
        // With no selection after the toggle, the path ends at the folder's slash, as in the "no
        // file selected" row of play().
        QCOMPARE(world.sound.calls.back().path, QByteArray("/home/ann/sounds/"));
    }

    // The folder cannot be listed at the toggle (an I/O error, a share that does not answer):
    // the user is told as when a folder change fails the same way, and the toggle's own steps
    // are all done, the label left as it was.
    void filterToggleFailure_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("hangs");
        QTest::addColumn<QString>("reason");
        QTest::newRow("button, I/O error") << "button" << false << "Input/output error";
        QTest::newRow("menu, I/O error") << "menu" << false << "Input/output error";
        // The reason names the limit set in the test: 200 ms reads as 0.2 seconds. Changing one
        // means changing the other.
        QTest::newRow("button, no answer") << "button" << true << "The folder did not answer within 0.2 seconds.";
    }
    void filterToggleFailure()
    {
        QFETCH(QString, control);
        QFETCH(bool, hangs);
        QFETCH(QString, reason);
        fakes::World world;
        auto bounded = std::make_shared<BoundedFileSystem>(world.fs, std::chrono::milliseconds(200), &pumpWithoutInput);
        MainForm w(world.environment(bounded));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        selectFile(w.File1, QStringLiteral("ding.wav"));
        const QString label = w.MrLabel->text();
        const QByteArray folder = w.Dir1->Path();
        const auto release = qScopeGuard([&] { world.fs->releaseHanging(); });
        // Set after the window has listed the folder and a file has been selected, so the failure
        // hits the listing made by the toggle.
        if (hangs)
            world.fs->setHanging(folder);
        else
            world.fs->setFailing(folder, true);
        BoxAnswerer answerer;
        answerer.answers = { QStringLiteral("OK") };
        answerer.arm();
        if (control == QStringLiteral("button"))
            QTest::mouseClick(w.Command2, Qt::LeftButton);
        else
            w.menuFilter->trigger();
        // One box with the whole message: folder, then reason. The box ends before the checks that
        // follow, so they see the state after it was answered.
        QCOMPARE(answerer.texts,
                 QStringList { QStringLiteral("The files of ") + QString::fromUtf8(folder)
                               + QStringLiteral(" cannot be listed: ") + reason });
        QCOMPARE(answerer.titles, QStringList { QStringLiteral("Ambrel") });
        QCOMPARE(answerer.icons, QList<QMessageBox::Icon> { QMessageBox::Warning });
        QVERIFY(!answerer.markup[0]);
        // Flag, captions, mark and pattern have all moved on in spite of the failure. If the steps
        // stopped halfway, the next toggle would start from a mixed state.
        QCOMPARE(w.filterFlag, qint16(0));
        QCOMPARE(w.Command2->text(), QStringLiteral("Disable Filtering"));
        QVERIFY(w.menuFilter->isChecked());
        QCOMPARE(w.File1->Pattern(), QStringLiteral("*.wav"));
        // The old entries are gone rather than left standing, since they belong to a listing under
        // the other pattern.
        QCOMPARE(w.File1->model()->rowCount(), 0);
        QCOMPARE(w.MrLabel->text(), label);
        QCOMPARE(w.Dir1->Path(), folder);
        QCOMPARE(w.File1->Path(), folder);
        // The folder answers again: the next toggle lists it.
        world.fs->releaseHanging();
        world.fs->setFailing(folder, false);
        // The second toggle takes the flag back to 1, so the full list appears, and the box count
        // stays at one.
        w.Command2->click();
        QCOMPARE(answerer.texts.size(), 1);
        QCOMPARE(fileNames(w.File1), QStringList({ "CHIMES.WAV", "ding.wav", "notes.txt", "README" }));
    }

    void filterIgnoresOtherFlagValues()
    {
        fakes::World world;
        MainForm w(world.environment());
        // The flag is public and can hold more than its two meaningful values. With 7 neither
        // branch applies, so both controls must leave everything as it is.
        w.filterFlag = 7;
        w.Command2->click();
        w.menuFilter->trigger();
        QCOMPARE(w.filterFlag, qint16(7));
        QCOMPARE(w.Command2->text(), QStringLiteral("Enable Filtering"));
        // Triggering a checkable QAction flips its mark by itself, so the mark is checked
        // separately: it has to match the filter, which was not switched.
        QVERIFY(!w.menuFilter->isChecked());
        QCOMPARE(w.File1->Pattern(), QStringLiteral("*.*"));
    }

    void clock_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("timeLabel");
        QTest::addColumn<QString>("dateLabel");
        // The date is month, day, year with leading zeros, so 7 March reads 03-07-2026. The year
        // takes four digits, which the year 999 in the last row shows as 0999, and hours run from
        // 00 to 23.
        QTest::newRow("new year's eve") << QTime(21, 5, 3) << QDate(2026, 12, 31) << "Current time: 21:05:03"
                                        << "Current date: 12-31-2026";
        QTest::newRow("midnight") << QTime(0, 0, 0) << QDate(2027, 1, 1) << "Current time: 00:00:00"
                                  << "Current date: 01-01-2027";
        QTest::newRow("7 March") << QTime(9, 7, 59) << QDate(2026, 3, 7) << "Current time: 09:07:59"
                                 << "Current date: 03-07-2026";
        QTest::newRow("last second") << QTime(23, 59, 59) << QDate(999, 2, 8) << "Current time: 23:59:59"
                                     << "Current date: 02-08-0999";
    }
    void clock()
    {
        QFETCH(QTime, time);
        QFETCH(QDate, date);
        QFETCH(QString, timeLabel);
        QFETCH(QString, dateLabel);
        fakes::World world;
        // Set before the window is built, so the first tick already reads these values.
        world.clock->time = time;
        world.clock->date = date;
        MainForm w(world.environment());
        QVERIFY(w.Label2->text().isEmpty());
        w.show();
        QTRY_COMPARE(w.Label2->text(), timeLabel);
        QCOMPARE(w.Label3->text(), dateLabel);
        // The texts have a fixed length: 14 characters of caption and space, then 8 for the time
        // makes 22, or 10 for the date makes 24. A missing leading zero would make them shorter.
        QCOMPARE(w.Label2->text().size(), 22);
        QCOMPARE(w.Label3->text().size(), 24);
        QCOMPARE(w.Label2->size(), w.Label2->sizeHint());
        // Every tick reads the clock afresh, the time and the date each on its own.
        const int reads = world.clock->timeReads;
        // More than three further readings prove that the timer keeps running and does not stop
        // after the first tick.
        QTRY_VERIFY(world.clock->timeReads > reads + 3);
        // One tick reads the time and the date once each, so the two counts stay within one of
        // each other.
        QVERIFY(std::abs(world.clock->timeReads - world.clock->dateReads) <= 1);
        // One second later the label must follow. In the "last second" row the time wraps from
        // 23:59:59 to 00:00:00, while the date of the fake stays put because it is set separately.
        world.clock->time = world.clock->time.addSecs(1);
        QTRY_COMPARE(w.Label2->text(), QStringLiteral("Current time: ") + world.clock->time.toString(u"hh:mm:ss"));
    }

    // Start-up reads the working folder and the drives once for all three lists, a folder
    // change or a drive change lists its folder once for both lists, and what changed on disk
    // shows at the next event.
    void oneScanPerEvent()
    {
        fakes::World world;
        MainForm w(world.environment());
        // These counts are read before the window is shown: building it is enough to fill all
        // three lists.
        QCOMPARE(world.fs->listings("/home/ann/sounds"), 1);
        QCOMPARE(world.volumes->reads, 1);
        QCOMPARE(fileNames(w.File1), QStringList({ "CHIMES.WAV", "ding.wav", "notes.txt", "README" }));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Going back to the event loop ends one event and begins the next. Within an event the
        // lists share what was read; what changed on disk is expected from the next event on, so
        // the waits below matter.
        waitForInput();

        doubleClickRow(w.Dir1, w.Dir1->model()->index(4, 0));
        QCOMPARE(w.File1->Path(), QByteArray("/home/ann/sounds/loops"));
        QCOMPARE(world.fs->listings("/home/ann/sounds/loops"), 1);
        QCOMPARE(fileNames(w.File1), QStringList { "beat.wav" });

        // The file is added to a folder the lists already show. It appears after the next listing,
        // which the filter button brings about; beat.wav and fill.wav both pass the WAV filter.
        world.fs->addFolder("/home/ann/sounds/loops", { "fill.wav" });
        waitForInput();
        w.Command2->click();
        QCOMPARE(world.fs->listings("/home/ann/sounds/loops"), 2);
        QCOMPARE(fileNames(w.File1), QStringList({ "beat.wav", "fill.wav" }));

        waitForInput();
        // Opening the window and the steps before may have read the volumes too, so the drive
        // change is measured from here: one more reading and one listing.
        const int reads = world.volumes->reads;
        pickDrive(w.Drive1, "/media/usb");
        QCOMPARE(world.fs->listings("/media/usb"), 1);
        QCOMPARE(world.volumes->reads, reads + 1);
        QCOMPARE(fileNames(w.File1), QStringList({ "take1.wav", "TAKE2.WAV" }));
    }

    // The system's clock, not a fake: a change of time zone shows within a second or so,
    // in both labels, without the program being told.
    void clockFollowsTimeZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("offset"); // seconds east of UTC
        // In a POSIX zone text the number is what must be added to local time to reach UTC, so the
        // minus sign means east. The offset column has the everyday sign: IST-5:30 gives +19800
        // seconds and NST+3:30 gives -12600.
        QTest::newRow("half an hour east") << QByteArray("IST-5:30") << 5 * 3600 + 1800;
        QTest::newRow("west") << QByteArray("NST+3:30") << -(3 * 3600 + 1800);
    }
    void clockFollowsTimeZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, offset);
        const QByteArray saved = qgetenv("TZ");
        // qgetenv returns the same empty value for a variable that is unset and one that is empty.
        // The flag keeps the two apart, so the environment is put back exactly as it was.
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        // The zone belongs to the whole process and would shift the clock for later tests. tzset
        // makes the C library read the variable again, so the old zone is in force at once.
        const auto restore = qScopeGuard([&] {
            if (hadZone)
                qputenv("TZ", saved);
            else
                qunsetenv("TZ");
            ::tzset();
        });
        qputenv("TZ", "UTC0");
        fakes::World world;
        ambrel::Environment env = world.environment();
        // Replaces the fake clock with the real one, because the fake knows nothing of time zones.
        // The rest of the world stays fake.
        env.clock = std::make_shared<SystemClock>(systemLocalTime);
        MainForm w(env);
        w.show();
        // Either reading of the clock may fall just before or after a minute's turn.
        const auto shows = [&](int east) {
            // The label may have been written up to a moment earlier than the comparison. The
            // first 19 characters are "Current time: " and hh:mm, without the seconds, so a
            // mismatch can arise just at the turn of a minute. Trying the present time and two
            // seconds earlier covers that, and the date at midnight too.
            for (int lag : { 0, -2 }) {
                const QDateTime then = QDateTime::currentDateTimeUtc().addSecs(east + lag);
                if (w.Label2->text().left(19) == ClockCaption(then.time()).toString().left(19)
                    && w.Label3->text() == ClockCaption(then.date()).toString())
                    return true;
            }
            return false;
        };
        QTRY_VERIFY(shows(0));
        // The variable changes without a call to tzset, as the test leaves it to the program to
        // notice. 2.5 seconds are allowed for that.
        qputenv("TZ", zone);
        QTRY_VERIFY_WITH_TIMEOUT(shows(offset), 2500);
    }

    // Media mounted while the program runs show up when the drive list is opened.
    // What a screen reader gets: buttons, labels and menus by their captions, the lists by
    // names that say what they are.
    void accessibleNames()
    {
        fakes::World world;
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Asks through the interface a screen reader uses. An object without one gives an empty
        // name, so the comparison fails with a readable message.
        auto name = [](QObject* o) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
            return a ? a->text(QAccessible::Name) : QString();
        };
        QCOMPARE(name(w.Command1), QStringLiteral("Play Selected WAV File"));
        QCOMPARE(name(w.Command2), QStringLiteral("Enable Filtering"));
        QCOMPARE(name(w.Label1), QStringLiteral("Welcome to Ambrel"));
        QCOMPARE(name(w.MrLabel), QStringLiteral("Selected file: None"));
        QVERIFY(name(w.Label4).contains(QStringLiteral("Tobrin")));
        QAccessibleInterface* drives = QAccessible::queryAccessibleInterface(w.Drive1);
        // The name may arrive as the Name or as the Description of the combo box; either counts,
        // since a screen reader can read both.
        QVERIFY(drives->text(QAccessible::Name) == QStringLiteral("Drives")
                || drives->text(QAccessible::Description) == QStringLiteral("Drives"));
        // The chosen drive is the value, apart from the name, so it can be read out when it
        // changes.
        QCOMPARE(drives->text(QAccessible::Value), QStringLiteral("/"));
        QCOMPARE(name(w.Dir1), QStringLiteral("Folders"));
        QCOMPARE(name(w.File1), QStringLiteral("Files"));
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(w.menuBar());
        QVERIFY(bar);
        QStringList menus;
        for (int i = 0; i < bar->childCount(); ++i)
            menus << bar->child(i)->text(QAccessible::Name);
        // The ampersands of the captions must be gone here, or they would be read out.
        QCOMPARE(menus, QStringList({ "File", "Options", "Help" }));
        // The rows of the file list read as the names they show.
        QAccessibleInterface* files = QAccessible::queryAccessibleInterface(w.File1);
        QVERIFY(files->childCount() > 0);
        bool sawChimes = false;
        // Rows are exposed as children of the list. The search does not depend on the position of
        // the row, so another sort order would not disturb it.
        for (int i = 0; i < files->childCount(); ++i)
            sawChimes = sawChimes || files->child(i)->text(QAccessible::Name) == QStringLiteral("CHIMES.WAV");
        QVERIFY(sawChimes);
    }

    // The drive list is read at the start and again when it is opened, not at the moment a volume
    // appears, so the test looks at the count before and after opening.
    void driveListRefreshesWhenOpened()
    {
        fakes::World world;
        MainForm w(world.environment());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.Drive1->count(), 2);
        world.volumes->add("/media/card");
        // The new volume also needs a folder that can be listed, or choosing it would end in the
        // device-unavailable box.
        world.fs->addFolder("/media/card", { "shot.wav" });
        QCOMPARE(w.Drive1->count(), 2);
        w.Drive1->showPopup();
        QCOMPARE(w.Drive1->count(), 3);
        QCOMPARE(w.Drive1->currentText(), QStringLiteral("/")); // the shown drive stays
        // The popup is closed again before the drive is picked, since an open popup takes the
        // mouse and keyboard for itself.
        w.Drive1->hidePopup();
        pickDrive(w.Drive1, "/media/card");
        QCOMPARE(w.File1->Path(), QByteArray("/media/card"));
        QCOMPARE(fileNames(w.File1), QStringList { "shot.wav" });
    }
};

// The window runs in the program's own application object, as in the program; otherwise as
// QTEST_MAIN sets a test up.
int main(int argc, char** argv)
{
    // Has to exist before any widget is made, and so comes before the test object, which is also
    // destroyed before it.
    Application app(argc, argv);
    // Fixes fonts at 96 dots per inch whatever the screen reports. The pixel sizes of fonts, and
    // the text sizes the layout checks depend on, would otherwise differ from one machine to the
    // next.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestMainForm test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainform.moc"
