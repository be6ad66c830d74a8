#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <chrono>
#include <ctime>

namespace ambrel {

// The local clock, as a seam: tests set the time they want to see.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QTime currentTime() const = 0;
    virtual QDate currentDate() const = 0;
};

// The system's local time. The C library's idea of the time zone is read once and then
// refreshed at most once a second (a changed TZ or /etc/localtime shows within a second),
// not on every reading as QTime::currentTime() does: that costs a stat of /etc/localtime
// per reading, which at the clock's tick rate is most of the program's idle work.
class SystemClock final : public Clock
{
public:
    QTime currentTime() const override;
    QDate currentDate() const override;

private:
    std::tm now() const;
    mutable bool m_zoneRead = false;
    mutable std::chrono::steady_clock::time_point m_zoneReadAt;
};

// Fixed forms that do not follow the locale: "hh:mm:ss" on the 24-hour clock, "mm-dd-yyyy".
QString timeText(QTime time);
QString dateText(QDate date);

QString timeCaption(QTime time); // "Current time: " + timeText
QString dateCaption(QDate date); // "Current date: " + dateText

} // namespace ambrel
