#include "sharedscan.h"

namespace ambrel {

SharedScanFileSystem::SharedScanFileSystem(std::shared_ptr<const FileSystem> inner)
    : m_inner(std::move(inner))
{
}

Listing SharedScanFileSystem::list(const QByteArray& folder) const
{
    if (m_kept && m_folder == folder) {
        // The second reader is the last one an event has (the file list after the folder
        // list): it takes the listing itself rather than a copy of 100,000 names.
        Listing taken = std::move(*m_kept);
        forget();
        return taken;
    }
    Listing listing = m_inner->list(folder);
    if (listing.ok) {
        m_folder = folder;
        m_kept = listing;
    } else {
        forget();
    }
    return listing;
}

void SharedScanFileSystem::forget() const
{
    m_kept.reset();
    m_folder.clear();
}

SharedVolumeSource::SharedVolumeSource(std::shared_ptr<const VolumeSource> inner)
    : m_inner(std::move(inner))
{
}

std::vector<Volume> SharedVolumeSource::volumes() const
{
    if (!m_kept)
        m_kept = m_inner->volumes();
    return *m_kept;
}

void SharedVolumeSource::forget() const
{
    m_kept.reset();
}

} // namespace ambrel
