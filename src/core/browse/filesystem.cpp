// SPDX-License-Identifier: MIT

#include "core/browse/filesystem.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <numeric>
#include <thread>

namespace ambrel {

namespace {

bool needsMark(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) // C0 controls, DEL, C1 controls
        || c == 0x061c // Arabic letter mark
        || c == 0x200e || c == 0x200f // left-to-right and right-to-left marks
        || (c >= 0x2028 && c <= 0x202e) // line and paragraph separators, embeddings, overrides
        || (c >= 0x2066 && c <= 0x2069); // isolates
}

} // namespace

QString visibleText(QString text)
{
    const auto first = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return needsMark(c.unicode()); });
    if (first == text.cend())
        return text;
    QString out;
    out.reserve(text.size() + 16);
    out.append(QStringView(text.cbegin(), first));
    for (auto it = first; it != text.cend(); ++it) {
        if (needsMark(it->unicode()))
            out.append(QStringLiteral("<U+%1>").arg(uint(it->unicode()), 4, 16, QLatin1Char('0')).toUpper());
        else
            out.append(*it);
    }
    return out;
}

QString displayName(QByteArrayView nativeName)
{
    return visibleText(QString::fromUtf8(nativeName));
}

EntryRows DirEntries::picked(std::vector<std::uint32_t> picks) const
{
    return EntryRows(*this, std::move(picks));
}

EntryRows::EntryRows(DirEntries table)
    : m_table(std::move(table))
    , m_rows(m_table.size())
{
    std::iota(m_rows.begin(), m_rows.end(), std::uint32_t(0));
}

// One listing under way on its worker thread, shared by everyone who waits for it.
struct BoundedFileSystem::Pending {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    Listing listing;
};

// The listings under way, by folder; a worker takes its own out when it is done. Shared
// with the workers, which may outlive the file system.
struct BoundedFileSystem::UnderWay {
    std::mutex mutex;
    std::map<QByteArray, std::shared_ptr<Pending>> byFolder;
};

BoundedFileSystem::BoundedFileSystem(std::shared_ptr<const FileSystem> inner, std::chrono::milliseconds limit,
                                     Pump pump)
    : m_inner(std::move(inner))
    , m_limit(limit)
    , m_pump(pump)
    , m_underWay(std::make_shared<UnderWay>())
{
}

BoundedFileSystem::~BoundedFileSystem() = default;

Listing BoundedFileSystem::list(const QByteArray& folder) const
{
    // A folder that did not answer before may still be on its worker, stuck in the kernel:
    // wait on that one rather than leave one more thread stuck beside it.
    std::shared_ptr<Pending> pending;
    {
        std::lock_guard lock(m_underWay->mutex);
        std::shared_ptr<Pending>& slot = m_underWay->byFolder[folder];
        if (!slot) {
            slot = std::make_shared<Pending>();
            std::thread([pending = slot, underWay = m_underWay, inner = m_inner, folder] {
                Listing l = inner->list(folder);
                std::lock_guard registry(underWay->mutex);
                underWay->byFolder.erase(folder);
                std::lock_guard guard(pending->mutex);
                pending->listing = std::move(l);
                pending->finished = true;
                pending->done.notify_all();
            }).detach();
        }
        pending = slot;
    }

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + m_limit;
    // A fast folder answers within the first short wait, with no event processing at all.
    constexpr auto kSlice = std::chrono::milliseconds(15);
    for (;;) {
        {
            // Every waiter gets the whole listing: a copy shares the entries' bytes.
            std::unique_lock lock(pending->mutex);
            if (pending->done.wait_for(lock, kSlice, [&] { return pending->finished; }))
                return pending->listing;
        }
        if (Clock::now() >= deadline)
            break;
        if (m_pump && !m_pump(kSlice)) {
            Listing givenUp;
            givenUp.error = QStringLiteral("The wait for the folder was given up.");
            return givenUp;
        }
    }
    Listing timedOut;
    timedOut.error = QStringLiteral("The folder did not answer within %1 seconds.")
                         .arg(static_cast<double>(m_limit.count()) / 1000.0);
    return timedOut;
}

} // namespace ambrel
