// The real work log and timers programs under X: the start guard, the
// command-line record, a read-only view whose save writes nothing, an
// impatient 确定 in the import's mapping window, and the import's windows
// after a workbook is refused.
#include "worklog/schedule.h"

#include "button/zbutton.h"
#include "common/database.h"
#include "common/helpers.h"
#include "common/settings.h"
#include "common/importmap.h"
#include "common/sheetchooser.h"
#include "common/transfer.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"
#include "testing/xlsxfiles.h"

#include <QApplication>
#include <QLineEdit>
#include <QStandardPaths>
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

// Where the sheet chooser's 确定 sits in a chooser of this size.
QPoint sheetOkAt(const QSize &inner)
{
    mosvel::Sheets chooser(1);
    chooser.setAttribute(Qt::WA_DontShowOnScreen);
    chooser.show();
    chooser.resize(inner);
    QCoreApplication::processEvents();
    const ZButton *button = chooser.IMG[0];
    return button->mapTo(&chooser, button->rect().center());
}

// Where the mapping window's last row field (行至第 … 行) sits in a mapping
// window of this size.
QPoint lastRowFieldAt(const QSize &inner)
{
    mosvel::InputMap map;
    map.setAttribute(Qt::WA_DontShowOnScreen);
    map.show();
    map.resize(inner);
    QCoreApplication::processEvents();
    return map.T[1]->mapTo(&map, map.T[1]->rect().center());
}

// Where a window lies in the screen's stacking order (-1 when not shown).
int stackIndex(const QStringList &order, const QString &window)
{
    return order.indexOf(testing::topLevelOf(window));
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

    // 导入数据 with a workbook past one of the reading's bounds, under
    // openbox, refused where the mapping window reads its sample (a sheet
    // whose directory says it unpacks to 2 GiB, past the bound of a sheet;
    // 1.5 million shared texts are read before it) or where its 确定 reads
    // the rows asked for (rows 2 to 30,001 of 2,300 characters each, past
    // the 64 MB one read takes). The message, and the mapping window it
    // speaks for, lie above the work log window while it shows; once it is
    // answered, no window of the import is left where the user cannot reach
    // it: after a refused sample the mapping window, open with its empty
    // sample, lies above the work log window it belongs to (which waits for
    // it, disabled) and its 取消 closes it; after a refused import nothing
    // of the import is left.
    void refusedWorkbookLeavesNoWindowBehind_data()
    {
        QTest::addColumn<bool>("atSample");
        QTest::newRow("refused at the sample") << true;
        QTest::newRow("refused at 确定") << false;
    }
    void refusedWorkbookLeavesNoWindowBehind()
    {
        QFETCH(bool, atSample);
        MOSVEL_E2E_REQUIRE(!QStandardPaths::findExecutable("openbox").isEmpty(),
                           "needs the window manager (scripts/setup installs openbox)");
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(mosvel::StoreImportMapping("工作记录", {{"Con", "A"}}));
        const QString book = home.file("big.xlsx");   // typed key by key into the file dialog
        if (atSample) {
            QByteArray texts = "<sst>";
            for (int i = 0; i < 1500000; ++i)
                texts += "<si><t>人员" + QByteArray::number(i) + "</t></si>";
            texts += "</sst>";
            QVERIFY(testing::writeXlsx(book, testing::oneSheetXlsx(testing::sheetXml({"<c r=\"A1\" t=\"s\"><v>0</v></c>"}),
                                                                   texts)));
            QVERIFY(testing::setClaimedSize(book, "xl/worksheets/sheet1.xml", 0x80000000u));
        } else {
            QList<QByteArray> rows;
            for (int r = 1; r <= 30001; ++r)
                rows << "<c r=\"A" + QByteArray::number(r) + "\" t=\"inlineStr\"><is><t>" + QByteArray::number(r)
                        + QByteArray(2300, 'x') + "</t></is></c>";
            QVERIFY(testing::writeXlsx(book, testing::oneSheetXlsx(testing::sheetXml(rows))));
        }
        testing::PrivateDisplay display;
        QVERIFY2(display.start("openbox"), qPrintable(display.problem()));
        startHub();
        QProcess p;
        p.start(program("MosvelWorklog"));
        QVERIFY(p.waitForStarted());
        const qint64 pid = p.processId();
        const auto named = [](const QString &title) {
            return [title](const testing::XWindow &w) { return w.name == title; };
        };
        const testing::XWindow list = testing::waitForWindow(pid, named("工作安排"), 15000);
        QVERIFY2(list.viewable, "no work log window");
        QTest::qWait(500);
        const QPoint import = importButtonAt(windowGeometry(list.id).size());
        clickIn(list.id, import.x(), import.y());
        QTest::qWait(1500); // the file dialog
        testing::typeText(book, 20);
        testing::xdotool({"key", "Return"});
        const testing::XWindow chooser = testing::waitForWindow(pid, named(mosvel::Sheets::caption()), 15000);
        QVERIFY2(chooser.viewable, qPrintable("no sheet chooser; shown: " + testing::shownWindowTitles(pid)));
        QTest::qWait(500);
        const QPoint ok = sheetOkAt(windowGeometry(chooser.id).size());
        clickIn(chooser.id, ok.x(), ok.y());
        if (!atSample) {
            // The sample is read; rows 2 to 30,001, then 确定.
            const testing::XWindow map = testing::waitForWindow(pid, named("导入数据映射"), 15000);
            QVERIFY2(map.viewable, qPrintable("shown: " + testing::shownWindowTitles(pid)));
            QTest::qWait(1500);
            const QRect m = windowGeometry(map.id);
            // The range's last field, its text replaced.
            const QPoint last = lastRowFieldAt(m.size());
            clickIn(map.id, last.x(), last.y());
            testing::xdotool({"click", "--repeat", "3", "1"});
            testing::typeText("30001", 20);
            QTest::qWait(300);
            clickIn(map.id, m.width() - 184, m.height() - 27);
        }
        // The refusal.
        const auto isMessage = [](const testing::XWindow &w) {
            return w.name == QStringLiteral("MosvelWorklog") && w.geometry.width() > 100;
        };
        const testing::XWindow message = testing::waitForWindow(pid, isMessage, 30000);
        QVERIFY2(message.viewable, qPrintable("no message; shown: " + testing::shownWindowTitles(pid)));
        testing::saveScreenPicture(QStringLiteral("worklog-refused-workbook-%1-message").arg(atSample ? "sample" : "import"));
        // While it shows, it and the mapping window it speaks for lie above
        // the work log window.
        {
            const QStringList order = testing::stackingOrder();
            const testing::XWindow mapNow = testing::findWindow(pid, named("导入数据映射"));
            QVERIFY2(mapNow.viewable, qPrintable("shown: " + testing::shownWindowTitles(pid)));
            const int listAt = stackIndex(order, list.id), mapAt = stackIndex(order, mapNow.id);
            const int messageAt = stackIndex(order, message.id);
            QVERIFY2(listAt >= 0 && mapAt > listAt && messageAt > mapAt,
                     qPrintable(QStringLiteral("work log at %1, mapping window at %2, message at %3 of %4")
                                    .arg(listAt).arg(mapAt).arg(messageAt).arg(order.size())));
        }
        testing::xdotool({"key", "--window", message.id, "Return"});
        QTRY_VERIFY_WITH_TIMEOUT(!testing::findWindow(pid, isMessage).viewable, 5000);
        QTest::qWait(1000);
        testing::saveScreenPicture(QStringLiteral("worklog-refused-workbook-%1-after").arg(atSample ? "sample" : "import"));
        // Nothing of the import but the mapping window after a refused
        // sample, nothing at all after a refused import.
        QVERIFY2(!testing::findWindow(pid, [](const testing::XWindow &w) {
                      return w.name != QStringLiteral("工作安排") && w.name != QStringLiteral("导入数据映射");
                  }).viewable,
                 qPrintable("shown: " + testing::shownWindowTitles(pid)));
        const testing::XWindow map = testing::findWindow(pid, named("导入数据映射"));
        QCOMPARE(map.viewable, atSample);
        QCOMPARE(mosvel::OpenRecordset("SELECT COUNT(*) AS n FROM 工作记录").Field("n").toLongLong(), 0LL);
        if (atSample) {
            // Above the work log window, looked at several times.
            for (int look = 0; look < 5; ++look) {
                const QStringList order = testing::stackingOrder();
                const int listAt = stackIndex(order, list.id);
                const int mapAt = stackIndex(order, map.id);
                QVERIFY2(listAt >= 0 && mapAt > listAt, qPrintable(QStringLiteral("work log at %1, mapping window at %2 of %3")
                                                                       .arg(listAt).arg(mapAt).arg(order.size())));
                QTest::qWait(200);
            }
            // Its 取消 (the bottom right button) closes it.
            const QRect m = windowGeometry(map.id);
            clickIn(map.id, m.width() - 64, m.height() - 27);
            QTRY_VERIFY_WITH_TIMEOUT(!testing::findWindow(pid, named("导入数据映射")).viewable, 5000);
        }
        // The work log takes clicks again: 导入数据 opens the file dialog.
        clickIn(list.id, import.x(), import.y());
        QTRY_VERIFY_WITH_TIMEOUT(testing::findWindow(pid, named("打开")).viewable, 15000);
        testing::xdotool({"key", "Escape"});
        QCOMPARE(p.state(), QProcess::Running);
        p.kill();
        p.waitForFinished(5000);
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
