#include "clocktext.h"

#include <algorithm>

#include <time.h>

#ifdef _WIN32
#include "../platform/windows/winapi.h"
#endif

namespace ambrel {

namespace {

constexpr QStringView kTimePrefix = u"Current time: ";
constexpr QStringView kDatePrefix = u"Current date: ";
constexpr qsizetype kTimeLength = 8; // hh:mm:ss
constexpr qsizetype kDateLength = 10; // mm-dd-yyyy

// Writes `v` as `width` decimal digits with leading zeros from `at` on.
void putDigits(char16_t* at, int v, int width)
{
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

// The clock's texts are made on every tick: straight into a buffer of their final size, no
// format string to parse.
template <typename Value>
QString compose(QStringView prefix, qsizetype length, void (*write)(char16_t*, Value), Value value)
{
    QString out(prefix.size() + length, Qt::Uninitialized);
    char16_t* at = reinterpret_cast<char16_t*>(out.data());
    std::copy(prefix.utf16(), prefix.utf16() + prefix.size(), at);
    write(at + prefix.size(), value);
    return out;
}

void writeCaption(char16_t* at, QStringView prefix)
{
    std::copy(prefix.utf16(), prefix.utf16() + prefix.size(), at);
}

} // namespace

const SystemClock::Local& SystemClock::now() const
{
#ifdef _WIN32
    // Windows applies a change of time zone to GetLocalTime by itself.
    SYSTEMTIME st {};
    GetLocalTime(&st);
    std::tm& local = m_local.time;
    if (m_converted && local.tm_sec == st.wSecond && local.tm_min == st.wMinute && local.tm_hour == st.wHour
        && local.tm_mday == st.wDay && local.tm_mon == st.wMonth - 1 && local.tm_year == st.wYear - 1900)
        return m_local;
    local = {};
    local.tm_year = st.wYear - 1900;
    local.tm_mon = st.wMonth - 1;
    local.tm_mday = st.wDay;
    local.tm_hour = st.wHour;
    local.tm_min = st.wMinute;
    local.tm_sec = st.wSecond;
#else
    timespec real {};
    ::clock_gettime(CLOCK_REALTIME, &real);
    // Within one second every reading converts to the same local time: convert once a
    // second, and look at the zone then, which is as often as it needs to be read.
    if (m_converted && real.tv_sec == m_convertedSecond)
        return m_local;
    // Re-reads TZ, and /etc/localtime when it has changed; localtime_r alone never does.
    ::tzset();
    ::localtime_r(&real.tv_sec, &m_local.time);
    m_convertedSecond = real.tv_sec;
#endif
    m_converted = true;
    m_local.timeCaption = ClockCaption::time(m_local.time);
    m_local.dateCaption = ClockCaption::date(m_local.time);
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

QString timeText(QTime time)
{
    return compose({}, kTimeLength, &writeTime, time);
}

ClockCaption::ClockCaption(QTime time)
    : m_size(kTimePrefix.size() + kTimeLength)
{
    writeCaption(m_text, kTimePrefix);
    writeTime(m_text + kTimePrefix.size(), time);
}

ClockCaption::ClockCaption(QDate date)
    : m_size(kDatePrefix.size() + kDateLength)
{
    writeCaption(m_text, kDatePrefix);
    writeDate(m_text + kDatePrefix.size(), date);
}

ClockCaption ClockCaption::time(const std::tm& local)
{
    ClockCaption c;
    c.m_size = kTimePrefix.size() + kTimeLength;
    writeCaption(c.m_text, kTimePrefix);
    // A leap second reads as the last second of its minute.
    writeTime(c.m_text + kTimePrefix.size(), local.tm_hour, local.tm_min, std::min(local.tm_sec, 59));
    return c;
}

ClockCaption ClockCaption::date(const std::tm& local)
{
    ClockCaption c;
    c.m_size = kDatePrefix.size() + kDateLength;
    writeCaption(c.m_text, kDatePrefix);
    writeDate(c.m_text + kDatePrefix.size(), local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return c;
}

} // namespace ambrel
