// SPDX-License-Identifier: MIT

#pragma once

#include "core/browse/filesystem.h"
#include "core/browse/volumes.h"
#include "core/clock/clocktext.h"

#include <QByteArray>

#include <chrono>
#include <memory>

class QWidget;

namespace ambrel {

class SoundService;

// The outside world as the main window reaches it. Tests hand in fakes; the program
// hands in the real thing from systemEnvironment().
struct Environment {
    std::shared_ptr<const FileSystem> fileSystem;
    // The file system the desktop's icon theme is listed from, on a worker thread while the
    // window is built: the platform's own, unbounded (the bounded one keeps the window painted
    // while it waits, which only the user-interface thread may do). None: the folder list
    // takes the style's icons without looking at the theme first.
    std::shared_ptr<const FileSystem> iconThemeFileSystem;
    std::shared_ptr<const VolumeSource> volumes;
    std::shared_ptr<const Clock> clock;
    SoundService* sound = nullptr;
    QByteArray startFolder; // where the lists start: the program's working folder
};

// How long the window waits for a folder's listing before it tells the user that the folder
// did not answer: long enough for a slow disk or share to spin up, short enough that a dead
// share does not seem to hang the program.
inline constexpr std::chrono::milliseconds kListingLimit { 5000 };

// The real file system (bounded by kListingLimit, keeping the window painted while it
// waits), the platform's volumes, the local clock, and the given sound service.
Environment systemEnvironment(SoundService& sound);

// Keeps the window painted and the clock ticking while a slow listing is awaited, and carries
// out a close of the window that the user asks for meanwhile (its close box, Alt+F4): the
// window goes at once, not when the listing ends. Clicks and keys meant for the window while
// it waits are dropped. False once the last window shown has been closed during a wait: the
// program is ending, and that wait and every later one end at once while that window stays
// closed and no other is shown.
bool pumpWithoutInput(std::chrono::milliseconds slice);

// Called before a window shows a box: carries out a close of `window` that the user asked for
// while it took no input (the window system holds a close request with the input, and a box
// over the window would swallow it), and drops the rest of that input, clicks and keys meant
// for a window that could not take them, which the box would keep from the window anyway.
// Returns true when the window is closed now, or was closed before (during the wait for a
// listing): it then shows no box.
bool carryOutPendingClose(QWidget* window);

} // namespace ambrel
