// SPDX-License-Identifier: MIT

#include "core/browse/sharedscan.h"

namespace ambrel {

SharedScanFileSystem::SharedScanFileSystem(std::shared_ptr<const FileSystem> inner, std::function<void()> keeping)
    : m_inner(std::move(inner))
    , m_keeping(std::move(keeping))
{
}

Listing SharedScanFileSystem::list(const QByteArray& folder) const
{
    if (m_kept && m_folder == folder) {
        // The second reader is the last one an event has (the file list after the folder
        // list): it takes the listing itself rather than a copy of 100,000 names.
        Listing taken = std::move(*m_kept);
        drop();
        return taken;
    }
    Listing listing = m_inner->list(folder);
    if (listing.ok)
        keep(folder, listing);
    else
        drop();
    return listing;
}

void SharedScanFileSystem::keep(const QByteArray& folder, const Listing& listing) const
{
    m_folder = folder;
    m_kept = listing;
    // Once armed, the forget() to come covers whatever is kept until then.
    if (!m_armed && m_keeping) {
        m_armed = true;
        m_keeping();
    }
}

void SharedScanFileSystem::drop() const
{
    m_kept.reset();
    m_folder.clear();
}

void SharedScanFileSystem::forget() const
{
    drop();
    m_armed = false;
}

SharedVolumeSource::SharedVolumeSource(std::shared_ptr<const VolumeSource> inner, std::function<void()> keeping)
    : m_inner(std::move(inner))
    , m_keeping(std::move(keeping))
{
}

std::vector<Volume> SharedVolumeSource::volumes() const
{
    if (!m_kept) {
        m_kept = m_inner->volumes();
        if (!m_armed && m_keeping) {
            m_armed = true;
            m_keeping();
        }
    }
    return *m_kept;
}

void SharedVolumeSource::forget() const
{
    m_kept.reset();
    m_armed = false;
}

} // namespace ambrel
