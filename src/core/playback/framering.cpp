// SPDX-License-Identifier: MIT

#include "core/playback/framering.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ambrel {

// Two counters that only grow say how far each side has got: their difference is the fill level,
// and the mask turns either into a slot. Each side stores its own counter with release after
// copying, and the other loads it with acquire, so samples are visible before they are counted.
// The capacity is rounded up to a power of two for the mask to work: 3 becomes 4.
FrameRing::FrameRing(std::size_t capacityFrames)
    : m_mask(std::bit_ceil(std::max<std::size_t>(capacityFrames, 2)) - 1)
{
    m_data.resize((m_mask + 1) * 2);
}

std::size_t FrameRing::readable() const
{
    return static_cast<std::size_t>(m_written.load(std::memory_order_acquire) - m_read.load(std::memory_order_acquire));
}

std::size_t FrameRing::writable() const
{
    return capacity() - readable();
}

std::size_t FrameRing::write(const float* frames, std::size_t count)
{
    const std::uint64_t w = m_written.load(std::memory_order_relaxed);
    const std::size_t n
        = std::min(count, capacity() - static_cast<std::size_t>(w - m_read.load(std::memory_order_acquire)));
    const std::size_t start = static_cast<std::size_t>(w) & m_mask;
    // With capacity 8, start 6 and n 5, two frames fill the end and three wrap to the front.
    const std::size_t first = std::min(n, capacity() - start);
    std::memcpy(m_data.data() + start * 2, frames, first * 2 * sizeof(float));
    std::memcpy(m_data.data(), frames + first * 2, (n - first) * 2 * sizeof(float));
    m_written.store(w + n, std::memory_order_release);
    return n;
}

std::size_t FrameRing::read(float* frames, std::size_t count)
{
    const std::uint64_t r = m_read.load(std::memory_order_relaxed);
    const std::size_t n = std::min(count, static_cast<std::size_t>(m_written.load(std::memory_order_acquire) - r));
    const std::size_t start = static_cast<std::size_t>(r) & m_mask;
    const std::size_t first = std::min(n, capacity() - start);
    std::memcpy(frames, m_data.data() + start * 2, first * 2 * sizeof(float));
    std::memcpy(frames + first * 2, m_data.data(), (n - first) * 2 * sizeof(float));
    // Stored after the copy, because the writer may overwrite these slots once it sees the new
    // count.
    m_read.store(r + n, std::memory_order_release);
    return n;
}

} // namespace ambrel
