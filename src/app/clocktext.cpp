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
constexpr qsizetype kTimeLength = 8;  // hh:mm:ss
constexpr qsizetype kDateLength = 10; // mm-dd-yyyy

// Writes `v` as `width` decimal digits with leading zeros from `at` on.
void putDigits(char16_t* at, int v, int width)
{
    for (int i = width - 1; i >= 0; --i, v /= 10)
        at[i] = char16_t(u'0' + v % 10);
}

void writeTime(char16_t* at, QTime time)
{
    putDigits(at, time.hour(), 2);
    at[2] = u':';
    putDigits(at + 3, time.minute(), 2);
    at[5] = u':';
    putDigits(at + 6, time.second(), 2);
}

void writeDate(char16_t* at, QDate date)
{
    putDigits(at, date.month(), 2);
    at[2] = u'-';
    putDigits(at + 3, date.day(), 2);
    at[5] = u'-';
    putDigits(at + 6, date.year() % 10000, 4);
}

// The clock's texts are made on every tick: straight into a buffer of their final size, no
// format string to parse.
template <typename Value> QString compose(QStringView prefix, qsizetype length, void (*write)(char16_t*, Value),
                                          Value value)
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

std::tm SystemClock::now() const
{
#ifdef _WIN32
    // Windows applies a change of time zone to GetLocalTime by itself.
    SYSTEMTIME st {};
    GetLocalTime(&st);
    std::tm local {};
    local.tm_year = st.wYear - 1900;
    local.tm_mon = st.wMonth - 1;
    local.tm_mday = st.wDay;
    local.tm_hour = st.wHour;
    local.tm_min = st.wMinute;
    local.tm_sec = st.wSecond;
    return local;
#else
    timespec real {};
    ::clock_gettime(CLOCK_REALTIME, &real);
    // Within one second every reading converts to the same local time: convert once a
    // second, and look at the zone then, which is as often as it needs to be read.
    if (!m_converted || real.tv_sec != m_convertedSecond) {
        // Re-reads TZ, and /etc/localtime when it has changed; localtime_r alone never does.
        ::tzset();
        ::localtime_r(&real.tv_sec, &m_local);
        m_convertedSecond = real.tv_sec;
        m_converted = true;
    }
    return m_local;
#endif
}

QTime SystemClock::currentTime() const
{
    const std::tm t = now();
    // A leap second reads as the last second of its minute.
    return QTime(t.tm_hour, t.tm_min, std::min(t.tm_sec, 59));
}

QDate SystemClock::currentDate() const
{
    const std::tm t = now();
    return QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

QString timeText(QTime time)
{
    return compose({}, kTimeLength, &writeTime, time);
}

QString dateText(QDate date)
{
    return compose({}, kDateLength, &writeDate, date);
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

ClockCaption timeCaption(QTime time)
{
    return ClockCaption(time);
}

ClockCaption dateCaption(QDate date)
{
    return ClockCaption(date);
}

} // namespace ambrel
