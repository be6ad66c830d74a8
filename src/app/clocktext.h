#pragma once

#include <QDate>
#include <QString>
#include <QTime>

namespace ambrel {

// The local clock, as a seam: tests set the time they want to see.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QTime currentTime() const = 0;
    virtual QDate currentDate() const = 0;
};

class SystemClock final : public Clock
{
public:
    QTime currentTime() const override { return QTime::currentTime(); }
    QDate currentDate() const override { return QDate::currentDate(); }
};

// Fixed forms that do not follow the locale: "hh:mm:ss" on the 24-hour clock, "mm-dd-yyyy".
QString timeText(QTime time);
QString dateText(QDate date);

QString timeCaption(QTime time); // "Current time: " + timeText
QString dateCaption(QDate date); // "Current date: " + dateText

} // namespace ambrel
