// SPDX-License-Identifier: MIT

#pragma once

#include "decoder/decoder.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

// A sound file's bytes in memory the caller keeps alive, for the decoder's tests and fuzzer.
class MemorySource final : public ambrel::SoundSource
{
public:
    MemorySource(const void* data, std::size_t size)
        : m_data(static_cast<const unsigned char*>(data))
        , m_size(static_cast<std::int64_t>(size))
    {
    }
    std::int64_t size() override { return m_size; }
    std::int64_t seek(std::int64_t offset, int whence) override
    {
        // SEEK_SET, like any whence other than the two below, counts from the start.
        std::int64_t base = 0;
        if (whence == SEEK_CUR)
            base = m_pos;
        else if (whence == SEEK_END)
            base = m_size;
        // libsndfile passes header numbers through unchecked: a seek may be anywhere.
        std::int64_t target = 0;
        // The sum is checked before its range, as an overflowed target means nothing. With 100
        // bytes, SEEK_END and -10 give 90, 0 gives 100, which is allowed, and 1 fails, leaving the
        // position unchanged.
        if (__builtin_add_overflow(base, offset, &target) || target < 0 || target > m_size)
            return -1;
        m_pos = target;
        return m_pos;
    }
    std::int64_t read(void* into, std::int64_t count) override
    {
        // At position 90 of 100, a count of 20 gives 10; at the end, or for a negative count, 0.
        const std::int64_t n = std::max<std::int64_t>(0, std::min(count, m_size - m_pos));
        // An empty source may hold a null pointer, which memcpy must not get even for zero bytes.
        if (n > 0)
            std::memcpy(into, m_data + m_pos, static_cast<size_t>(n));
        m_pos += n;
        return n;
    }
    std::int64_t tell() override { return m_pos; }

private:
    const unsigned char* m_data;
    std::int64_t m_size;
    // Stays within 0 to m_size, so m_size - m_pos is never negative.
    std::int64_t m_pos = 0;
};

// error must not be null: it is overwritten on success too.
inline std::unique_ptr<ambrel::Decoder> decodeMemory(const void* data, std::size_t size, QString* error)
{
    std::string why;
    auto decoder = ambrel::Decoder::open(std::make_unique<MemorySource>(data, size), &why);
    *error = QString::fromStdString(why);
    return decoder;
}
