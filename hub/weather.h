#pragma once
// The weather line of the main window: a search engine's result page for the
// city's weather (host: setting "Hub/WeatherSearchHost"), cut down to city,
// weather, temperature and wind, with a picture per weather word.
#include <QString>

class QLabel;

namespace mosvel::hub {

inline const QString kWeatherHostSetting = QStringLiteral("Hub/WeatherSearchHost");
inline const QString kWeatherHostDefault = QStringLiteral("https://www.so.com");

struct WeatherReport {
    QString text;   // four lines, "" when the page held no report
    QString word;   // weather word for the first picture
    QString first;  // the earlier weather of "A转B" (A), else the same as word
};
// The report cut out of a result page; none from a page without the live
// table (">实时：<").
WeatherReport ParseWeatherPage(const QString &page, const QString &city);
// The request address for the city ("" without a host).
QString WeatherUrl(const QString &host, const QString &city);
// The shipped picture of a weather word ("" when none ships under exactly
// that name; the word never becomes part of a path).
QString WeatherPicture(const QString &word, const QString &picFolder);

// Fetches and shows the report: pictures and label stay hidden unless the
// display is on (`displayOn`) and a report came. Returns the report text.
QString ShowWeather(QLabel *pic0, QLabel *pic1, QLabel *label, const QString &city, bool displayOn);

} // namespace mosvel::hub
