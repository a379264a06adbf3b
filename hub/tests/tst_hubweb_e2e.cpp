// The real hub under X with its web services pointed at loopback servers:
// the weather line fills from the fixture page, card 6 answers a postcode and
// a mobile look-up, and the tray menu opens the text replace tool.
// Screenshots land in the temporary folder (mosvel-hubweb-*.png).
#include "common/database.h"
#include "common/settings.h"
#include "platform/registry.h"
#include "platform/sqldb.h"
#include "testing/e2e.h"
#include "testing/loopserver.h"
#include "testing/testsupport.h"
#include "hub/tests/suite_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QtTest>

using namespace mosvel;
using testing::findWindow;
using testing::xdotool;
using testing::XWindow;

namespace {

using suite::clickAt;
using suite::focusWindow;
using suite::isHubMainWindow;
using suite::isHubTrayIcon;
using suite::pressKey;

void shoot(const QRect &r, const QString &name)
{
    QGuiApplication::primaryScreen()
        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .save(QDir::temp().filePath(name));
}

QString lookupRecord()
{
    platform::sql::closeAllConnections();
    return SettingValue("查询记录");
}

} // namespace

// The files a process has mapped (its libraries among them).
QString mappedFiles(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(maps.readAll()) : QString();
}

class TstHubWebE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        MOSVEL_E2E_REQUIRE(testing::hasXDisplay(), "needs an X display (scripts/test provides Xvfb with trayer)");
        MOSVEL_E2E_REQUIRE(testing::hasTray(), "needs a notification area on the X display (scripts/test starts trayer)");
        // A program folder of its own: pictures only, so every tool entry of
        // the tray menu is greyed and the menu's keyboard path is fixed.
        QVERIFY(QFile::link(testing::programFolder() + "/PIC", m_programs.path() + "/PIC"));
    }

    void lookupsWeatherAndTextReplace()
    {
        testing::LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.serve("/q", QString("<html><body><span>实时：</span><div><p>北京</p><p>今天</p><p>小雨转晴</p>"
                                   "<p>北风3级</p><p>湿度</p><p>40%</p><p>-3/8</p></div>明天 晴 <b>温馨提示</b>"
                                   "</body></html>").toUtf8());
        server.serve("/tools/getmobile.asp",
                     QString("<html><body><table><tr><td>号码归属地</td><td>河北&nbsp;石家庄</td></tr>"
                             "<tr><td>卡类型</td><td>移动全球通卡</td></tr></table>复制查询结果</body></html>")
                         .toUtf8(),
                     "text/html; charset=utf-8");

        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(SaveSettingValue("城市", "北京"));
        QVERIFY(SaveSettingValue("主窗口卡片编号", "6"));
        QVERIFY(SaveSettingValue("查询记录", "0" + kFieldSeparator + "石家庄" + kFieldSeparator));
        platform::setSuiteSetting("Hub/LookupHost", server.base());
        platform::setSuiteSetting("Hub/WeatherSearchHost", server.base());
        platform::sql::closeAllConnections();

        xdotool({"mousemove", "600", "700"});
        QProcess hub;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MOSVEL_PROGRAM_DIR", m_programs.path());
        env.insert("QT_QPA_PLATFORM", "xcb");
        hub.setProcessEnvironment(env);
        hub.setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer sinceStart;
        sinceStart.start();
        hub.start(testing::programFolder() + "/MosvelAssistant", {});
        QVERIFY(hub.waitForStarted());
        const qint64 pid = hub.processId();
        XWindow main, tray;
        QTRY_VERIFY_WITH_TIMEOUT((tray = findWindow(pid, isHubTrayIcon)).viewable, 10000);
        // The start loads no network library: the web module comes with the
        // first page asked for (the weather, at the first 5 s tick).
        const QString startMaps = mappedFiles(pid);
        if (sinceStart.elapsed() < 4000) {
            QVERIFY2(!startMaps.contains("libQt6Network"), "the hub's start mapped Qt Network");
            QVERIFY(!startMaps.contains("libmosvel_web"));
        } else {
            QWARN("the tray icon came after 4 s: the start's libraries were not looked at");
        }
        QTRY_VERIFY_WITH_TIMEOUT((main = findWindow(pid, isHubMainWindow)).viewable, 10000);
        const QPoint origin = main.geometry.topLeft();
        const QPoint card = origin + QPoint(33, 87); // card area, 224 x 270

        // The 5 s timer's first tick asks for the weather.
        QTRY_VERIFY_WITH_TIMEOUT(server.hits("/q") >= 1, 15000);
        QVERIFY(mappedFiles(pid).contains("libmosvel_web"));
        const QUrl asked(QString::fromLatin1(server.requests.last().target));
        QVERIFY(asked.query(QUrl::FullyDecoded).contains("w=北京天气"));
        QTest::qWait(800);
        shoot(main.geometry, "mosvel-hubweb-weather.png");

        // Card 6 came back with the remembered keyword: Enter looks it up.
        focusWindow(main.id);
        clickAt(card + QPoint(120, 82));
        pressKey("End");
        pressKey("Return");
        QTRY_VERIFY_WITH_TIMEOUT(lookupRecord().contains("050000"), 10000);
        QVERIFY(lookupRecord().startsWith("0" + kFieldSeparator + "石家庄" + kFieldSeparator + "1  河北"));
        QTest::qWait(300);
        shoot(main.geometry, "mosvel-hubweb-card6-postcode.png");

        // The mobile look-up: its option, a number typed, Enter.
        clickAt(card + QPoint(40, 36));
        clickAt(card + QPoint(120, 82));
        pressKey("ctrl+a");
        suite::typeText("13800138000");
        pressKey("Return");
        QTRY_COMPARE_WITH_TIMEOUT(server.hits("/tools/getmobile.asp"), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(lookupRecord().startsWith("2" + kFieldSeparator + "13800138000" + kFieldSeparator),
                                 10000);
        QVERIFY(lookupRecord().contains("号码归属地河北 石家庄"));
        QTest::qWait(300);
        shoot(main.geometry, "mosvel-hubweb-card6-mobile.png");

        // The tray menu's 文本替换: with every tool greyed it is the eighth entry.
        const QPoint icon = tray.geometry.center();
        clickAt(icon, 3);
        XWindow menu;
        QTRY_VERIFY((menu = findWindow(pid, [](const XWindow &w) {
                         return w.geometry.height() > 300 && w.geometry.width() < 260 && w.name != "MosvelAssistant1.13";
                     })).viewable);
        QTest::qWait(200);
        focusWindow(menu.id);
        for (int i = 0; i < 8; ++i)
            pressKey("Down");
        pressKey("Return");
        XWindow tool;
        QTRY_VERIFY_WITH_TIMEOUT((tool = findWindow(pid, [](const XWindow &w) { return w.name == "高级文本替换"; }))
                                     .viewable,
                                 10000);
        QTest::qWait(400);
        shoot(tool.geometry, "mosvel-hubweb-textreplace.png");

        hub.terminate();
        if (!hub.waitForFinished(10000))
            hub.kill();
        hub.waitForFinished(5000);
    }

private:
    QTemporaryDir m_programs;
};

QTEST_MAIN(TstHubWebE2E)
#include "tst_hubweb_e2e.moc"
