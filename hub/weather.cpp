#include "hub/weather.h"

#include "common/pagecut.h"
#include "hub/hubstate.h"
#include "hub/skins.h"

#include "platform/offthread.h"
#include "platform/registry.h"
#include "platform/webfetch.h"

#include <QDir>
#include <QLabel>
#include <QUrl>

namespace mosvel::hub {

namespace {

QString withoutTags(QString text)
{
    ReplaceBetween(text, QStringLiteral("<"), QStringLiteral(">"), QString());
    return text;
}

const QString kCrLf = QStringLiteral("\r\n");

// Every run of line breaks as one line break, in one pass (replacing pairs
// until none is left takes a pass per halving on a page of many tags).
QString withSingleLineBreaks(const QString &text)
{
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (qsizetype p = text.indexOf(kCrLf); p >= 0; p = text.indexOf(kCrLf, from)) {
        out += QStringView(text).mid(from, p - from + 2);
        from = p + 2;
        while (QStringView(text).mid(from, 2) == kCrLf)
            from += 2;
    }
    out += QStringView(text).mid(from);
    return out;
}

// The first `count` lines of the text (fewer when it has fewer); the report
// reads no further, and a huge page need not be split whole.
QStringList firstLines(const QString &text, int count)
{
    QStringList lines;
    qsizetype from = 0;
    while (lines.size() < count) {
        const qsizetype p = text.indexOf(kCrLf, from);
        lines << text.mid(from, p < 0 ? -1 : p - from);
        if (p < 0)
            break;
        from = p + 2;
    }
    return lines;
}

} // namespace

WeatherReport ParseWeatherPage(const QString &page, const QString &city)
{
    WeatherReport r;
    // The report is the live table's lines: a page without the table (a
    // search page of other results, an error page that still names tomorrow)
    // holds no report, and lines counted from elsewhere would make one up.
    const QString liveTable = QStringLiteral(">实时：<");
    const qsizetype live = page.indexOf(liveTable);
    if (live < 0)
        return r;
    // From the end of the tag that follows the marker.
    const qsizetype tagEnd = page.indexOf(QLatin1Char('>'), live + liveTable.size());
    QString text = page.mid(tagEnd < 0 ? live + liveTable.size() : tagEnd + 1);
    const int tomorrow = text.indexOf(QStringLiteral("明天"));
    text = tomorrow < 0 ? QString() : text.left(tomorrow);
    ReplaceBetween(text, QStringLiteral("<"), QStringLiteral(">"), kCrLf);
    text.remove(QLatin1Char(' '));
    text = withSingleLineBreaks(text);
    const QStringList lines = firstLines(text, 8);
    if (lines.size() < 5)
        return r;

    const QString weather = withoutTags(lines.at(3));
    const int turn = weather.indexOf(QStringLiteral("转"));
    r.first = turn < 0 ? weather : weather.left(turn);
    r.word = turn < 0 ? weather : weather.mid(turn + 1);

    const QString temperature = withoutTags(lines.value(7));
    const int slash = temperature.lastIndexOf(QLatin1Char('/'));
    const QString low = slash < 0 ? temperature : temperature.left(slash);
    const QString high = slash < 0 ? temperature : temperature.mid(slash + 1);

    r.text = city + kCrLf + QStringLiteral("天气:") + r.word;
    if (r.first != r.word)
        r.text += QLatin1Char('-') + r.first;
    r.text += kCrLf + QStringLiteral("气温:") + low + QLatin1Char('-') + high + QStringLiteral("℃") + kCrLf
              + QStringLiteral("风力:") + lines.at(4);
    return r;
}

QString WeatherUrl(const QString &host, const QString &city)
{
    const QString base = SiteRoot(host);
    if (base.isEmpty())
        return QString();
    return base + QStringLiteral("/q?gid=&cin=&sc=web&ch=w.uf&num=10&fil=1&w=")
           + QString::fromLatin1(QUrl::toPercentEncoding(city + QStringLiteral("天气")));
}

QString WeatherPicture(const QString &word, const QString &picFolder)
{
    if (word.isEmpty())
        return QString();
    const QString name = word + QStringLiteral(".gif");
    const QStringList shipped = QDir(picFolder).entryList({QStringLiteral("*.gif")}, QDir::Files);
    return shipped.contains(name) ? QDir(picFolder).filePath(name) : QString();
}

QString ShowWeather(QLabel *pic0, QLabel *pic1, QLabel *label, const QString &city, bool displayOn)
{
    for (QLabel *l : {pic0, pic1, label}) {
        if (l != label)
            l->clear();
        l->hide();
    }
    label->setText(QString());
    const QString host = platform::suiteSetting(kWeatherHostSetting, kWeatherHostDefault).toString();
    const QString url = WeatherUrl(host, city);
    if (city.isEmpty() || url.isEmpty())
        return QString();
    const bool reachable = platform::checkReachable(QUrl(host));
    Hub().PageWaitLimit = reachable ? 8000 : 1000;
    if (!reachable)
        return QString();
    QString page;
    platform::FetchWebPage(url, page, QStringLiteral(">温馨提示"), 90, 5, &Hub().ExitRequested);
    // A page may be megabytes: cut it aside so the clock and tray stay live.
    const WeatherReport r =
        platform::ComputeOffThread<WeatherReport>([page, city] { return ParseWeatherPage(page, city); },
                                                  [] { return Hub().ExitRequested; })
            .value_or(WeatherReport());
    if (r.text.isEmpty())
        return QString();
    const QString folder = SkinFolder();
    LoadSkinPicture(pic0, WeatherPicture(r.word, folder));
    if (!r.first.isEmpty() && r.first != r.word)
        LoadSkinPicture(pic1, WeatherPicture(r.first, folder));
    if (displayOn) {
        pic0->show();
        pic1->show();
        label->show();
    }
    return r.text;
}

} // namespace mosvel::hub
