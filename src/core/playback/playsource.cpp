// SPDX-License-Identifier: MIT

#include "core/playback/playsource.h"

#include "core/playback/decodestream.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace ambrel {

namespace {

constexpr std::size_t kDecodeFrames = 1024;

} // namespace

std::shared_ptr<PlaySource> PlaySource::start(QByteArray path, const Setup& setup, std::shared_ptr<Doorbell> bell)
{
    auto source = std::shared_ptr<PlaySource>(new PlaySource);
    std::thread([source, path = std::move(path), setup, bell = std::move(bell)] {
        source->run(path, setup, *bell);
    }).detach();
    return source;
}

PlaySource::State PlaySource::state(QString* error, int* sampleRate)
{
    std::lock_guard lock(m_mutex);
    *error = m_error;
    *sampleRate = m_sampleRate;
    return m_state;
}

std::size_t PlaySource::read(float* frames, std::size_t count, bool* ended)
{
    const bool done = m_ended.load(std::memory_order_acquire);
    const std::size_t got = m_decoded.read(frames, count);
    *ended = done && m_decoded.readable() == 0;
    if (got > 0) {
        std::lock_guard lock(m_mutex);
        m_room.notify_one();
    }
    return got;
}

QString PlaySource::fault()
{
    std::lock_guard lock(m_mutex);
    return m_fault;
}

void PlaySource::abandon()
{
    std::lock_guard lock(m_mutex);
    m_abandoned = true;
    m_room.notify_one();
}

void PlaySource::fail(const QString& error, Doorbell& bell)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_abandoned)
            return;
        m_state = State::Failed;
        m_error = error;
    }
    ring(bell);
}

void PlaySource::run(const QByteArray& path, const Setup& setup, Doorbell& bell)
{
    QString error;
    SoundFile file = setup.open(path, &error);
    if (!file.isOpen())
        return fail(error, bell);
    {
        std::lock_guard lock(m_mutex);
        if (m_abandoned)
            return;
    }
    std::unique_ptr<DecoderProcess> helper = setup.decoders->take(&error);
    if (helper && !helper->hand(file)) {
        // The spare had gone (ended from outside): one more, started now.
        helper = setup.decoders->take(&error);
        if (helper && !helper->hand(file)) {
            helper.reset();
            error = QStringLiteral("the decoder could not be handed the file");
        }
    }
    file.reset();
    if (!helper)
        return fail(error, bell);
    DecodeStream stream(std::move(helper), setup.stallLimit);
    if (!stream.open(&error))
        return fail(error, bell);
    {
        std::lock_guard lock(m_mutex);
        m_sampleRate = stream.sampleRate();
    }
    // Enough for the head start at the device's rate, if the ring holds that much.
    const std::size_t ready = std::min(m_decoded.capacity() - kDecodeFrames,
                                       static_cast<std::size_t>(static_cast<std::int64_t>(setup.headStartFrames)
                                                                * m_sampleRate / std::max(1, setup.deviceRate))
                                           + kDecodeFrames);
    std::vector<float> buffer(kDecodeFrames * 2);
    bool announced = false;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_room.wait(lock, [&] { return m_abandoned || m_decoded.writable() >= kDecodeFrames; });
            if (m_abandoned)
                return;
        }
        const std::int64_t n = stream.read(buffer.data(), kDecodeFrames, &error);
        if (n > 0)
            m_decoded.write(buffer.data(), static_cast<std::size_t>(n));
        else
            m_ended.store(true, std::memory_order_release);
        if (n < 0 && announced) {
            {
                std::lock_guard lock(m_mutex);
                m_fault = error;
            }
            ring(bell);
            return;
        }
        if (n < 0)
            return fail(error, bell);
        if (!announced && (n == 0 || m_decoded.readable() >= ready)) {
            {
                std::lock_guard lock(m_mutex);
                m_state = State::Ready;
            }
            ring(bell);
            announced = true;
        }
        if (n == 0)
            return;
    }
}

void PlaySource::ring(Doorbell& bell)
{
    {
        std::lock_guard lock(bell.mutex);
        bell.sourceRang = true;
    }
    bell.wake.notify_all();
}

} // namespace ambrel
