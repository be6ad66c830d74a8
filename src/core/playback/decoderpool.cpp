// SPDX-License-Identifier: MIT

#include "core/playback/decoderpool.h"

namespace ambrel {

DecoderPool::DecoderPool(QByteArray program)
    : m_program(std::move(program))
{
}

std::unique_ptr<DecoderProcess> DecoderPool::take(QString* error)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_spare)
            return std::move(m_spare);
    }
    return startDecoderProcess(m_program, error);
}

void DecoderPool::refill()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_spare)
            return;
    }
    // Started outside the lock: take() never waits for a start it does not need.
    QString error;
    std::unique_ptr<DecoderProcess> started = startDecoderProcess(m_program, &error);
    std::lock_guard lock(m_mutex);
    if (!m_spare)
        m_spare = std::move(started);
}

void DecoderPool::drain()
{
    std::unique_ptr<DecoderProcess> spare;
    std::lock_guard lock(m_mutex);
    spare = std::move(m_spare);
}

} // namespace ambrel
