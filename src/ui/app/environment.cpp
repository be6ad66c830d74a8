// SPDX-License-Identifier: MIT

#include "ui/app/environment.h"

#include "platform/system.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace ambrel {

namespace {

// Lets everything through but what the user did with keyboard, mouse, touch or pen.
class InputDropper final : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        Q_UNUSED(watched);
        return event->isInputEvent() || event->type() == QEvent::Shortcut;
    }
};

// Long enough for the window system's held events to come through, in as many passes as its
// event queues take.
constexpr int kPendingCloseTime = 20;

// A window that is shown, or null when none is.
QWindow* shownWindow()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    const auto it = std::find_if(windows.cbegin(), windows.cend(), [](const QWindow* w) { return w->isVisible(); });
    return it == windows.cend() ? nullptr : *it;
}

// The last window shown, closed while a listing was awaited; null once it is shown again or
// destroyed.
QPointer<QWindow> s_closedWhileWaiting;

} // namespace

bool pumpWithoutInput(std::chrono::milliseconds slice)
{
    const QPointer<QWindow> shown = shownWindow();
    const bool wasShown = !shown.isNull();
    if (!wasShown && s_closedWhileWaiting)
        return false;
    s_closedWhileWaiting = nullptr;
    // The window system holds a close request with the user's input (X11's WM_DELETE_WINDOW,
    // Qt's close event): all of it comes through, and all but the close is dropped here.
    InputDropper dropper;
    QCoreApplication::instance()->installEventFilter(&dropper);
    QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(slice.count()));
    QCoreApplication::instance()->removeEventFilter(&dropper);
    if (wasShown && !shownWindow()) {
        s_closedWhileWaiting = shown;
        return false;
    }
    return true;
}

bool carryOutPendingClose(QWidget* window)
{
    // Hidden after it was shown: closed already, during the wait for a listing.
    if (!window->isVisible())
        return window->testAttribute(Qt::WA_WState_ExplicitShowHide);
    InputDropper dropper;
    QCoreApplication::instance()->installEventFilter(&dropper);
    QCoreApplication::processEvents(QEventLoop::AllEvents, kPendingCloseTime);
    QCoreApplication::instance()->removeEventFilter(&dropper);
    return !window->isVisible();
}

Environment systemEnvironment(SoundService& sound)
{
    Environment env;
    env.fileSystem = std::make_shared<BoundedFileSystem>(makeSystemFileSystem(), kListingLimit, &pumpWithoutInput);
    env.iconThemeFileSystem = makeSystemFileSystem();
    env.volumes = makeSystemVolumeSource();
    env.clock = std::make_shared<SystemClock>(systemLocalTime);
    env.sound = &sound;
    env.startFolder = systemWorkingFolder();
    return env;
}

} // namespace ambrel
