#include "clocktext.h"

namespace ambrel {

namespace {

QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

QString timeText(QTime time)
{
    return twoDigits(time.hour()) + u':' + twoDigits(time.minute()) + u':' + twoDigits(time.second());
}

QString dateText(QDate date)
{
    return twoDigits(date.month()) + u'-' + twoDigits(date.day()) + u'-'
        + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString timeCaption(QTime time)
{
    return QStringLiteral("Current time: ") + timeText(time);
}

QString dateCaption(QDate date)
{
    return QStringLiteral("Current date: ") + dateText(date);
}

} // namespace ambrel
