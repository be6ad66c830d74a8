#pragma once

#include "filesystem.h"
#include "volumes.h"

#include <memory>
#include <optional>

namespace ambrel {

// One scan of a folder for the two lists within one event: the folder list and the file list
// of a folder change (and of start-up) list the same folder one after the other. The last
// good listing is kept and handed to the next reader of the same folder, once, unless
// forget() comes first, which the window layer calls whenever the program is about to wait
// for input, so the next folder change or filter toggle sees the disk as it is then. A
// failed listing is never kept. Used from the user-interface thread only.
class SharedScanFileSystem final : public FileSystem
{
public:
    explicit SharedScanFileSystem(std::shared_ptr<const FileSystem> inner);
    Listing list(const QByteArray& folder) const override;
    void forget() const;

private:
    std::shared_ptr<const FileSystem> m_inner;
    mutable QByteArray m_folder;
    mutable std::optional<Listing> m_kept;
};

// The same for the volumes: the drive list and the folder list both want them at start-up.
class SharedVolumeSource final : public VolumeSource
{
public:
    explicit SharedVolumeSource(std::shared_ptr<const VolumeSource> inner);
    std::vector<Volume> volumes() const override;
    void forget() const;

private:
    std::shared_ptr<const VolumeSource> m_inner;
    mutable std::optional<std::vector<Volume>> m_kept;
};

} // namespace ambrel
