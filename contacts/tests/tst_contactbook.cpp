// Address book table work against a real database file: tabs, pins, saves, layout rows.
#include "contacts/columnlayout.h"
#include "contacts/contactbook.h"

#include "common/database.h"
#include "platform/clock.h"
#include "testing/testsupport.h"

#include <QtTest>

using namespace contacts;

// Each test that touches the database makes its own TempHome and shared database, so the tests do
// not see each other's rows; the other tests check only pure functions.
class TestContactBook : public QObject {
    Q_OBJECT
private slots:
    void tabs_data();
    void tabs();
    void initial_data();
    void initial();
    void pinDate_data();
    void pinDate();
    void pinSequence_data();
    void pinSequence();
    void pinFailures_data();
    void pinFailures();
    void pinMessage_data();
    void pinMessage();
    void saveContact_data();
    void saveContact();
    void failedSaveIsReported();
    void layoutRoundTrip_data();
    void layoutRoundTrip();
    void saveLayout_data();
    void saveLayout();
    void contactIdFromArgument_data();
    void contactIdFromArgument();
};

namespace {
// Parses the one date format used in these tests; a text that does not fit gives an invalid
// QDateTime.
QDateTime dt(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// DAT is taken as a QVariant so that a row with a null DAT can be inserted; WORD is empty unless
// given.
qint64 addContact(const QString &name, const QVariant &dat, const QString &word = QString())
{
    return mosvel::RunSql(QStringLiteral("INSERT INTO 通讯录(Name, WORD, DAT) VALUES(?, ?, ?)"), {name, word, dat})
        .lastInsertId;
}

QDateTime datOf(qint64 id)
{
    return mosvel::RunSql(QStringLiteral("SELECT DAT FROM 通讯录 WHERE ID=?"), {id}).value(0, 0).toDateTime();
}

// IDs of one tab in list order, as the list's query reads them.
QList<qint64> listed(const QString &tab)
{
    // An empty where clause means the tab has no filter, so every row is listed; otherwise the
    // filter's params are bound in order.
    const ContactFilter f = FilterForTab(tab);
    // Newest DAT first, the same order the list shows, so pinned rows can be checked by their
    // position.
    const QString sql = QStringLiteral("SELECT ID FROM 通讯录") + (f.where.isEmpty() ? QString() : " WHERE " + f.where)
                        + QStringLiteral(" ORDER BY DAT DESC");
    QList<qint64> ids;
    const auto r = mosvel::RunSql(sql, f.params);
    for (int i = 0; i < r.count(); ++i)
        ids << r.value(i, 0).toLongLong();
    return ids;
}
} // namespace

// Indexes 0 to 25 give the letters A to Z, 26 gives 所有, and any index past that gives an empty
// caption.
void TestContactBook::tabs_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::newRow("first") << 0 << "A";
    QTest::newRow("z") << 25 << "Z";
    QTest::newRow("all") << 26 << "所有";
    QTest::newRow("beyond") << 27 << "";
}

void TestContactBook::tabs()
{
    QFETCH(int, index);
    QFETCH(QString, caption);
    QCOMPARE(LetterTabCaption(index), caption);
    // The 所有 tab has no filter, while a letter tab binds its own caption as its only parameter.
    if (caption == kAllTab)
        QVERIFY(FilterForTab(caption).where.isEmpty());
    else if (!caption.isEmpty())
        QCOMPARE(FilterForTab(caption).params, QVariantList{caption});
}

// A Chinese name gives a capital Latin letter (张三 → Z), a Latin name is made upper case, a leading
// digit is kept, and an empty name or one that starts with punctuation gives an empty initial.
void TestContactBook::initial_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("word");
    QTest::newRow("Chinese 张") << "张三" << "Z";
    QTest::newRow("Chinese 李") << "李四" << "L";
    QTest::newRow("Latin lower") << "mike" << "M";
    QTest::newRow("digit") << "3号楼" << "3";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("punctuation") << "（王）" << "";
}

void TestContactBook::initial()
{
    QFETCH(QString, name);
    QFETCH(QString, word);
    QCOMPARE(ContactInitial(name), word);
}

// For the top, an end value below 2100-01-01 00:00:00 gives that base, and an end value already at
// the base gives one second later. The bottom mirrors this with 1900-01-01 23:59:59 and one second
// earlier. An invalid end value gives the base.
void TestContactBook::pinDate_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("toTop");
    QTest::addColumn<QString>("expected");
    QTest::newRow("top, ordinary newest") << "2026-05-01 10:00:00" << true << "2100-01-01 00:00:00";
    QTest::newRow("top, already pinned") << "2100-01-01 00:00:00" << true << "2100-01-01 00:00:01";
    QTest::newRow("top, empty table") << "" << true << "2100-01-01 00:00:00";
    QTest::newRow("bottom, ordinary oldest") << "2001-05-01 10:00:00" << false << "1900-01-01 23:59:59";
    QTest::newRow("bottom, already pinned") << "1900-01-01 23:59:59" << false << "1900-01-01 23:59:58";
    QTest::newRow("bottom, empty DAT first") << "" << false << "1900-01-01 23:59:59";
}

void TestContactBook::pinDate()
{
    QFETCH(QString, end);
    QFETCH(bool, toTop);
    QFETCH(QString, expected);
    // An empty end text stands for an invalid QDateTime, as with an empty table or a null DAT.
    QCOMPARE(PinDate(end.isEmpty() ? QDateTime() : dt(end), toTop), dt(expected));
}

// With a null DAT in the table, every bottom pin gets 1900-01-01 23:59:59, as the pinDate row for
// an empty DAT first also shows.
void TestContactBook::pinSequence_data()
{
    QTest::addColumn<bool>("toTop");
    QTest::addColumn<bool>("withEmptyDat");
    QTest::addColumn<QStringList>("dates"); // DAT of the first, second, first-again pin
    QTest::newRow("to top") << true << false
                            << QStringList{"2100-01-01 00:00:00", "2100-01-01 00:00:01", "2100-01-01 00:00:02"};
    QTest::newRow("to bottom") << false << false
                               << QStringList{"1900-01-01 23:59:59", "1900-01-01 23:59:58", "1900-01-01 23:59:57"};
    QTest::newRow("to bottom beside an empty DAT")
        << false << true << QStringList{"1900-01-01 23:59:59", "1900-01-01 23:59:59", "1900-01-01 23:59:59"};
}

void TestContactBook::pinSequence()
{
    QFETCH(bool, toTop);
    QFETCH(bool, withEmptyDat);
    QFETCH(QStringList, dates);

    // A fresh database for each data row, so IDs start again at 1, as pinFailures checks.
    testing::TempHome home;
    QVERIFY(home.makeSharedDatabase());
    const qint64 a = addContact("a", dt("2026-01-01 08:00:00"));
    const qint64 b = addContact("b", dt("2026-02-01 08:00:00"));
    const qint64 c = addContact("c", dt("2026-03-01 08:00:00"));
    if (withEmptyDat)
        addContact("d", QVariant());

    QCOMPARE(PinRecord(a, toTop), PinOutcome::Pinned);
    QCOMPARE(datOf(a), dt(dates[0]));
    QCOMPARE(PinRecord(b, toTop), PinOutcome::Pinned);
    QCOMPARE(datOf(b), dt(dates[1]));
    // b is already at the end, so pinning it again moves it one more second out.
    QCOMPARE(PinRecord(b, toTop), PinOutcome::Pinned); // the end one moves on again
    QCOMPARE(datOf(b), dt(dates[2]));
    // The list order is checked only when there is no row with a null DAT.
    if (!withEmptyDat) {
        const QList<qint64> order = listed(kAllTab);
        if (toTop)
            QCOMPARE(order, (QList<qint64>{b, a, c}));
        else
            QCOMPARE(order, (QList<qint64>{c, a, b}));
    }
}

// An ID of zero or below gives NotRun; an ID with no row, or an update the database refuses, gives
// Failed. In every case a's DAT stays as it was.
void TestContactBook::pinFailures_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<bool>("refuseWrites");
    QTest::addColumn<int>("outcome");
    QTest::newRow("zero ID does nothing") << qint64(0) << false << int(PinOutcome::NotRun);
    QTest::newRow("negative ID does nothing") << qint64(-4) << false << int(PinOutcome::NotRun);
    QTest::newRow("contact gone") << qint64(999) << false << int(PinOutcome::Failed);
    QTest::newRow("write refused") << qint64(1) << true << int(PinOutcome::Failed);
}

void TestContactBook::pinFailures()
{
    QFETCH(qint64, id);
    QFETCH(bool, refuseWrites);
    QFETCH(int, outcome);

    testing::TempHome home;
    QVERIFY(home.makeSharedDatabase());
    const qint64 a = addContact("a", dt("2026-01-01 08:00:00"));
    QCOMPARE(a, qint64(1));
    if (refuseWrites)
        QVERIFY(mosvel::ExecuteSql(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE UPDATE ON 通讯录 BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    QCOMPARE(int(PinRecord(id, true)), outcome);
    QCOMPARE(datOf(a), dt("2026-01-01 08:00:00"));
}

// The row number is shown as given, together with the top or bottom wording and a success or
// failure ending.
void TestContactBook::pinMessage_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("toTop");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::newRow("top") << 3 << true << true << "第3条记录置顶成功！";
    QTest::newRow("bottom") << 1 << false << true << "第1条记录置底成功！";
    QTest::newRow("top failed") << 2 << true << false << "第2条记录置顶失败，请重试！";
}

void TestContactBook::pinMessage()
{
    QFETCH(int, row);
    QFETCH(bool, toTop);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QCOMPARE(PinMessage(row, toTop, ok), text);
}

// existing=true saves over the pinned row, and false inserts a new row; an empty name gives an
// empty WORD.
void TestContactBook::saveContact_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("word");
    QTest::newRow("new 张三") << false << "张三" << "Z";
    QTest::newRow("existing renamed") << true << "mary" << "M";
    QTest::newRow("apostrophe name") << false << "O'Neil" << "O";
    QTest::newRow("empty name") << true << "" << "";
}

void TestContactBook::saveContact()
{
    QFETCH(bool, existing);
    QFETCH(QString, name);
    QFETCH(QString, word);

    testing::TempHome home;
    QVERIFY(home.makeSharedDatabase());
    // The scoped fake clock makes SaveContact stamp DAT with 2026-12-12 09:30:15.
    platform::FakeClock clock(QDateTime(QDate(2026, 12, 12), QTime(9, 30, 15)));
    platform::ScopedClock scoped(&clock);
    // A pinned contact loses its pin by a save.
    const qint64 old = addContact("旧", dt("2100-01-01 00:00:00"), "J");

    // Every editor field gets its own value ending in an apostrophe, so LoadContact checks both
    // the field order and the quoting.
    QStringList values;
    for (int i = 0; i < EditorFields().size(); ++i)
        values << QStringLiteral("v%1'").arg(i);
    values[0] = name;
    values[11] = QString(); // an empty box writes an empty text

    // -1 asks for a new row. A new save returns a negative workingId whose negation is the stored
    // ID (for example, -2 for row 2), while an existing save returns that row's ID.
    const ContactSave s = SaveContact(existing ? old : -1, values);
    QVERIFY(s.ok);
    const qint64 id = existing ? old : -s.workingId;
    if (existing)
        QCOMPARE(s.workingId, old);
    else
        QVERIFY(s.workingId < 0 && id != old);

    QCOMPARE(LoadContact(id), values);
    const auto r = mosvel::RunSql(QStringLiteral("SELECT WORD, DAT, Mem FROM 通讯录 WHERE ID=?"), {id});
    QCOMPARE(r.value(0, 0).toString(), word);
    QCOMPARE(r.value(0, 1).toDateTime(), clock.now());
    QVERIFY(!r.value(0, 2).isNull()); // stored as an empty text, not left NULL

    // The row must be listed under its own letter tab and under 所有, but not under J, the letter
    // the old row had.
    if (!word.isEmpty() && word != "J") {
        QVERIFY(listed(word).contains(id));
        QVERIFY(listed(kAllTab).contains(id));
        QVERIFY(!listed("J").contains(id));
    }
    // The saved row's DAT is now set to the fake now instead of the 2100 pin, and with an empty
    // name it is checked to be first among all rows.
    if (word.isEmpty())
        QCOMPARE(listed(kAllTab).first(), id); // newest ordinary contact first, no pin left
}

// An insert the database refuses gives ok=false, leaves workingId at -1, and stores no row.
void TestContactBook::failedSaveIsReported()
{
    testing::TempHome home;
    QVERIFY(home.makeSharedDatabase());
    QVERIFY(mosvel::ExecuteSql(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON 通讯录 BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // A list of empty strings, one for each editor field; only the name is filled in.
    QStringList values(EditorFields().size());
    values[0] = QStringLiteral("张三");
    const ContactSave s = SaveContact(-1, values);
    QVERIFY(!s.ok);
    QCOMPARE(s.workingId, qint64(-1));
    QCOMPARE(mosvel::RunSql(QStringLiteral("SELECT count(*) FROM 通讯录")).value(0, 0).toInt(), 0);
}

// Items are written as field,title,mark;. A piece that does not have exactly three parts is
// dropped, a missing final separator is added on writing, and any mark text is kept.
void TestContactBook::layoutRoundTrip_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("items");
    QTest::addColumn<QString>("written");
    QTest::newRow("three items") << "Name,姓名,√;Corp,单位,;Mob,手机,√;" << 3 << "Name,姓名,√;Corp,单位,;Mob,手机,√;";
    QTest::newRow("no final separator") << "Name,姓名,√;Mob,手机," << 2 << "Name,姓名,√;Mob,手机,;";
    QTest::newRow("bad pieces dropped") << "Name,姓名,√;Bad,x;;A,b,c,d;Mob,手机,√;" << 2 << "Name,姓名,√;Mob,手机,√;";
    QTest::newRow("other flag kept") << "Name,姓名,Y;" << 1 << "Name,姓名,Y;";
    QTest::newRow("empty") << "" << 0 << "";
}

void TestContactBook::layoutRoundTrip()
{
    QFETCH(QString, stored);
    QFETCH(int, items);
    QFETCH(QString, written);
    const auto parsed = ParseLayout(stored);
    QCOMPARE(parsed.size(), items);
    QCOMPARE(LayoutText(parsed), written);
}

// Stored means the layout row was written; a layout in which every mark is empty gives
// NothingShown.
void TestContactBook::saveLayout_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("outcome");
    QTest::newRow("stored") << "Name,姓名,√;Mob,手机,;" << int(LayoutSave::Stored);
    QTest::newRow("apostrophe title") << "Name,O'Neil的姓名,√;Mob,手机,;" << int(LayoutSave::Stored);
    QTest::newRow("nothing shown") << "Name,姓名,;Mob,手机,;" << int(LayoutSave::NothingShown);
}

void TestContactBook::saveLayout()
{
    QFETCH(QString, text);
    QFETCH(int, outcome);

    testing::TempHome home;
    QVERIFY(home.makeSharedDatabase());
    const QString before = StoredLayout(kContactTable);
    QVERIFY(!before.isEmpty());
    QCOMPARE(int(SaveLayout(kContactTable, ParseLayout(text))), outcome);
    // The layout text changes only on Stored. The table still has one layout row for the contact
    // table, and the 工作记录 row stays non-empty.
    QCOMPARE(StoredLayout(kContactTable), outcome == int(LayoutSave::Stored) ? text : before);
    // Only the one row changed, and no row was added.
    QCOMPARE(mosvel::RunSql(QStringLiteral("SELECT count(*) FROM 参数 WHERE Var=?"), {kContactTable}).value(0, 0).toInt(),
             1);
    QCOMPARE(StoredLayout(QStringLiteral("工作记录")).isEmpty(), false);
}

// The leading number is read and any trailing text is ignored. A fraction is rounded half to even
// (2.5 → 2, 7.6 → 8), and text that does not start with a number, or is blank, gives 0.
void TestContactBook::contactIdFromArgument_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("id");
    QTest::newRow("plain") << "12" << qint64(12);
    QTest::newRow("trailing text") << "12abc" << qint64(12);
    QTest::newRow("half to even") << "2.5" << qint64(2);
    QTest::newRow("fraction up") << "7.6" << qint64(8);
    QTest::newRow("no number") << "x12" << qint64(0);
    QTest::newRow("blank") << " " << qint64(0);
}

void TestContactBook::contactIdFromArgument()
{
    QFETCH(QString, text);
    QFETCH(qint64, id);
    QCOMPARE(ContactIdFromArgument(text), id);
}

// QTEST_GUILESS_MAIN creates only a QCoreApplication; these tests build no windows.
QTEST_GUILESS_MAIN(TestContactBook)
#include "tst_contactbook.moc"
