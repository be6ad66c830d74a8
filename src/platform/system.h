// SPDX-License-Identifier: MIT

#pragma once

#include "core/browse/filesystem.h"
#include "core/browse/volumes.h"

#include <QByteArray>

#include <ctime>
#include <memory>

namespace ambrel {

class SoundService;

// What the program takes from the platform it runs on, one maker per seam. Each platform
// folder (posix/, windows/) implements these in its system.cpp; CMake builds one of them.
// The sound service is the build's choice, made by CMake as well (AMBREL_SOUND).

// The platform's own file system, unbounded: the caller wraps it in a BoundedFileSystem.
std::shared_ptr<const FileSystem> makeSystemFileSystem();

// The volumes the drive list offers.
std::shared_ptr<const VolumeSource> makeSystemVolumeSource();

// The program's working folder in native bytes: where the lists start.
QByteArray systemWorkingFolder();

// The system clock's current local time, broken down as the C library does it. Every call
// reads the clock; a change of time zone shows within a second.
std::tm systemLocalTime();

// Whether the toolkit's font database may be filled on a thread other than the user
// interface's, so that start-up work can run beside the window's construction.
bool systemFontsLoadOffThread();

// Asks for the toolkit's own event loop where the platform's default is another one (GLib's
// on Linux); called before the application object makes its loop. True when the process's
// environment was changed for it: the caller then calls forgetEventLoopChoice() once the loop
// exists, so that programs started from this one get the default.
bool chooseToolkitEventLoop();
void forgetEventLoopChoice();

// The sound service the program plays through: the SDL service, or on Windows, when so
// built, the system's own sound routine.
std::unique_ptr<SoundService> makeProgramSoundService();

} // namespace ambrel
