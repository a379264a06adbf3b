// The real work log and timers programs under X: the start guard, the
// command-line record, a read-only view whose save writes nothing and an
// impatient 确定 in the import's mapping window.
#include "worklog/schedule.h"

#include "button/zbutton.h"
#include "common/database.h"
#include "common/helpers.h"
#include "common/settings.h"
#include "common/transfer.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QApplication>
#include <QStringEncoder>
#include <QtTest>

namespace {

QDateTime dt(const QString &text)
{
    return QDateTime::fromString(text, "yyyy-MM-dd HH:mm:ss");
}

QString program(const QString &name)
{
    return testing::programFolder() + '/' + name;
}

// Visible windows with exactly this title (xdotool matches a pattern).
QStringList visibleWindows(const QString &title)
{
    return testing::xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}).split('\n', Qt::SkipEmptyParts);
}

QRect windowGeometry(const QString &id)
{
    QRect r;
    for (const QString &line : testing::xdotool({"getwindowgeometry", "--shell", id}).split('\n')) {
        const QString key = line.section('=', 0, 0), value = line.section('=', 1);
        if (key == "X") r.moveLeft(value.toInt());
        if (key == "Y") r.moveTop(value.toInt());
        if (key == "WIDTH") r.setWidth(value.toInt());
        if (key == "HEIGHT") r.setHeight(value.toInt());
    }
    return r;
}

void clickIn(const QString &window, int x, int y)
{
    testing::xdotool({"mousemove", "--window", window, QString::number(x), QString::number(y)});
    testing::xdotool({"click", "1"});
}

// Where the list window's 导入数据 sits in a list window of this size: the
// same window laid out here, off the screen, with the same fonts.
QPoint importButtonAt(const QSize &inner)
{
    mosvel::Schedule list;
    list.setAttribute(Qt::WA_DontShowOnScreen);
    list.show();
    list.resize(inner);
    QCoreApplication::processEvents();
    const ZButton *button = list.ZB[6];
    return button->mapTo(&list, button->rect().center());
}

} // namespace

class TstWorklogE2E : public QObject {
    Q_OBJECT
    testing::StandInHub m_hub;

    void startHub() { m_hub.start(testing::programFolder() + "/../tests/mosvel-probe", 120000); }
    void stopHub() { m_hub.stop(); }

private slots:
    void initTestCase()
    {
        MOSVEL_E2E_REQUIRE(testing::hasXDisplay(), "needs an X display (scripts/test provides Xvfb with trayer)");
        QVERIFY(QFile::exists(program("MosvelWorklog")));
        QVERIFY(QFile::exists(program("MosvelTimer")));
    }

    void withoutHubBothEndAtOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("work log") << "MosvelWorklog" << QStringList{};
        QTest::newRow("work log with record") << "MosvelWorklog" << QStringList{"-7"};
        QTest::newRow("timers") << "MosvelTimer" << QStringList{};
        QTest::newRow("timers with timer") << "MosvelTimer" << QStringList{"0"};
    }
    void withoutHubBothEndAtOnce()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, args);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QProcess p;
        if (!mosvel::IsProcessRunning("MosvelAssistant.exe")) {
            p.start(program(name), args);
        } else {
            // A hub of another session runs as this user: look from a process
            // namespace of our own, where no hub runs (needs the right to make one).
            QProcess probe;
            probe.start("unshare", {"--pid", "--fork", "--mount-proc", "true"});
            MOSVEL_E2E_REQUIRE(probe.waitForFinished(5000) && probe.exitCode() == 0,
                               "a hub runs as this user and no private process namespace can be made");
            p.start("unshare", QStringList{"--pid", "--fork", "--mount-proc", program(name)} + args);
        }
        QVERIFY(p.waitForStarted());
        QVERIFY(testing::waitForEnd(&p, 5000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        // It ended without making a window.
        QCOMPARE(visibleWindows("工作安排").size() + visibleWindows("Mosvel定时设置列表").size(), 0);
    }

    void timerZeroOpensAnEmptyEditor()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        startHub();
        QProcess p;
        p.start(program("MosvelTimer"), {"0"});
        QVERIFY(p.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows("编辑定时记录").size(), 1, 10000);
        QCOMPARE(visibleWindows("Mosvel定时设置列表").size(), 0);
        // A second copy ends at once while this one runs.
        QProcess second;
        second.start(program("MosvelTimer"));
        QVERIFY(testing::waitForEnd(&second, 5000));
        QCOMPARE(visibleWindows("编辑定时记录").size(), 1);
        p.terminate();
        QVERIFY(testing::waitForEnd(&p, 5000));
        QCOMPARE(mosvel::OpenRecordset("SELECT COUNT(*) AS n FROM 定时器").Field("n").toLongLong(), 0LL);
        stopHub();
    }

    void worklogMinusSevenIsReadOnly()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(mosvel::ExecuteSql("INSERT INTO 工作记录(ID,SD,ED,Con,Mem,Sta,Rem) VALUES(7,?,?,?,?,?,1)",
                                   {dt("2024-05-14 09:00:00"), dt("2024-05-14 17:30:00"), "只读记录", "备注",
                                    "部分完成"}));
        startHub();
        QProcess p;
        p.start(program("MosvelWorklog"), {"-7"});
        QVERIFY(p.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows("查看工作记录").size(), 1, 10000);
        QCOMPARE(visibleWindows("工作安排").size(), 0);
        const QString editor = visibleWindows("查看工作记录").first();
        const QRect g = windowGeometry(editor);
        QVERIFY(g.width() > 300);
        // The buttons sit bottom right: 确定, 取消, 保存 (100 px wide each).
        const int y = g.height() - 11 - 15;
        const int saveX = g.width() - 11 - 50;
        const int okX = saveX - 2 * 106;
        clickIn(editor, saveX, y);
        QTest::qWait(500);
        QCOMPARE(visibleWindows("查看工作记录").size(), 1); // 保存 keeps it open
        clickIn(editor, okX, y);
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows("查看工作记录").size(), 0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows("工作安排").size(), 1, 5000);
        p.terminate();
        QVERIFY(testing::waitForEnd(&p, 5000));
        mosvel::Recordset rs = mosvel::OpenRecordset("SELECT * FROM 工作记录");
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(rs.Field("Con").toString(), QString("只读记录"));
        QCOMPARE(rs.Field("Sta").toString(), QString("部分完成"));
        QCOMPARE(rs.Field("SD").toDateTime(), dt("2024-05-14 09:00:00"));
        QCOMPARE(mosvel::GetRegString("DovettaDesktop", "SInfo", "SchLastDay", "none"), QString("none"));
        stopHub();
    }

    // 导入数据 with a CSV whose sample stops at a line beyond the reader's
    // limits (4 MiB in one field): while the warning about it shows, the
    // mapping window is up but not loaded, and 确定 is clicked on it again
    // and again. The program stays, the stored mapping stays, and nothing
    // goes in unasked.
    void earlyOkInTheImportMapping()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(mosvel::StoreImportMapping("工作记录", {{"SD", "A"}, {"Con", "B"}}));
        const QString stored = mosvel::SettingValue("映射：工作记录");
        QVERIFY(!stored.isEmpty());
        const QString csv = home.file("long.csv");
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringEncoder("GBK").encode(QStringLiteral("开始,内容\r\n2024-05-15 09:00:00,写报告\r\n")));
        f.write("2024-05-16 09:00:00," + QByteArray((4 << 20) + 1, '7') + "\r\n");
        f.close();
        startHub();
        QProcess p;
        p.start(program("MosvelWorklog"));
        QVERIFY(p.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows("工作安排").size(), 1, 10000);
        const QString list = visibleWindows("工作安排").first();
        QTest::qWait(500);
        const QPoint import = importButtonAt(windowGeometry(list).size());
        clickIn(list, import.x(), import.y());
        QTest::qWait(1500); // the file dialog
        testing::typeText(csv, 20);
        testing::xdotool({"key", "Return"});
        QStringList map;
        QTRY_VERIFY_WITH_TIMEOUT(!(map = visibleWindows("导入数据映射")).isEmpty(), 15000);
        // 确定 from the window's bottom right corner, while the warning shows.
        const QRect m = windowGeometry(map.first());
        for (int i = 0; i < 3; ++i) {
            clickIn(map.first(), m.width() - 184, m.height() - 27);
            QTest::qWait(100);
        }
        // Every message the program shows now is answered with Enter.
        for (int round = 0; round < 4 && p.state() == QProcess::Running; ++round) {
            const testing::XWindow box = testing::waitForWindow(
                p.processId(),
                [](const testing::XWindow &w) {
                    return w.name != QStringLiteral("工作安排") && w.name != QStringLiteral("导入数据映射")
                        && w.geometry.width() > 100;
                },
                3000);
            if (!box.viewable)
                break;
            testing::xdotool({"key", "--window", box.id, "Return"});
            QTest::qWait(500);
        }
        QTest::qWait(1500);
        QCOMPARE(p.state(), QProcess::Running);
        QCOMPARE(mosvel::SettingValue("映射：工作记录"), stored);
        QCOMPARE(mosvel::OpenRecordset("SELECT COUNT(*) AS n FROM 工作记录").Field("n").toLongLong(), 0LL);
        // The mapping window is there, loaded with the stored specs' fields.
        QCOMPARE(visibleWindows("导入数据映射").size(), 1);
        p.kill();
        p.waitForFinished(5000);
        stopHub();
    }
};

MOSVEL_E2E_WIDGETS_MAIN(TstWorklogE2E)
#include "tst_worklog_e2e.moc"
