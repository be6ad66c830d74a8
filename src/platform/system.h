// SPDX-License-Identifier: MIT

#pragma once

#include "core/browse/filesystem.h"
#include "core/browse/volumes.h"

#include <QByteArray>

#include <memory>

namespace ambrel {

// What the program takes from the platform it runs on, one maker per seam. Each platform
// folder (posix/, windows/) implements these in its system.cpp; CMake builds one of them.

// The platform's own file system, unbounded: the caller wraps it in a BoundedFileSystem.
std::shared_ptr<const FileSystem> makeSystemFileSystem();

// The volumes the drive list offers.
std::shared_ptr<const VolumeSource> makeSystemVolumeSource();

// The program's working folder in native bytes: where the lists start.
QByteArray systemWorkingFolder();

} // namespace ambrel
