// SPDX-License-Identifier: MIT

#include "core/clock/clocktext.h"

#include <algorithm>

namespace ambrel {

namespace {

constexpr QStringView kTimePrefix = u"Current time: ";
constexpr QStringView kDatePrefix = u"Current date: ";
// Either prefix has 14 characters, so the date caption takes 14 + 10 = 24 units and fills m_text
// to the end; a longer prefix or form needs a larger buffer.
constexpr qsizetype kTimeLength = 8; // hh:mm:ss
constexpr qsizetype kDateLength = 10; // mm-dd-yyyy

// Writes `v` as `width` decimal digits with leading zeros from `at` on.
void putDigits(char16_t* at, int v, int width)
{
    // Runs from the last digit to the first: 7 at width 2 gives '7', then '0'. Digits beyond the
    // width are dropped.
    for (int i = width - 1; i >= 0; --i, v /= 10)
        at[i] = char16_t(u'0' + v % 10);
}

void writeTime(char16_t* at, int hour, int minute, int second)
{
    putDigits(at, hour, 2);
    at[2] = u':';
    putDigits(at + 3, minute, 2);
    at[5] = u':';
    putDigits(at + 6, second, 2);
}

void writeTime(char16_t* at, QTime time)
{
    writeTime(at, time.hour(), time.minute(), time.second());
}

void writeDate(char16_t* at, int year, int month, int day)
{
    putDigits(at, month, 2);
    at[2] = u'-';
    putDigits(at + 3, day, 2);
    at[5] = u'-';
    putDigits(at + 6, year % 10000, 4);
}

void writeDate(char16_t* at, QDate date)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day); // one conversion from the day number, not three
    writeDate(at, year, month, day);
}

void writeCaption(char16_t* at, QStringView prefix)
{
    std::copy(prefix.utf16(), prefix.utf16() + prefix.size(), at);
}

} // namespace

// Returns a reference to the one cached reading, which the next call may overwrite. The cache is
// changed without a lock although the method is const, so calls on one clock must not overlap.
const SystemClock::Local& SystemClock::now() const
{
    const std::tm t = m_readLocalTime();
    std::tm& local = m_local.time;
    // Only the fields that the getters and captions use are compared, the seconds first as they
    // change most often. m_converted makes the first call fill the cache, whatever the fields hold
    // before it.
    if (m_converted && local.tm_sec == t.tm_sec && local.tm_min == t.tm_min && local.tm_hour == t.tm_hour
        && local.tm_mday == t.tm_mday && local.tm_mon == t.tm_mon && local.tm_year == t.tm_year)
        return m_local;
    local = t;
    m_converted = true;
    m_local.timeCaption = ClockCaption::time(local);
    m_local.dateCaption = ClockCaption::date(local);
    return m_local;
}

QTime SystemClock::currentTime() const
{
    const std::tm& t = now().time;
    // A leap second reads as the last second of its minute.
    return QTime(t.tm_hour, t.tm_min, std::min(t.tm_sec, 59));
}

QDate SystemClock::currentDate() const
{
    const std::tm& t = now().time;
    // std::tm counts years from 1900 and months from 0: 124, 0 and 5 give 5 January 2024.
    return QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

ClockCaption SystemClock::currentTimeCaption() const
{
    return now().timeCaption;
}

ClockCaption SystemClock::currentDateCaption() const
{
    return now().dateCaption;
}

// Sets the full size although only the prefix is written, so whoever uses this constructor must
// fill the remaining `length` units before the caption is read.
ClockCaption::ClockCaption(QStringView prefix, qsizetype length)
    : m_size(prefix.size() + length)
{
    writeCaption(m_text, prefix);
}

ClockCaption::ClockCaption(QTime time)
    : ClockCaption(kTimePrefix, kTimeLength)
{
    writeTime(m_text + kTimePrefix.size(), time);
}

ClockCaption::ClockCaption(QDate date)
    : ClockCaption(kDatePrefix, kDateLength)
{
    writeDate(m_text + kDatePrefix.size(), date);
}

ClockCaption ClockCaption::time(const std::tm& local)
{
    ClockCaption c(kTimePrefix, kTimeLength);
    // A leap second reads as the last second of its minute.
    writeTime(c.m_text + kTimePrefix.size(), local.tm_hour, local.tm_min, std::min(local.tm_sec, 59));
    return c;
}

ClockCaption ClockCaption::date(const std::tm& local)
{
    ClockCaption c(kDatePrefix, kDateLength);
    // The same shift from std::tm's counting as in currentDate(), so that caption and date agree.
    writeDate(c.m_text + kDatePrefix.size(), local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return c;
}

} // namespace ambrel
