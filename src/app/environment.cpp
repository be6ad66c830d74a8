/*
 * Assembles the services the program runs on: file system, volumes, clock, sound and start folder.
 * Folder listings pass through two layers, an outer one that shares scans within an event and an
 * inner one that limits how long a listing may take. The shared layers are emptied by the event
 * dispatcher just before it blocks, so the application object has to exist before they are made.
 */
#include "environment.h"

#include "../platform/system.h"

#include "../browse/sharedscan.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

namespace ambrel {

namespace {

constexpr std::chrono::milliseconds kListingLimit { 5000 };

// What a shared source keeps lasts until the program next waits for input: everything one
// event does sees one scan, and the next event sees the disk afresh.
template <typename Shared> void forgetWhenWaiting(const std::shared_ptr<Shared>& shared)
{
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
                         [weak = std::weak_ptr<Shared>(shared)] {
                             // The connection lasts as long as the dispatcher, so it holds only a
                             // weak pointer and does not keep the source alive.
                             if (const auto s = weak.lock())
                                 s->forget();
                         });
    }
}

} // namespace

std::shared_ptr<const FileSystem> sharedPerEvent(std::shared_ptr<const FileSystem> fs)
{
    auto shared = std::make_shared<SharedScanFileSystem>(std::move(fs));
    forgetWhenWaiting(shared);
    return shared;
}

std::shared_ptr<const VolumeSource> sharedPerEvent(std::shared_ptr<const VolumeSource> volumes)
{
    auto shared = std::make_shared<SharedVolumeSource>(std::move(volumes));
    forgetWhenWaiting(shared);
    return shared;
}

void pumpWithoutInput(std::chrono::milliseconds slice)
{
    // User input stays queued until the wait is over, so no click or key can start another action
    // in the middle of a listing.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, static_cast<int>(slice.count()));
}

Environment systemEnvironment(SoundService& sound)
{
    Environment env;
    env.fileSystem = sharedPerEvent(
        std::make_shared<BoundedFileSystem>(makeSystemFileSystem(), kListingLimit, &pumpWithoutInput));
    env.volumes = sharedPerEvent(makeSystemVolumeSource());
    env.clock = std::make_shared<SystemClock>();
    // Kept as a plain pointer: the caller's sound service must outlive the environment.
    env.sound = &sound;
    env.startFolder = systemWorkingFolder();
    return env;
}

} // namespace ambrel
