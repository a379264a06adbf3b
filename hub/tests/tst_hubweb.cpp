// The hub's web and system services against loopback servers, fake system
// actions and the replaceable clock: weather, CPU line, update check, clock
// synchronisation, shutdown timer and the text replace tool.
#include "hub/clocksync.h"
#include "hub/cputemp.h"
#include "hub/shutdown.h"
#include "hub/textreplace.h"
#include "hub/updatecheck.h"
#include "hub/weather.h"

#include "common/settings.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/sysactions.h"
#include "platform/thermal.h"
#include "testing/loopserver.h"
#include "testing/testsupport.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTcpServer>
#include <QtTest>

using namespace mosvel;
using namespace mosvel::hub;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Builds a UTF-8 search page. After the live marker span comes a div whose paragraphs hold, in
// order, the city, the day, the weather, the wind, two humidity lines and, optionally, the
// temperature. The page then names tomorrow and ends in the tip, the end marker the fetch waits
// for.
QByteArray weatherPage(const QString &weather, const QString &temperature, bool withTemperatureLine = true)
{
    QString p = "<html><body><div>搜索结果</div><span>实时：</span><div class=\"w\">"
                "<p>北京</p><p>今天 周三</p><p>" + weather + "</p><p>北风3级</p><p>湿度</p><p>40%</p>";
    // Leaving the temperature paragraph out makes the table end after humidity; the "no
    // temperature line" row expects both ends empty, as "气温:-℃".
    if (withTemperatureLine)
        p += "<p>" + temperature + "</p>";
    p += "</div>明天 多云 <b>温馨提示</b></body></html>";
    // UTF-8 bytes, because weatherReport decodes them with fromUtf8 and the loopback server sends
    // them under a utf-8 content type.
    return p.toUtf8();
}

// A search page that names tomorrow and ends in the tip, but holds no live
// weather table: counted from its first tag, its lines would read as a
// report of weather "北京", wind "NT大雨" and temperature "y".
QString pageWithoutLiveTable()
{
    return QStringLiteral("<html><body><p>搜索</p><p>北京天气</p><p>北京</p><p>NT大雨</p><p>相关</p><p>链接</p>"
                          "<p>y</p>明天 多云 <b>温馨提示</b></body></html>");
}

// The same page from a Big5 site, which writes the characters Big5 has not
// (the simplified ones of its markers) as character references.
QByteArray big5PageWithReferencedMarkers()
{
    // The live marker and the tip's first character are written as numeric character references,
    // with the rest in traditional characters that Big5 can encode.
    const QString page = QStringLiteral(
        "<html><head><meta charset=\"big5\"></head><body><span>&#23454;&#26102;&#65306;</span><div>"
        "<p>北京</p><p>今天 週三</p><p>小雨</p><p>NT大雨</p><p>濕度</p><p>40%</p><p>12/20</p></div>"
        "明天 多雲 <b>&#28201;馨提示</b></body></html>");
    QStringEncoder big5("Big5");
    const QByteArray bytes = big5.encode(page);
    // An empty result, returned when Big5 cannot encode some character, is caught by
    // weatherOnlyFromAnAnswer's non-empty check, so the row fails instead of serving nothing.
    return big5.hasError() ? QByteArray() : bytes;
}

// Returns a loopback port with nothing listening on it: the server takes an ephemeral port,
// reports it, and closes when it leaves scope. Connections to that port are then refused.
quint16 closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// A well-formed NIST reply for this UTC instant.
QString nistReply(const QDateTime &utc, qint64 mjdShift = 0)
{
    // Modified Julian Day of the UTC date. For 2024-01-15, toJulianDay gives 2460325, minus
    // 2400001 is 60324, the number the hand-written rows below use. mjdShift lets a row make the
    // day number disagree with the printed date.
    const qint64 mjd = utc.date().toJulianDay() - 2400001 + mjdShift;
    // The line starts and ends with a newline and carries the day number, a two-digit year date
    // and the time, then fixed trailing fields. The "missing fields" row shows the parser rejects
    // a line without them.
    return QStringLiteral("\n%1 %2 %3 00 0 0  50.0 UTC(NIST) * \n")
        .arg(mjd)
        .arg(utc.date().toString("yy-MM-dd"), utc.time().toString("HH:mm:ss"));
}

} // namespace

// Each slot runs against a fresh temporary home with its shared database, a recorder of message
// boxes and the fake clock setter and power control. Every *_data slot feeds rows to the slot of
// the same name without the suffix.
class TstHubWeb : public QObject {
    Q_OBJECT
private slots:
    // The recorder and the scoped actions come after the home, so they start against the new
    // database. The fakes are then reassigned in place: the addresses handed to
    // ScopedSystemActions stay valid, while calls recorded by the previous test are dropped.
    void init()
    {
        m_home = std::make_unique<testing::TempHome>();
        QVERIFY(m_home->makeSharedDatabase());
        m_messages = std::make_unique<testing::MessageRecorder>();
        m_actions = std::make_unique<platform::ScopedSystemActions>(&m_setter, &m_power);
        m_setter = platform::FakeClockSetter();
        m_power = platform::FakePowerControl();
    }
    // Teardown runs in reverse. m_actions is reset here, before the fakes it was given go with the
    // test object. The thermal root override that cpuLine sets is cleared so it cannot leak into
    // later tests.
    void cleanup()
    {
        m_actions.reset();
        m_messages.reset();
        m_home.reset();
        platform::setThermalRoot(QString());
    }

    // ---- weather ----
    void weatherReport_data()
    {
        // word and first are the picture names the parser picks. They are compared only when a
        // report is expected.
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("first");
        // "小雨转晴" is reported as "晴-小雨", with the part after 转 first and used as word. The "12/20"
        // line becomes "12-20℃".
        QTest::newRow("turning weather") << weatherPage("小雨转晴", "12/20")
                                         << "北京\r\n天气:晴-小雨\r\n气温:12-20℃\r\n风力:北风3级" << "晴" << "小雨";
        // A temperature with no slash is used whole for both ends, and ℃ is still appended, giving
        // "15℃-15℃℃".
        QTest::newRow("one weather, no slash") << weatherPage("多云", "15℃")
                                               << "北京\r\n天气:多云\r\n气温:15℃-15℃℃\r\n风力:北风3级" << "多云"
                                               << "多云";
        QTest::newRow("no temperature line") << weatherPage("阴", "", false)
                                             << "北京\r\n天气:阴\r\n气温:-℃\r\n风力:北风3级" << "阴" << "阴";
        // The live marker and table lines are present, but with no tomorrow text or tip the parser
        // reports nothing.
        QTest::newRow("no tomorrow: nothing") << QByteArray("<span>实时：</span><p>a</p><p>b</p><p>c</p><p>d</p>")
                                              << QString() << QString() << QString();
        QTest::newRow("error page") << QByteArray("<html>502</html>") << QString() << QString() << QString();
        QTest::newRow("no live table: nothing made up") << pageWithoutLiveTable().toUtf8() << QString() << QString()
                                                        << QString();
    }
    void weatherReport()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, report);
        QFETCH(QString, word);
        QFETCH(QString, first);
        // The city is passed separately from the page; every expected report starts with it on its
        // own line, joined by CRLF.
        const WeatherReport r = ParseWeatherPage(QString::fromUtf8(page), "北京");
        QCOMPARE(r.text, report);
        if (!report.isEmpty()) {
            QCOMPARE(r.word, word);
            QCOMPARE(r.first, first);
        }
    }

    // WeatherPicture returns a non-empty path only for a word that has a picture in the program's
    // PIC folder. A word carrying a relative path or an empty word yields nothing.
    void weatherPicturesAreShippedOnesOnly_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("found");
        QTest::newRow("shipped") << "晴" << true;
        QTest::newRow("unknown word") << "龙卷风" << false;
        QTest::newRow("path in the word") << "../PIC/晴" << false;
        QTest::newRow("empty") << "" << false;
    }
    void weatherPicturesAreShippedOnesOnly()
    {
        QFETCH(QString, word);
        QFETCH(bool, found);
        const QString folder = platform::programFolder() + "/PIC";
        // Only emptiness is compared, so the rows do not depend on where the program folder is.
        QCOMPARE(!WeatherPicture(word, folder).isEmpty(), found);
    }

    // With display off the report is still returned and the pictures filled, but the widgets stay
    // hidden. An empty city sends no request at all.
    void weatherLineFromLoopbackPage_data()
    {
        QTest::addColumn<QString>("city");
        QTest::addColumn<bool>("displayOn");
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("requests");
        QTest::newRow("display on") << "北京" << true << "北京\r\n天气:晴-小雨\r\n气温:12-20℃\r\n风力:北风3级" << true << 1;
        QTest::newRow("display off: filled, hidden") << "北京" << false
                                                     << "北京\r\n天气:晴-小雨\r\n气温:12-20℃\r\n风力:北风3级" << false << 1;
        QTest::newRow("no city: no request") << "" << true << QString() << false << 0;
    }
    void weatherLineFromLoopbackPage()
    {
        QFETCH(QString, city);
        QFETCH(bool, displayOn);
        QFETCH(QString, report);
        QFETCH(bool, shown);
        QFETCH(int, requests);
        testing::LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.serve("/q", weatherPage("小雨转晴", "12/20"));
        // Points the weather fetch at the loopback server for this test; every path it asks for is
        // under that base.
        platform::setSuiteSetting(kWeatherHostSetting, server.base());
        QWidget window;
        QLabel pic0(&window), pic1(&window), label(&window);
        QCOMPARE(ShowWeather(&pic0, &pic1, &label, city, displayOn), report);
        QCOMPARE(server.requests.size(), requests);
        if (requests) {
            // The query is fully decoded before slicing, so the city comes back as characters. The
            // value between "&w=" and "&Time=" must be the city plus "天气", e.g. "北京天气"; slicing on
            // "&w=" means w is not the first parameter.
            const QUrl sent(QString::fromLatin1(server.requests[0].target));
            QCOMPARE(sent.query(QUrl::FullyDecoded).section("&w=", 1).section("&Time=", 0, 0), city + "天气");
        }
        // Visibility follows displayOn, but the pixmaps are set whenever a report came, so a
        // hidden line can be shown later without fetching again.
        QCOMPARE(!label.isHidden(), shown);
        QCOMPARE(!pic0.isHidden(), shown);
        QCOMPARE(pic0.pixmap().isNull(), report.isEmpty());
        QCOMPARE(pic1.pixmap().isNull(), report.isEmpty());
    }

    // Only a page that came with no error status (and nested no deeper than
    // real pages) makes a report; nothing of another is kept, so the next
    // tick asks again.
    void weatherOnlyFromAnAnswer_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("report");
        // Requests a try makes: more than one while no page with the tip (the
        // fetch's end marker) has come.
        QTest::addColumn<int>("attempts");
        const QString report = "北京\r\n天气:晴-小雨\r\n气温:12-20℃\r\n风力:北风3级";
        const QByteArray good = weatherPage("小雨转晴", "12/20");
        const QByteArray utf8 = "text/html; charset=utf-8";
        QTest::newRow("200, weather page") << good << utf8 << 200 << report << 1;
        // An error status with a perfect weather page still yields no report and uses all five
        // requests.
        QTest::newRow("404 with the weather page") << good << utf8 << 404 << QString() << 5;
        QTest::newRow("500 with the weather page") << good << utf8 << 500 << QString() << 5;
        QTest::newRow("404 page") << QByteArray("<html><body>404 NOT FOUND 找不到页面</body></html>") << utf8 << 404
                                  << QString() << 5;
        QTest::newRow("200, page without a report") << QByteArray("<html><body>系统维护中</body></html>") << utf8
                                                    << 200 << QString() << 5;
        // Twenty thousand unclosed divs before a good page count as no answer: no report, and the
        // try keeps asking.
        QTest::newRow("200, nested 20,000 deep") << QByteArray("<div>").repeated(20000) + good << utf8 << 200
                                                 << QString() << 5;
        // The tip is present, so one request ends the try, yet the lines after the first tag are
        // not taken for a weather table.
        QTest::newRow("200, tomorrow and tip but no live table") << pageWithoutLiveTable().toUtf8() << utf8 << 200
                                                                 << QString() << 1;
        // Markers arriving only as character references are not taken as the live marker or tip,
        // so the try asks five times and reports nothing.
        QTest::newRow("200, Big5, markers as character references")
            << big5PageWithReferencedMarkers() << QByteArray("text/html") << 200 << QString() << 5;
    }
    void weatherOnlyFromAnAnswer()
    {
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, type);
        QFETCH(int, status);
        QFETCH(QString, report);
        QFETCH(int, attempts);
        // Guards against big5PageWithReferencedMarkers returning an empty array when encoding
        // fails.
        QVERIFY(!page.isEmpty());
        testing::LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.serve("/q", page, type, status);
        platform::setSuiteSetting(kWeatherHostSetting, server.base());
        QWidget window;
        QLabel pic0(&window), pic1(&window), label(&window);
        QCOMPARE(ShowWeather(&pic0, &pic1, &label, "北京", true), report);
        QCOMPARE(label.isHidden(), report.isEmpty());
        QCOMPARE(pic0.pixmap().isNull(), report.isEmpty());
        // A try asks again while no page with its end marker came.
        QCOMPARE(server.hits("/q"), attempts);
        // A failed try stores nothing: a second call again makes the full number of requests,
        // doubling the hit count, and the label stays hidden.
        if (report.isEmpty()) {
            // Nothing made up to stop the tries: the next one asks again.
            QCOMPARE(ShowWeather(&pic0, &pic1, &label, "北京", true), QString());
            QCOMPARE(server.hits("/q"), 2 * attempts);
            QVERIFY(label.isHidden());
        }
    }

    void weatherUnreachableHostAsksNothing()
    {
        // The host points at a port nothing listens on, so the connection is refused and
        // ShowWeather returns an empty report with the label hidden.
        platform::setSuiteSetting(kWeatherHostSetting, QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        QWidget window;
        QLabel pic0(&window), pic1(&window), label(&window);
        QCOMPARE(ShowWeather(&pic0, &pic1, &label, "北京", true), QString());
        QVERIFY(label.isHidden());
    }

    // ---- CPU ----
    void cpuLine_data()
    {
        // Each entry is the millidegree reading written to thermal_zoneN/temp for N from 0. An
        // empty entry makes the zone folder but no temp file.
        QTest::addColumn<QStringList>("zones"); // readings of thermal_zone0.. ("" = no temp file)
        QTest::addColumn<QString>("text");
        QTest::newRow("one zone") << QStringList{"50000"} << "CPU温度:50℃";
        // 50500 is 50.5 degrees and rounds to the even 50, while 51500 rounds up to the even 52:
        // halves go to even.
        QTest::newRow("half goes to even (down)") << QStringList{"50500"} << "CPU温度:50℃";
        QTest::newRow("half goes to even (up)") << QStringList{"51500"} << "CPU温度:52℃";
        // The highest-numbered zone with a reading is shown, not the hottest or the first.
        QTest::newRow("last zone counts") << QStringList{"30000", "61000"} << "CPU温度:61℃";
        // Zones 0, 9 and 10 have readings. By name thermal_zone10 sorts before thermal_zone9, but
        // by number 10 is last, so 70℃ is shown.
        QTest::newRow("zones in number order, not name order")
            << QStringList{"30000", "", "", "", "", "", "", "", "", "39000", "70000"} << "CPU温度:70℃";
        // An unreadable last zone falls back to the last zone that has a reading, 42℃ here.
        QTest::newRow("unreadable last zone") << QStringList{"42000", ""} << "CPU温度:42℃";
        QTest::newRow("no sensor: no number") << QStringList{} << "CPU温度:无传感器";
        QTest::newRow("zone without reading") << QStringList{""} << "CPU温度:无传感器";
    }
    void cpuLine()
    {
        QFETCH(QStringList, zones);
        QFETCH(QString, text);
        QTemporaryDir root;
        for (int i = 0; i < zones.size(); ++i) {
            const QString zone = root.filePath(QStringLiteral("thermal_zone%1").arg(i));
            // mkpath makes the zone folder even when it gets no temp file, which is what the "zone
            // without reading" rows need.
            QDir().mkpath(zone);
            if (!zones[i].isEmpty())
                QVERIFY(testing::writeFile(zone + "/temp", zones[i].toLatin1() + "\n"));
        }
        // A sibling entry that is not a thermal zone, so the reader must skip entries whose names
        // do not match.
        QDir().mkpath(root.filePath("cooling_device0"));
        // Redirects the platform thermal reader to the temporary tree; cleanup clears it again.
        platform::setThermalRoot(root.path());
        QWidget window;
        QLabel label(&window);
        // The label starts hidden so the next call is seen to show it. Passing false later only
        // hides it and keeps the text set by the earlier call.
        label.hide();
        ShowCpuTemperature(&label, true);
        QCOMPARE(label.text(), text);
        QVERIFY(!label.isHidden());
        ShowCpuTemperature(&label, false);
        QVERIFY(label.isHidden());
        QCOMPARE(label.text(), text);
    }

    // ---- update check ----
    void updateAddress_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("url");
        // No host means the check is off. Plain http is accepted only for a loopback host, https
        // for any host, and other schemes give no address.
        QTest::newRow("empty: off") << "" << QString();
        QTest::newRow("plain http elsewhere refused") << "http://example.com" << QString();
        // A trailing slash on the host does not double the slash before the fixed path. ID and O
        // carry the second and third arguments, 40 and "1.13".
        QTest::newRow("https") << "https://example.com/" << "https://example.com/mosvelsoft/downpage/Pro.asp?ID=40&O=1.13";
        QTest::newRow("loopback http") << "http://127.0.0.1:81" << "http://127.0.0.1:81/mosvelsoft/downpage/Pro.asp?ID=40&O=1.13";
        QTest::newRow("ftp refused") << "ftp://example.com" << QString();
    }
    void updateAddress()
    {
        QFETCH(QString, host);
        QFETCH(QString, url);
        QCOMPARE(UpdateUrl(host, 40, "1.13"), url);
    }

    void updatePages_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<bool>("announced");
        // The running version is read from the window caption after "MosvelAssistant" and the
        // latest from the number in parentheses in the page title. Equal versions return the
        // latest version string and show no message.
        QTest::newRow("same version") << "MosvelAssistant1.13" << QByteArray("<title>Mosvel(1.13)</title>Finished")
                                      << "1.13" << false;
        // A different version returns an empty string and shows one announcement naming the page's
        // version.
        QTest::newRow("other version") << "MosvelAssistant1.13" << QByteArray("<title>Mosvel(1.2)</title>Finished")
                                       << QString() << true;
        // Versions compare as numbers, so caption 1.10 and page 1.1 are equal and the page's own
        // text "1.1" is returned.
        QTest::newRow("equal as numbers") << "MosvelAssistant1.10" << QByteArray("<title>Mosvel (1.1)</title>Finished")
                                          << "1.1" << false;
        QTest::newRow("error page") << "MosvelAssistant1.13" << QByteArray("<title>404 Not Found</title>") << QString()
                                    << false;
        QTest::newRow("no number") << "MosvelAssistant1.13" << QByteArray("<title>Mosvel(new)</title>Finished")
                                   << QString() << false;
    }
    void updatePages()
    {
        QFETCH(QString, caption);
        QFETCH(QByteArray, page);
        QFETCH(QString, latest);
        QFETCH(bool, announced);
        testing::LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.serve("/mosvelsoft/downpage/Pro.asp", page);
        platform::setSuiteSetting(kUpdateHostSetting, server.base());
        bool exited = false;
        // The hook captures the exit the check would make to start an updater. It must stay
        // uncalled, since this test has no updater.
        SetUpdateExitHook([&] { exited = true; });
        QWidget window;
        window.setWindowTitle(caption);
        // The check runs at most once per run, so the state is reset before each row; the second
        // call below shows that once-per-run rule.
        ResetUpdateState();
        QCOMPARE(CheckForUpdate(&window, 40), latest);
        QVERIFY(server.hits("/mosvelsoft/downpage/Pro.asp") >= 1);
        QCOMPARE(m_messages->texts.size(), announced ? 1 : 0);
        if (announced)
            QVERIFY(m_messages->texts[0].startsWith("本软件已有新版本(1.2)"));
        // No updater here: the hub goes on, and no copy of the database is made.
        QVERIFY(!exited);
        // No BAK_data safety copy of the database may appear in the data folder when no update
        // starts.
        QVERIFY(QDir(platform::dataFolder()).entryList({"BAK_data*"}).isEmpty());
        // Once per run.
        const int hits = server.requests.size();
        QCOMPARE(CheckForUpdate(&window, 40), QString());
        QCOMPARE(server.requests.size(), hits);
        // Clears the hook before the local flag it captures goes out of scope.
        SetUpdateExitHook({});
    }

    // An error status is no answer: its page is never read for a version,
    // so an error page that names one starts no update, and the check has
    // found nothing (it tries again at the next start).
    void updateOnlyFromAnAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("announced");
        const QByteArray newer = "<title>Mosvel(1.2)</title>Finished";
        QTest::newRow("200, newer version") << 200 << newer << true;
        QTest::newRow("404 naming a version") << 404 << newer << false;
        QTest::newRow("500 naming a version") << 500 << newer << false;
        // A 503 page whose title has a parenthesised part is not read as a version, both because
        // of its status and because the part holds no number.
        QTest::newRow("503 titled with its code") << 503 << QByteArray("<title>Error (503)</title>Finished") << false;
        // Deep nesting keeps even a 200 page with a newer version from being read.
        QTest::newRow("200, nested 20,000 deep") << 200 << QByteArray("<div>").repeated(20000) + newer << false;
    }
    void updateOnlyFromAnAnswer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, page);
        QFETCH(bool, announced);
        testing::LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.serve("/mosvelsoft/downpage/Pro.asp", page, "text/html; charset=utf-8", status);
        platform::setSuiteSetting(kUpdateHostSetting, server.base());
        bool exited = false;
        SetUpdateExitHook([&] { exited = true; });
        QWidget window;
        window.setWindowTitle("MosvelAssistant1.13");
        ResetUpdateState();
        QCOMPARE(CheckForUpdate(&window, 40), QString());
        QCOMPARE(m_messages->texts.size(), announced ? 1 : 0);
        if (announced)
            QVERIFY(m_messages->texts[0].startsWith("本软件已有新版本(1.2)"));
        QVERIFY(!exited);
        QVERIFY(QDir(platform::dataFolder()).entryList({"BAK_data*"}).isEmpty());
        SetUpdateExitHook({});
    }

    // The fresh temporary home has no update host setting, so the check asks nothing and shows
    // nothing.
    void updateOffByDefault()
    {
        QWidget window;
        window.setWindowTitle("MosvelAssistant1.13");
        ResetUpdateState();
        QCOMPARE(CheckForUpdate(&window, 40), QString());
        QVERIFY(m_messages->texts.isEmpty());
    }

    void safetyCopyName()
    {
        QTemporaryDir dir;
        // With no copies present the first name is BAK_data000.DAT.
        QCOMPARE(QFileInfo(SafetyCopyPath(dir.path())).fileName(), QStringLiteral("BAK_data000.DAT"));
        // Opening each QFile for writing creates the file, and the temporary closes it at the end
        // of the statement. After 000 to 002 exist, the next free name is 003.
        for (int i = 0; i < 3; ++i)
            QFile(dir.filePath(QStringLiteral("BAK_data00%1.DAT").arg(i))).open(QIODevice::WriteOnly);
        QCOMPARE(QFileInfo(SafetyCopyPath(dir.path())).fileName(), QStringLiteral("BAK_data003.DAT"));
    }

    // ---- clock synchronisation ----
    void daytimeReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QDateTime>("instant");
        // A fixed UTC instant, so every row's expected time is exact.
        const QDateTime t(QDate(2024, 1, 15), QTime(20, 30, 0), Qt::UTC);
        QTest::newRow("well formed") << nistReply(t) << t;
        QTest::newRow("midnight is a time too") << nistReply(QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::UTC))
                                                << QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::UTC);
        // -36524 moves the day number about a century back while the two-digit date still reads
        // 24-01-15. The reply is rejected, so the date and day number are checked against each
        // other.
        QTest::newRow("other century than the day number") << nistReply(t, -36524) << QDateTime();
        // A day number one off from the printed date is also rejected.
        QTest::newRow("day number off by one") << nistReply(t, 1) << QDateTime();
        // Hour 25 is out of range; the day number 60324 matches 2024-01-15, so only the time is
        // wrong.
        QTest::newRow("bad time") << QString("\n60324 24-01-15 25:30:00 00 0 0  50.0 UTC(NIST) * \n") << QDateTime();
        QTest::newRow("missing fields") << QString("\n60324 24-01-15 20:30:00\n") << QDateTime();
        QTest::newRow("text in the date field") << QString("\n60324 ab-01-15 20:30:00 00 0 0  50.0 UTC(NIST) * \n")
                                                << QDateTime();
        QTest::newRow("no blanks") << QString("garbage") << QDateTime();
        QTest::newRow("nothing") << QString() << QDateTime();
    }
    void daytimeReplies()
    {
        QFETCH(QString, reply);
        QFETCH(QDateTime, instant);
        QCOMPARE(ApplyDaytimeReply(reply), instant);
        // A valid reply reaches the clock setter exactly once with the parsed instant. An invalid
        // one never reaches it.
        QCOMPARE(m_setter.set, instant.isValid() ? QList<QDateTime>{instant} : QList<QDateTime>{});
    }

    void refusedClockSetsNothing()
    {
        // The fake setter refuses, and ApplyDaytimeReply then returns an invalid instant instead
        // of the one it parsed.
        m_setter.refuse = true;
        QVERIFY(!ApplyDaytimeReply(nistReply(QDateTime(QDate(2024, 1, 15), QTime(1, 2, 3), Qt::UTC))).isValid());
    }

    void synchronisationOverTcp_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("set");
        const QDateTime t(QDate(2026, 12, 12), QTime(22, 0, 5), Qt::UTC);
        QTest::newRow("reply") << nistReply(t) << false << true;
        QTest::newRow("malformed reply") << QString("hello\n") << false << false;
        // A silent server never answers, so only the 300 ms timeout given to DateDown ends the
        // attempt.
        QTest::newRow("no reply in time") << QString() << true << false;
    }
    void synchronisationOverTcp()
    {
        QFETCH(QString, reply);
        QFETCH(bool, silent);
        QFETCH(bool, set);
        testing::LoopbackLineServer server;
        QVERIFY(server.listen());
        server.reply = reply.toLatin1();
        server.silent = silent;
        // Created on the heap with no parent, and the test never deletes it. The QPointer shows it
        // deletes itself once done has been emitted.
        auto *sync = new DateDown("127.0.0.1", server.port(), 300);
        QPointer<DateDown> alive(sync);
        QSignalSpy done(sync, &DateDown::done);
        // done comes for every row, whether the reply set the clock, was malformed or never came.
        QVERIFY(done.wait(5000));
        QCOMPARE(m_setter.set.size(), set ? 1 : 0);
        if (set)
            QCOMPARE(m_setter.set[0], QDateTime(QDate(2026, 12, 12), QTime(22, 0, 5), Qt::UTC));
        QTRY_VERIFY(!alive);
    }

    void refusedConnectionEndsSilently()
    {
        auto *sync = new DateDown("127.0.0.1", closedPort(), 5000);
        QSignalSpy done(sync, &DateDown::done);
        // The wait of 4000 ms is shorter than the 5000 ms timeout, so done must come from the
        // refused connection itself and not from the timer.
        QVERIFY(done.wait(4000));
        QVERIFY(m_setter.set.isEmpty());
    }

    void oneSynchronisationAtATime()
    {
        testing::LoopbackLineServer server;
        QVERIFY(server.listen());
        server.silent = true;
        // SynchroniseClock reads the server as host:port from the suite setting. The server is
        // silent, so the first sync stays pending.
        platform::setSuiteSetting(kDaytimeHostSetting, QStringLiteral("127.0.0.1:%1").arg(server.port()));
        DateDown *first = SynchroniseClock();
        QVERIFY(first);
        // A second call while one is pending returns the same object and starts nothing new.
        QCOMPARE(SynchroniseClock(), first);
        QTRY_COMPARE(server.connections, 1);
        // Gives a second connection time to show up, so the count of one is checked after that
        // chance.
        QTest::qWait(50);
        QCOMPARE(server.connections, 1);
        // The silent server would never end this sync, so the test deletes it itself.
        delete first;
    }

    // ---- shutdown timer ----
    void timesOfDay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("time");
        QTest::newRow("full") << "23:00:00" << QTime(23, 0);
        // One-digit hours and minutes without seconds are accepted.
        QTest::newRow("short") << "8:5" << QTime(8, 5);
        QTest::newRow("full-width colons") << "23：00：00" << QTime(23, 0);
        // The once setting is stored with the date 1899-12-30 in front, and that form parses back
        // to its time.
        QTest::newRow("stored once form") << "1899-12-30 23:00:00" << QTime(23, 0);
        QTest::newRow("hour 24") << "24:00:00" << QTime();
        QTest::newRow("words") << "eleven" << QTime();
        QTest::newRow("empty") << "" << QTime();
    }
    void timesOfDay()
    {
        QFETCH(QString, text);
        QFETCH(QTime, time);
        QCOMPARE(ParseTimeOfDay(text), time);
    }

    void dueWindow_data()
    {
        QTest::addColumn<QTime>("set");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<bool>("due");
        // Due from the set time up to, but not including, 30 minutes after it.
        QTest::newRow("at the time") << QTime(23, 0) << QTime(23, 0) << true;
        QTest::newRow("29 min 59 s after") << QTime(23, 0) << QTime(23, 29, 59) << true;
        QTest::newRow("30 min after") << QTime(23, 0) << QTime(23, 30) << false;
        QTest::newRow("before") << QTime(23, 0) << QTime(22, 59, 59) << false;
        // 00:05 is only 20 minutes after 23:45, but the window does not run past midnight, so it
        // is not due.
        QTest::newRow("window ends at midnight") << QTime(23, 45) << QTime(0, 5) << false;
    }
    void dueWindow()
    {
        QFETCH(QTime, set);
        QFETCH(QTime, now);
        QFETCH(bool, due);
        QCOMPARE(ShutdownDue(set, now), due);
    }

    void settingsWindow_data()
    {
        // The numbers index the window's Op radio buttons: 0 and 1 are off and on, 2 and 3 daily
        // and once.
        QTest::addColumn<int>("onOff");    // 0 off, 1 on
        QTest::addColumn<int>("mode");     // 2 daily, 3 once
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<QString>("message");
        const QString sep = kFieldSeparator;
        // The stored text is "True" for daily or "False" for once, the field separator, then the
        // time. The once form carries the 1899-12-30 date.
        QTest::newRow("daily") << 1 << 2 << "23:00:00" << "True" + sep + "23:00:00" << true << QString();
        QTest::newRow("once") << 1 << 3 << "23:00:00" << "False" + sep + "1899-12-30 23:00:00" << true << QString();
        // Surrounding blanks are trimmed and the time is stored in full form, so " 8:5 " becomes
        // "08:05:00".
        QTest::newRow("short daily time") << 1 << 2 << " 8:5 " << "True" + sep + "08:05:00" << true << QString();
        QTest::newRow("full-width colons") << 1 << 2 << "23：00：00" << "True" + sep + "23:00:00" << true << QString();
        // Switching off clears the setting and stops the timer, even with no time typed.
        QTest::newRow("off with an empty time") << 0 << 3 << "" << QString() << false << QString();
        // A bad time shows the format message, keeps the window open, leaves the setting as it was
        // and keeps the timer running.
        QTest::newRow("bad time keeps the window")
            << 1 << 3 << "late" << "unchanged" << true << "关机时间格式不对，请按照“HH:MM:SS”输入！";
    }
    void settingsWindow()
    {
        QFETCH(int, onOff);
        QFETCH(int, mode);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, armed);
        QFETCH(QString, message);
        // A marker value, so a row can see whether saving wrote the setting.
        SaveSettingValue(kShutdownSetting, "unchanged");
        BeatTimer pcShutDown;
        // An interval other than 5000, so the interval check below proves that saving restarted
        // the timer.
        pcShutDown.start(100000); // armed by the earlier setting
        ShutDownSet w(&pcShutDown);
        w.Op[onOff]->setChecked(true);
        w.Op[mode]->setChecked(true);
        // The time field is enabled only while the switch is on.
        QCOMPARE(w.TT->isEnabled(), onOff == 1);
        w.TT->setText(typed);
        // ZB_MouseDown(0) returns true when the settings were accepted and false when a message
        // refused them.
        QCOMPARE(w.ZB_MouseDown(0), message.isEmpty());
        QCOMPARE(SettingValue(kShutdownSetting), stored);
        QCOMPARE(pcShutDown.isActive(), armed);
        if (message.isEmpty() && armed)
            QCOMPARE(pcShutDown.interval(), 5000);
        QCOMPARE(m_messages->texts, message.isEmpty() ? QStringList() : QStringList{message});
    }

    void settingsWindowAsksBeforeTypedTimeGoes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<MsgResult>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("stays"); // open, with the typed time
        // The text a daily 22:30 setting is stored as, built with the same helper the hub uses.
        const QString daily = ShutdownSettingText(true, QTime(22, 30));
        QTest::newRow("是 stores") << "22:30:00" << MsgResult::Yes << true << daily << false;
        QTest::newRow("否 drops") << "22:30:00" << MsgResult::No << true << "unchanged" << false;
        QTest::newRow("取消 keeps the window") << "22:30:00" << MsgResult::Cancel << true << "unchanged" << true;
        QTest::newRow("是 with a bad time keeps the window") << "late" << MsgResult::Yes << true << "unchanged" << true;
        QTest::newRow("nothing typed, nothing asked") << "" << MsgResult::Cancel << false << "unchanged" << false;
    }
    void settingsWindowAsksBeforeTypedTimeGoes()
    {
        QFETCH(QString, typed);
        QFETCH(MsgResult, answer);
        QFETCH(bool, asked);
        QFETCH(QString, stored);
        QFETCH(bool, stays);
        SaveSettingValue(kShutdownSetting, "unchanged");
        BeatTimer timer;
        // The window is expected to delete itself after it closes, which QTRY_VERIFY(!w) below
        // waits for; the QPointer tells whether it still exists.
        QPointer<ShutDownSet> w = new ShutDownSet(&timer);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.data()));
        // Typing through key clicks changes the field the way a user would. With nothing typed the
        // window has no change and closing asks nothing.
        if (!typed.isEmpty()) {
            w->Op[1]->setChecked(true);
            w->Op[2]->setChecked(true);
            w->TT->setFocus();
            w->TT->selectAll();
            QTest::keyClicks(w->TT, typed);
        }
        // The queued answer is what the recorder returns for the save question raised by close.
        m_messages->answers << answer;
        w->close();
        QCOMPARE(m_messages->texts.contains(QStringLiteral("定时关机设置已经被修改，是否需要保存？")), asked);
        QCOMPARE(SettingValue(kShutdownSetting), stored);
        // Cancel, or Yes with a bad time, leaves the window open with the typed text. The test
        // then deletes it itself.
        if (stays) {
            QVERIFY(w && w->isVisible());
            QCOMPARE(w->TT->text(), typed);
            delete w.data();
            return;
        }
        QTRY_VERIFY(!w);
    }

    void reopenedOnceSettingConvertsAgain()
    {
        // A once setting for 23:00, as the window stored it before.
        SaveSettingValue(kShutdownSetting, ShutdownSettingText(false, QTime(23, 0)));
        BeatTimer t;
        ShutDownSet w(&t);
        QVERIFY(w.Op[1]->isChecked());
        QVERIFY(w.Op[3]->isChecked());
        // The field shows the stored form with its date, and saving parses that form and writes
        // the same text back, with no second date added.
        QCOMPARE(w.TT->text(), QStringLiteral("1899-12-30 23:00:00"));
        QVERIFY(w.ZB_MouseDown(0));
        QCOMPARE(SettingValue(kShutdownSetting), ShutdownSettingText(false, QTime(23, 0)));
    }

    void onceTimerAsksAnswersItselfAndPowersOff()
    {
        // The clock starts two seconds before the once setting's time, so the first check is not
        // yet due.
        platform::FakeClock clock(QDateTime(QDate(2026, 12, 12), QTime(22, 59, 58)));
        platform::ScopedClock use(&clock);
        SaveSettingValue(kShutdownSetting, ShutdownSettingText(false, QTime(23, 0)));
        BeatTimer timer;
        ArmShutdownTimer(&timer);
        QVERIFY(timer.isActive());
        CheckShutdownDue(&timer);
        // Not due: no countdown box was opened and nothing powered off.
        QVERIFY(!OpenCountdownBox());
        QCOMPARE(m_power.calls, 0);

        // Five seconds later it is 23:00:03, inside the due window.
        clock.advanceSecs(5);
        QStringList countdown;
        QString caption, question;
        // Queued so it runs once CheckShutdownDue has opened the question. The check only returns
        // after the box has been answered.
        QTimer::singleShot(0, [&] {
            ZMsgBox *box = OpenCountdownBox();
            QVERIFY(box);
            caption = box->windowTitle();
            question = box->LBL->text();
            // The setting is cleared as the question comes, whatever the answer.
            QCOMPARE(SettingValue(kShutdownSetting), QString());
            // Thirty-one ticks: the first shows 29 seconds left, the thirtieth shows 0, and the
            // last runs the countdown out, which powers off.
            for (int i = 0; i < 31; ++i) {
                box->ShutDown_Timer();
                countdown << box->LS->text();
            }
        });
        CheckShutdownDue(&timer);
        QCOMPARE(caption, QStringLiteral("定时关机提示"));
        QVERIFY(question.contains("软件设定的定时关机时间已到，您是否确定要关机？"));
        QCOMPARE(countdown.first(), QStringLiteral("剩余：29秒"));
        QCOMPARE(countdown.at(29), QStringLiteral("剩余：0秒"));
        QCOMPARE(m_power.calls, 1);
        // A once setting stops the timer after it fires, and the setting was already cleared when
        // the question came.
        QVERIFY(!timer.isActive());
    }

    // Only 是 or the countdown the user sees running out powers off; every
    // other way of leaving the question is a no, with no box left counting.
    void shutdownQuestionAnswers_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("powerOffs");
        QTest::newRow("Escape") << "escape" << 0;
        QTest::newRow("title bar close") << "close" << 0;
        QTest::newRow("否") << "no" << 0;
        QTest::newRow("是") << "yes" << 1;
        QTest::newRow("countdown runs out") << "timeout" << 1;
    }

    void shutdownQuestionAnswers()
    {
        QFETCH(QString, action);
        QFETCH(int, powerOffs);
        // 23:00:03 is already inside the window of the 23:00 setting, so the first check asks.
        platform::FakeClock clock(QDateTime(QDate(2026, 12, 12), QTime(23, 0, 3)));
        platform::ScopedClock use(&clock);
        SaveSettingValue(kShutdownSetting, ShutdownSettingText(false, QTime(23, 0)));
        BeatTimer timer;
        ArmShutdownTimer(&timer);
        bool shown = false;
        QStringList countdown;
        QTimer::singleShot(0, [&] {
            ZMsgBox *box = OpenCountdownBox();
            QVERIFY(box);
            shown = box->isVisible();
            if (action == "escape") {
                QTest::keyClick(box, Qt::Key_Escape);
            } else if (action == "close") {
                box->close();
            } else if (action == "no" || action == "yes") {
                // ZB[0] answers yes and ZB[1] no. A press and release make the click.
                QTest::mousePress(box->ZB[action == "yes" ? 0 : 1], Qt::LeftButton);
                QTest::mouseRelease(box->ZB[action == "yes" ? 0 : 1], Qt::LeftButton);
            } else {
                // Ticks stop as soon as no box is open. The visible texts collected run from 29
                // down to 0, thirty in all.
                for (int i = 0; i < 31 && OpenCountdownBox(); ++i) {
                    box->ShutDown_Timer();
                    if (box->isVisible())
                        countdown << box->LS->text();
                }
            }
        });
        CheckShutdownDue(&timer);
        QVERIFY(shown);
        QCOMPARE(m_power.calls, powerOffs);
        if (action == "timeout") {
            QCOMPARE(countdown.size(), 30);
            QCOMPARE(countdown.last(), QStringLiteral("剩余：0秒"));
        }
        // Nothing is left behind that could still count down and answer.
        QTRY_VERIFY(!OpenCountdownBox());
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(w->windowTitle() != kShutdownQuestionCaption || !w->isVisible());
        QCOMPARE(m_power.calls, powerOffs);
    }

    void dailyTimerAsksAgainNextDay()
    {
        platform::FakeClock clock(QDateTime(QDate(2026, 12, 12), QTime(23, 0, 3)));
        platform::ScopedClock use(&clock);
        SaveSettingValue(kShutdownSetting, ShutdownSettingText(true, QTime(23, 0)));
        BeatTimer timer;
        ArmShutdownTimer(&timer);
        int asked = 0;
        // Queues a No on the box that the next check opens. pressAnswer(1) answers like the second
        // button.
        auto answerNo = [&] {
            QTimer::singleShot(0, [&] {
                ++asked;
                OpenCountdownBox()->pressAnswer(1);
            });
        };
        answerNo();
        CheckShutdownDue(&timer);
        QCOMPARE(asked, 1);
        QCOMPARE(m_power.calls, 0);
        // A daily setting keeps the timer running after a No.
        QVERIFY(timer.isActive());
        // 23:10:03 is still within the same evening's window, but that day has been asked already.
        clock.advanceSecs(600); // same evening: no second question
        CheckShutdownDue(&timer);
        QCOMPARE(asked, 1);
        // Brings the clock to 23:00:03 the next day, inside the window again.
        clock.advanceSecs(24 * 3600 - 600); // next day
        QTimer::singleShot(0, [&] {
            ++asked;
            ZMsgBox *box = OpenCountdownBox();
            for (int i = 0; i < 31 && OpenCountdownBox(); ++i)
                box->ShutDown_Timer();
        });
        CheckShutdownDue(&timer);
        QCOMPARE(asked, 2);
        QCOMPARE(m_power.calls, 1);
        // Unlike a once setting, the daily setting is kept after the power-off.
        QCOMPARE(SettingValue(kShutdownSetting), ShutdownSettingText(true, QTime(23, 0)));
    }

    void switchingOffStopsTheTimer()
    {
        SaveSettingValue(kShutdownSetting, ShutdownSettingText(true, QTime(23, 0)));
        BeatTimer timer;
        ArmShutdownTimer(&timer);
        QVERIFY(timer.isActive());
        ShutDownSet w(&timer);
        // Op[0] switches off. Saving stops the timer that ArmShutdownTimer started and clears the
        // setting.
        w.Op[0]->setChecked(true);
        QVERIFY(w.ZB_MouseDown(0));
        QVERIFY(!timer.isActive());
        QCOMPARE(SettingValue(kShutdownSetting), QString());
    }

    void countdownDefaultNo()
    {
        // Four ticks run out a countdown that starts at 3: three show 2, 1 and 0, and the fourth
        // ends it.
        QTimer::singleShot(0, [] {
            ZMsgBox *box = OpenCountdownBox();
            for (int i = 0; i < 4; ++i)
                box->ShutDown_Timer();
        });
        // When the countdown runs out the box returns the value given as its third argument, 7. It
        // does not power off by itself.
        QCOMPARE(ShowCountdownBox("问", "q", 7, 3), 7);
        QCOMPARE(m_power.calls, 0);
    }

    // ---- text replace ----
    void textReplace_data()
    {
        // start and end are the markers and replacement is what replaces them; with an empty end
        // only start itself is replaced. TT[0] is the source, TT[1] the result, and SS[0] to SS[2]
        // the three fields.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("message");
        // Matching is case-sensitive: only the capital A in "AAa" is replaced, giving "aaa".
        QTest::newRow("plain, case-sensitive") << "AAa" << "A" << "" << "a" << "aaa"
                                               << "替换完成（已将字符串“A”开头全部替换为“a”）！";
        QTest::newRow("plain, empty replacement deletes") << "a-b-c" << "-" << "" << "" << "abc"
                                                          << "替换完成（已将字符串“-”开头全部替换为“”）！";
        // A match runs from start to the first end after it, across newlines, so "a[1\n2]b[3]c"
        // becomes "a-b-c".
        QTest::newRow("between markers over lines") << "a[1\n2]b[3]c" << "[" << "]" << "-" << "a-b-c"
                                                    << "替换完成（已将字符串“[”开头，并以字符串“]”结尾的内容全部替换为“-”）！";
        // After "[2" no end follows, so replacing stops there and the rest is copied as it stands.
        QTest::newRow("start without end stops there") << "a[1]b[2" << "[" << "]" << "" << "ab[2"
                                                       << "替换完成（已将字符串“[”开头，并以字符串“]”结尾的内容全部替换为“”）！";
        // The replacement is not scanned again, so "[z]" stays in the result and replacing ends.
        QTest::newRow("replacement holding both markers ends") << "x[1]y" << "[" << "]" << "[z]" << "x[z]y"
                                                               << "替换完成（已将字符串“[”开头，并以字符串“]”结尾的内容全部替换为“[z]”）！";
        QTest::newRow("marker absent: copied unchanged") << "abc" << "#" << "" << "x" << "abc"
                                                         << "替换完成（已将字符串“#”开头全部替换为“x”）！";
        // Without a source, or without a start marker, only the message is shown and the result
        // stays empty.
        QTest::newRow("no source") << "" << "a" << "" << "b" << "" << "请在左下侧文本框中输入要处理的原文！";
        QTest::newRow("no start") << "abc" << "" << "" << "b" << "" << "请在左侧文本框中输入被替换和替换结果字符串！";
    }
    void textReplace()
    {
        QFETCH(QString, source);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, replacement);
        QFETCH(QString, result);
        QFETCH(QString, message);
        TxtEdit w;
        w.TT[0]->setPlainText(source);
        w.SS[0]->setPlainText(start);
        w.SS[1]->setPlainText(end);
        w.SS[2]->setPlainText(replacement);
        w.Command1_Click();
        QCOMPARE(w.TT[1]->toPlainText(), result);
        // The source field is never changed by a replace.
        QCOMPARE(w.TT[0]->toPlainText(), source);
        QCOMPARE(m_messages->texts, QStringList{message});
    }

    // The markers and the replacement read in the box as they were typed.
    void textReplaceMessageShowsMarkersAsTyped()
    {
        TxtEdit w;
        w.TT[0]->setPlainText(QStringLiteral("a<b>粗体</b>c"));
        w.SS[0]->setPlainText(QStringLiteral("<b>"));
        w.SS[1]->setPlainText(QStringLiteral("</b>"));
        w.SS[2]->setPlainText(QStringLiteral("[X]"));
        // Captures the message text as it is shown, so tags such as "<b>" must appear literally in
        // it.
        testing::ShownMessages shown;
        w.Command1_Click();
        QCOMPARE(w.TT[1]->toPlainText(), QStringLiteral("a[X]c"));
        QCOMPARE(shown.texts, QStringList{QStringLiteral(
                                  "替换完成（已将字符串“<b>”开头，并以字符串“</b>”结尾的内容全部替换为“[X]”）！")});
    }

    void copyBackAndSecondPass()
    {
        TxtEdit w;
        w.TT[0]->setPlainText("a b  c");
        w.SS[0]->setPlainText(" ");
        // Only a start marker with the replacement left empty deletes every blank, so "a b  c"
        // becomes "abc".
        w.Command1_Click();
        QCOMPARE(w.TT[1]->toPlainText(), QStringLiteral("abc"));
        w.TT[0]->setPlainText("a,b");
        w.SS[0]->setPlainText(",");
        w.SS[2]->setPlainText(";");
        w.Command1_Click();
        // Command2_Click copies the result back into the source, so the next pass works on "a;b".
        w.Command2_Click();
        QCOMPARE(w.TT[0]->toPlainText(), QStringLiteral("a;b"));
        w.SS[0]->setPlainText(";");
        w.SS[2]->setPlainText("");
        // The replacement field now empty deletes the semicolon: "ab".
        w.Command1_Click();
        QCOMPARE(w.TT[1]->toPlainText(), QStringLiteral("ab"));
    }

    void textsKeptBetweenOpenings()
    {
        {
            // Closing saves the three fields and both text boxes as one setting. The window made
            // below restores them from it.
            auto *w = new TxtEdit;
            w->SS[0]->setPlainText("<");
            w->SS[1]->setPlainText(">");
            w->SS[2]->setPlainText("");
            w->TT[0]->setPlainText("line 1\nline 2");
            w->TT[1]->setPlainText("result");
            w->close();
        }
        QCOMPARE(SettingValue(kTextReplaceSetting),
                 ReplaceToolText({"<", ">", "", "line 1\nline 2", "result"}));
        TxtEdit again;
        QCOMPARE(again.SS[1]->toPlainText(), QStringLiteral(">"));
        QCOMPARE(again.TT[0]->toPlainText(), QStringLiteral("line 1\nline 2"));
        QCOMPARE(again.TT[1]->toPlainText(), QStringLiteral("result"));
    }

    void shortStoredValueRestoresNothing()
    {
        // Only three fields, fewer than the five the window stores, so nothing is restored and
        // every box starts empty.
        SaveSettingValue(kTextReplaceSetting, "a" + kFieldSeparator + "b" + kFieldSeparator);
        TxtEdit w;
        QCOMPARE(w.SS[0]->toPlainText(), QString());
        QCOMPARE(w.TT[0]->toPlainText(), QString());
    }

private:
    std::unique_ptr<testing::TempHome> m_home;
    std::unique_ptr<testing::MessageRecorder> m_messages;
    std::unique_ptr<platform::ScopedSystemActions> m_actions;
    // Records every instant the code sets, in order, and can be told to refuse.
    platform::FakeClockSetter m_setter;
    // Counts power-off calls. The shutdown tests expect 0 or 1.
    platform::FakePowerControl m_power;
};

// The tests build widgets, so the generated main must start a widget application.
QTEST_MAIN(TstHubWeb)
#include "tst_hubweb.moc"
