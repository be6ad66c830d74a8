// SPDX-License-Identifier: MIT

#pragma once

#include "core/playback/decoderprocess.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>

namespace ambrel {

// Keeps one decoder helper started ahead of need, so that no play waits for a process to
// start: take() hands it out, refill() starts the next. A spare helper waits for its file
// without waking. Shared by the service's worker and the plays' threads.
class DecoderPool
{
public:
    explicit DecoderPool(QByteArray program);

    // The spare helper, or one started now when there is none.
    std::unique_ptr<DecoderProcess> take(QString* error);

    // Starts a spare when there is none; called where no play waits for it.
    void refill();

    // Ends the spare, if there is one.
    void drain();

private:
    const QByteArray m_program;
    std::mutex m_mutex;
    std::unique_ptr<DecoderProcess> m_spare; // under m_mutex
};

} // namespace ambrel
