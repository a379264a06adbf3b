// Writing and reading notes against a real database file.
#include "notes/notebook.h"

#include "common/database.h"
#include "platform/clock.h"
#include "testing/testsupport.h"

#include <QtTest>

using namespace notes;

// Runs the note-storage functions against a temporary shared database, and NoteIdFromArgument
// against command-line text, each test slot taking its rows from the matching _data slot.
class TestNotebook : public QObject {
    Q_OBJECT
private slots:
    void saveNote_data();
    void saveNote();
    void failedSaveIsReported();
    void argument_data();
    void argument();
};

namespace {
// Inserts a note with an empty content and a fixed 2010 MTime and returns its new ID; that MTime
// differs from the fake clock's time, so a save visibly changes it.
qint64 addNote(const QString &title)
{
    const auto r = mosvel::RunSql(QStringLiteral("INSERT INTO 便笺(Tit, Con, MTime) VALUES(?, '', '2010-01-01 00:00:00')"),
                                  {title});
    return r.lastInsertId;
}
int noteCount()
{
    return mosvel::RunSql(QStringLiteral("SELECT count(*) FROM 便笺")).value(0, 0).toInt();
}
} // namespace

void TestNotebook::saveNote_data()
{
    // "existing" uses the ID of the note saveNote inserts first, "zero" passes 0, and "missing"
    // passes that ID plus 50, which no row has because the table holds one note.
    QTest::addColumn<QString>("target"); // "existing", "zero", "missing"
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("addsNote");

    QTest::newRow("existing note is updated") << "existing" << "会议" << "下午三点" << false;
    QTest::newRow("ID 0 adds a note") << "zero" << "新便笺" << "" << true;
    QTest::newRow("unknown ID adds a note") << "missing" << "别处" << "x" << true;
    // Quotes, semicolons and SQL-like text must come back from the table exactly as given.
    QTest::newRow("apostrophe stored as typed") << "existing" << "O'Brien's 'note'" << "it's; DROP TABLE 便笺;--" << false;
    QTest::newRow("empty note kept") << "zero" << "" << "" << true;
}

void TestNotebook::saveNote()
{
    QFETCH(QString, target);
    QFETCH(QString, title);
    QFETCH(QString, content);
    QFETCH(bool, addsNote);

    // Each row gets a fresh home and database, so the counts start from the one note added below.
    testing::TempHome home;
    QVERIFY(home.makeSharedDatabase());
    platform::FakeClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    // Declared after the clock so it is destroyed first, restoring the system clock before the
    // fake one goes away.
    platform::ScopedClock scoped(&clock);

    const qint64 existing = addNote(QStringLiteral("旧的"));
    // With the first note at ID 1, "missing" passes 51.
    const qint64 id = target == "existing" ? existing : target == "zero" ? 0 : existing + 50;
    const int before = noteCount();

    const NoteSave s = SaveNote(id, title, content);
    QVERIFY(s.ok);
    QCOMPARE(noteCount(), before + (addsNote ? 1 : 0));
    if (!addsNote)
        QCOMPARE(s.id, existing);
    else
        QVERIFY(s.id != existing && s.id > 0);

    const auto row = mosvel::RunSql(QStringLiteral("SELECT Tit, Con, MTime FROM 便笺 WHERE ID=?"), {s.id});
    QCOMPARE(row.count(), 1);
    QCOMPARE(row.value(0, 0).toString(), title);
    QCOMPARE(row.value(0, 1).toString(), content);
    // The stored MTime must equal the fake clock's fixed time, not the wall clock.
    QCOMPARE(row.value(0, 2).toDateTime(), clock.now());

    const StoredNote n = LoadNote(s.id);
    QVERIFY(n.found);
    QCOMPARE(n.title, title);
}

// A trigger makes every UPDATE fail; SaveNote must then report failure, keep the old title and not
// fall back to inserting a new note.
void TestNotebook::failedSaveIsReported()
{
    testing::TempHome home;
    QVERIFY(home.makeSharedDatabase());
    const qint64 existing = addNote(QStringLiteral("旧的"));
    // A trigger that refuses every write stands for a disk or lock failure.
    QVERIFY(mosvel::ExecuteSql(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE ON 便笺 BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    const NoteSave s = SaveNote(existing, QStringLiteral("新"), QStringLiteral("新"));
    QVERIFY(!s.ok);
    QCOMPARE(LoadNote(existing).title, QStringLiteral("旧的"));
    QCOMPARE(noteCount(), 1); // no stray new note either
}

void TestNotebook::argument_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("id");
    QTest::newRow("plain") << "12" << qint64(12);
    QTest::newRow("leading blanks") << "  7" << qint64(7);
    QTest::newRow("trailing text") << "12abc" << qint64(12);
    // Halves round to the even neighbour: 3.5 gives 4, 2.5 gives 2.
    QTest::newRow("half rounds to even up") << "3.5" << qint64(4);
    QTest::newRow("half rounds to even down") << "2.5" << qint64(2);
    // Text without a leading number, and empty text, give 0.
    QTest::newRow("no number") << "abc" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("negative") << "-3" << qint64(-3);
}

void TestNotebook::argument()
{
    QFETCH(QString, text);
    QFETCH(qint64, id);
    QCOMPARE(NoteIdFromArgument(text), id);
}

QTEST_GUILESS_MAIN(TestNotebook)
#include "tst_notebook.moc"
