// SPDX-License-Identifier: MIT

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ambrel {

// Single-producer, single-consumer ring of stereo float frames: the service's worker writes,
// the audio callback reads, neither ever waits for the other.
class FrameRing
{
public:
    explicit FrameRing(std::size_t capacityFrames);

    std::size_t capacity() const { return m_mask + 1; }
    std::size_t readable() const;
    std::size_t writable() const;

    // Both return the frames actually moved.
    std::size_t write(const float* frames, std::size_t count);
    std::size_t read(float* frames, std::size_t count);

private:
    std::vector<float> m_data;
    std::size_t m_mask;
    std::atomic<std::uint64_t> m_written { 0 };
    std::atomic<std::uint64_t> m_read { 0 };
};

} // namespace ambrel
