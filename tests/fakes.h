// SPDX-License-Identifier: MIT

#pragma once

// The outside world as the window tests want it: folders that exist only in memory, drives
// that come and go, a clock that shows any time, and a sound service that writes down what
// it was asked to play.

#include "core/browse/filesystem.h"
#include "core/browse/volumes.h"
#include "core/clock/clocktext.h"
#include "core/playback/soundservice.h"
#include "ui/app/environment.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace fakes {

// Folders live in maps keyed by the path's bytes, and one mutex guards them all, so a test can
// change folders or arrange failures while another thread is inside list(). A path is only a key:
// "/media/usb" and "/media/usb/" would be two different folders.
class FileSystem final : public ambrel::FileSystem
{
public:
    // Adds a folder (and its ancestors) with the given files and subfolders.
    void addFolder(const QByteArray& path, const std::vector<QByteArray>& files = {},
                   const std::vector<QByteArray>& folders = {})
    {
        std::lock_guard lock(m_mutex);
        // Adding to a folder that already exists extends it. The reference stays good while more
        // folders are inserted below, because std::map never moves its elements.
        auto& entries = m_folders[path];
        for (const QByteArray& f : files)
            entries.add(f, false);
        for (const QByteArray& f : folders) {
            entries.add(f, true);
            // The bare lookup creates the subfolder empty, so listing it succeeds instead of
            // reporting that it does not exist. The root is a special case, to get "/media" and
            // not "//media".
            m_folders[path == "/" ? "/" + f : path + "/" + f];
        }
        QByteArray child = path;
        // Links every ancestor down to its child: "/media/usb" puts "usb" into "/media", then
        // "media" into "/", and stops there.
        while (child != "/" && !child.isEmpty()) {
            const qsizetype slash = child.lastIndexOf('/');
            // With the only slash in front, left(0) would give an empty name where the root is
            // meant.
            QByteArray parent = slash == 0 ? QByteArray("/") : child.left(slash);
            const QByteArray name = child.mid(slash + 1);
            ambrel::DirEntries& siblings = m_folders[parent];
            // An ancestor may hold the name already: adding ".../sounds" with "loops" and then
            // ".../sounds/loops" must not list "loops" twice.
            bool known = false;
            for (size_t i = 0; i < siblings.size() && !known; ++i)
                known = siblings.name(i) == name;
            if (!known)
                siblings.add(name, true);
            child = parent;
        }
    }
    void setFailing(const QByteArray& path, bool failing)
    {
        std::lock_guard lock(m_mutex);
        if (failing)
            m_failing.insert(path);
        else
            m_failing.erase(path);
    }
    // The `n`-th listing of `path` from now on fails once (1: the next one).
    void failListing(const QByteArray& path, int n)
    {
        std::lock_guard lock(m_mutex);
        // Kept as an absolute listing number: after 3 listings, n = 1 stores 4, so the fourth
        // fails and the fifth works again. A later call for the same path replaces the number.
        m_failAt[path] = m_count[path] + n;
    }
    void setHanging(const QByteArray& path)
    {
        std::lock_guard lock(m_mutex);
        m_hanging.insert(path);
    }
    void releaseHanging()
    {
        std::lock_guard lock(m_mutex);
        // Lets go of every hanging folder at once; the blocked listings wake and test their
        // condition again.
        m_hanging.clear();
        m_released.notify_all();
    }
    // How often `path` has been listed.
    int listings(const QByteArray& path) const
    {
        std::lock_guard lock(m_mutex);
        auto it = m_count.find(path);
        return it == m_count.end() ? 0 : it->second;
    }
    ambrel::Listing list(const QByteArray& folder) const override
    {
        std::unique_lock lock(m_mutex);
        // Counted before the wait, so listings() already shows a listing that hangs, and a test
        // can tell that it has begun.
        const int number = ++m_count[folder];
        // Waiting gives up the mutex, so other folders can still be listed and releaseHanging()
        // can get in. The folder is looked up only afterwards, so the result shows its state at
        // release.
        m_released.wait(lock, [&] { return !m_hanging.count(folder); });
        ambrel::Listing l;
        auto it = m_folders.find(folder);
        auto failAt = m_failAt.find(folder);
        if (m_failing.count(folder) || (failAt != m_failAt.end() && failAt->second == number)) {
            l.error = QStringLiteral("Input/output error");
        } else if (it == m_folders.end()) {
            l.error = QStringLiteral("No such file or directory");
        } else {
            l.ok = true;
            l.entries = it->second;
        }
        return l;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_released;
    std::map<QByteArray, ambrel::DirEntries> m_folders;
    std::set<QByteArray> m_failing;
    std::set<QByteArray> m_hanging;
    mutable std::map<QByteArray, int> m_count;
    std::map<QByteArray, int> m_failAt;
};

// Adding or removing a volume tells nobody by itself; watches hear of it only when the test calls
// announce().
class Volumes final : public ambrel::VolumeSource
{
public:
    explicit Volumes(std::vector<QByteArray> points)
    {
        for (QByteArray& p : points)
            m_volumes.push_back({ std::move(p), "ext4" });
    }
    std::vector<ambrel::Volume> volumes() const override
    {
        ++reads;
        return m_volumes;
    }
    // Watched as the system's volumes are: `announce` tells every watch, as the system tells
    // of a mount or an unmount.
    std::unique_ptr<QObject> watch(std::function<void()> changed) const override
    {
        auto watch = std::make_unique<Watch>(this, std::move(changed));
        // The caller owns the watch; this list holds a plain pointer, which the watch's destructor
        // takes out again.
        m_watches.push_back(watch.get());
        return watch;
    }
    void announce() const
    {
        // Loops over a copy, since a callback that starts a new watch grows m_watches and could
        // invalidate the iteration. The new watch is not told in this round.
        for (Watch* w : std::vector<Watch*>(m_watches))
            w->changed();
    }
    size_t watches() const { return m_watches.size(); }

    mutable int reads = 0;
    void add(const QByteArray& p) { m_volumes.push_back({ p, "vfat" }); }
    // Unmounted: its mount-point folder stays behind.
    void remove(const QByteArray& p)
    {
        m_volumes.erase(std::remove_if(m_volumes.begin(), m_volumes.end(),
                                       [&](const ambrel::Volume& v) { return v.mountPoint == p; }),
                        m_volumes.end());
    }

private:
    struct Watch final : QObject {
        Watch(const Volumes* of, std::function<void()> told)
            : volumes(of)
            , changed(std::move(told))
        {
        }
        // Reaches back into the Volumes that made it, which must therefore outlive its watches.
        ~Watch() override { std::erase(volumes->m_watches, this); }
        const Volumes* volumes;
        std::function<void()> changed;
    };

    std::vector<ambrel::Volume> m_volumes;
    mutable std::vector<Watch*> m_watches;
};

// Time stands still until a test assigns the fields, and the counters show how often each was
// read.
class Clock final : public ambrel::Clock
{
public:
    QTime currentTime() const override
    {
        ++timeReads;
        return time;
    }
    QDate currentDate() const override
    {
        ++dateReads;
        return date;
    }
    QTime time { 12, 0, 0 };
    QDate date { 2026, 1, 1 };
    mutable int timeReads = 0;
    mutable int dateReads = 0;
};

class Sound final : public ambrel::SoundService
{
public:
    std::uint32_t play(const char* path, std::uint32_t flags) override
    {
        // QByteArray copies the characters, so the record outlasts the caller's buffer.
        calls.push_back({ QByteArray(path), flags });
        return 1;
    }
    struct Call {
        QByteArray path;
        std::uint32_t flags;
    };
    std::vector<Call> calls;
};

// A ready environment: drives "/" and "/media/usb", start folder "/home/ann/sounds".
struct World {
    std::shared_ptr<FileSystem> fs = std::make_shared<FileSystem>();
    std::shared_ptr<Volumes> volumes = std::make_shared<Volumes>(std::vector<QByteArray> { "/", "/media/usb" });
    std::shared_ptr<Clock> clock = std::make_shared<Clock>();
    // Held by value and handed out as a plain pointer, so the World must outlive any environment
    // using it.
    Sound sound;

    World()
    {
        fs->addFolder("/home/ann/sounds", { "CHIMES.WAV", "ding.wav", "notes.txt", "README", ".hidden.wav" },
                      { "loops", "old" });
        fs->addFolder("/home/ann/sounds/loops", { "beat.wav" });
        fs->addFolder("/media/usb", { "take1.wav", "TAKE2.WAV" }, { "field" });
        fs->addFolder("/media/usb/field", { "birds.wav" });
        // The root already holds "home" and "media" from the calls above; this only adds a file.
        fs->addFolder("/", { "root.wav" });
    }

    ambrel::Environment environment(std::shared_ptr<const ambrel::FileSystem> over = nullptr)
    {
        ambrel::Environment env;
        // A test can put its own file system in place of `fs`, which the environment then does not
        // use.
        env.fileSystem = over ? over : fs;
        env.volumes = volumes;
        env.clock = clock;
        env.sound = &sound;
        env.startFolder = "/home/ann/sounds";
        return env;
    }
};

} // namespace fakes
