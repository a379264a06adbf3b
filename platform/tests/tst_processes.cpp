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
        QFile::setPermissions(m_probe, QFile::permissions(PROBE_PATH));
    }

    void findsAStartedProgramByExactName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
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
        QCOMPARE(platform::terminateProcessesOfFile(m_probe), 1);
        QTRY_VERIFY(!platform::processAlive(pid));
        QVERIFY(!platform::isProcessRunning("procprobe"));
    }

    void startRefusesRelativeAndMissingPaths()
    {
        QCOMPARE(platform::startProgram("mosvel-probe", {"sleep", "1"}), 0);
        QCOMPARE(platform::startProgram("/nonexistent/prog"), 0);
    }
};

QTEST_GUILESS_MAIN(TstProcesses)
#include "tst_processes.moc"
