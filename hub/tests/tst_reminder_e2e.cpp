// The hub as a user runs it: a timer written into 定时器 before the hub starts
// pops up "有事要做啦！" when it is due and is moved on in the table.
#include "common/database.h"
#include "platform/sqldb.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QtTest>

using namespace mosvel;

namespace {

// Window ids of visible windows with exactly this title, through xdotool.
QStringList windowsNamed(const QString &title)
{
    return testing::programOutput(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                              QStringLiteral("--name"),
                                                              QLatin1Char('^') + title + QLatin1Char('$')})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QDateTime nextTimeOf(int id)
{
    // A fresh read each time: the hub writes from its own process.
    platform::sql::closeAllConnections();
    const auto r = RunSql(QStringLiteral("SELECT nTim FROM 定时器 WHERE ID=?"), {id});
    return r.value(0, 0).toDateTime();
}

} // namespace

class TstReminderE2E : public QObject {
    Q_OBJECT
private slots:
    void dueTimerPopsUpInTheRunningHub()
    {
        MOSVEL_E2E_REQUIRE(testing::hasXDisplay(), "needs an X display (scripts/test provides Xvfb with trayer)");
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        const QDateTime due = QDateTime::currentDateTime().addSecs(8);
        const QDateTime dueSecond = QDateTime(due.date(), QTime(due.time().hour(), due.time().minute(), due.time().second()));
        const auto inserted = RunSql(
            QStringLiteral("INSERT INTO 定时器 (Tit, nTim, Cyc, cTim, cUnit, Meth, Mem) VALUES (?,?,?,?,?,?,?)"),
            {QStringLiteral("端到端提醒"), dueSecond, false, 0, QStringLiteral("天"), QStringLiteral("声音&窗口"),
             QStringLiteral("由测试写入")});
        QVERIFY(inserted.ok);
        const int id = int(inserted.lastInsertId);
        platform::sql::closeAllConnections();

        const QString hubPath = QDir(testing::programFolder()).filePath(QStringLiteral("MosvelAssistant"));
        QVERIFY2(QFileInfo(hubPath).isExecutable(), qPrintable(hubPath));
        QProcess hub;
        hub.setProcessChannelMode(QProcess::ForwardedChannels);
        hub.start(hubPath, {});
        QVERIFY(hub.waitForStarted());
        auto stopHub = qScopeGuard([&] {
            hub.terminate();
            if (!hub.waitForFinished(5000)) {
                hub.kill();
                hub.waitForFinished(5000);
            }
        });

        // Not before its time...
        while (QDateTime::currentDateTime() < dueSecond.addMSecs(-500)) {
            QVERIFY2(windowsNamed(QStringLiteral("有事要做啦！")).isEmpty(), "the reminder came early");
            QCOMPARE(hub.state(), QProcess::Running);
            QTest::qWait(300);
        }
        // ...and within one 6 s tick of the hub's reminder timer after it.
        QTRY_VERIFY_WITH_TIMEOUT(!windowsNamed(QStringLiteral("有事要做啦！")).isEmpty(), 12000);
        QVERIFY(QDateTime::currentDateTime() >= dueSecond);
        QTRY_COMPARE_WITH_TIMEOUT(nextTimeOf(id), QDateTime(QDate(2100, 1, 1), QTime(0, 0)), 5000);
        // The alarm repeats on the real sound device (silently where there is
        // no audio device) and the hub keeps running.
        QTest::qWait(3000);
        QCOMPARE(hub.state(), QProcess::Running);
        QVERIFY(!windowsNamed(QStringLiteral("有事要做啦！")).isEmpty());

        if (!qEnvironmentVariableIsEmpty("MOSVEL_E2E_SHOT")) {
            QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                          qEnvironmentVariable("MOSVEL_E2E_SHOT")});
        }
    }
};

QTEST_GUILESS_MAIN(TstReminderE2E)
#include "tst_reminder_e2e.moc"
