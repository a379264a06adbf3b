// The address book windows on a real database: editor saves and prompts,
// letter tabs, pins, deletion, the column display settings, the start-up ID.
#include "contacts/addredit.h"
#include "contacts/columnlayout.h"
#include "contacts/contactbook.h"
#include "contacts/dispset.h"
#include "contacts/editaddr.h"

#include "button/zbutton.h"
#include "common/database.h"
#include "common/grid.h"
#include "common/importmap.h"
#include "common/filedialog.h"
#include "common/transfer.h"
#include "platform/clock.h"
#include "testing/homeattime.h"
#include "testing/testsupport.h"

#include <QLineEdit>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTabBar>
#include <QTemporaryDir>
#include <QDir>
#include <QtTest>

using namespace contacts;

// Each slot builds its own AddrEdit over the fresh home that init sets up, and cleanup flushes
// deferred window deletes before that home is torn down, so no window outlives its database.
class TestAddrEdit : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void saveListsUnderLetterAndAll();
    void pinFromList_data();
    void pinFromList();
    void failedPinIsReported();
    void editorClosePrompt_data();
    void editorClosePrompt();
    void newContactSavedTwiceStaysOne();
    void failedEditorSaveKeepsTyping();
    void commandLineOpensEditor_data();
    void commandLineOpensEditor();
    void deleteRows();
    void hidingEveryColumnRefused();
    void markTitleClickTogglesAll();
    void moveRowAndStore();
    void apostropheTitleStored();
    void widthsBackAfterRestart();
    void importRefreshesList();
    void importCannotStartTwice_data();
    void importCannotStartTwice();
    void exportWritesList();
    void exportKindFollowsTheTypedName_data();
    void exportKindFollowsTheTypedName();
    void workbookImportGivesInitialAndDate();

private:
    // Holds the test home with a fake clock fixed at 2026-12-12 10:00; the tests compare stored
    // DAT values with m_home->clock().now(), so they expect saves to stamp that fake time.
    std::unique_ptr<testing::HomeAtTime> m_home;
};

namespace {
// Inserts a row directly with bound values and returns its new ID, bypassing the book's own save
// path; the caller passes WORD, so the caller also picks which letter tab the row appears under.
qint64 addContact(const QString &name, const QString &word, const QString &dat)
{
    return mosvel::RunSql(QStringLiteral("INSERT INTO 通讯录(Name, WORD, DAT) VALUES(?, ?, ?)"), {name, word, dat})
        .lastInsertId;
}

// Counts every row in the contact table, whatever the grid is showing, so the tests can tell
// stored rows apart from listed ones.
int contactCount()
{
    return mosvel::RunSql(QStringLiteral("SELECT count(*) FROM 通讯录")).value(0, 0).toInt();
}

// The field name is joined into the SQL text and only the ID is bound, so only column names
// written in the tests themselves are passed here.
QVariant stored(qint64 id, const QString &field)
{
    return mosvel::RunSql(QStringLiteral("SELECT ") + field + QStringLiteral(" FROM 通讯录 WHERE ID=?"), {id}).value(0, 0);
}

// Scans row 0 for the column whose text equals the field name; the result is -1 when there is no
// such column, so callers count on the Name column being present in the layout.
int columnOf(mosvel::RecordGrid *g, const QString &field)
{
    for (int c = 0; c < g->Cols(); ++c)
        if (g->TextMatrix(0, c) == field)
            return c;
    return -1;
}

// Reads the Name column from the first row after the fixed rows down to the last one, so an empty
// result means the grid holds only its fixed rows.
QStringList listedNames(AddrEdit &book)
{
    mosvel::RecordGrid *g = book.grid();
    const int c = columnOf(g, QStringLiteral("Name"));
    QStringList names;
    for (int r = g->FixedRows(); r < g->Rows(); ++r)
        names << g->TextMatrix(r, c);
    return names;
}

// Sets the current index of the tab whose caption matches exactly; the tests read the list right
// afterwards, so changing the tab refills the list, and an unknown caption leaves the current tab
// as it was.
void chooseTab(AddrEdit &book, const QString &caption)
{
    for (int i = 0; i < book.tabs()->count(); ++i)
        if (book.tabs()->tabText(i) == caption)
            book.tabs()->setCurrentIndex(i);
}

// Closing a window deletes it later; let that happen.
void settle()
{
    // processEvents alone does not deliver DeferredDelete events, so they are sent first; a
    // QPointer to a closed editor or settings dialog turns null only after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Works like listedNames but for any column index, and is used to read the settings grid's field,
// order and mark columns.
QStringList gridColumn(mosvel::RecordGrid *g, int col)
{
    QStringList t;
    for (int r = g->FixedRows(); r < g->Rows(); ++r)
        t << g->TextMatrix(r, col);
    return t;
}
} // namespace

// Each test starts with a new home whose clock reads 2026-12-12 10:00:00; start() must succeed, or
// every later database call in the test would have nothing to run against.
void TestAddrEdit::init()
{
    m_home = std::make_unique<testing::HomeAtTime>(QDateTime(QDate(2026, 12, 12), QTime(10, 0, 0)));
    QVERIFY(m_home->start());
    // EditContactID and ImportTable are globals shared with the windows, so they are reset here
    // and no ID or import target is carried over from the previous test.
    EditContactID = -1;
    mosvel::ImportTable.clear();
}

void TestAddrEdit::cleanup()
{
    // Windows closed during the test are deleted before the home and its database go away.
    settle();
    m_home.reset();
}

// Covers a new contact made through the editor: the list hides while editing, the save shows no
// message, WORD comes from the name's initial (张三 → Z), DAT is the fake now, and the letter tabs
// then filter the list by WORD.
void TestAddrEdit::saveListsUnderLetterAndAll()
{
    addContact("李四", "L", "2026-01-01 08:00:00");
    AddrEdit book;
    book.Form_Load(QString());
    book.show();
    QCOMPARE(book.CurrentTabCaption(), QStringLiteral("所有"));
    QCOMPARE(listedNames(book), QStringList{"李四"});

    // Button 0 on the book opens an editor for a new contact; box 0 holds the name, as the stored
    // Name comparison below shows.
    book.RunButton(0);
    QPointer<EditAddr> editor = book.editor();
    QVERIFY(editor);
    QVERIFY(!book.isVisible()); // the list hides while the editor is open
    editor->setBoxText(0, QStringLiteral("张三"));
    editor->setBoxText(6, QStringLiteral("13800000000"));
    QVERIFY(editor->ContactModified());
    testing::MessageRecorder rec;
    // The editor's button 0 saves and closes: after settle the editor pointer is null, nothing was
    // recorded, and the list is visible again.
    editor->RunButton(0);
    settle();
    QVERIFY(!editor);
    QVERIFY(rec.texts.isEmpty());
    QVERIFY(book.isVisible());

    QCOMPARE(contactCount(), 2);
    // After the save, EditContactID holds the ID of the stored row, which is then used to read
    // back its fields.
    const qint64 id = EditContactID;
    QCOMPARE(stored(id, "Name").toString(), QStringLiteral("张三"));
    QCOMPARE(stored(id, "WORD").toString(), QStringLiteral("Z"));
    QCOMPARE(stored(id, "DAT").toDateTime(), m_home->clock().now());
    // The new row's DAT (2026-12-12 10:00) is later than 李四's (2026-01-01 08:00), so it comes
    // first in the newest-first list.
    QCOMPARE(listedNames(book), (QStringList{"张三", "李四"})); // newest first

    chooseTab(book, "Z");
    QCOMPARE(listedNames(book), QStringList{"张三"});
    chooseTab(book, "L");
    QCOMPARE(listedNames(book), QStringList{"李四"});
    chooseTab(book, "A");
    QCOMPARE(listedNames(book), QStringList{});
}

// Top pins start at 2100-01-01 00:00:00 and each later one adds a second, so after a refill 乙
// (00:00:01) lists before 丙 (00:00:00), and 甲 (2026) comes last; bottom pins start at 1900-01-01
// 23:59:59 and each later one takes a second away, so 甲 comes first, then 丙, then 乙.
void TestAddrEdit::pinFromList_data()
{
    QTest::addColumn<bool>("toTop");
    QTest::addColumn<QString>("firstDate");
    QTest::addColumn<QString>("secondDate");
    QTest::addColumn<QStringList>("orderAfter");
    QTest::newRow("top") << true << "2100-01-01 00:00:00" << "2100-01-01 00:00:01" << QStringList{"乙", "丙", "甲"};
    QTest::newRow("bottom") << false << "1900-01-01 23:59:59" << "1900-01-01 23:59:58" << QStringList{"甲", "丙", "乙"};
}

void TestAddrEdit::pinFromList()
{
    QFETCH(bool, toTop);
    QFETCH(QString, firstDate);
    QFETCH(QString, secondDate);
    QFETCH(QStringList, orderAfter);

    // These DATs make the starting list 甲, 乙, 丙, newest first.
    const qint64 c = addContact("丙", "B", "2026-01-01 08:00:00");
    const qint64 b = addContact("乙", "Y", "2026-02-01 08:00:00");
    addContact("甲", "J", "2026-03-01 08:00:00");
    AddrEdit book;
    book.Form_Load(QString());
    QCOMPARE(listedNames(book), (QStringList{"甲", "乙", "丙"}));

    testing::MessageRecorder rec;
    // Row FixedRows()+2 is the third data row, and the message counts rows from 1, so it says 第3条.
    mosvel::SelectGridRow(book.grid(), book.grid()->FixedRows() + 2); // 丙, the third row
    // Button 7 pins to the top and button 8 pins to the bottom.
    book.RunButton(toTop ? 7 : 8);
    QCOMPARE(rec.texts, QStringList{toTop ? "第3条记录置顶成功！" : "第3条记录置底成功！"});
    QCOMPARE(stored(c, "DAT").toDateTime(), QDateTime::fromString(firstDate, "yyyy-MM-dd HH:mm:ss"));
    QCOMPARE(listedNames(book), (QStringList{"甲", "乙", "丙"})); // the list keeps its order until refilled

    rec.clear();
    mosvel::SelectGridRow(book.grid(), book.grid()->FixedRows() + 1); // 乙
    book.RunButton(toTop ? 7 : 8);
    QCOMPARE(rec.texts, QStringList{toTop ? "第2条记录置顶成功！" : "第2条记录置底成功！"});
    QCOMPARE(stored(b, "DAT").toDateTime(), QDateTime::fromString(secondDate, "yyyy-MM-dd HH:mm:ss"));

    // SST_Click(0) fills the list again from the database, and only then does the list follow the
    // new DATs.
    book.SST_Click(0);
    QCOMPARE(listedNames(book), orderAfter);

    // Without a data row nothing happens.
    rec.clear();
    // No contact has WORD A, so the grid has no data row and the pin button does nothing and shows
    // no message.
    chooseTab(book, "A");
    book.RunButton(7);
    QVERIFY(rec.texts.isEmpty());
}

// A trigger that aborts every UPDATE makes the pin's write fail; the book reports the failure with
// the row number, and the contact keeps its old DAT.
void TestAddrEdit::failedPinIsReported()
{
    const qint64 a = addContact("甲", "J", "2026-03-01 08:00:00");
    AddrEdit book;
    book.Form_Load(QString());
    // The trigger is created after Form_Load, so the list loads normally and only the pin's UPDATE
    // is refused.
    QVERIFY(mosvel::ExecuteSql(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE ON 通讯录 BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    testing::MessageRecorder rec;
    mosvel::SelectGridRow(book.grid(), book.grid()->FixedRows());
    book.RunButton(7);
    QCOMPARE(rec.texts, QStringList{"第1条记录置顶失败，请重试！"});
    QCOMPARE(stored(a, "DAT").toDateTime(), QDateTime(QDate(2026, 3, 1), QTime(8, 0)));
}

// Each row gives the answer to the save prompt that appears when a modified editor is closed.
void TestAddrEdit::editorClosePrompt_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes saves") << true;
    QTest::newRow("no discards") << false;
}

// Button 1 on the book opens the selected contact; typing makes the editor modified, and closing
// it asks whether to save. Yes stores Mem and stamps DAT with the fake now, while No leaves Mem
// empty and DAT at 2026-03-01.
void TestAddrEdit::editorClosePrompt()
{
    QFETCH(bool, yes);
    const qint64 id = addContact("王五", "W", "2026-03-01 08:00:00");
    AddrEdit book;
    book.Form_Load(QString());
    book.show();
    mosvel::SelectGridRow(book.grid(), book.grid()->FixedRows());
    book.RunButton(1);
    QPointer<EditAddr> editor = book.editor();
    QVERIFY(editor);
    QCOMPARE(editor->boxText(0), QStringLiteral("王五"));
    QVERIFY(!editor->ContactModified());

    editor->setBoxText(11, QStringLiteral("老同学\n住在城东"));
    // A box whose text has been changed shows its text in red (255, 0, 0).
    QCOMPARE(editor->box(11)->palette().color(QPalette::Text), QColor(255, 0, 0));
    testing::MessageRecorder rec;
    // Queues the answer that the next message box returns.
    rec.answers << (yes ? mosvel::MsgResult::Yes : mosvel::MsgResult::No);
    editor->RunButton(1);
    settle();
    QCOMPARE(rec.texts, QStringList{"通讯录已经被修改，是否需要保存？"});
    QVERIFY(!editor);
    QVERIFY(book.isVisible());
    QCOMPARE(stored(id, "Mem").toString(), yes ? QStringLiteral("老同学\n住在城东") : QString());
    // DAT equals the fake now only when the answer was yes, because the row was inserted with
    // 2026-03-01 08:00.
    QCOMPARE(stored(id, "DAT").toDateTime() == m_home->clock().now(), yes);
}

// The editor's button 2 saves without closing. The first save inserts the row and sets
// EditContactID, a save with nothing changed writes nothing, and a later change updates that same
// row instead of inserting a second one.
void TestAddrEdit::newContactSavedTwiceStaysOne()
{
    AddrEdit book;
    book.Form_Load(QString());
    book.RunButton(0);
    EditAddr *editor = book.editor();
    editor->setBoxText(0, QStringLiteral("mike"));
    editor->RunButton(2);
    QCOMPARE(contactCount(), 1);
    const qint64 id = EditContactID;
    QVERIFY(id > 0);
    QCOMPARE(stored(id, "WORD").toString(), QStringLiteral("M"));
    QVERIFY(!editor->ContactModified());

    // Moving the fake clock 30 s forward makes any write show up as a changed DAT.
    m_home->clock().advanceSecs(30);
    editor->RunButton(2); // nothing typed: nothing saved
    QCOMPARE(stored(id, "DAT").toDateTime(), m_home->clock().now().addSecs(-30));

    editor->setBoxText(1, QStringLiteral("某公司"));
    editor->RunButton(2);
    QCOMPARE(contactCount(), 1);
    QCOMPARE(EditContactID, id);
    QCOMPARE(stored(id, "Corp").toString(), QStringLiteral("某公司"));
    QCOMPARE(stored(id, "DAT").toDateTime(), m_home->clock().now());
}

// When the database refuses the insert, the editor stays open and modified with the typed name,
// and no row is added to the table or the grid. The close prompt then tries to save again, and
// only the answer No lets the editor close.
void TestAddrEdit::failedEditorSaveKeepsTyping()
{
    AddrEdit book;
    book.Form_Load(QString());
    QVERIFY(mosvel::ExecuteSql(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON 通讯录 BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    book.RunButton(0);
    QPointer<EditAddr> editor = book.editor();
    editor->show();
    editor->setBoxText(0, QStringLiteral("张三"));
    testing::MessageRecorder rec;
    editor->RunButton(0);
    settle();
    // The failure text is taken from ContactSaveFailedMessage() instead of being written out here,
    // so the test follows whatever that function returns.
    QCOMPARE(rec.texts, QStringList{ContactSaveFailedMessage()});
    QVERIFY(editor);
    QVERIFY(editor->ContactModified());
    QCOMPARE(editor->boxText(0), QStringLiteral("张三"));
    QCOMPARE(contactCount(), 0);
    QCOMPARE(book.grid()->Rows(), book.grid()->FixedRows()); // no row for a contact that is not stored

    // The prompt on closing tries again; a refusal keeps the editor open.
    rec.clear();
    // No answer is queued here; the recorded texts show the prompt followed by a second failed
    // save, so the editor stays open.
    editor->RunButton(1);
    settle();
    QCOMPARE(rec.texts, (QStringList{"通讯录已经被修改，是否需要保存？", ContactSaveFailedMessage()}));
    QVERIFY(editor);

    rec.clear();
    rec.answers << mosvel::MsgResult::No;
    editor->RunButton(1);
    settle();
    QVERIFY(!editor);
}

// Each row gives either a real contact ID or an ID that no row has, together with the name the
// editor should show.
void TestAddrEdit::commandLineOpensEditor_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("shownName");
    QTest::newRow("existing contact") << "existing" << "赵六";
    QTest::newRow("unknown ID") << "999" << "";
}

// Form_Load with an ID opens the editor and keeps the list hidden; an unknown ID opens an empty
// editor. Saving then updates the existing contact or inserts a new one, and the list is shown
// once the editor closes.
void TestAddrEdit::commandLineOpensEditor()
{
    QFETCH(QString, argument);
    QFETCH(QString, shownName);
    const qint64 id = addContact("赵六", "Z", "2026-03-01 08:00:00");
    AddrEdit book;
    // The real ID is known only after the insert, so the placeholder word "existing" is replaced
    // by it here.
    book.Form_Load(argument == "existing" ? QString::number(id) : argument);
    QVERIFY(book.editor());
    QVERIFY(!book.isVisible());
    QCOMPARE(book.editor()->boxText(0), shownName);

    book.editor()->setBoxText(3, QStringLiteral("010-1234567"));
    book.editor()->RunButton(0);
    settle();
    QVERIFY(book.isVisible());
    // No row has ID 999, so saving that editor adds a second contact, and EditContactID then
    // points to the new row.
    QCOMPARE(contactCount(), argument == "existing" ? 1 : 2);
    QCOMPARE(stored(EditContactID, "Phone").toString(), QStringLiteral("010-1234567"));
}

// Button 2 asks for confirmation and names the selected row range (1-1); the answer No keeps both
// contacts, the next press deletes the row, and a deletion the database refuses gives a second
// message.
void TestAddrEdit::deleteRows()
{
    addContact("甲", "J", "2026-01-01 08:00:00");
    addContact("乙", "Y", "2026-02-01 08:00:00");
    AddrEdit book;
    book.Form_Load(QString());
    testing::MessageRecorder rec;
    rec.answers << mosvel::MsgResult::No;
    // The first data row is 乙, the newest, so 甲 is the one that remains.
    mosvel::SelectGridRow(book.grid(), book.grid()->FixedRows());
    book.RunButton(2);
    QCOMPARE(contactCount(), 2);
    rec.clear();
    book.RunButton(2);
    QCOMPARE(rec.texts, QStringList{"您确定要删除第1-1行数据？"});
    QCOMPARE(contactCount(), 1);
    QCOMPARE(listedNames(book), QStringList{"甲"});

    // A deletion the database refuses is told, and the row stays listed.
    QVERIFY(mosvel::ExecuteSql(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE DELETE ON 通讯录 BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    rec.clear();
    mosvel::SelectGridRow(book.grid(), book.grid()->FixedRows());
    book.RunButton(2);
    // After the confirmation, the failure message follows, and the row stays both in the table and
    // in the list.
    QCOMPARE(rec.texts, (QStringList{"您确定要删除第1-1行数据？", "删除记录失败，所选记录仍在数据库中！"}));
    QCOMPARE(contactCount(), 1);
    QCOMPARE(listedNames(book), QStringList{"甲"});
}

// Button 5 opens the display settings for the contact table and sets ImportTable. Clearing the
// mark in every row and pressing OK is refused with a message, the dialog stays open, and the
// stored layout stays the same; cancel then closes the dialog without storing anything.
void TestAddrEdit::hidingEveryColumnRefused()
{
    addContact("甲", "J", "2026-01-01 08:00:00");
    const QString before = StoredLayout(kContactTable);
    AddrEdit book;
    book.Form_Load(QString());
    book.RunButton(5);
    QCOMPARE(mosvel::ImportTable, kContactTable);
    QPointer<DispSet> ds = book.displaySettings();
    QVERIFY(ds);
    mosvel::RecordGrid *g = ds->grid();
    // The settings grid has one data row for each item parsed from the stored layout.
    QCOMPARE(g->Rows() - g->FixedRows(), ParseLayout(before).size());
    // Column 2 of the settings grid holds each item's show mark, the √ of the layout text.
    for (int r = g->FixedRows(); r < g->Rows(); ++r)
        g->setTextMatrix(r, 2, QString());

    testing::MessageRecorder rec;
    ds->RunButton(0);
    settle();
    QCOMPARE(rec.texts, QStringList{"不能隐藏所有列，请选择要显示的列号！"});
    QVERIFY(ds);
    QCOMPARE(StoredLayout(kContactTable), before);
    QCOMPARE(listedNames(book), QStringList{"甲"}); // the list was filled again with the stored layout

    ds->RunButton(1); // cancel stores nothing
    settle();
    QVERIFY(!ds);
    QCOMPARE(StoredLayout(kContactTable), before);
}

// The layout row in 参数 is replaced directly, so the dialog starts with exactly two items.
void TestAddrEdit::markTitleClickTogglesAll()
{
    // Two items, the first shown: a click on the "显示" title clears both.
    QVERIFY(mosvel::ExecuteSql(QStringLiteral("UPDATE 参数 SET Con=? WHERE Var=?"),
                               {QStringLiteral("Name,姓名,√;Mob,手机,;"), kContactTable}));
    AddrEdit book;
    book.Form_Load(QString());
    book.RunButton(5);
    DispSet *ds = book.displaySettings();
    ds->show();
    mosvel::RecordGrid *g = ds->grid();
    int x = 0, y = 0;
    // The click lands 30 pixels inside the cell at row 1, column 2, which is the mark title;
    // because one of the two items is marked, the toggle clears both marks.
    mosvel::CellPosition(g, 1, 2, x, y);
    emit g->MouseDown(mosvel::LeftButton, 0, x + 30, y + 30);
    QCOMPARE(gridColumn(g, 2), (QStringList{"", ""}));

    // A click on a data row's mark toggles that one.
    mosvel::CellPosition(g, g->FixedRows() + 1, 2, x, y);
    // A click on the second data row's mark sets that mark only, leaving exactly one √.
    emit g->MouseDown(mosvel::LeftButton, 0, x + 30, y + 30);
    QCOMPARE(gridColumn(g, 2).count(QStringLiteral("√")), 1);
}

// In the settings dialog, button 2 moves the selected item up one row, renumbers the order column
// from 1, and keeps the current row on the moved item. OK stores the new order, and the list
// rebuilds its columns from it.
void TestAddrEdit::moveRowAndStore()
{
    QVERIFY(mosvel::ExecuteSql(QStringLiteral("UPDATE 参数 SET Con=? WHERE Var=?"),
                               {QStringLiteral("Name,姓名,√;Corp,单位,;Mob,手机,√;"), kContactTable}));
    addContact("甲", "J", "2026-01-01 08:00:00");
    AddrEdit book;
    book.Form_Load(QString());
    book.RunButton(5);
    QPointer<DispSet> ds = book.displaySettings();
    mosvel::RecordGrid *g = ds->grid();
    // The field-name column of the settings grid has width 0, so it is not visible.
    QCOMPARE(g->ColWidth(0), 0);

    // Mob, in the third row, moves above Corp and becomes the second data row.
    mosvel::SelectGridRow(g, g->FixedRows() + 2);
    ds->RunButton(2);
    QCOMPARE(gridColumn(g, 0), (QStringList{"Name", "Mob", "Corp"}));
    QCOMPARE(gridColumn(g, 1), (QStringList{"1", "2", "3"}));
    QCOMPARE(g->Row(), g->FixedRows() + 1);

    // At the top the current row stays on the first data row.
    ds->RunButton(2);
    ds->RunButton(2);
    QCOMPARE(gridColumn(g, 0), (QStringList{"Mob", "Name", "Corp"}));
    QCOMPARE(g->Row(), g->FixedRows());

    ds->RunButton(0);
    settle();
    QVERIFY(!ds);
    // Each item keeps its title and mark in the new order. Corp has no mark, so the list has 4
    // columns: Mob's title is in column 2 and Name's in column 3, after the two leading columns.
    QCOMPARE(StoredLayout(kContactTable), QStringLiteral("Mob,手机,√;Name,姓名,√;Corp,单位,;"));
    mosvel::RecordGrid *list = book.grid();
    QCOMPARE(list->TextMatrix(list->FixedRows() - 1, 2), QStringLiteral("手机"));
    QCOMPARE(list->TextMatrix(list->FixedRows() - 1, 3), QStringLiteral("姓名"));
    QCOMPARE(list->Cols(), 4);
}

// A title that contains an apostrophe is stored without any message and shows up unchanged as the
// list heading, so the quote survives both the write and the read.
void TestAddrEdit::apostropheTitleStored()
{
    const QString layout = QStringLiteral("Name,O'Neil的姓名,√;Mob,手机,;");
    QVERIFY(mosvel::ExecuteSql(QStringLiteral("UPDATE 参数 SET Con=? WHERE Var=?"), {layout, kContactTable}));
    AddrEdit book;
    book.Form_Load(QString());
    book.RunButton(5);
    QPointer<DispSet> ds = book.displaySettings();
    testing::MessageRecorder rec;
    ds->RunButton(0);
    settle();
    QVERIFY(rec.texts.isEmpty());
    QVERIFY(!ds);
    QCOMPARE(StoredLayout(kContactTable), layout);
    QCOMPARE(book.grid()->TextMatrix(book.grid()->FixedRows() - 1, 2), QStringLiteral("O'Neil的姓名"));
}

// A column width set in one window comes back in a later window, and column 0 stays at width 0.
void TestAddrEdit::widthsBackAfterRestart()
{
    addContact("甲", "J", "2026-01-01 08:00:00");
    {
        AddrEdit book;
        book.Form_Load(QString());
        book.show();
        book.grid()->setColWidth(2, 3000);
        // The first window is closed and destroyed at the end of this block, before the second
        // window loads, so the width has to come back from storage.
        book.close();
    }
    AddrEdit again;
    again.Form_Load(QString());
    QCOMPARE(again.grid()->ColWidth(2), 3000);
    QCOMPARE(again.grid()->ColWidth(0), 0);
}

// The import reads a GBK CSV file with a heading line. The file chooser is replaced so it returns
// that file, and button 4 opens the mapping window for the contact table; running the import adds
// two rows, and the list shows all three contacts.
void TestAddrEdit::importRefreshesList()
{
    addContact("甲", "J", "2026-01-01 08:00:00");
    const QString csv = m_home->home().file(QStringLiteral("book.csv"));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringEncoder("GBK").encode(QStringLiteral("姓名,手机\r\n张三,13800000000\r\nO'Neil,139\r\n")));
    f.close();
    // SetFileChooser returns the chooser it replaced, and it is restored right after the import
    // dialog runs.
    const mosvel::FileChooser previous = mosvel::SetFileChooser([csv](const mosvel::FileDialogRequest &) {
        return std::optional<QString>(csv);
    });

    AddrEdit book;
    book.Form_Load(QString());
    book.RunButton(4);
    mosvel::SetFileChooser(previous);
    QCOMPARE(mosvel::ImportTable, kContactTable);
    QPointer<mosvel::InputMap> map;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<mosvel::InputMap *>(w))
            map = m;
    QVERIFY(map);
    mosvel::RecordGrid *m1 = map->M1;
    // Column 3 of M1 holds the sheet column for each field: Name is read from A and Mob from B.
    // Rows 2 to 3 skip the heading line in row 1.
    m1->setTextMatrix(mosvel::FindGridRow(m1, 0, m1->FixedRows(), "Name"), 3, "A");
    m1->setTextMatrix(mosvel::FindGridRow(m1, 0, m1->FixedRows(), "Mob"), 3, "B");
    map->T[0]->setText("2");
    map->T[1]->setText("3");
    testing::MessageRecorder rec;
    map->Com_MouseDown(0);
    settle();
    QCOMPARE(contactCount(), 3);
    // The dialog refreshed the list on its way out.
    const QStringList names = listedNames(book);
    QCOMPARE(names.size(), 3);
    QVERIFY(names.contains("张三") && names.contains("O'Neil"));
}

void TestAddrEdit::importCannotStartTwice_data()
{
    QTest::addColumn<QString>("leave");
    QTest::newRow("mapping window's close box") << "close";
    QTest::newRow("mapping window's cancel") << "cancel";
    QTest::newRow("no source chosen") << "nosource";
}

// The book stays disabled while the file is being chosen and while the mapping window waits, so a
// second click on the import button asks for no file. Leaving the mapping window by its close box
// or by cancel (Com_MouseDown(1)) enables the book again, and so does choosing no file; in every
// case nothing is imported.
void TestAddrEdit::importCannotStartTwice()
{
    QFETCH(QString, leave);
    const QString csv = m_home->home().file(QStringLiteral("book.csv"));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringEncoder("GBK").encode(QStringLiteral("姓名,手机\r\n张三,13800000000\r\n")));
    f.close();
    AddrEdit book;
    book.Form_Load(QString());
    book.show();
    QVERIFY(QTest::qWaitForWindowExposed(&book));
    int asked = 0;
    bool enabledWhileChoosing = true;
    const mosvel::FileChooser previous = mosvel::SetFileChooser([&](const mosvel::FileDialogRequest &) {
        ++asked;
        // Records whether the book was enabled at the moment the file was being chosen.
        enabledWhileChoosing = book.isEnabled();
        return leave == "nosource" ? std::optional<QString>() : std::optional<QString>(csv);
    });
    book.RunButton(4);
    QCOMPARE(asked, 1);
    QVERIFY(!enabledWhileChoosing);
    if (leave == "nosource") {
        QVERIFY(book.isEnabled());
        mosvel::SetFileChooser(previous);
        return;
    }
    QPointer<mosvel::InputMap> map;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<mosvel::InputMap *>(w); m && m->isVisible())
            map = m;
    QVERIFY(map);
    // While the mapping window waits, "导入记录" cannot be pressed again.
    QVERIFY(!book.isEnabled());
    // The click goes to a disabled window, so the file chooser is not asked a second time.
    QTest::mouseClick(book.button(4), Qt::LeftButton);
    settle();
    QCOMPARE(asked, 1);
    if (leave == "close")
        map->close();
    else
        map->Com_MouseDown(1);
    // QTRY_VERIFY keeps processing events until the book is enabled, because that may happen only
    // after the close events have been delivered.
    QTRY_VERIFY(book.isEnabled());
    mosvel::SetFileChooser(previous);
    QCOMPARE(contactCount(), 0);
}

// 导出记录 writes the kind the typed name says, whichever filter the dialog
// was left on.
void TestAddrEdit::exportKindFollowsTheTypedName_data()
{
    QTest::addColumn<int>("filter");   // 1 CSV, 2 workbook
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kind");
    QTest::newRow("workbook name, CSV filter") << 1 << "contacts.xlsx" << "workbook: ";
    QTest::newRow("CSV name, workbook filter") << 2 << "contacts.csv" << "CSV: ";
}

// The chooser returns the typed name together with a filter index. Only a file with exactly the
// typed name is written, and its content, read back by sheet name, starts with the kind that the
// typed extension gives.
void TestAddrEdit::exportKindFollowsTheTypedName()
{
    QFETCH(int, filter);
    QFETCH(QString, typed);
    QFETCH(QString, kind);
    addContact("张三", "Z", "2026-01-01 08:00:00");
    QTemporaryDir dir;
    const mosvel::FileChooser previous = mosvel::SetFileChooser([&](const mosvel::FileDialogRequest &r) {
        r.chosenFilterIndex = filter;
        return std::optional<QString>(dir.filePath(typed));
    });
    testing::MessageRecorder messages;
    AddrEdit book;
    book.Form_Load(QString());
    book.RunButton(3);
    mosvel::SetFileChooser(previous);
    QCOMPARE(messages.texts, QStringList());
    // Exactly one file exists, under the typed name, so no extension from the filter was added to
    // it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{typed});
    const QString content = testing::exportedContent(dir.filePath(typed), QStringLiteral("我的通讯录"));
    QVERIFY2(content.startsWith(kind), qPrintable(content));
    QVERIFY2(content.contains(QStringLiteral("张三")), qPrintable(content));
}

// Button 3 exports the list to the chosen path; the file is read back and has to contain the
// heading 姓名 and the contact's name.
void TestAddrEdit::exportWritesList()
{
    addContact("张三", "Z", "2026-01-01 08:00:00");
    const QString out = m_home->home().file(QStringLiteral("out.csv"));
    const mosvel::FileChooser previous = mosvel::SetFileChooser([out](const mosvel::FileDialogRequest &) {
        return std::optional<QString>(out);
    });
    AddrEdit book;
    book.Form_Load(QString());
    book.RunButton(3);
    mosvel::SetFileChooser(previous);
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // GB18030 includes GBK, so decoding with it also reads a GBK-encoded file.
    const QString text = QStringDecoder("GB18030").decode(f.readAll());
    QVERIFY(text.contains(QStringLiteral("姓名")));
    QVERIFY(text.contains(QStringLiteral("张三")));
}

// Contacts with an empty WORD are exported from the grid to a workbook, the table is emptied, and
// the workbook is imported through ShowImportMapping. The imported row gets WORD from the name's
// initial and DAT from the fake clock, and the Z tab then lists it.
void TestAddrEdit::workbookImportGivesInitialAndDate()
{
    addContact("张三", "", "2026-01-01 08:00:00");
    addContact("李四", "", "2026-01-02 08:00:00");
    const QString xlsx = m_home->home().file(QStringLiteral("book.xlsx"));
    AddrEdit book;
    book.Form_Load(QString());
    QVERIFY(mosvel::ExportGridToExcel(book.grid(), xlsx, QStringLiteral("我的通讯录")));
    // Emptying the table means the rows checked afterwards can only have come from the import.
    QVERIFY(mosvel::ExecuteSql(QStringLiteral("DELETE FROM 通讯录")));

    // ShowImportMapping reads the file and sheet from these globals, so they are set before it is
    // called.
    mosvel::ImportFile = xlsx;
    mosvel::ImportSheet = QStringLiteral("我的通讯录");
    QPointer<mosvel::InputMap> map = mosvel::ShowImportMapping(kContactTable);
    QVERIFY(map);
    mosvel::RecordGrid *m1 = map->M1;
    // The sheet holds the list as shown: 序号 in A, 姓名 in B.
    m1->setTextMatrix(mosvel::FindGridRow(m1, 0, m1->FixedRows(), "Name"), 3, "B");
    // Rows 1 to 10 cover the heading line and both data rows of the exported sheet.
    map->T[0]->setText("1");
    map->T[1]->setText("10");
    testing::MessageRecorder rec;
    map->Com_MouseDown(0);
    settle();
    const auto r = mosvel::RunSql(QStringLiteral("SELECT WORD, DAT FROM 通讯录 WHERE Name=?"), {QStringLiteral("张三")});
    QCOMPARE(r.count(), 1);
    QCOMPARE(r.value(0, 0).toString(), QStringLiteral("Z"));
    QCOMPARE(r.value(0, 1).toDateTime(), m_home->clock().now());
    chooseTab(book, "Z");
    QCOMPARE(listedNames(book), QStringList{"张三"});
}

// QTEST_MAIN creates a QApplication, which the windows in these tests need.
QTEST_MAIN(TestAddrEdit)
#include "tst_addredit.moc"
