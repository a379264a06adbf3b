/*
 * Checks the platform process helpers against a real program started during the test: finding a
 * running program by bare name, ending processes by file path, checking a pid, and counting only
 * processes of this display and login. initTestCase must run first, because every test starts the
 * copy it places in m_dir. Each test ends what it started, so the next one begins with no process
 * named procprobe.
 */
#include "platform/processes.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Each run uses its own copy of the probe, so tests running beside it that
// start the probe too are never counted or signalled here.
class TstProcesses : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_probe;
private slots:
    void initTestCase()
    {
        m_probe = m_dir.filePath("procprobe");
        QVERIFY(QFile::copy(PROBE_PATH, m_probe));
        // Gives the copy the original's permission bits, the executable ones included, so
        // startProgram can run it.
        QFile::setPermissions(m_probe, QFile::permissions(PROBE_PATH));
    }

    void findsAStartedProgramByExactName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        // Names match only exactly: a different case, a prefix or a full path finds nothing, even
        // while the probe runs.
        QTest::newRow("exact") << "procprobe" << true;
        QTest::newRow("other case") << "ProcProbe" << false;
        QTest::newRow("prefix") << "procprob" << false;
        QTest::newRow("with path") << "/tmp/procprobe" << false;
    }
    void findsAStartedProgramByExactName()
    {
        QFETCH(QString, name);
        QFETCH(bool, found);
        const qint64 pid = platform::startProgram(m_probe, {"sleep", "5000"});
        QVERIFY(pid > 0);
        QVERIFY(platform::processAlive(pid));
        QCOMPARE(platform::isProcessRunning(name), found);
        // Exactly one process is signalled: the probe started just above. No other process runs
        // this private copy.
        QCOMPARE(platform::terminateProcessesOfFile(m_probe), 1);
        // Ending is not instant, so QTRY_VERIFY polls until the pid is gone before checking that
        // the name no longer matches.
        QTRY_VERIFY(!platform::processAlive(pid));
        QVERIFY(!platform::isProcessRunning("procprobe"));
    }

    // A program of the same name in another session (another display, another
    // login of the same user) is neither "running" here nor asked to end.
    void seesOnlyThisSession_data()
    {
        QTest::addColumn<QString>("ourLogin");
        QTest::addColumn<QString>("theirDisplay"); // "<ours>" for our own display
        QTest::addColumn<QString>("theirLogin");
        QTest::addColumn<bool>("ours");
        // "<ours>" becomes ":77", so ":77.0" must still count as the same display. A child without
        // XDG_SESSION_ID counts when the display matches, but a different login id excludes it.
        QTest::newRow("same display") << "" << "<ours>" << "" << true;
        QTest::newRow("same display, screen named") << "" << "<ours>.0" << "" << true;
        QTest::newRow("same display and login") << "7" << "<ours>" << "7" << true;
        QTest::newRow("same display, started outside a login") << "7" << "<ours>" << "" << true;
        QTest::newRow("other display") << "" << ":4242" << "" << false;
        QTest::newRow("no display") << "" << "" << "" << false;
        QTest::newRow("same display, other login") << "7" << "<ours>" << "8" << false;
    }
    void seesOnlyThisSession()
    {
        QFETCH(QString, ourLogin);
        QFETCH(QString, theirDisplay);
        QFETCH(QString, theirLogin);
        QFETCH(bool, ours);
        const QByteArray savedDisplay = qgetenv("DISPLAY"), savedLogin = qgetenv("XDG_SESSION_ID");
        const bool hadLogin = qEnvironmentVariableIsSet("XDG_SESSION_ID");
        qputenv("DISPLAY", ":77");
        if (ourLogin.isEmpty())
            qunsetenv("XDG_SESSION_ID");
        else
            qputenv("XDG_SESSION_ID", ourLogin.toUtf8());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child starts from our environment minus both variables and gets only what the row
        // gives, so the "no display" row really leaves DISPLAY unset.
        env.remove("DISPLAY");
        env.remove("XDG_SESSION_ID");
        if (!theirDisplay.isEmpty())
            env.insert("DISPLAY", QString(theirDisplay).replace("<ours>", ":77"));
        if (!theirLogin.isEmpty())
            env.insert("XDG_SESSION_ID", theirLogin);
        QProcess other;
        other.setProcessEnvironment(env);
        other.start(m_probe, {"sleep", "20000"});
        QVERIFY(other.waitForStarted());
        // Waits until the child is listed among the user's processes, so a false result below
        // means it was filtered out, not that it had not started yet.
        QTRY_VERIFY(!platform::userProcessesNamed("procprobe").isEmpty());

        const bool running = platform::isProcessRunning("procprobe");
        const int signalled = platform::terminateProcessesOfFile(m_probe);
        if (ours)
            QVERIFY(other.waitForFinished(5000));
        else
            QVERIFY(!other.waitForFinished(300));
        other.kill();
        other.waitForFinished();

        // The environment is restored before the comparisons, because a failing QCOMPARE returns
        // from the test and would skip the restore.
        qputenv("DISPLAY", savedDisplay);
        if (hadLogin)
            qputenv("XDG_SESSION_ID", savedLogin);
        else
            qunsetenv("XDG_SESSION_ID");
        QCOMPARE(running, ours);
        QCOMPARE(signalled, ours ? 1 : 0);
    }

    void startRefusesRelativeAndMissingPaths()
    {
        QCOMPARE(platform::startProgram("mosvel-probe", {"sleep", "1"}), 0);
        QCOMPARE(platform::startProgram("/nonexistent/prog"), 0);
    }
};

QTEST_GUILESS_MAIN(TstProcesses)
#include "tst_processes.moc"
