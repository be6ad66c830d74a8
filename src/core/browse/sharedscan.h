// SPDX-License-Identifier: MIT

#pragma once

#include "core/browse/filesystem.h"
#include "core/browse/volumes.h"

#include <functional>
#include <memory>
#include <optional>

namespace ambrel {

// One scan of a folder for the two lists within one event: the folder list and the file list
// of a folder change (and of start-up) list the same folder one after the other. The last
// good listing is kept and handed to the next reader of the same folder, once, unless
// forget() comes first, which the window layer calls when the program is next about to wait
// for input, so the next folder change or filter toggle sees the disk as it is then. A
// failed listing is never kept. Used from the user-interface thread only.
//
// `keeping` is called when something is kept while nothing was: the window layer arranges
// for forget() at the next wait then, and an idle program that keeps nothing pays nothing
// per wait.
class SharedScanFileSystem final : public FileSystem
{
public:
    SharedScanFileSystem(std::shared_ptr<const FileSystem> inner, std::function<void()> keeping = {});
    Listing list(const QByteArray& folder) const override;
    void forget() const;

private:
    void keep(const QByteArray& folder, const Listing& listing) const;
    void drop() const;

    std::shared_ptr<const FileSystem> m_inner;
    std::function<void()> m_keeping;
    mutable QByteArray m_folder;
    mutable std::optional<Listing> m_kept;
    mutable bool m_armed = false;
};

// The same for the volumes: the drive list and the folder list both want them at start-up.
class SharedVolumeSource final : public VolumeSource
{
public:
    SharedVolumeSource(std::shared_ptr<const VolumeSource> inner, std::function<void()> keeping = {});
    std::vector<Volume> volumes() const override;
    void forget() const;

private:
    std::shared_ptr<const VolumeSource> m_inner;
    std::function<void()> m_keeping;
    mutable std::optional<std::vector<Volume>> m_kept;
    mutable bool m_armed = false;
};

} // namespace ambrel
