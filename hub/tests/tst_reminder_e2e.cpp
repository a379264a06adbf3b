// The hub as a user runs it: a timer written into 定时器 before the hub starts
// pops up "有事要做啦！" when it is due and is moved on in the table.
#include "common/database.h"
#include "platform/sqldb.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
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

// A timer with sound, due `seconds` from now (to the second); its ID, 0
// when it could not be written.
int insertDueTimer(int seconds, QDateTime *dueSecond)
{
    const QDateTime due = QDateTime::currentDateTime().addSecs(seconds);
    *dueSecond = QDateTime(due.date(), QTime(due.time().hour(), due.time().minute(), due.time().second()));
    const auto inserted = RunSql(
        QStringLiteral("INSERT INTO 定时器 (Tit, nTim, Cyc, cTim, cUnit, Meth, Mem) VALUES (?,?,?,?,?,?,?)"),
        {QStringLiteral("端到端提醒"), *dueSecond, false, 0, QStringLiteral("天"), QStringLiteral("声音&窗口"),
         QStringLiteral("由测试写入")});
    platform::sql::closeAllConnections();
    return inserted.ok ? int(inserted.lastInsertId) : 0;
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
        QDateTime dueSecond;
        const int id = insertDueTimer(8, &dueSecond);
        QVERIFY(id != 0);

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

    // The hub started from a copy of the program folder whose sound module
    // was deleted: the reminder still pops up and stays, one box of the hub
    // tells the user (however often the alarm tries again), and the hub's
    // log names the file it looked for.
    void dueTimerWithoutTheSoundModule()
    {
        MOSVEL_E2E_REQUIRE(testing::hasXDisplay(), "needs an X display (scripts/test provides Xvfb with trayer)");
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QTemporaryDir folder;
        QVERIFY(testing::copyProgramFolder(folder.path(), {QStringLiteral(MOSVEL_SOUND_MODULE)}));
        const QString module = QDir(folder.path()).filePath(QStringLiteral(MOSVEL_SOUND_MODULE));
        QVERIFY(!QFileInfo::exists(module));
        QDateTime dueSecond;
        QVERIFY(insertDueTimer(4, &dueSecond) != 0);

        QProcess hub;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MOSVEL_PROGRAM_DIR"), folder.path());
        hub.setProcessEnvironment(env);
        hub.start(QDir(folder.path()).filePath(QStringLiteral("MosvelAssistant")), {});
        QVERIFY(hub.waitForStarted());
        auto stopHub = qScopeGuard([&] {
            hub.terminate();
            if (!hub.waitForFinished(5000)) {
                hub.kill();
                hub.waitForFinished(5000);
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(!windowsNamed(QStringLiteral("有事要做啦！")).isEmpty(), 15000);
        const QString boxTitle = QStringLiteral("MosvelAssistant");
        QTRY_COMPARE_WITH_TIMEOUT(windowsNamed(boxTitle).size(), 1, 5000);
        // The alarm tries again every half second; the box stays the only one.
        QTest::qWait(3000);
        QCOMPARE(windowsNamed(boxTitle).size(), 1);
        QCOMPARE(windowsNamed(QStringLiteral("有事要做啦！")).size(), 1);
        QCOMPARE(hub.state(), QProcess::Running);
        const QString log = QString::fromUtf8(hub.readAllStandardError());
        QVERIFY2(log.contains(QStringLiteral("找不到文件“%1”").arg(module)), qPrintable(log));
    }
};

QTEST_GUILESS_MAIN(TstReminderE2E)
#include "tst_reminder_e2e.moc"
