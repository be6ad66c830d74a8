// SPDX-License-Identifier: MIT

#include "ui/app/environment.h"

#include "platform/system.h"

#include "core/browse/folderlisting.h"
#include "core/browse/sharedscan.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace ambrel {

namespace {

constexpr std::chrono::milliseconds kListingLimit { 5000 };

// What a shared source keeps lasts until the program next waits for input: everything one
// event does sees one scan, and the next event sees the disk afresh. The source asks for its
// forget() when it keeps something; the wait after that delivers it, once.
template <typename Shared, typename Inner> std::shared_ptr<Shared> forgetWhenWaiting(std::shared_ptr<Inner> inner)
{
    // The source is made with its request in hand; the request finds the source through this.
    auto self = std::make_shared<std::weak_ptr<Shared>>();
    auto keeping = [self] {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        if (!dispatcher)
            return;
        QObject::connect(
            dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
            [weak = *self] {
                if (const auto s = weak.lock())
                    s->forget();
            },
            Qt::SingleShotConnection);
    };
    auto shared = std::make_shared<Shared>(std::move(inner), std::move(keeping));
    *self = shared;
    return shared;
}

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

std::shared_ptr<const FileSystem> sharedPerEvent(std::shared_ptr<const FileSystem> fs)
{
    return forgetWhenWaiting<SharedScanFileSystem>(std::move(fs));
}

std::shared_ptr<const VolumeSource> sharedPerEvent(std::shared_ptr<const VolumeSource> volumes)
{
    return forgetWhenWaiting<SharedVolumeSource>(std::move(volumes));
}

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
    env.fileSystem = sharedPerEvent(std::make_shared<BoundedFileSystem>(
        std::make_shared<SortedScanFileSystem>(makeSystemFileSystem()), kListingLimit, &pumpWithoutInput));
    env.volumes = sharedPerEvent(makeSystemVolumeSource());
    env.clock = std::make_shared<SystemClock>();
    env.sound = &sound;
    env.startFolder = systemWorkingFolder();
    return env;
}

} // namespace ambrel
