// The four record cards: their queries, row caps and stored widths, on a
// real shared database with a fixed clock.
#include "hub/cardlists.h"

#include "common/database.h"
#include "common/settings.h"
#include "platform/clock.h"
#include "testing/testsupport.h"

#include <QtTest>

using namespace mosvel;

namespace {
// The fixed moment every test's clock reads. Each expectation about what counts as past, today or
// spent is measured from it.
const QDateTime kNow(QDate(2011, 4, 2), QTime(9, 0));

// Gathers the texts of column `col` from the first row below the fixed rows to the last, top to
// bottom. A grid with only its fixed rows gives an empty list.
QStringList column(RecordGrid *g, int col)
{
    QStringList out;
    for (int r = g->FixedRows(); r < g->Rows(); ++r)
        out << g->TextMatrix(r, col);
    return out;
}
} // namespace

class TstCardLists : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rowCap_data();
    void rowCap();
    void reminders();
    void todayWork_data();
    void todayWork();
    void contactsAndNotesOrder();
    void rowsThatFit();
    void tinyGridTakesAll();
    void storedWidths_data();
    void storedWidths();
    void refillKeepsThePickedRecord_data();
    void refillKeepsThePickedRecord();

private:
    // Made in init and deleted in cleanup, so each test function gets its own temporary home and
    // shared database.
    testing::TempHome *m_home = nullptr;
    testing::MessageRecorder *m_messages = nullptr;
    // Set back to kNow in every init, so a test that moves the clock does not shift the next one.
    platform::FakeClock m_clock{kNow};
    platform::ScopedClock *m_scoped = nullptr;
};

// Each test starts with a fresh shared database, an empty message recorder, and the fake clock put
// in place through ScopedClock.
void TstCardLists::init()
{
    m_home = new testing::TempHome;
    QVERIFY(m_home->makeSharedDatabase());
    m_messages = new testing::MessageRecorder;
    m_clock.set(kNow);
    m_scoped = new platform::ScopedClock(&m_clock);
}

// A test fails here if the code under test recorded any message; the joined texts become the
// failure reason. The scoped clock is deleted first, so it is gone before the home that holds the
// database.
void TstCardLists::cleanup()
{
    QVERIFY2(m_messages->texts.isEmpty(), qPrintable(m_messages->texts.join('|')));
    delete m_scoped;
    delete m_messages;
    delete m_home;
}

// The caps expect one row fewer than the whole rows in the height: 4050/300 holds 13 whole rows,
// cap 12; 3000/300 holds 10, cap 9. A height under one row, or a zero row height, gives -1 (no
// cap).
void TstCardLists::rowCap_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("cap");
    QTest::newRow("card area") << 4050 << 300 << 12;
    QTest::newRow("exact fit") << 3000 << 300 << 9;
    QTest::newRow("lower than a row") << 200 << 300 << -1;
    QTest::newRow("no title row") << 4050 << 0 << -1;
}

void TstCardLists::rowCap()
{
    QFETCH(int, height);
    QFETCH(int, rowHeight);
    QFETCH(int, cap);
    QCOMPARE(CardRowCap(height, rowHeight), cap);
}

// Five timers, each with both times the same. The one a second before kNow is not listed. The rest
// are ordered by their next time, with the 2100 one last, and numbered 1 to 4 in column 1.
void TstCardLists::reminders()
{
    const auto add = [](const QVariant &title, const QString &next) {
        QVERIFY(ExecuteSql("INSERT INTO 定时器(Tit,sTim,nTim) VALUES(?,?,?)", {title, next, next}));
    };
    add("已过去", "2011-04-02 08:59:59");
    add("一年后", "2012-04-02 09:00:00");
    add("已用完", "2100-01-01 00:00:00");
    add("正是现在", "2011-04-02 09:00:00");
    add(QVariant(), "2011-04-03 10:30:00"); // no title: the row stays, with an empty cell
    RecordGrid grid;
    grid.resize(224, 270);
    FillRemindersCard(&grid);
    QCOMPARE(grid.Tag(), QStringLiteral("定时器"));
    // Row 1 holds the headings; the first record row is row 2.
    QCOMPARE(grid.TextMatrix(1, 2), QStringLiteral("提醒时间"));
    // The nearest timer first; spent ones (2100-01-01) last.
    QCOMPARE(column(&grid, 3), (QStringList{"正是现在", "", "一年后", "已用完"}));
    QCOMPARE(column(&grid, 1), (QStringList{"1", "2", "3", "4"}));
    // The untitled timer, second in order, shows its time as yyyy.MM.dd HH:mm.
    QCOMPARE(grid.TextMatrix(3, 2), QStringLiteral("2011.04.03 10:30"));
    // Column 0 holds the record ID, hidden.
    QCOMPARE(grid.TextMatrix(2, 0), QStringLiteral("4"));
    QCOMPARE(grid.ColWidth(0), 0);
}

// Only unfinished work due by the end of today is listed, overdue included. A deadline at
// tomorrow's midnight, or a done or cancelled status, keeps it off.
void TstCardLists::todayWork_data()
{
    QTest::addColumn<QString>("deadline");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("listed");
    QTest::newRow("today at the last second") << "2011-04-02 23:59:59" << "尚未完成" << true;
    QTest::newRow("tomorrow at midnight") << "2011-04-03 00:00:00" << "尚未完成" << false;
    QTest::newRow("overdue, partly done") << "2011-03-01 12:00:00" << "部分完成" << true;
    QTest::newRow("done") << "2011-04-01 12:00:00" << "已经完成" << false;
    QTest::newRow("cancelled") << "2011-04-01 12:00:00" << "因故取消" << false;
}

void TstCardLists::todayWork()
{
    QFETCH(QString, deadline);
    QFETCH(QString, status);
    QFETCH(bool, listed);
    QVERIFY(ExecuteSql("INSERT INTO 工作记录(SD,ED,Con,Sta,Rem) VALUES(?,?,?,?,0)",
                       {"2011-03-01 08:00:00", deadline, "写周报", status}));
    RecordGrid grid;
    grid.resize(224, 270);
    FillTodayWork(&grid);
    // Exactly one record row when listed, none otherwise.
    QCOMPARE(grid.Rows() - grid.FixedRows(), listed ? 1 : 0);
    if (listed) {
        QCOMPARE(grid.TextMatrix(2, 3), QStringLiteral("写周报"));
        QCOMPARE(grid.TextMatrix(2, 4), status);
        QCOMPARE(grid.TextMatrix(2, 2), deadline.left(10).replace('-', '.')); // the date alone
    }
}

// Contacts are ordered by DAT and notes by MTime, newest first. A NULL mobile or phone shows as an
// empty cell.
void TstCardLists::contactsAndNotesOrder()
{
    QVERIFY(ExecuteSql("INSERT INTO 通讯录(Name,Mob,Phone,DAT) VALUES('张三','13900000001',NULL,'2011-01-01 10:00:00')"));
    QVERIFY(ExecuteSql("INSERT INTO 通讯录(Name,Mob,Phone,DAT) VALUES('李四',NULL,'010-1234','2011-03-01 10:00:00')"));
    QVERIFY(ExecuteSql("INSERT INTO 便笺(Tit,Con,MTime) VALUES('旧的','',  '2010-01-01 10:00:00')"));
    QVERIFY(ExecuteSql("INSERT INTO 便笺(Tit,Con,MTime) VALUES('新的','', '2011-04-01 10:00:00')"));
    RecordGrid contacts, notes;
    contacts.resize(224, 270);
    notes.resize(224, 270);
    FillContactsCard(&contacts);
    FillNotesCard(&notes);
    QCOMPARE(column(&contacts, 1), (QStringList{"李四", "张三"}));
    QCOMPARE(column(&contacts, 2), (QStringList{"", "13900000001"}));
    QCOMPARE(column(&contacts, 3), (QStringList{"010-1234", ""}));
    QCOMPARE(column(&notes, 2), (QStringList{"新的", "旧的"}));
    QCOMPARE(notes.ColWidth(2), 4000);
}

// Forty notes, each a minute older than the last, overflow the card. Only `cap` rows show, and the
// newest ("便笺0") is on the first record row.
void TstCardLists::rowsThatFit()
{
    for (int i = 0; i < 40; ++i)
        QVERIFY(ExecuteSql("INSERT INTO 便笺(Tit,Con,MTime) VALUES(?,'',?)",
                           {QString("便笺%1").arg(i), kNow.addSecs(-i * 60).toString("yyyy-MM-dd HH:mm:ss")}));
    RecordGrid grid;
    grid.resize(224, 270);
    FillNotesCard(&grid);
    // The same cap the card is expected to apply, from the grid's own height and its first record
    // row's height.
    const int cap = CardRowCap(grid.Height(), grid.RowHeight(1));
    QVERIFY(cap > 0 && cap < 40);
    QCOMPARE(grid.Rows() - grid.FixedRows(), cap);
    QCOMPARE(grid.TextMatrix(2, 2), QStringLiteral("便笺0"));
}

// Five notes in a grid lower than one row: CardRowCap gives -1 there, so every row shows.
void TstCardLists::tinyGridTakesAll()
{
    for (int i = 0; i < 5; ++i)
        QVERIFY(ExecuteSql("INSERT INTO 便笺(Tit,Con,MTime) VALUES(?,'',?)", {QString::number(i), "2011-01-01 00:00:00"}));
    RecordGrid grid;
    grid.resize(224, 5); // lower than one row: no cap
    FillNotesCard(&grid);
    QCOMPARE(grid.Rows() - grid.FixedRows(), 5);
}

// Stored widths are joined by "〗★〖". Only a list with one width per column (four) is applied;
// three widths or none leave the fitted widths.
void TstCardLists::storedWidths_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("applied");
    QTest::newRow("four widths") << "0〗★〖400〗★〖1500〗★〖1700" << true;
    QTest::newRow("wrong count is ignored") << "0〗★〖400〗★〖1500" << false;
    QTest::newRow("nothing stored") << "" << false;
}

void TstCardLists::storedWidths()
{
    QFETCH(QString, stored);
    QFETCH(bool, applied);
    // An empty row saves nothing, rather than saving an empty value.
    if (!stored.isEmpty())
        QVERIFY(SaveSettingValue("列宽：MF.MSF(1)", stored));
    // A timer with no sTim, so the time column shows nTim.
    QVERIFY(ExecuteSql("INSERT INTO 定时器(Tit,nTim) VALUES('开会','2011-04-05 09:00:00')"));
    RecordGrid grid;
    grid.resize(224, 270);
    FillRemindersCard(&grid);
    if (applied) {
        // The stored widths, the time column widened to the time it shows.
        QVERIFY2(grid.ColWidth(2) >= 1500, qPrintable(QString::number(grid.ColWidth(2))));
        QCOMPARE(grid.ColWidth(3), 1700);
    } else {
        QCOMPARE(grid.ColWidth(3), 2000); // fitted, then the title column widened
        QVERIFY(grid.ColWidth(2) > 0);
    }
}


// Each change shifts the picked note's row, or leaves it. After the refill, the current row must
// still be the same note.
void TstCardLists::refillKeepsThePickedRecord_data()
{
    QTest::addColumn<QString>("change");   // what happens to the table between the fills
    QTest::addColumn<QString>("expected"); // the title on the current row after the refill
    QTest::newRow("a newer note pushes it down") << "INSERT INTO 便笺(Tit,Con,MTime) VALUES('最新','','2011-04-02 08:00:00')"
                                                << "旧的";
    QTest::newRow("a note above it deleted") << "DELETE FROM 便笺 WHERE Tit='新的'" << "旧的";
    QTest::newRow("nothing changed") << "" << "旧的";
}

// A card filled again while the user picks a row (its tool has just ended)
// keeps the same record current, so a double click opens what was aimed at.
void TstCardLists::refillKeepsThePickedRecord()
{
    QFETCH(QString, change);
    QFETCH(QString, expected);
    QVERIFY(ExecuteSql("INSERT INTO 便笺(Tit,Con,MTime) VALUES('新的','','2011-04-01 10:00:00')"));
    QVERIFY(ExecuteSql("INSERT INTO 便笺(Tit,Con,MTime) VALUES('旧的','','2010-01-01 10:00:00')"));
    RecordGrid grid;
    grid.resize(224, 270);
    FillNotesCard(&grid);
    // Newest first: "新的" is the first record row, so "旧的" is the second.
    QCOMPARE(grid.TextMatrix(grid.FixedRows() + 1, 2), QStringLiteral("旧的"));
    // Makes "旧的" the current row, as the user's pick.
    grid.setRow(grid.FixedRows() + 1);
    if (!change.isEmpty())
        QVERIFY(ExecuteSql(change));
    FillNotesCard(&grid);
    // Row() is read after the refill, so it shows where the picked record now stands.
    QCOMPARE(grid.TextMatrix(grid.Row(), 2), expected);
}

QTEST_MAIN(TstCardLists)
#include "tst_cardlists.moc"
