/*
 * Gives a blocking folder listing a time limit. The listing runs on a detached thread while the
 * caller alternates between short waits and the pump, until a result arrives or the deadline
 * passes.
 */
#include "filesystem.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace ambrel {

QString displayName(const QByteArray& nativeName)
{
    return QString::fromUtf8(nativeName);
}

BoundedFileSystem::BoundedFileSystem(std::shared_ptr<const FileSystem> inner, std::chrono::milliseconds limit,
                                     Pump pump)
    : m_inner(std::move(inner))
    , m_limit(limit)
    , m_pump(pump)
{
}

Listing BoundedFileSystem::list(const QByteArray& folder) const
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        Listing listing;
    };
    // Owned jointly by caller and worker: a worker that finishes after the timeout still writes
    // into live memory. It captures the inner file system rather than `this` for the same reason.
    auto shared = std::make_shared<Shared>();
    std::thread([shared, inner = m_inner, folder] {
        Listing l = inner->list(folder);
        // Locked only after the listing is done; otherwise the caller could not wake from its
        // timed wait to check the deadline.
        std::lock_guard lock(shared->mutex);
        shared->listing = std::move(l);
        shared->finished = true;
        shared->done.notify_all();
    }).detach();

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + m_limit;
    // A fast folder answers within the first short wait, with no event processing at all.
    constexpr auto kSlice = std::chrono::milliseconds(15);
    for (;;) {
        {
            std::unique_lock lock(shared->mutex);
            if (shared->done.wait_for(lock, kSlice, [&] { return shared->finished; }))
                return std::move(shared->listing);
        }
        if (Clock::now() >= deadline)
            break;
        // Runs with the mutex released, so the worker can deliver its result while events are
        // processed.
        if (m_pump)
            m_pump(kSlice);
    }
    // `ok` keeps its default of false; a limit of 5000 ms reads as "5 seconds" in the message.
    Listing timedOut;
    timedOut.error = QStringLiteral("The folder did not answer within %1 seconds.")
                         .arg(static_cast<double>(m_limit.count()) / 1000.0);
    return timedOut;
}

} // namespace ambrel
