#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

namespace mosvel::hub {

// Rows "MMDD" + name, searched in order; a name may start with a space.
const QStringList &LunarFestivalRows();
const QStringList &GregorianFestivalRows();

// Year (no leading zeros) + two-digit month + two-digit day: "20201001".
QString GregorianDayKey(const QDate &date);
// "八月十五" -> "0815"; "" for a leap month or a text naming no month or day.
QString LunarDayKey(const QString &lunarMonthDay);
// Names of the day's festivals, lunar first, joined directly, untrimmed.
QString FestivalText(const QDate &date);

} // namespace mosvel::hub
