// The real MosvelNotes under X: the start guard and the note named on the
// command line.
#include "notes/mem.h"

#include "button/zbutton.h"
#include "common/database.h"
#include "common/helpers.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QLayout>
#include <QProcess>
#include <QtTest>

class TestNotesE2E : public QObject {
    Q_OBJECT
private slots:
    // Skips every test when no X display is present; otherwise each test gets a new temporary home
    // with a shared database.
    void init();
    // Started programs end before the hub stops and the home is removed, so none is still running
    // against a removed home.
    void cleanup();
    void endsWithoutHub_data();
    void endsWithoutHub();
    void secondCopyEnds();
    void idSelectsNote_data();
    void idSelectsNote();

private:
    QProcess *startNotes(const QStringList &args);
    std::unique_ptr<testing::TempHome> m_home;
    testing::StandInHub m_hub;
    testing::StartedPrograms m_programs;
};

namespace {
// Anchored so that only a window titled exactly 便笺 matches.
const QString kWindow = QStringLiteral("^便笺$");

using testing::clickAt;
using testing::visibleWindow;
using testing::windowSize;

qint64 addNote(const QString &title, const QString &mtime)
{
    return mosvel::RunSql(QStringLiteral("INSERT INTO 便笺(Tit, Con, MTime) VALUES(?, '', ?)"), {title, mtime})
        .lastInsertId;
}

QString mtimeOf(qint64 id)
{
    // Formatted like the seeded dates, so that equal times compare equal as text and, being
    // fixed-width, later times compare greater.
    return mosvel::RunSql(QStringLiteral("SELECT MTime FROM 便笺 WHERE ID=?"), {id}).value(0, 0).toDateTime().toString(
        QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
} // namespace

void TestNotesE2E::init()
{
    MOSVEL_E2E_REQUIRE(testing::hasXDisplay(), "needs an X display (scripts/test provides Xvfb with trayer)");
    m_home = std::make_unique<testing::TempHome>();
    QVERIFY(m_home->makeSharedDatabase());
}

void TestNotesE2E::cleanup()
{
    m_programs.endAll();
    m_hub.stop();
    m_home.reset();
}

QProcess *TestNotesE2E::startNotes(const QStringList &args)
{
    return m_programs.start(QStringLiteral("MosvelNotes.exe"), args);
}

void TestNotesE2E::endsWithoutHub_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("plain") << QStringList{};
    QTest::newRow("with an ID") << QStringList{"1"};
}

// Without a hub the program must end normally with code 0 within five seconds, whether or not an
// ID is given.
void TestNotesE2E::endsWithoutHub()
{
    QFETCH(QStringList, args);
    // Its own process view when it can have one, so hubs that other sessions of this user run stay out of sight.
    QProcess *p = m_programs.startWithoutHub(QStringLiteral("MosvelNotes.exe"), args);
    MOSVEL_E2E_REQUIRE(p, "a hub of this user is running and no private process view (unshare --user --pid) can be made");
    QVERIFY(testing::waitForEnd(p, 5000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
}

// With a hub running and a first window shown, a second copy must end with code 0 while the first
// keeps running.
void TestNotesE2E::secondCopyEnds()
{
    m_hub.start(QStringLiteral(PROBE_PATH));
    QProcess *first = startNotes({});
    QVERIFY(!visibleWindow(first, kWindow, 10000).isEmpty());
    QProcess *second = startNotes({});
    QVERIFY(testing::waitForEnd(second, 5000));
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
}

void TestNotesE2E::idSelectsNote_data()
{
    // "middle" is swapped for the real ID at run time, since IDs are known only after the inserts.
    QTest::addColumn<QString>("argument"); // "middle": the middle note's ID
    QTest::addColumn<int>("savedNote");    // 0 oldest, 1 middle, 2 newest
    QTest::newRow("the named note") << "middle" << 1;
    // ID 999 matches none of the three fresh notes, so the newest (index 2) is expected to be
    // saved.
    QTest::newRow("an ID no note has") << "999" << 2;
}

void TestNotesE2E::idSelectsNote()
{
    QFETCH(QString, argument);
    QFETCH(int, savedNote);
    const QStringList dates = {"2020-01-01 00:00:00", "2020-01-02 00:00:00", "2020-01-03 00:00:00"};
    const QList<qint64> ids = {addNote("最旧", dates[0]), addNote("中间", dates[1]), addNote("最新", dates[2])};
    m_hub.start(QStringLiteral(PROBE_PATH));
    QProcess *p = startNotes({argument == "middle" ? QString::number(ids[1]) : argument});
    const QString window = visibleWindow(p, kWindow, 10000);
    QVERIFY(!window.isEmpty());

    // "保存便笺" writes the shown note: only its MTime moves.
    notes::Mem layout;
    // The click point comes from a local Mem laid out at the real window's size, on the
    // expectation that the same layout puts the button in the same place.
    layout.resize(windowSize(window));
    layout.layout()->activate();
    const QPoint save = layout.button(2)->geometry().center();
    QTest::qWait(300); // let the new window settle, as a user's pace would
    clickAt(window, save);

    // Waits up to ten seconds for the saved note's MTime to pass the newest seeded date; any fresh
    // save time is later than all three.
    QTRY_VERIFY_WITH_TIMEOUT(mtimeOf(ids[savedNote]) > dates[2], 10000);
    for (int i = 0; i < 3; ++i)
        if (i != savedNote)
            QCOMPARE(mtimeOf(ids[i]), dates[i]);
    // The save must update in place and not add a note.
    QCOMPARE(mosvel::RunSql(QStringLiteral("SELECT count(*) FROM 便笺")).value(0, 0).toInt(), 3);
    QCOMPARE(p->state(), QProcess::Running);
}

QTEST_MAIN(TestNotesE2E)
#include "tst_notes_e2e.moc"
