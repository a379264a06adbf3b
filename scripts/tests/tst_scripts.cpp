// scripts/setup and scripts/run as a new user meets them: a second set-up
// installs nothing, and a start without an X display explains itself.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run {
    int exitCode = -1;
    QString out, err;
};

Run runScript(const QString &script, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("/bin/bash"), QStringList{script} + args);
    Run r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

class TstScripts : public QObject
{
    Q_OBJECT
private slots:
    void setupFindsEverythingInstalled();
    void runWithoutDisplay_data();
    void runWithoutDisplay();
};

void TstScripts::setupFindsEverythingInstalled()
{
    // The test run itself went through scripts/setup: a package name that
    // never shows as installed would make every start install again.
    const Run r = runScript(QStringLiteral(SCRIPTS_DIR "/setup"), {QStringLiteral("--check")},
                            QProcessEnvironment::systemEnvironment());
    QVERIFY2(r.exitCode == 0, qPrintable(QStringLiteral("missing: ") + r.out + r.err));
    QCOMPARE(r.out, QString());
}

void TstScripts::runWithoutDisplay_data()
{
    QTest::addColumn<QString>("display"); // "<unset>" removes the variable
    QTest::addColumn<bool>("starts");
    QTest::newRow("no DISPLAY") << "<unset>" << false;
    QTest::newRow("empty DISPLAY") << "" << false;
    QTest::newRow("display nobody serves") << ":79.0" << false;
    QTest::newRow("the test's display") << qEnvironmentVariable("DISPLAY") << true;
}

void TstScripts::runWithoutDisplay()
{
    QFETCH(QString, display);
    QFETCH(bool, starts);
    if (starts && display.isEmpty())
        QSKIP("no X display for this test");
    if (display == QLatin1String(":79.0") && QFile::exists(QStringLiteral("/tmp/.X11-unix/X79")))
        QSKIP("display :79 is served on this machine");

    // A copy of the tree's scripts whose build only leaves a mark, so the
    // test sees whether run went on to build and start.
    QTemporaryDir tree;
    QVERIFY(QDir(tree.path()).mkpath(QStringLiteral("scripts")));
    const QString run = tree.filePath(QStringLiteral("scripts/run"));
    QVERIFY(QFile::copy(QStringLiteral(SCRIPTS_DIR "/run"), run));
    QFile build(tree.filePath(QStringLiteral("scripts/build")));
    QVERIFY(build.open(QIODevice::WriteOnly));
    build.write("#!/usr/bin/env bash\ntouch \"$(dirname \"$0\")/../built\"\n");
    build.close();
    build.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MOSVEL_HOME"), tree.filePath(QStringLiteral("home")));
    if (display == QLatin1String("<unset>"))
        env.remove(QStringLiteral("DISPLAY"));
    else
        env.insert(QStringLiteral("DISPLAY"), display);
    const Run r = runScript(run, {}, env);

    const bool built = QFile::exists(tree.filePath(QStringLiteral("built")));
    if (starts) {
        QVERIFY2(built, qPrintable(r.err));
        // Nothing was built here, so there is no hub to start.
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("not built yet")), qPrintable(r.out));
        return;
    }
    QCOMPARE(r.exitCode, 1);
    QVERIFY(!built);
    QVERIFY2(r.err.contains(QStringLiteral("needs an X display")), qPrintable(r.err));
    QVERIFY(r.err.contains(QStringLiteral("需要一个图形桌面")));
    QVERIFY(r.err.contains(QStringLiteral("xvfb-run")));
    QVERIFY(!r.err.contains(QStringLiteral("Aborted")));
}

QTEST_GUILESS_MAIN(TstScripts)
#include "tst_scripts.moc"
