// SPDX-License-Identifier: MIT

#include "core/playback/playsource.h"

#include "core/playback/decodestream.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace ambrel {

namespace {

constexpr std::size_t kDecodeFrames = 1024;

// The decoded frames a source holds: 32,768 (0.68 s at 48 kHz), and for a faster file a
// quarter of a second, so that the worker's rounds, 5 ms apart, always find more than a
// round's worth; 8 MiB at the fastest rate (the ring rounds up to a power of two).
std::size_t decodedRingFrames(int rate)
{
    return std::max<std::size_t>(1 << 15, static_cast<std::size_t>(rate) / 4);
}

} // namespace

std::shared_ptr<PlaySource> PlaySource::start(QByteArray path, const Setup& setup, std::shared_ptr<Doorbell> bell)
{
    auto source = std::shared_ptr<PlaySource>(new PlaySource);
    {
        std::lock_guard lock(setup.opens->mutex);
        const auto [slot, fresh] = setup.opens->takers.try_emplace(path);
        slot->second = source;
        // The file did not answer an earlier play and may still be stuck in the kernel: this
        // play waits on that open rather than leave one more thread stuck beside it.
        if (!fresh)
            return source;
    }
    std::thread([path = std::move(path), setup, bell = std::move(bell)] { openFile(path, setup, *bell); }).detach();
    return source;
}

void PlaySource::openFile(const QByteArray& path, const Setup& setup, Doorbell& bell)
{
    QString error;
    SoundFile file = setup.open(path, &error);
    std::shared_ptr<PlaySource> taker;
    {
        std::lock_guard lock(setup.opens->mutex);
        const auto slot = setup.opens->takers.find(path);
        taker = slot->second.lock();
        setup.opens->takers.erase(slot);
    }
    if (!taker)
        return; // no one wants the file any more
    if (!file.isOpen())
        return taker->fail(error, bell);
    taker->run(std::move(file), setup, bell);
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
    const std::size_t got = m_decoded->read(frames, count);
    *ended = done && m_decoded->readable() == 0;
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

void PlaySource::run(SoundFile file, const Setup& setup, Doorbell& bell)
{
    QString error;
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
    m_decoded = std::make_unique<FrameRing>(decodedRingFrames(m_sampleRate));
    FrameRing& decoded = *m_decoded;
    // Enough for the head start at the device's rate, if the ring holds that much.
    const std::size_t ready = std::min(decoded.capacity() - kDecodeFrames,
                                       static_cast<std::size_t>(static_cast<std::int64_t>(setup.headStartFrames)
                                                                * m_sampleRate / std::max(1, setup.deviceRate))
                                           + kDecodeFrames);
    std::vector<float> buffer(kDecodeFrames * 2);
    bool announced = false;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_room.wait(lock, [&] { return m_abandoned || decoded.writable() >= kDecodeFrames; });
            if (m_abandoned)
                return;
        }
        const std::int64_t n = stream.read(buffer.data(), kDecodeFrames, &error);
        if (n > 0)
            decoded.write(buffer.data(), static_cast<std::size_t>(n));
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
        if (!announced && (n == 0 || decoded.readable() >= ready)) {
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
