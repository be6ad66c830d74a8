// SPDX-License-Identifier: MIT

#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <ctime>

namespace ambrel {

// A label text of the clock, in a buffer of its own: the clock makes two on every tick,
// and a caption that has not changed since the last tick costs no string.
class ClockCaption
{
public:
    explicit ClockCaption(QTime time); // "Current time: " + hh:mm:ss on the 24-hour clock
    explicit ClockCaption(QDate date); // "Current date: " + mm-dd-yyyy
    // The same from a broken-down local time, as the C library gives it.
    static ClockCaption time(const std::tm& local);
    static ClockCaption date(const std::tm& local);
    operator QStringView() const { return QStringView(m_text, m_size); }
    QString toString() const { return QStringView(*this).toString(); }

private:
    ClockCaption(QStringView prefix, qsizetype length); // the prefix written, the rest to come
    char16_t m_text[24] {};
    qsizetype m_size = 0;
};

// The local clock, as a seam: tests set the time they want to see.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QTime currentTime() const = 0;
    virtual QDate currentDate() const = 0;
    // One reading of the clock each, as the clock labels show it. A clock that can make
    // these more cheaply than from a QTime or QDate does so.
    virtual ClockCaption currentTimeCaption() const { return ClockCaption(currentTime()); }
    virtual ClockCaption currentDateCaption() const { return ClockCaption(currentDate()); }
};

// The system's local time. Every reading reads the system clock through the reader it is given
// (the platform's, which looks at the time zone once a second). Both captions are made when a
// reading shows a new second, and a reading within the same second hands back what was made then.
class SystemClock final : public Clock
{
public:
    using LocalTimeReader = std::tm (*)();
    explicit SystemClock(LocalTimeReader readLocalTime)
        : m_readLocalTime(readLocalTime)
    {
    }
    QTime currentTime() const override;
    QDate currentDate() const override;
    ClockCaption currentTimeCaption() const override;
    ClockCaption currentDateCaption() const override;

private:
    struct Local {
        std::tm time {};
        ClockCaption timeCaption = ClockCaption(QTime(0, 0));
        ClockCaption dateCaption = ClockCaption(QDate(1970, 1, 1));
    };
    const Local& now() const;
    LocalTimeReader m_readLocalTime;
    mutable bool m_converted = false;
    mutable Local m_local;
};

} // namespace ambrel
