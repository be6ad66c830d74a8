// SPDX-License-Identifier: MIT

#include "ui/app/environment.h"

#include "platform/system.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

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

} // namespace

void pumpWithoutInput(std::chrono::milliseconds slice)
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, static_cast<int>(slice.count()));
}

bool carryOutPendingClose(QWidget* window)
{
    if (!window->isVisible())
        return false;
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
