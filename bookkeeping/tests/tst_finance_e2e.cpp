// The real MosvelFinance under X: it starts without the hub, runs once, makes
// its settings file and book, and outlives a hub that starts and exits.
#include "hub/tests/suite_support.h"

#include "platform/processes.h"
#include "platform/sqldb.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStringEncoder>
#include <QtTest>

class TestFinanceE2E : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startsAloneAndOnce();
    void outlivesTheHub();
    void startFailureSaysWhereAndEnds_data();
    void startFailureSaysWhereAndEnds();

private:
    qint64 startFinance();
    std::unique_ptr<testing::TempHome> m_home;
    testing::StartedPrograms m_programs;
    QProcess *m_hub = nullptr;
};

namespace {
const QString kFinanceTitle = QStringLiteral("MosvelFinance1.55");
const QString kHubTitle = QStringLiteral("MosvelAssistant1.13");
} // namespace

void TestFinanceE2E::init()
{
    MOSVEL_E2E_REQUIRE(testing::hasXDisplay(), "needs an X display (scripts/test provides Xvfb with trayer)");
    m_home = std::make_unique<testing::TempHome>();
}

void TestFinanceE2E::cleanup()
{
    if (m_hub) {
        if (m_hub->state() != QProcess::NotRunning) {
            m_hub->kill();
            m_hub->waitForFinished(5000);
        }
        delete m_hub;
        m_hub = nullptr;
    }
    m_programs.endAll();
    platform::sql::closeAllConnections();
    m_home.reset();
}

qint64 TestFinanceE2E::startFinance()
{
    // Started plainly: it must come up whether a hub runs or not.
    QProcess *p = m_programs.start(QStringLiteral("MosvelFinance.exe"), {});
    if (!p->waitForStarted())
        return 0;
    const qint64 pid = p->processId();
    const testing::XWindow w = suite::waitForWindowNamed(pid, kFinanceTitle, 15000);
    return w.viewable ? pid : 0;
}

void TestFinanceE2E::startsAloneAndOnce()
{
    const qint64 pid = startFinance();
    QVERIFY2(pid, "no MosvelFinance window");
    QVERIFY(QFileInfo::exists(m_home->file(QStringLiteral("收支记录.dat"))));

    // A second copy says the program is already running and opens no window
    // of its own.
    QProcess second;
    second.start(testing::programFolder() + QStringLiteral("/MosvelFinance"), {});
    QVERIFY(second.waitForStarted());
    const testing::XWindow message =
        suite::waitForWindow(second.processId(), [](const testing::XWindow &) { return true; }, 15000);
    QVERIFY2(message.viewable, "the second copy showed no message");
    QVERIFY(!suite::hasWindowNamed(second.processId(), kFinanceTitle));
    second.kill();
    QVERIFY(testing::waitForEnd(&second, 10000));
    QVERIFY(platform::processAlive(pid));

    // Closing writes the settings file with the book's path in entry 51.
    const testing::XWindow w = suite::waitForWindowNamed(pid, kFinanceTitle, 5000);
    QVERIFY(suite::requestClose(w.id));
    QTRY_VERIFY_WITH_TIMEOUT(!platform::processAlive(pid), 10000);
    QFile f(m_home->file(QStringLiteral("Parameter.dat")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), 142);
    QVERIFY(lines.at(51).contains(".dat\""));
}

void TestFinanceE2E::outlivesTheHub()
{
    QVERIFY(m_home->makeSharedDatabase());
    const qint64 finance = startFinance();
    QVERIFY2(finance, "no MosvelFinance window");

    platform::sql::closeAllConnections();
    m_hub = new QProcess;
    m_hub->setProcessChannelMode(QProcess::ForwardedChannels);
    m_hub->start(testing::programFolder() + QStringLiteral("/MosvelAssistant"), {});
    QVERIFY(m_hub->waitForStarted());
    const qint64 hub = m_hub->processId();
    const testing::XWindow main = suite::waitForWindow(hub, [](const testing::XWindow &w) {
        return w.name == kHubTitle && w.geometry.width() > 200;
    }, 15000);
    QVERIFY2(main.viewable, "the hub's main window did not show");
    QTest::qWait(500);
    QVERIFY(platform::processAlive(finance));

    // Leave the hub by its close button and its question.
    suite::clickAt(main.geometry.topLeft() + QPoint(248, 12));
    const testing::XWindow question = suite::waitForWindow(hub, [](const testing::XWindow &w) {
        return w.name == QLatin1String("MosvelAssistant") && w.geometry.width() > 60;
    }, 5000);
    QVERIFY2(question.viewable, "no exit question");
    suite::focusWindow(question.id);
    suite::pressKey(QStringLiteral("y"));
    QVERIFY(testing::waitForEnd(m_hub, 20000));
    QTest::qWait(500);
    QVERIFY2(platform::processAlive(finance), "the hub's exit stopped the bookkeeping program");
    QVERIFY(suite::hasWindowNamed(finance, kFinanceTitle));
}

// A start that cannot go on says so in a message (the texts are the unit
// tests' concern) and, once answered, ends with a non-zero status: never a
// silent end, never a start held up for good by a pipe at a file's name,
// never a main window on a book that is not there.
void TestFinanceE2E::startFailureSaysWhereAndEnds_data()
{
    QTest::addColumn<QString>("planted"); // what stands where
    QTest::addColumn<QStringList>("keys"); // the answer to each message in turn
    QTest::newRow("folder at the lock's name") << "lock folder" << QStringList{"Return"};
    QTest::newRow("pipe at Parameter.dat") << "settings pipe" << QStringList{"Return", "n"};
    QTest::newRow("the book the settings name is gone") << "book gone" << QStringList{"n"};
    // The damage is told, then the book is asked for as a missing one: the
    // user's book is named nowhere but in the kept copy, and no other book
    // is made or opened in its place.
    QTest::newRow("settings cut before the book entry") << "settings cut" << QStringList{"Return", "n"};
    QTest::newRow("settings cut before the book entry, a default book beside it")
        << "settings cut, default there" << QStringList{"Return", "n"};
}

void TestFinanceE2E::startFailureSaysWhereAndEnds()
{
    QFETCH(QString, planted);
    QFETCH(QStringList, keys);
    const QString defaultBook = m_home->file(QStringLiteral("收支记录.dat"));
    const QString usersBook = m_home->file(QStringLiteral("other/real.dat"));
    const bool defaultThere = planted == QLatin1String("settings cut, default there");
    if (defaultThere) {
        // A first start makes the default book.
        const qint64 first = startFinance();
        QVERIFY2(first, "no MosvelFinance window at the first start");
        QVERIFY(suite::requestClose(suite::waitForWindowNamed(first, kFinanceTitle, 5000).id));
        QTRY_VERIFY_WITH_TIMEOUT(!platform::processAlive(first), 10000);
        QVERIFY(QFileInfo::exists(defaultBook));
    }
    if (planted.startsWith(QLatin1String("settings cut"))) {
        QVERIFY(QDir().mkpath(QFileInfo(usersBook).absolutePath()));
        QVERIFY(testing::writeFile(usersBook, "the user's book"));
        QByteArray settings;
        for (int i = 0; i < 141; ++i)
            settings += i == 51 ? QByteArray(QStringEncoder("GB18030").encode(QStringLiteral("\"%1\"\r\n").arg(usersBook)))
                                : QByteArray("\"\"\r\n");
        settings.truncate(settings.indexOf(QByteArray(QStringEncoder("GB18030").encode(QLatin1Char('"') + usersBook))));
        QVERIFY(testing::writeFile(m_home->file(QStringLiteral("Parameter.dat")), settings));
    } else if (planted == QLatin1String("lock folder")) {
        QVERIFY(testing::plantAt(m_home->file(QStringLiteral("MosvelFinance.lock")), QStringLiteral("folder")));
    } else if (planted == QLatin1String("settings pipe")) {
        QVERIFY(testing::plantAt(m_home->file(QStringLiteral("Parameter.dat")), QStringLiteral("pipe")));
    } else {
        QFile f(m_home->file(QStringLiteral("Parameter.dat")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 141; ++i)
            f.write(i == 51 ? QStringEncoder("GB18030").encode(
                                  QStringLiteral("\"%1\"\r\n").arg(m_home->file(QStringLiteral("搬走的账本.dat"))))
                            : QByteArray("\"\"\r\n"));
    }
    QProcess *p = m_programs.start(QStringLiteral("MosvelFinance.exe"), {});
    QVERIFY(p->waitForStarted());
    const qint64 pid = p->processId();
    for (const QString &key : keys) {
        const testing::XWindow message = suite::waitForWindow(pid, [](const testing::XWindow &w) {
            return w.name == QLatin1String("MosvelFinance") && w.geometry.width() > 60;
        }, 20000);
        QVERIFY2(message.viewable, qPrintable(QStringLiteral("no message before the answer %1").arg(key)));
        QVERIFY(!suite::hasWindowNamed(pid, kFinanceTitle));
        suite::focusWindow(message.id);
        suite::pressKey(key);
        QTRY_VERIFY_WITH_TIMEOUT(!testing::findWindow(pid, [&](const testing::XWindow &w) { return w.id == message.id; }).viewable,
                                 10000);
    }
    QVERIFY2(testing::waitForEnd(p, 20000), "the program went on after its start failed");
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 1);
    QCOMPARE(QFileInfo::exists(defaultBook), defaultThere); // no book made unasked
    if (planted.startsWith(QLatin1String("settings cut"))) {
        QVERIFY(QFileInfo::exists(m_home->file(QStringLiteral("Parameter.dat.bad"))));
        QFile book(usersBook);
        QVERIFY(book.open(QIODevice::ReadOnly));
        QCOMPARE(book.readAll(), QByteArray("the user's book"));
    }
}

QTEST_MAIN(TestFinanceE2E)
#include "tst_finance_e2e.moc"
