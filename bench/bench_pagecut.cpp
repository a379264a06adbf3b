// Time to cut a page as large as a download may be (the transfer layer's
// cap): the tag removal every cut uses, the weather cut and the look-up
// card's cut in the hub, and the station list of the look-up program. The
// page is a table of many short cells, the worst kind: one tag every few
// characters.
#include "hub/lookups.h"
#include "hub/weather.h"
#include "lookup/pagecuts.h"
#include "common/pagecut.h"
#include "platform/webfetch.h"
#include "bench/benchsupport.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// A station list page of about `bytes` bytes of UTF-8.
QString stationPage(qint64 bytes)
{
    QByteArray page = "<HTML><BODY><TABLE><THEAD onclick=sortColumn(event)></THEAD><TBODY>\n";
    const QByteArray tail = "</TBODY></TABLE>明天</BODY></HTML>";
    for (int i = 0; page.size() + tail.size() < bytes; ++i) {
        QByteArray row = "<TR><TD><A href=\"/train/" + QByteArray::number(i) + ".html\">K" + QByteArray::number(i)
                         + "</A></TD>";
        for (const char *cell : {"快速", "北京西", "08:00", "石家庄", "10:12", "10:18", "广州", "06:30"})
            row += "<TD class=\"c\">" + QByteArray(cell) + "</TD>";
        page += row + "</TR>\n";
    }
    page += tail;
    page.truncate(bytes);
    return QString::fromUtf8(page);
}

double medianMs(const std::function<void()> &work)
{
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main()
{
    using namespace mosvel;
    const QString page = stationPage(platform::kPageSizeCap);
    const qsizetype tags = page.count(QLatin1Char('<'));
    std::printf("page: %lld bytes of UTF-8, %lld characters, %lld tags\n",
                static_cast<long long>(page.toUtf8().size()), static_cast<long long>(page.size()),
                static_cast<long long>(tags));
    qsizetype sink = 0;
    const struct {
        const char *label;
        std::function<void()> work;
    } cases[] = {
        {"ReplaceBetween, tags removed",
         [&] {
             QString t = page;
             sink += ReplaceBetween(t, QStringLiteral("<"), QStringLiteral(">"), QString()).size();
         }},
        {"ReplaceBetween, tags to line breaks",
         [&] {
             QString t = page;
             sink += ReplaceBetween(t, QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("\r\n")).size();
         }},
        {"weather cut (hub)", [&] { sink += hub::ParseWeatherPage(QStringLiteral(">实时：<x>") + page, "北京").text.size(); }},
        {"look-up card cut (hub)", [&] { sink += hub::CleanLookupPage(hub::WebLookup::Mobile, page).size(); }},
        {"station list cut and rows (look-ups)",
         [&] { sink += lookup::StationRows(lookup::CutStationPage(page), QStringLiteral("http://x")).size(); }},
    };
    for (const auto &c : cases)
        std::printf("%-40s median of 5: %8.1f ms (goal: under 100 ms)\n", c.label, medianMs(c.work));
    std::printf("(characters produced: %lld)   %s\n", static_cast<long long>(sink), qPrintable(bench::loadAverage()));
    return 0;
}
