// The notes window on a real database: list order, the change prompt, saves,
// deletions and the note named at start-up.
#include "notes/mem.h"
#include "notes/notebook.h"

#include "button/zbutton.h"
#include "common/database.h"
#include "common/grid.h"
#include "platform/clock.h"
#include "testing/homeattime.h"
#include "testing/testsupport.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

using namespace notes;

// Each test function runs between init and cleanup, so it gets its own test home and starts with
// an empty notes table. Each *_data function feeds its rows to the test of the same name.
class TestMem : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listOrder_data();
    void listOrder();
    void startNote_data();
    void startNote();
    void changePrompt_data();
    void changePrompt();
    void addAndSave();
    void newNoteAsksFirst_data();
    void newNoteAsksFirst();
    void typingWithNothingShownIsKept();
    void deleteAndClear();
    void failedSaveKeepsTyping();
    void failedNewNoteOverwritesNothing_data();
    void failedNewNoteOverwritesNothing();
    void searchAfterFailedSaveAsksOnce();
    void buttonsRunThroughTimer();
    void placementBackAfterRestart();

private:
    // The clock of this home is the time SaveNote stamps on saves, as changePrompt checks against
    // clock().now().
    std::unique_ptr<testing::HomeAtTime> m_home;
};

namespace {
// This inserts directly, without SaveNote, so each test sets the MTime that orders the list
// (newest first) and gets the new ID back.
qint64 addNote(const QString &title, const QString &content, const QString &mtime)
{
    return mosvel::RunSql(QStringLiteral("INSERT INTO 便笺(Tit, Con, MTime) VALUES(?, ?, ?)"), {title, content, mtime})
        .lastInsertId;
}

// The titles come in display order, from the first data row down, read from column 2.
QStringList listedTitles(Mem &w)
{
    QStringList t;
    for (int r = w.grid()->FixedRows(); r < w.grid()->Rows(); ++r)
        t << w.grid()->TextMatrix(r, 2);
    return t;
}

// This reads the table, not the grid, so a test can tell what is stored apart from what is listed.
QString storedTitle(qint64 id)
{
    return mosvel::RunSql(QStringLiteral("SELECT Tit FROM 便笺 WHERE ID=?"), {id}).value(0, 0).toString();
}

int noteCount()
{
    return mosvel::RunSql(QStringLiteral("SELECT count(*) FROM 便笺")).value(0, 0).toInt();
}

// Makes the database refuse one kind of write to the notes ("INSERT", "UPDATE", "DELETE").
bool refuse(const char *statement)
{
    // Every such trigger has the name refuse, so only one can exist at a time. Tests drop it by
    // that name before writes are meant to succeed again.
    return mosvel::ExecuteSql(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON 便笺 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                  .arg(QLatin1String(statement)));
}

int rowOf(Mem &w, qint64 id)
{
    // The row is found by its ID in column 0, searching from the first data row.
    return mosvel::FindGridRow(w.grid(), 0, w.grid()->FixedRows(), QString::number(id));
}

// A click on a row's title cell, as the user chooses a note.
void clickRow(Mem &w, int row)
{
    mosvel::RecordGrid *g = w.grid();
    // A click needs the grid laid out on screen, so the window is shown and exposed first.
    if (!w.isVisible()) {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    // Model rows start after the fixed rows, hence the offset. Column 2 is the title cell.
    const QModelIndex cell = g->model()->index(row - g->FixedRows(), 2);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell).center());
}
} // namespace

void TestMem::init()
{
    // Every test starts at the same fixed moment, so MTime comparisons do not depend on the real
    // time.
    m_home = std::make_unique<testing::HomeAtTime>(QDateTime(QDate(2026, 12, 12), QTime(10, 0, 0)));
    QVERIFY(m_home->start());
}

void TestMem::cleanup()
{
    m_home.reset();
}

void TestMem::listOrder_data()
{
    QTest::addColumn<QStringList>("saveOrder"); // notes edited in this order, a minute apart
    QTest::addColumn<QStringList>("expected");  // list after a restart
    QTest::newRow("last saved first") << QStringList{"甲", "乙", "丙"} << QStringList{"丙", "乙", "甲"};
    // Trace of this row: 甲 is saved last and 乙 before it, while 丙 keeps its older stored time.
    // After a restart the list is therefore 甲, 乙, 丙.
    QTest::newRow("old note saved again") << QStringList{"甲", "乙", "甲"} << QStringList{"甲", "乙", "丙"};
}

void TestMem::listOrder()
{
    QFETCH(QStringList, saveOrder);
    QFETCH(QStringList, expected);

    QHash<QString, qint64> ids;
    // The times are a day apart, so the first list reads 丙, 乙, 甲.
    ids["甲"] = addNote("甲", "", "2020-01-01 00:00:00");
    ids["乙"] = addNote("乙", "", "2020-01-02 00:00:00");
    ids["丙"] = addNote("丙", "", "2020-01-03 00:00:00");
    {
        Mem w;
        w.Form_Load();
        for (const QString &t : saveOrder) {
            // Each save gets its own later time; without the step, the saves would share one MTime
            // and their order would tie.
            m_home->clock().advanceSecs(60);
            // The click shows the note, and the content edit marks box 1 as changed.
            // SaveMem(false, -1) then writes into the note of the current row, so it must return
            // that note's ID.
            clickRow(w, rowOf(w, ids[t]));
            w.contentBox()->setPlainText(t + QStringLiteral("的内容"));
            QVERIFY(w.SaveMem(false, -1) == ids[t]);
        }
        // Saved rows stay where they were until the list is read again.
        QCOMPARE(listedTitles(w), (QStringList{"丙", "乙", "甲"}));
        // Closing stores the placement and column widths, as a real session would before the
        // restart.
        w.close();
    }
    Mem again;
    again.Form_Load();
    QCOMPARE(listedTitles(again), expected);
}

void TestMem::startNote_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("shownTitle");
    QTest::newRow("existing note") << "second" << "中间";
    QTest::newRow("unknown ID shows the newest") << "999" << "最新";
    QTest::newRow("no argument shows the newest") << "" << "最新";
}

void TestMem::startNote()
{
    QFETCH(QString, argument);
    QFETCH(QString, shownTitle);
    addNote("最旧", "a", "2020-01-01 00:00:00");
    const qint64 middle = addNote("中间", "b", "2020-01-02 00:00:00");
    addNote("最新", "c", "2020-01-03 00:00:00");
    // For "second" the argument is the middle note's ID, which is known only after the insert; the
    // other rows pass their text as it is.
    const QString arg = argument == "second" ? QString::number(middle) : argument;

    // Form_Load looks for this ID among the listed rows. When none matches, or the ID is 0, the
    // newest note that the fill made current stays shown.
    Mem w(NoteIdFromArgument(arg));
    w.Form_Load();
    QCOMPARE(w.titleBox()->text(), shownTitle);
    QCOMPARE(w.grid()->TextMatrix(w.grid()->Row(), 2), shownTitle);
    QCOMPARE(w.ChangedNoteBox(), -1); // a freshly shown note has nothing pending
}

void TestMem::changePrompt_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<bool>("yes");
    QTest::newRow("title, yes") << 0 << true;
    QTest::newRow("content, yes") << 1 << true;
    QTest::newRow("title, no") << 0 << false;
}

void TestMem::changePrompt()
{
    QFETCH(int, box);
    QFETCH(bool, yes);
    // newer has the later MTime, so it is the first row and the note shown after loading.
    const qint64 older = addNote("旧便笺", "旧内容", "2020-01-01 00:00:00");
    const qint64 newer = addNote("新便笺", "新内容", "2020-01-02 00:00:00");
    Mem w;
    w.Form_Load();
    QCOMPARE(w.titleBox()->text(), QStringLiteral("新便笺"));

    // The recorder takes its answers from this list and keeps the text of every message shown.
    testing::MessageRecorder rec;
    rec.answers << (yes ? mosvel::MsgResult::Yes : mosvel::MsgResult::No);
    // The apostrophes check that the typed title reaches the table unchanged through the bound
    // UPDATE parameters.
    if (box == 0)
        w.titleBox()->setText(QStringLiteral("O'Neil's 改过"));
    else
        w.contentBox()->setPlainText(QStringLiteral("改过的内容"));
    // An edit made after loading records which box changed, as onBoxChanged does.
    QCOMPARE(w.ChangedNoteBox(), box);

    // Moving to another row runs AskSaveMem once. On Yes the typing goes into the note shown
    // before, and only then is the chosen note shown.
    clickRow(w, rowOf(w, older));
    QCOMPARE(rec.texts, QStringList{kChangedQuestion});
    // The note shown before gets the typing; the chosen one is only shown.
    const auto stored = mosvel::RunSql(QStringLiteral("SELECT Tit, Con, MTime FROM 便笺 WHERE ID=?"), {newer});
    if (yes) {
        QCOMPARE(stored.value(0, box).toString(), box == 0 ? QStringLiteral("O'Neil's 改过") : QStringLiteral("改过的内容"));
        // The saved MTime is the test clock's time, not the real time.
        QCOMPARE(stored.value(0, 2).toDateTime(), m_home->clock().now());
        // SaveMem also rewrites the listed row, so the list shows the stored title at once.
        QCOMPARE(w.grid()->TextMatrix(rowOf(w, newer), 2), stored.value(0, 0).toString());
    } else {
        QCOMPARE(stored.value(0, 0).toString(), QStringLiteral("新便笺"));
        QCOMPARE(stored.value(0, 1).toString(), QStringLiteral("新内容"));
    }
    QCOMPARE(storedTitle(older), QStringLiteral("旧便笺"));
    QCOMPARE(w.titleBox()->text(), QStringLiteral("旧便笺"));
    QCOMPARE(w.contentBox()->toPlainText(), QStringLiteral("旧内容"));
    // After the switch nothing is pending, and the shown row is the chosen note's row.
    QCOMPARE(w.ChangedNoteBox(), -1);
    QCOMPARE(w.ShownNoteRow(), rowOf(w, older));
}

void TestMem::addAndSave()
{
    // This is an empty book: no row is shown, so the first save has no ID to update.
    Mem w;
    w.Form_Load();
    QCOMPARE(w.grid()->Rows(), w.grid()->FixedRows());
    QVERIFY(w.titleBox()->text().isEmpty());

    testing::MessageRecorder rec;
    w.titleBox()->setText(QStringLiteral("买菜"));
    w.contentBox()->setPlainText(QStringLiteral("白菜、豆腐"));
    // With no shown note, SaveMem inserts and appends a row, so its running number is 1.
    w.RunButton(2);
    QCOMPARE(noteCount(), 1);
    QCOMPARE(listedTitles(w), QStringList{"买菜"});
    const qint64 id = w.grid()->TextMatrix(w.grid()->FixedRows(), 0).toLongLong();
    QCOMPARE(storedTitle(id), QStringLiteral("买菜"));
    QCOMPARE(w.grid()->TextMatrix(w.grid()->FixedRows(), 1), QStringLiteral("1"));

    // Saving again updates the same note.
    w.titleBox()->setText(QStringLiteral("买菜和水果"));
    // Now the row is the shown note, so the second save updates that ID instead of inserting.
    w.RunButton(2);
    QCOMPARE(noteCount(), 1);
    QCOMPARE(storedTitle(id), QStringLiteral("买菜和水果"));
    // Button 2 saves without asking, so no message appears at all.
    QVERIFY(rec.texts.isEmpty());
}

void TestMem::newNoteAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestMem::newNoteAsksFirst()
{
    QFETCH(bool, yes);
    const qint64 id = addNote("原来", "", "2020-01-01 00:00:00");
    Mem w;
    w.Form_Load();
    testing::MessageRecorder rec;
    rec.answers << (yes ? mosvel::MsgResult::Yes : mosvel::MsgResult::No);
    w.titleBox()->setText(QStringLiteral("改了"));
    // Button 1 asks about the pending typing first. On either answer, it then empties the boxes
    // and stores an empty note at once.
    w.RunButton(1);
    QCOMPARE(rec.texts, QStringList{kChangedQuestion});
    QCOMPARE(storedTitle(id), yes ? QStringLiteral("改了") : QStringLiteral("原来"));
    // An empty note is stored at once and is the selected last row.
    QCOMPARE(noteCount(), 2);
    // The original note and the new empty one are both listed, the new one appended last and
    // current.
    QCOMPARE(w.grid()->Rows(), w.grid()->FixedRows() + 2);
    QCOMPARE(w.grid()->Row(), w.grid()->Rows() - 1);
    QVERIFY(w.titleBox()->text().isEmpty());
    QVERIFY(storedTitle(w.grid()->TextMatrix(w.grid()->Row(), 0).toLongLong()).isEmpty());
}

void TestMem::typingWithNothingShownIsKept()
{
    // An empty book: typing, then "新增便笺" and Yes keeps the typing as a note.
    Mem w;
    w.Form_Load();
    // With no answer queued, the question counts as Yes, as the two notes expected below show. The
    // typing then goes into a note of its own because no row was shown.
    testing::MessageRecorder rec;
    w.titleBox()->setText(QStringLiteral("先写的"));
    w.RunButton(1);
    QCOMPARE(rec.texts, QStringList{kChangedQuestion});
    QCOMPARE(noteCount(), 2);
    // The typed note is appended first and the empty note from button 1 after it.
    QCOMPARE(listedTitles(w), (QStringList{"先写的", ""}));
}

void TestMem::deleteAndClear()
{
    addNote("一", "1", "2020-01-01 00:00:00");
    const qint64 two = addNote("二", "2", "2020-01-02 00:00:00");
    addNote("三", "3", "2020-01-03 00:00:00");
    Mem w;
    w.Form_Load();
    testing::MessageRecorder rec;

    // Refused deletion: nothing goes, and the current note is shown again
    // without asking about the typing.
    clickRow(w, rowOf(w, two));
    w.titleBox()->setText(QStringLiteral("未保存"));
    rec.answers << mosvel::MsgResult::No;
    // On No nothing is deleted. The pending flag is still cleared, and the current row's stored
    // note is shown again without a question.
    w.RunButton(3);
    QCOMPARE(rec.texts, QStringList{QStringLiteral("您确定要删除第2-2行数据？")});
    QCOMPARE(noteCount(), 3);
    QCOMPARE(w.titleBox()->text(), QStringLiteral("二"));

    // Typing, then a deletion: only the deletion is asked about, and the
    // typing goes into no other note.
    rec.clear();
    w.titleBox()->setText(QStringLiteral("不该保存"));
    // The deletion removes the row and empties the boxes, then the new current row's note is
    // shown. The discarded typing is never asked about.
    w.RunButton(3); // answered Yes
    QCOMPARE(rec.texts, QStringList{QStringLiteral("您确定要删除第2-2行数据？")});
    QCOMPARE(mosvel::RunSql(QStringLiteral("SELECT count(*) FROM 便笺 WHERE Tit=?"), {QStringLiteral("不该保存")})
                 .value(0, 0).toInt(), 0);
    QCOMPARE(noteCount(), 2);
    QCOMPARE(listedTitles(w), (QStringList{"三", "一"}));
    QCOMPARE(w.titleBox()->text(), w.grid()->TextMatrix(w.grid()->Row(), 2));

    // Refused by the database: told, and the notes stay listed and shown.
    QVERIFY(refuse("DELETE"));
    rec.clear();
    w.RunButton(4);
    QCOMPARE(rec.texts, (QStringList{QStringLiteral("您确定要删除第1-2行数据？"),
                                     QStringLiteral("删除记录失败，所选记录仍在数据库中！")}));
    QCOMPARE(listedTitles(w), (QStringList{"三", "一"}));
    QVERIFY(!w.titleBox()->text().isEmpty());
    QVERIFY(mosvel::ExecuteSql(QStringLiteral("DROP TRIGGER refuse")));

    rec.clear();
    w.RunButton(4);
    QCOMPARE(rec.texts, QStringList{QStringLiteral("您确定要删除第1-2行数据？")});
    QCOMPARE(noteCount(), 0);
    QCOMPARE(w.grid()->Rows(), w.grid()->FixedRows());
    QVERIFY(w.titleBox()->text().isEmpty());

    rec.clear();
    // With no data rows, button 4 returns before asking.
    w.RunButton(4); // an empty list: nothing asked, nothing done
    QVERIFY(rec.texts.isEmpty());
}

void TestMem::failedSaveKeepsTyping()
{
    const qint64 a = addNote("甲", "", "2020-01-01 00:00:00");
    const qint64 b = addNote("乙", "", "2020-01-02 00:00:00");
    Mem w;
    w.Form_Load();
    // Only updates are refused, so the save over b's ID fails while inserts would still work.
    QVERIFY(refuse("UPDATE"));
    testing::MessageRecorder rec;
    w.titleBox()->setText(QStringLiteral("乙改"));
    // The failed update keeps b as the shown row and leaves box 0 pending.
    w.RunButton(2);
    QCOMPARE(rec.texts, QStringList{kSaveFailedMessage});
    QCOMPARE(w.grid()->TextMatrix(rowOf(w, b), 2), QStringLiteral("乙")); // the list shows what is stored
    QCOMPARE(w.ChangedNoteBox(), 0);
    QCOMPARE(noteCount(), 2);

    // Moving away asks; the failed save keeps the window on the typed note.
    rec.clear();
    // The question comes first, its save fails, and AskSaveMem returns false. The window then
    // moves the current row back to b without asking again.
    clickRow(w, rowOf(w, a));
    QCOMPARE(rec.texts, (QStringList{kChangedQuestion, kSaveFailedMessage}));
    QCOMPARE(w.grid()->Row(), rowOf(w, b));
    QCOMPARE(w.titleBox()->text(), QStringLiteral("乙改"));
    QCOMPARE(storedTitle(b), QStringLiteral("乙"));

    // Nor does the window close with the typing.
    rec.clear();
    w.show();
    // closeEvent ignores the close for the same reason, so close() reports false.
    QVERIFY(!w.close());
    QCOMPARE(rec.texts, (QStringList{kChangedQuestion, kSaveFailedMessage}));
}

void TestMem::failedNewNoteOverwritesNothing_data()
{
    QTest::addColumn<QString>("next");
    QTest::newRow("save again") << "save";
    QTest::newRow("another row") << "row";
    QTest::newRow("new note again") << "new";
    QTest::newRow("close") << "close";
}

void TestMem::failedNewNoteOverwritesNothing()
{
    QFETCH(QString, next);
    const qint64 a = addNote("甲", "甲的内容", "2020-01-01 00:00:00");
    const qint64 b = addNote("乙", "乙的内容", "2020-01-02 00:00:00");
    Mem w;
    w.Form_Load();
    QCOMPARE(w.titleBox()->text(), QStringLiteral("乙"));
    // Only inserts are refused, so button 1 asks nothing (nothing is pending) and fails to store
    // its empty note. That failure leaves no shown row but a pending change from the emptied
    // boxes.
    QVERIFY(refuse("INSERT"));
    testing::MessageRecorder rec;
    w.RunButton(1);
    QCOMPARE(rec.texts, QStringList{kSaveFailedMessage});
    QCOMPARE(w.titleBox()->text(), QString());

    rec.clear();
    // For each next step the empty boxes must not go into a or b. A save with no shown row tries a
    // new note again, and AskSaveMem with no shown row does the same, so each fails with the save
    // message.
    if (next == "save") {
        w.RunButton(2);
        QCOMPARE(rec.texts, QStringList{kSaveFailedMessage});
    } else if (next == "row") {
        // The click moves the current row to a, and with no shown row the window does not move it
        // back. The check below is that a's note is still untouched.
        clickRow(w, rowOf(w, a));
        QCOMPARE(rec.texts, (QStringList{kChangedQuestion, kSaveFailedMessage}));
    } else if (next == "new") {
        w.RunButton(1);
        QCOMPARE(rec.texts, (QStringList{kChangedQuestion, kSaveFailedMessage}));
    } else {
        w.show();
        QVERIFY(!w.close());
        QCOMPARE(rec.texts, (QStringList{kChangedQuestion, kSaveFailedMessage}));
    }
    // Nothing was written over the notes that were there.
    for (qint64 id : {a, b}) {
        const auto r = mosvel::RunSql(QStringLiteral("SELECT Tit, Con FROM 便笺 WHERE ID=?"), {id});
        QCOMPARE(r.value(0, 0).toString() + r.value(0, 1).toString(),
                 id == a ? QStringLiteral("甲甲的内容") : QStringLiteral("乙乙的内容"));
    }
    QCOMPARE(noteCount(), 2);

    // Once the database takes it, the typing becomes a note of its own.
    QVERIFY(mosvel::ExecuteSql(QStringLiteral("DROP TRIGGER refuse")));
    w.titleBox()->setText(QStringLiteral("新的"));
    rec.clear();
    // With no shown row, the save inserts a note of its own and selects its appended row, whatever
    // row is current.
    w.RunButton(2);
    QVERIFY(rec.texts.isEmpty());
    QCOMPARE(noteCount(), 3);
    QCOMPARE(storedTitle(b), QStringLiteral("乙"));
    QCOMPARE(storedTitle(a), QStringLiteral("甲"));
    QCOMPARE(w.grid()->TextMatrix(w.grid()->Row(), 2), QStringLiteral("新的"));
    w.hide();
}

void TestMem::searchAfterFailedSaveAsksOnce()
{
    const qint64 a = addNote("甲", "会议纪要", "2020-01-01 00:00:00");
    addNote("丙", "", "2020-01-02 00:00:00");
    // b is newest and shown first. Only a's content holds the search key.
    const qint64 b = addNote("乙", "", "2020-01-03 00:00:00");
    Mem w;
    w.Form_Load();
    QVERIFY(refuse("UPDATE"));
    testing::MessageRecorder rec;
    w.titleBox()->setText(QStringLiteral("乙改"));
    w.keyBox()->setText(QStringLiteral("会议"));
    // The search moves to a quietly, and only then is the typing asked about once. The failed save
    // brings the current row back to b.
    w.RunButton(0);
    QCOMPARE(rec.texts, (QStringList{kChangedQuestion, kSaveFailedMessage}));
    // One selected row, the typed note's, so a delete would take only that one.
    QCOMPARE(w.grid()->Row(), rowOf(w, b));
    QCOMPARE(w.grid()->RowSel(), rowOf(w, b));
    QCOMPARE(w.titleBox()->text(), QStringLiteral("乙改"));
    QCOMPARE(storedTitle(a), QStringLiteral("甲"));
}

void TestMem::buttonsRunThroughTimer()
{
    addNote("含'引号'的主题", "", "2020-01-01 00:00:00");
    addNote("别的", "", "2020-01-02 00:00:00");
    Mem w;
    w.Form_Load();
    w.show();
    testing::MessageRecorder rec;
    w.keyBox()->setText(QStringLiteral("'引号'"));
    // Return and the button click both go through the 10 ms single-shot timer, so QTRY_COMPARE
    // waits until the timer has run.
    QTest::keyClick(w.keyBox(), Qt::Key_Return);
    // The quotes in the key check that the search finds text with apostrophes.
    QTRY_COMPARE(w.titleBox()->text(), QStringLiteral("含'引号'的主题"));

    // The found note was loaded without marking a change, so button 1 asks nothing and stores one
    // empty note.
    QTest::mouseClick(w.button(1), Qt::LeftButton);
    QTRY_COMPARE(noteCount(), 3);
    QVERIFY(rec.texts.isEmpty());
}

void TestMem::placementBackAfterRestart()
{
    addNote("一", "", "2020-01-01 00:00:00");
    QRect placed;
    {
        Mem w;
        w.Form_Load();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The placement is stored on close and restored by Form_Load in the new window.
        w.setGeometry(QRect(4, 6, 790, 450)); // narrower than the screen, or nothing is kept
        QTRY_COMPARE(w.geometry().size(), QSize(790, 450));
        placed = w.geometry();
        QVERIFY(w.close());
    }
    Mem again;
    again.Form_Load();
    QCOMPARE(again.size(), placed.size());
    // DispMemMSF sets columns 2 and 3 after any restored widths, so these two widths come from it,
    // not from what was saved.
    QCOMPARE(again.grid()->ColWidth(2), 6450); // the title column keeps its width
    QCOMPARE(again.grid()->ColWidth(3), 0);    // the content only fills the box
}

QTEST_MAIN(TestMem)
#include "tst_mem.moc"
