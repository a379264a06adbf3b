// scripts/setup and scripts/run as a new user meets them: a second set-up
// installs nothing, and a start without an X display explains itself. And
// what scripts/test relies on: without a display or a namespace, an
// end-to-end test fails there instead of passing on skips.
#include "testing/e2e.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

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
    void programsTargetHoldsNoTests();
    void runWithoutDisplay_data();
    void runWithoutDisplay();
    void endToEndWithoutDisplay_data();
    void endToEndWithoutDisplay();
    void isolate_data();
    void isolate();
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

// scripts/run builds the target `programs`: every program of the suite and
// what it links, and none of the tests, fuzz replays and benchmarks.
void TstScripts::programsTargetHoldsNoTests()
{
    const auto ninja = [](const QStringList &args) {
        QProcess p;
        p.start(QStringLiteral("ninja"), QStringList{QStringLiteral("-C"), QStringLiteral(BUILD_DIR)} + args);
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString query = ninja({QStringLiteral("-t"), QStringLiteral("query"), QStringLiteral("programs")});
    QStringList programs;
    for (const QString &line : query.split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(QStringLiteral("bin/")))
            programs << line.trimmed().mid(4);
    programs.sort();
    QCOMPARE(programs, (QStringList{"MosvelAssistant", "MosvelContacts", "MosvelFinance", "MosvelImaging", "MosvelLookup",
                                    "MosvelNotes", "MosvelProjects", "MosvelRename", "MosvelSnapshot", "MosvelTimer",
                                    "MosvelWorklog"}));
    const QStringList inputs =
        ninja({QStringLiteral("-t"), QStringLiteral("inputs"), QStringLiteral("programs")}).split(QLatin1Char('\n'));
    QVERIFY(inputs.size() > 100);
    for (const QString &input : inputs)
        QVERIFY2(!input.contains(QStringLiteral("tst_")) && !input.contains(QStringLiteral("bench"))
                     && !input.contains(QStringLiteral("fuzz")) && !input.contains(QStringLiteral("testing/")),
                 qPrintable(input));
}

void TstScripts::runWithoutDisplay_data()
{
    QTest::addColumn<QString>("display"); // "<unset>" removes the variable
    QTest::addColumn<bool>("starts");
    QTest::newRow("no DISPLAY") << "<unset>" << false;
    QTest::newRow("empty DISPLAY") << "" << false;
    int free = 60;
    while (free < 100 && (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(free))
                          || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(free))))
        ++free;
    QTest::newRow("display nobody serves") << QStringLiteral(":%1.0").arg(free) << false;
    QTest::newRow("the test's display") << qEnvironmentVariable("DISPLAY") << true;
}

void TstScripts::runWithoutDisplay()
{
    QFETCH(QString, display);
    QFETCH(bool, starts);
    if (starts)
        MOSVEL_E2E_REQUIRE(testing::hasXDisplay(), "needs an X display (scripts/test provides Xvfb)");

    // A copy of the tree's scripts whose build only leaves a mark, so the
    // test sees whether run went on to build and start.
    QTemporaryDir tree;
    QVERIFY(QDir(tree.path()).mkpath(QStringLiteral("scripts")));
    const QString run = tree.filePath(QStringLiteral("scripts/run"));
    QVERIFY(QFile::copy(QStringLiteral(SCRIPTS_DIR "/run"), run));
    QFile build(tree.filePath(QStringLiteral("scripts/build")));
    QVERIFY(build.open(QIODevice::WriteOnly));
    build.write("#!/usr/bin/env bash\necho \"$@\" > \"$(dirname \"$0\")/../built\"\n");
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
        // Only the programs: the tests, fuzz replays and benchmarks are
        // scripts/test's, and would make a first start three times as long.
        QFile args(tree.filePath(QStringLiteral("built")));
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(args.readAll().trimmed(), QByteArray("--programs"));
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

void TstScripts::endToEndWithoutDisplay_data()
{
    QTest::addColumn<QString>("require"); // MOSVEL_REQUIRE_E2E, "<unset>" removes it
    QTest::addColumn<bool>("passes");
    QTest::newRow("bare ctest skips") << "<unset>" << true;
    QTest::newRow("other value skips") << "0" << true;
    QTest::newRow("scripts/test fails") << "1" << false;
}

void TstScripts::endToEndWithoutDisplay()
{
    QFETCH(QString, require);
    QFETCH(bool, passes);
    // A real end-to-end test, started as ctest starts it, only without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb;offscreen"));
    if (require == QLatin1String("<unset>"))
        env.remove(QStringLiteral("MOSVEL_REQUIRE_E2E"));
    else
        env.insert(QStringLiteral("MOSVEL_REQUIRE_E2E"), require);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(E2E_TEST), {});
    QVERIFY(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAll());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(out.contains(QStringLiteral("needs an X display")), qPrintable(out));
    if (passes) {
        QVERIFY2(p.exitCode() == 0, qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("SKIP   :")), qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("FAIL!  :")), qPrintable(out));
    } else {
        QVERIFY2(p.exitCode() != 0, qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("FAIL!  :")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("MOSVEL_REQUIRE_E2E=1")), qPrintable(out));
    }
}

void TstScripts::isolate_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("namespaces"); // false: unshare is refused
    QTest::addColumn<QString>("require");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // what the program printed, or a part of the message
    const bool root = ::geteuid() == 0;
    const QString me = QString::number(::geteuid());
    // In a process view of its own the program is process 1.
    QTest::newRow("pids") << "pids" << true << "1" << 0 << "1";
    QTest::newRow("pids refused, bare ctest") << "pids" << false << "" << 77 << "SKIP: cannot make the namespace";
    QTest::newRow("pids refused, scripts/test") << "pids" << false << "1" << 1 << "FAIL: cannot make the namespace";
    // The superuser runs as an ordinary user; anyone else as themselves.
    QTest::newRow("user") << "user" << true << "1" << 0 << (root ? "1000" : me);
    QTest::newRow("user refused, bare ctest") << "user" << false << "" << (root ? 77 : 0)
                                              << (root ? QString("SKIP: cannot make the namespace") : me);
    QTest::newRow("user refused, scripts/test") << "user" << false << "1" << (root ? 1 : 0)
                                                << (root ? QString("FAIL: cannot make the namespace") : me);
}

void TstScripts::isolate()
{
    QFETCH(QString, mode);
    QFETCH(bool, namespaces);
    QFETCH(QString, require);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    if (namespaces)
        MOSVEL_E2E_REQUIRE(testing::privateProcessViewWorks(), "needs user and process namespaces (unshare)");
    QTemporaryDir fake;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!namespaces) {
        // An unshare that the machine refuses, first on the path.
        QFile unshare(fake.filePath(QStringLiteral("unshare")));
        QVERIFY(unshare.open(QIODevice::WriteOnly));
        unshare.write("#!/bin/sh\necho 'unshare: unshare failed: Operation not permitted' >&2\nexit 1\n");
        unshare.close();
        unshare.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("PATH"), fake.path() + ':' + env.value(QStringLiteral("PATH")));
    }
    if (require.isEmpty())
        env.remove(QStringLiteral("MOSVEL_REQUIRE_E2E"));
    else
        env.insert(QStringLiteral("MOSVEL_REQUIRE_E2E"), require);
    const QString program = mode == QLatin1String("pids") ? QStringLiteral("echo $$") : QStringLiteral("id -u");
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ISOLATE), {mode, QStringLiteral("/bin/sh"), QStringLiteral("-c"), program});
    QVERIFY(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAll()).trimmed();
    QCOMPARE(p.exitCode(), exitCode);
    if (exitCode == 0)
        QCOMPARE(out, output);
    else
        QVERIFY2(out.contains(output) && out.contains(QStringLiteral("Operation not permitted")), qPrintable(out));
}

QTEST_GUILESS_MAIN(TstScripts)
#include "tst_scripts.moc"
