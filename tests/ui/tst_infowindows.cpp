// SPDX-License-Identifier: MIT

// The help, about and author windows, opened as a user opens them and inspected while open.
#include "fakes.h"
#include "ui/app/mainform.h"
#include "ui/info/aboutform.h"
#include "ui/info/helpform.h"
#include "ui/info/showpic.h"
#include "ui/toolkit/picturebox.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using namespace ambrel;

namespace {

// Runs `inspect` on the modal window once it is up, then closes it the given way.
template <typename Window>
void whenOpen(std::function<void(Window*)> inspect, std::function<void(Window*)> close, int* ran)
{
    // The zero timer fires only when an event loop next turns, and that is the one the modal
    // window runs. So whenOpen must be called before the step that opens the window, because that
    // step does not return until the window closes. The functions are copied into the timer;
    // whatever they capture by reference, and `ran`, must outlive the window.
    QTimer::singleShot(0, [=] {
        // A failed check returns early; the window still closes, so the test ends with its
        // failure instead of waiting in exec() for ever.
        const auto closeLeftOpen = qScopeGuard([] {
            // Searches the top-level windows again instead of using `w`, which is still null if
            // the wait below failed and may point to a destroyed window after `close`. Matching on
            // the type keeps a failure in an inner window from closing the one beneath it.
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (qobject_cast<Window*>(top) && top->isVisible())
                    top->close();
            }
        });
        Window* w = nullptr;
        // Keeps handling events until the modal window is of the wanted type. The cast gives null
        // for another type, so with two windows stacked the wait goes on until the inner one is
        // up.
        QTRY_VERIFY((w = qobject_cast<Window*>(QApplication::activeModalWidget())));
        QVERIFY(QTest::qWaitForWindowExposed(w));
        inspect(w);
        // Reached even when a check inside `inspect` failed, since that check returns only from
        // `inspect`. The count therefore tells that the window was opened and visited, not that it
        // passed. It goes up before `close`, so a failing close does not change it.
        ++*ran;
        close(w);
    });
}

// An expected place and size in twips, 15 to the pixel. A width of 0 means the size is not
// checked, for labels that size themselves.
struct Row {
    QString name;
    QRect twips;
};

void checkLayout(QWidget* w, const std::vector<Row>& rows)
{
    for (const Row& r : rows) {
        // Found by object name, not by member name. The position compared is relative to the
        // control's parent.
        auto* c = w->findChild<QWidget*>(r.name);
        QVERIFY2(c, qPrintable(r.name));
        QCOMPARE(c->pos(), QPoint(r.twips.x() / 15, r.twips.y() / 15));
        if (r.twips.width() > 0)
            QCOMPARE(c->size(), QSize(r.twips.width() / 15, r.twips.height() / 15));
    }
}

// `clientTwips` is the area inside the frame: 1935, 2190, 6300, 2070 becomes a 420 by 138 window
// at 129, 146. Must run before checkTabOrder, which relies on the picture having the focus.
void checkCommon(InfoWindow* w, const QString& caption, QRect clientTwips)
{
    QCOMPARE(w->windowTitle(), caption);
    const QRect client(clientTwips.x() / 15, clientTwips.y() / 15, clientTwips.width() / 15, clientTwips.height() / 15);
    // geometry() leaves out the window frame, so the title bar's height does not matter here.
    QCOMPARE(w->geometry(), client);
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(w->minimumSize(), client.size());
    QCOMPARE(w->maximumSize(), client.size());
    const Qt::WindowFlags f = w->windowFlags();
    QVERIFY(f & Qt::WindowCloseButtonHint);
    QVERIFY(!(f & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(f & Qt::WindowMaximizeButtonHint));
    QCOMPARE(w->windowType(), Qt::Dialog); // a transient dialog: no taskbar button
    QVERIFY(w->isModal());
    QVERIFY(!w->windowIcon().isNull());
    auto* picture = w->findChild<PictureBox*>(QStringLiteral("Picture1"));
    QVERIFY(picture);
    // 1230 by 1245 twips is 82 by 83 pixels; the picture is 4 smaller each way, 2 for the border
    // on each side.
    QCOMPARE(picture->size(), QSize(82, 83));
    QCOMPARE(picture->picture().size(), QSize(78, 79));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(picture));
    // Qt makes push buttons in a dialog auto-default, and Enter would then press one of them from
    // the picture.
    for (QPushButton* b : w->findChildren<QPushButton*>())
        QVERIFY(!b->isDefault() && !b->autoDefault());
    // Every wrapping label's text fits its box; auto-size ones fit the window.
    for (QLabel* l : w->findChildren<QLabel*>()) {
        if (l->wordWrap())
            QVERIFY2(l->heightForWidth(l->width()) <= l->height(), qPrintable(l->objectName()));
        QVERIFY2(w->rect().contains(l->geometry()), qPrintable(l->objectName()));
    }
    // Enter and Escape on the picture close nothing.
    QTest::keyClick(picture, Qt::Key_Escape);
    QTest::keyClick(picture, Qt::Key_Return);
    QVERIFY(w->isVisible());
}

// Tab from the picture visits the window's buttons in order and comes back.
void checkTabOrder(QWidget* w, const QStringList& expected)
{
    QStringList visited;
    // One round more than there are names, to see the focus wrap. For two names it records
    // Picture1, Command1, Picture1, and the last Tab leaves the focus on the second control.
    for (int i = 0; i <= expected.size(); ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, expected + QStringList { expected.first() });
    QVERIFY(w->isVisible());
}

// A failed check here returns only to the caller with the window still open; the guard in whenOpen
// then closes it.
void clickOk(QWidget* w, const char* name)
{
    auto* ok = w->findChild<QPushButton*>(QLatin1String(name));
    QVERIFY(ok);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QTest::mouseClick(ok, Qt::LeftButton);
}

} // namespace

class TestInfoWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<fakes::World> m_world;
    // Works on the clock and sound fakes that `m_world` owns, so it is destroyed first, both in
    // cleanup() and by the order of declaration.
    std::unique_ptr<MainForm> m_main;

private slots:
    void init()
    {
        // Runs before every test function and every data row, so recorded sound calls start from
        // none.
        m_world = std::make_unique<fakes::World>();
        m_main = std::make_unique<MainForm>(m_world->environment());
        m_main->show();
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    }
    void cleanup()
    {
        m_main.reset();
        m_world.reset();
    }

    void help_data()
    {
        QTest::addColumn<bool>("byCloseBox");
        QTest::newRow("OK") << false;
        QTest::newRow("close box") << true;
    }
    void help()
    {
        QFETCH(bool, byCloseBox);
        int ran = 0;
        // Opened twice to show that a closed window leaves nothing behind that hinders the next;
        // `ran` reads 1, then 2.
        for (int opening = 0; opening < 2; ++opening) {
            whenOpen<HelpForm>(
                [&](HelpForm* w) {
                    checkCommon(w, QStringLiteral("General Help"), QRect(1935, 2190, 6300, 2070));
                    checkLayout(w,
                                { { "Picture1", QRect(0, 120, 1230, 1245) },
                                  { "Label1", QRect(1320, 0, 4935, 2055) },
                                  { "Command1", QRect(0, 1440, 1215, 615) } });
                    checkTabOrder(w, { "Picture1", "Command1" });
                    QCOMPARE(w->Label1->font().family(), QStringLiteral("Times New Roman"));
                    QCOMPARE(w->Label1->font().pointSizeF(), 12.0);
                    QVERIFY(w->Label1->wordWrap());
                    const QString text = w->Label1->text();
                    QVERIFY(text.startsWith(QStringLiteral(
                        "Use the directory list boxes and the file list boxes to navigate to the WAV file you want to "
                        "play. Then either double-click the file, or click on the file and click \"Play WAV File\". "
                        "The Enable Filtering button will show only WAV files with the .WAV extension. ")));
                    // The last sentence invites further questions and says where to send them.
                    const QString last = text.section(QStringLiteral(". "), 3);
                    // Sections count from 0, so section 3 and onwards is the fourth sentence.
                    QVERIFY2(last.contains(QStringLiteral("question"), Qt::CaseInsensitive), qPrintable(last));
                    QVERIFY(last.contains(QStringLiteral("example.com")) && last.contains(u'@'));
                    // Three separators plus the closing full stop make 4. The dot in the address
                    // has no space after it and is not counted.
                    QCOMPARE(text.count(QStringLiteral(". ")) + text.endsWith(u'.'), 4);
                    // The clock goes on beneath; the main window takes no input.
                    const QString before = m_main->Label2->text();
                    // The fake clock moves only when told to, so the label can change only if the
                    // main window reads it again while the modal loop runs.
                    m_world->clock->time = m_world->clock->time.addSecs(5);
                    QTRY_VERIFY(m_main->Label2->text() != before);
                    const QPoint play = m_main->Command1->mapTo(m_main.get(), m_main->Command1->rect().center());
                    // Sent to the native window, not the button, so that it passes through the
                    // input path where Qt blocks windows beneath a modal one.
                    QTest::mouseClick(m_main->windowHandle(), Qt::LeftButton, {}, play);
                    QVERIFY(m_world->sound.calls.empty());
                },
                [&](HelpForm* w) {
                    if (byCloseBox)
                        w->close();
                    else
                        clickOk(w, "Command1");
                },
                &ran);
            // Returns only after the window has closed, so the checks below see the finished
            // state.
            m_main->menuGenHelp->trigger();
            QCOMPARE(ran, opening + 1);
            QVERIFY(m_main->findChildren<HelpForm*>().isEmpty()); // destroyed when closed
            QVERIFY(!QApplication::activeModalWidget());
        }
        // The main window takes input again.
        m_main->Command1->click();
        // Exactly one call also shows that the clicks made during the two openings were dropped,
        // not held back for later.
        QCOMPARE(m_world->sound.calls.size(), size_t(1));
    }

    // A check that fails while a window is open ends the test run with that failure; it does
    // not leave the window open and the run waiting for ever. Run in a child process of this
    // test, which fails on purpose.
    void failedCheckInsideAWindowEnds()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("AMBREL_DELIBERATE_FAILURE"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("deliberateFailureInsideAWindow") });
        QVERIFY(child.waitForStarted());
        const bool ended = child.waitForFinished(60000);
        // The child is killed before anything is checked, as a failed check would return and leave
        // it running.
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        const QByteArray output = child.readAll();
        QVERIFY2(ended, "the run hung with the window open");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // QtTest exits with the number of failed tests, so 1 means the deliberate failure and no
        // other.
        QCOMPARE(child.exitCode(), 1);
        QVERIFY2(output.contains("FAIL!  : TestInfoWindows::deliberateFailureInsideAWindow()"), output.constData());
    }
    void deliberateFailureInsideAWindow()
    {
        if (qEnvironmentVariableIsEmpty("AMBREL_DELIBERATE_FAILURE"))
            QSKIP("fails on purpose; run by failedCheckInsideAWindowEnds");
        int ran = 0;
        // The inspection passes and the closing step fails for want of the button, so only the
        // guard can end the modal loop and let trigger() return.
        whenOpen<HelpForm>([](HelpForm*) {}, [](HelpForm* w) { clickOk(w, "noSuchButton"); }, &ran);
        m_main->menuGenHelp->trigger();
        QCOMPARE(ran, 1);
    }

    void aboutAndAuthor()
    {
        int ran = 0;
        whenOpen<AboutForm>(
            [&](AboutForm* about) {
                checkCommon(about, QStringLiteral("About Ambrel"), QRect(2085, 2355, 6390, 2730));
                checkLayout(about,
                            { { "Picture1", QRect(0, 0, 1230, 1245) },
                              { "Label1", QRect(1320, 0, 5055, 1455) },
                              { "Label2", QRect(1320, 1440, 5055, 1215) },
                              { "AboutForm", QRect(0, 1320, 1215, 495) },
                              { "Command2", QRect(0, 1920, 1215, 615) } });
                checkTabOrder(about, { "Picture1", "AboutForm", "Command2" });
                QCOMPARE(about->AboutForm_->objectName(), QStringLiteral("AboutForm"));
                QCOMPARE(about->Command2->text(), QStringLiteral("More Info on Author"));
                QVERIFY(about->Label2->text().contains(QStringLiteral("example.com")));
                QVERIFY(!about->Label1->text().isEmpty());

                // Set up before the click on Command2, which blocks until the author window
                // closes. Its timer fires inside that inner loop.
                whenOpen<ShowPic>(
                    [&](ShowPic* pic) {
                        checkCommon(pic, QStringLiteral("More info on the Author"), QRect(1845, 1740, 6690, 4410));
                        checkLayout(pic,
                                    { { "Label1", QRect(1320, 0, 5295, 3255) },
                                      { "Picture1", QRect(0, 0, 1230, 1245) },
                                      { "Label2", QRect(1320, 3360, 0, 0) },
                                      { "Label3", QRect(1320, 3720, 0, 0) },
                                      { "Label4", QRect(1320, 4080, 0, 0) },
                                      { "Command1", QRect(0, 1440, 1215, 495) } });
                        for (QLabel* l : { pic->Label2, pic->Label3, pic->Label4 }) {
                            QCOMPARE(l->font().family(), QStringLiteral("MS Sans Serif"));
                            QCOMPARE(l->size(), l->sizeHint()); // auto-size
                        }
                        // Label1 comes first in tab order, yet the picture has the focus.
                        QCOMPARE(pic->Label1->focusPolicy(), Qt::NoFocus);
                        checkTabOrder(pic, { "Picture1", "Command1" });
                        // Clicks on the about window beneath are ignored.
                        const QPoint okAt = about->AboutForm_->mapTo(about, about->AboutForm_->rect().center());
                        // Aimed at the native window for the same reason as in help(): a click
                        // sent straight to the button would not test the blocking.
                        QTest::mouseClick(about->windowHandle(), Qt::LeftButton, {}, okAt);
                        QVERIFY(about->isVisible());
                    },
                    [&](ShowPic* pic) { clickOk(pic, "Command1"); }, &ran);
                QTest::mouseClick(about->Command2, Qt::LeftButton);
                // Back on the about window, still open, with nothing left of the author window.
                QVERIFY(about->isVisible());
                QVERIFY(about->findChildren<ShowPic*>().isEmpty());
                // The author window has left the modal stack and the about window is on top again.
                QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(about));
            },
            [&](AboutForm* about) { clickOk(about, "AboutForm"); }, &ran);
        m_main->menuAbout->trigger();
        // One for each window: the author window counts first, while the about window is still
        // being inspected.
        QCOMPARE(ran, 2);
        QVERIFY(m_main->isVisible()); // the about window's OK closes only the about window
        QVERIFY(!QApplication::activeModalWidget());
    }
};

// Supplies main() with a QApplication. The .moc include below is needed because the Q_OBJECT class
// is defined in a source file, not a header.
QTEST_MAIN(TestInfoWindows)
#include "tst_infowindows.moc"
