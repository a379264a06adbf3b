// The bookkeeping main window, record page, record editor and password
// windows, driven as a user would, against a real book file.
#include "bookkeeping/bkgrid.h"
#include "bookkeeping/dialogs.h"
#include "bookkeeping/financedb.h"
#include "bookkeeping/mainwindow.h"
#include "bookkeeping/parameterfile.h"
#include "bookkeeping/qqbutton.h"

#include "common/database.h"
#include "common/progress.h"
#include "platform/sqldb.h"
#include "common/filedialog.h"
#include "testing/testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QLineEdit>
#include <QRadioButton>
#include <QPointer>
#include <QPlainTextEdit>
#include <QDir>
#include <QtTest>

using namespace finance;

// Drives the bookkeeping windows through QTest against a book file made fresh for each test. init
// and cleanup give every test its own temporary home, message recorder and started window. The
// private helpers add records straight to the book, read back what the grid M[3] shows, and press
// the buttons, grid titles and rows the way a user would.
class TestFinanceWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    // One pass through the editor's whole life: add a record, change its sign, cancel a change,
    // then delete two of three rows after the confirmation question.
    void addChangeAndDelete();
    // Each row is a text typed into the amount box and the one message the save must show for it.
    void editorRefusesBadInput_data();
    void editorRefusesBadInput();
    void signFollowsAmount_data();
    void signFollowsAmount();
    // Rows pair a typed amount and a sequence of 收入/支出 clicks with the text the box must show
    // afterwards and what the save stores.
    void signButtonsKeepTypos_data();
    void signButtonsKeepTypos();
    void editorTabOrderFollowsTheScreen();
    void filters_data();
    void filters();
    void searchColoursMatches();
    void headerClickSorts();
    void deleteRightAfterASearch_data();
    void deleteRightAfterASearch();
    void sortAfterSearchDeletesOnlyTheMatches_data();
    void sortAfterSearchDeletesOnlyTheMatches();
    void changingTheSearchTakesItsMarksAway_data();
    void changingTheSearchTakesItsMarksAway();
    // Rows name a second filter change, sent while the first change's fill is still running, and
    // the date range and amount condition the page must end with.
    void secondChangeDuringAFillShowsItsRange_data();
    void secondChangeDuringAFillShowsItsRange();
    void settingsComeBackAfterRestart();
    // Rows pair a state of the settings file with the user's answers and file choices, and give
    // the messages expected, whether the start succeeds, and what entry 51 then holds.
    void missingBookNotReplaced_data();
    void missingBookNotReplaced();
    void linkedBookSaysWhatItIs();
    void passwordGate_data();
    void passwordGate();
    void unreadablePasswordKeepsGateClosed();
    void buttonClicksOnlyWithLeftButton();

private:
    std::unique_ptr<MF> startWindow();
    // The old window is destroyed before startWindow builds the new one, so the two never exist at
    // once and the new one reads the settings the old one left.
    void restart() { m_window.reset(); m_window = startWindow(); }
    // Saves one record through SaveRecord and returns the id as it stands in the record
    // afterwards.
    qint64 addRecord(const QString &item, const QString &account, qint64 cents, const QDate &date);
    // Lists the item column of the rows a user can see. Rows a search hides have height 0 and are
    // left out.
    QStringList shownItems() const;
    void clickButton(QQButton *b);
    void addRecords(const QList<QVariantList> &records);
    void clickTitle(mosvel::RecordGrid *g, int col);
    void pressRow(mosvel::RecordGrid *g, int row, Qt::KeyboardModifiers modifiers = {});
    // Item column of the stored records, newest date first, with an optional WHERE clause and its
    // bound values.
    QStringList storedItems(const QString &where = QString(), const QVariantList &values = {});
    // Temporary home for the test, holding the book and settings files.
    std::unique_ptr<testing::TempHome> m_home;
    // Records each message the windows show and hands back the queued answers. Tests clear it
    // before the step they check.
    std::unique_ptr<testing::MessageRecorder> m_messages;
    std::unique_ptr<MF> m_window;
};

void TestFinanceWindow::init()
{
    // The home is made before the window, so startWindow's Form_Load finds its book and settings
    // there.
    m_home = std::make_unique<testing::TempHome>();
    m_messages = std::make_unique<testing::MessageRecorder>();
    m_window = startWindow();
}

void TestFinanceWindow::cleanup()
{
    // Tears down in the reverse order of init. The window goes first, while the home it uses still
    // exists.
    testing::deleteWindowAndLeftovers(m_window);
    m_messages.reset();
    m_home.reset();
}

std::unique_ptr<MF> TestFinanceWindow::startWindow()
{
    // Form_Load's result is ignored here. Tests that need a failing start build their own window
    // and check the result themselves.
    auto w = std::make_unique<MF>();
    w->Form_Load();
    // The fixed size gives the grid room, so the viewport positions used by pressRow and
    // clickTitle fall on visible cells.
    w->resize(1200, 800);
    w->show();
    return w;
}

qint64 TestFinanceWindow::addRecord(const QString &item, const QString &account, qint64 cents, const QDate &date)
{
    Record r;
    r.item = item;
    r.account = account;
    r.cents = cents;
    r.date = date;
    SaveRecord(r);
    return r.id;
}

QStringList TestFinanceWindow::shownItems() const
{
    QStringList items;
    // Data rows start at FixedRows, so the title rows never enter the list; column 3 holds the
    // item text.
    mosvel::RecordGrid *g = m_window->M[3];
    for (int r = g->FixedRows(); r < g->Rows(); ++r)
        if (g->RowHeight(r) > 0)
            items << g->TextMatrix(r, 3);
    return items;
}

void TestFinanceWindow::clickButton(QQButton *b)
{
    // The press and release both land at the button's centre with the left button, the only button
    // buttonClicksOnlyWithLeftButton shows to give a Click.
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

// Rows of (item, cents, date) in one transaction.
void TestFinanceWindow::addRecords(const QList<QVariantList> &records)
{
    // Every row goes into account 现金 with its date converted by DateToStored. One failed insert
    // returns false, so RunInTransaction returns false and QVERIFY fails the test instead of
    // leaving a partial set behind.
    QVERIFY(mosvel::RunInTransaction(FinanceDb(), [&](platform::sql::Connection &c) {
        for (const QVariantList &r : records)
            if (!c.exec(QStringLiteral("INSERT INTO 收支列表(资金库名, 收支项目, 收支金额, 收支日期) VALUES('现金', ?, ?, ?)"),
                        {r[0], r[1], DateToStored(r[2].toDate())})
                     .ok)
                return false;
        return true;
    }));
}

// A press on a column's title, as the user makes it.
void TestFinanceWindow::clickTitle(mosvel::RecordGrid *g, int col)
{
    // Clicks the middle of the column's header section, in the header viewport's coordinates, so
    // the press goes through the same path as a real title click.
    QHeaderView *h = g->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2));
}

// A press on a data row's item cell.
void TestFinanceWindow::pressRow(mosvel::RecordGrid *g, int row, Qt::KeyboardModifiers modifiers)
{
    // Grid row numbers count the fixed rows and the view's rows do not, hence the subtraction. The
    // press lands 5 pixels into column 3, halfway down the row.
    const int r = row - g->FixedRows();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, modifiers,
                      QPoint(g->columnViewportPosition(3) + 5, g->rowViewportPosition(r) + g->rowHeight(r) / 2));
}

QStringList TestFinanceWindow::storedItems(const QString &where, const QVariantList &values)
{
    QStringList items;
    // where is spliced into the SQL text and only values are bound. The order, newest date and
    // then newest ID first, is the order in which the grid lists a fresh page.
    const auto r = RunSql(QStringLiteral("SELECT 收支项目 FROM 收支列表 %1 ORDER BY 收支日期 DESC, ID DESC").arg(where), values);
    for (const QVariantList &row : r.rows)
        items << row.value(0).toString();
    return items;
}

void TestFinanceWindow::addChangeAndDelete()
{
    MF &w = *m_window;
    // A 2024 range is set before the page opens, so the record dated 2024-05-06 falls inside it
    // and shows.
    w.DTP5[2]->setDate(QDate(2024, 1, 1));
    w.DTP5[3]->setDate(QDate(2024, 12, 31));
    // List_ItemClick(1, 1) brings up the record page, which visiblePage reports as 3.
    w.List_ItemClick(1, 1);
    QCOMPARE(w.visiblePage(), 3);

    // Add through the editor; the main window hides while it is open.
    clickButton(w.QQ3[0]);
    QVERIFY(w.editor);
    RecordEditor *e = w.editor;
    // The main window stays hidden while the editor is open and comes back when it closes.
    QVERIFY(!w.isVisible());
    QCOMPARE(e->TXT[1]->text(), QStringLiteral("0"));
    QVERIFY(e->OP[0]->isChecked());
    e->TXT[0]->setText(QStringLiteral("午饭"));
    e->CMB[2]->setCurrentText(QStringLiteral("现金"));
    e->CMB[0]->setCurrentText(QStringLiteral("餐饮"));
    e->TXT[1]->selectAll();
    // Typing a minus into the amount box alone moves the sign button from 收入 to 支出, with nothing
    // clicked.
    QTest::keyClicks(e->TXT[1], QStringLiteral("-28.5"));
    QVERIFY(e->OP[1]->isChecked());
    e->DTP->setDate(QDate(2024, 5, 6));
    e->CMB[1]->setCurrentText(QStringLiteral("王五"));
    e->TXT[2]->setText(QStringLiteral("同事聚餐"));
    clickButton(e->QQ[0]);
    // QTRY_VERIFY waits, because the editor is cleared from w.editor only after the save has
    // finished.
    QTRY_VERIFY(!w.editor);
    QVERIFY(w.isVisible());
    auto r = RunSql(QStringLiteral("SELECT ID, 收支项目, 资金库名, 收支科目, 收支金额, 收支日期, 经手人, 备注 FROM 收支列表"));
    QCOMPARE(r.count(), 1);
    const qint64 id = r.value(0, 0).toLongLong();
    // -28.5 is stored as the whole number -2850 cents, and the date as text with a midnight time.
    // The grid shows the same values as "-28.50" and "2024.05.06".
    QCOMPARE(r.rows.first().mid(1), (QVariantList{QStringLiteral("午饭"), QStringLiteral("现金"), QStringLiteral("餐饮"),
                                                  qint64(-2850), QStringLiteral("2024-05-06 00:00:00"),
                                                  QStringLiteral("王五"), QStringLiteral("同事聚餐")}));
    QCOMPARE(shownItems(), QStringList{QStringLiteral("午饭")});
    QCOMPARE(w.M[3]->TextMatrix(2, 5), QStringLiteral("-28.50"));
    QCOMPARE(w.M[3]->TextMatrix(2, 6), QStringLiteral("2024.05.06"));
    QCOMPARE(w.RecCount->text(), QStringLiteral("共1条记录"));

    // Change it: the editor shows the record, 支出 selected.
    w.M[3]->setRow(2);
    w.QQ3_Click(2);
    e = w.editor;
    QVERIFY(e);
    QCOMPARE(e->recordId(), id);
    QCOMPARE(e->TXT[1]->text(), QStringLiteral("-28.50"));
    QVERIFY(e->OP[1]->isChecked());
    // Clicking 收入 on -28.50 rewrites the box as 28.50, and the save updates the record to 2850
    // cents. The count of 1 proves it was updated, not inserted again.
    e->OP[0]->click(); // 收入 turns the amount positive
    QCOMPARE(e->TXT[1]->text(), QStringLiteral("28.50"));
    clickButton(e->QQ[0]);
    QTRY_VERIFY(!w.editor);
    QCOMPARE(RunSql(QStringLiteral("SELECT 收支金额 FROM 收支列表 WHERE ID=?"), {id}).value(0, 0).toLongLong(), qint64(2850));
    QCOMPARE(RunSql(QStringLiteral("SELECT COUNT(*) FROM 收支列表")).value(0, 0).toInt(), 1);

    // 取消 discards what was typed.
    w.M[3]->setRow(2);
    w.QQ3_Click(2);
    w.editor->TXT[0]->setText(QStringLiteral("改了"));
    clickButton(w.editor->QQ[1]);
    QTRY_VERIFY(!w.editor);
    QCOMPARE(RunSql(QStringLiteral("SELECT 收支项目 FROM 收支列表")).value(0, 0).toString(), QStringLiteral("午饭"));

    // Delete two of three after the question, answered Yes.
    addRecord(QStringLiteral("b"), QStringLiteral("现金"), 100, QDate(2024, 6, 1));
    addRecord(QStringLiteral("c"), QStringLiteral("现金"), 200, QDate(2024, 7, 1));
    w.List_ItemClick(1, 1);
    QCOMPARE(shownItems(), (QStringList{"c", "b", QStringLiteral("午饭")}));
    w.M[3]->setRow(2);
    w.M[3]->setRowSel(3);
    m_messages->clear();
    w.QQ3_Click(1);
    // Grid rows 2 and 3 are named to the user as rows 1 and 2, counted from the first data row.
    QCOMPARE(m_messages->texts, QStringList{QStringLiteral("您确定要删除第1至第2行？")});
    QCOMPARE(shownItems(), QStringList{QStringLiteral("午饭")});
    QCOMPARE(w.RecCount->text(), QStringLiteral("共1条记录"));
    QCOMPARE(RunSql(QStringLiteral("SELECT 收支项目 FROM 收支列表")).rows, (QList<QVariantList>{{QStringLiteral("午饭")}}));
}

void TestFinanceWindow::editorRefusesBadInput_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");
    // Each text here fails the amount rule, which allows at most two decimals and refuses any
    // comma not used as a thousands separator. "1,23.50" shows a misplaced group; "12,5" shows a
    // comma used as the decimal point.
    QTest::newRow("letters") << "十块" << "收支金额必须是数字，最多两位小数，例如 128.50 或 -30。";
    QTest::newRow("empty") << "" << "收支金额必须是数字，最多两位小数，例如 128.50 或 -30。";
    QTest::newRow("lone minus") << "-" << "收支金额必须是数字，最多两位小数，例如 128.50 或 -30。";
    QTest::newRow("decimal comma") << "12,5" << "收支金额必须是数字，最多两位小数，例如 128.50 或 -30。";
    QTest::newRow("misplaced comma") << "1,23.50" << "收支金额必须是数字，最多两位小数，例如 128.50 或 -30。";
    // A part of a cent is refused, not rounded away unseen.
    QTest::newRow("half a cent") << "0.005" << "收支金额必须是数字，最多两位小数，例如 128.50 或 -30。";
    QTest::newRow("one and half a cent") << "1.005" << "收支金额必须是数字，最多两位小数，例如 128.50 或 -30。";
    QTest::newRow("four decimals") << "12.3456" << "收支金额必须是数字，最多两位小数，例如 128.50 或 -30。";
}

void TestFinanceWindow::editorRefusesBadInput()
{
    QFETCH(QString, amount);
    QFETCH(QString, message);
    // QQ3_Click(0) opens the editor for a new record, as the 添加 button does.
    m_window->QQ3_Click(0);
    RecordEditor *e = m_window->editor;
    e->TXT[0]->setText(QStringLiteral("保留的文字"));
    e->TXT[1]->setText(amount);
    m_messages->clear();
    clickButton(e->QQ[0]);
    QCOMPARE(m_messages->texts, QStringList{message});
    // The editor is not closed on a refusal; the item text typed earlier must still be there.
    QVERIFY(m_window->editor); // still open, with what was typed
    QCOMPARE(e->TXT[0]->text(), QStringLiteral("保留的文字"));
    QCOMPARE(RunSql(QStringLiteral("SELECT COUNT(*) FROM 收支列表")).value(0, 0).toInt(), 0);

    // A write the engine refuses is reported and keeps the editor open.
    e->TXT[1]->setText(QStringLiteral("12"));
    // The trigger makes the engine abort every insert, so a valid amount of 12 reaches the write
    // and fails there. The failure must come back as one message, and the editor must stay open.
    QVERIFY(RunSql(QStringLiteral("CREATE TRIGGER no_insert BEFORE INSERT ON 收支列表 BEGIN SELECT RAISE(ABORT, 'disk full'); END")).ok);
    m_messages->clear();
    clickButton(e->QQ[0]);
    QCOMPARE(m_messages->texts.size(), 1);
    QVERIFY(m_messages->texts.first().startsWith(QStringLiteral("保存记录失败：")));
    QVERIFY(m_window->editor);
    QCOMPARE(e->TXT[1]->text(), QStringLiteral("12"));
}

void TestFinanceWindow::signFollowsAmount_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("income");
    QTest::newRow("-30 expense") << "-30" << false;
    QTest::newRow("30 income") << "30" << true;
    QTest::newRow("0 expense") << "0" << false;
}

void TestFinanceWindow::signFollowsAmount()
{
    QFETCH(QString, typed);
    QFETCH(bool, income);
    m_window->QQ3_Click(0);
    RecordEditor *e = m_window->editor;
    e->TXT[1]->clear();
    // After clear() the box is empty, and an empty box already selects 支出 before anything is
    // typed.
    QVERIFY(e->OP[1]->isChecked()); // an empty box counts as 支出
    QTest::keyClicks(e->TXT[1], typed);
    // Only a positive number selects 收入; "0" leaves 支出, as the "0 expense" row checks.
    QCOMPARE(e->OP[0]->isChecked(), income);
    QCOMPARE(e->TXT[1]->text(), typed);
}

// 收入 and 支出 turn a number's sign and leave anything else as typed: the
// save then refuses it, and nothing is stored.
void TestFinanceWindow::signButtonsKeepTypos_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("clicks");   // "收入" / "支出", in order
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("income");          // 收入 checked at the end
    // -1 is the marker for a refused save; no row expects a stored -1 cent.
    QTest::addColumn<qint64>("saved");         // cents; -1: refused
    const qint64 refused = -1;
    // The letter o makes the text no number, so neither button changes it and the save refuses it
    // whichever sign is chosen.
    QTest::newRow("letter o for zero, 支出") << "3o5.5" << QStringList{"支出"} << "3o5.5" << false << refused;
    QTest::newRow("letter o for zero, 收入") << "3o5.5" << QStringList{"收入"} << "3o5.5" << true << refused;
    QTest::newRow("two points") << "12..5" << QStringList{"支出", "收入"} << "12..5" << true << refused;
    QTest::newRow("words") << "三十" << QStringList{"支出"} << "三十" << false << refused;
    QTest::newRow("minus twice") << "--30" << QStringList{"收入"} << "--30" << true << refused;
    // A valid number is rewritten with two decimals when 支出 is clicked: 305.5 becomes "-305.50",
    // stored as -30550 cents.
    QTest::newRow("number, 支出") << "305.5" << QStringList{"支出"} << "-305.50" << false << qint64(-30550);
    QTest::newRow("number, 支出 then 收入") << "30" << QStringList{"支出", "收入"} << "30" << true << qint64(3000);
    QTest::newRow("negative, 收入") << "-30.25" << QStringList{"收入"} << "30.25" << true << qint64(3025);
    QTest::newRow("negative, 支出 keeps it") << "-8" << QStringList{"支出"} << "-8" << false << qint64(-800);
    // The grouping comma is dropped: 1,234.5 with 支出 becomes "-1234.50", which is -123450 cents.
    QTest::newRow("grouped, 支出") << "1,234.5" << QStringList{"支出"} << "-1234.50" << false << qint64(-123450);
    // The money sign is dropped when 收入 rewrites the number, leaving "12", stored as 1200 cents.
    QTest::newRow("money sign, 收入") << "￥12" << QStringList{"收入"} << "12" << true << qint64(1200);
    QTest::newRow("zero, 支出") << "0" << QStringList{"支出"} << "0" << false << qint64(0);
    // The Backspace empties the selected box, and 支出 then writes "0" into it, saved as 0 cents.
    QTest::newRow("empty, 支出") << "" << QStringList{"支出"} << "0" << false << qint64(0);
}

void TestFinanceWindow::signButtonsKeepTypos()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, clicks);
    QFETCH(QString, shown);
    QFETCH(bool, income);
    QFETCH(qint64, saved);
    m_window->QQ3_Click(0);
    // A QPointer becomes null once the editor is deleted, which lets QTRY_VERIFY(!e) below wait
    // for the close.
    QPointer<RecordEditor> e = m_window->editor;
    QVERIFY(e);
    e->TXT[0]->setText(QStringLiteral("修车"));
    // Selecting the default "0" first makes the typed text replace it instead of joining it.
    e->TXT[1]->selectAll();
    // Typed key by key; texts beyond Latin-1 arrive as an input method gives them.
    if (typed.isEmpty())
        QTest::keyClick(e->TXT[1], Qt::Key_Backspace);
    else if (typed.toLatin1() == typed.toUtf8())
        QTest::keyClicks(e->TXT[1], typed);
    else
        e->TXT[1]->insert(typed);
    for (const QString &c : clicks) {
        QRadioButton *b = e->OP[c == QStringLiteral("收入") ? 0 : 1];
        // The press lands 6 pixels from the left edge, on the radio indicator, and follows the
        // order given in clicks.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }
    QCOMPARE(e->TXT[1]->text(), shown);
    QCOMPARE(e->OP[0]->isChecked(), income);
    QCOMPARE(e->OP[1]->isChecked(), !income);
    m_messages->clear();
    clickButton(e->QQ[0]);
    // A refused save shows only the amount message, leaves the editor open with the shown text
    // untouched, and stores nothing.
    if (saved == -1) {
        QCOMPARE(m_messages->texts, QStringList{QStringLiteral("收支金额必须是数字，最多两位小数，例如 128.50 或 -30。")});
        QVERIFY(e);
        QCOMPARE(e->TXT[1]->text(), shown);
        QCOMPARE(RunSql(QStringLiteral("SELECT COUNT(*) FROM 收支列表")).value(0, 0).toInt(), 0);
        return;
    }
    // QVERIFY2 puts any messages shown into the failure text, joined by '|'.
    QVERIFY2(m_messages->texts.isEmpty(), qPrintable(m_messages->texts.join('|')));
    QTRY_VERIFY(!e);
    const auto r = RunSql(QStringLiteral("SELECT 收支项目, 收支金额 FROM 收支列表"));
    QCOMPARE(r.rows, (QList<QVariantList>{{QStringLiteral("修车"), saved}}));
}

// Tab visits the editor's boxes from top to bottom as they stand.
void TestFinanceWindow::editorTabOrderFollowsTheScreen()
{
    // The editor is built directly, without going through the main window, so only its own focus
    // chain is walked.
    auto *editor = new RecordEditor(m_window.get());
    editor->show();
    auto *remark = editor->findChild<QPlainTextEdit *>(QStringLiteral("TXT2"));
    QVERIFY(remark);
    const QList<QWidget *> boxes = {editor->TXT[0], editor->CMB[2], editor->CMB[0], editor->TXT[1], editor->OP[0],
                                    editor->OP[1], editor->DTP, editor->CMB[1], remark};
    QList<QWidget *> visited;
    // The walk starts at TXT[0] and follows the focus chain, keeping the first visit to each
    // listed box. It ends once all nine are found or the chain comes back to TXT[0].
    for (QWidget *w = editor->TXT[0]; w && visited.size() < boxes.size(); w = w->nextInFocusChain()) {
        if (boxes.contains(w) && !visited.contains(w))
            visited << w;
        if (visited.size() > 1 && w == editor->TXT[0])
            break;
    }
    QCOMPARE(visited, boxes);
    // Each box sits lower than (or, for the sign buttons, beside) the one before.
    for (int i = 1; i < boxes.size(); ++i)
        QVERIFY(boxes[i]->mapTo(editor, QPoint(0, 0)).y() + boxes[i]->height() / 2
                >= boxes[i - 1]->mapTo(editor, QPoint(0, 0)).y());
    editor->close();
}

void TestFinanceWindow::filters_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("comparison");
    QTest::addColumn<QStringList>("items");
    const QDate a(2024, 1, 1), b(2024, 12, 31);
    // Of the five records, e falls in 2025 and is outside the range, so four remain, newest first.
    QTest::newRow("range") << a << b << 0 << "资金库名" << "全部" << 0 << QStringList{"d", "c", "b", "a"};
    // Reversed dates give the same four rows, so a start date after the end date still counts as
    // the same range.
    QTest::newRow("range reversed") << b << a << 0 << "资金库名" << "全部" << 0 << QStringList{"d", "c", "b", "a"};
    // Kind 1 keeps the positive amounts, a and c; kind 2 keeps the negative ones, b and d.
    QTest::newRow("income") << a << b << 1 << "资金库名" << "全部" << 0 << QStringList{"c", "a"};
    QTest::newRow("expense") << a << b << 2 << "资金库名" << "全部" << 0 << QStringList{"d", "b"};
    // The apostrophe in the account name must reach the filter intact and match only c, without
    // any message.
    QTest::newRow("apostrophe value") << a << b << 0 << "资金库名" << "Joe's" << 0 << QStringList{"c"};
    // Comparison 3 against 100.00 keeps a, at exactly 10000 cents, and c at 99999; the negative b
    // and d drop out.
    QTest::newRow("amount at least 100") << a << b << 0 << "收支金额" << "100.00" << 3 << QStringList{"c", "a"};
}

void TestFinanceWindow::filters()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, kind);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, comparison);
    QFETCH(QStringList, items);
    addRecord("a", QStringLiteral("现金"), 10000, QDate(2024, 1, 1));
    addRecord("b", QStringLiteral("现金"), -500, QDate(2024, 2, 1));
    addRecord("c", QStringLiteral("Joe's"), 99999, QDate(2024, 3, 1));
    addRecord("d", QStringLiteral("银行"), -20000, QDate(2024, 12, 31));
    addRecord("e", QStringLiteral("银行"), 1, QDate(2025, 1, 1));
    MF &w = *m_window;
    w.List_ItemClick(1, 1);
    w.DTP5[2]->setDate(from);
    w.DTP5[3]->setDate(to);
    w.OP33[kind]->setChecked(true);
    w.CMB[1]->setCurrentText(field);
    // CMB_Click(1) refreshes the choices for the field picked, and enables the comparison box
    // CMB[6] only for 收支金额.
    w.CMB_Click(1);
    QCOMPARE(w.CMB[6]->isEnabled(), field == QStringLiteral("收支金额"));
    // The value must be one of the choices offered for the field; a missing one fails with its
    // text shown.
    const int at = w.CMB[2]->findText(value);
    QVERIFY2(at >= 0, qPrintable(value));
    w.CMB[2]->setCurrentIndex(at);
    w.CMB[6]->setCurrentIndex(comparison);
    // CMB_Click(2) applies the chosen value and comparison and refills the grid.
    w.CMB_Click(2);
    QCOMPARE(shownItems(), items);
    QCOMPARE(w.RecCount->text(), QStringLiteral("共%1条记录").arg(items.size()));
    QVERIFY(m_messages->texts.isEmpty());
}

void TestFinanceWindow::searchColoursMatches()
{
    addRecord(QStringLiteral("买书"), QStringLiteral("现金"), -100, QDate::currentDate());
    addRecord(QStringLiteral("工资"), QStringLiteral("银行"), 100, QDate::currentDate());
    addRecord(QStringLiteral("买菜"), QStringLiteral("现金"), -100, QDate::currentDate());
    MF &w = *m_window;
    w.List_ItemClick(1, 1);
    QCOMPARE(shownItems().size(), 3);
    w.SKey->setText(QStringLiteral("买"));
    // Return in the search box runs the search; two of the three items contain 买.
    QTest::keyClick(w.SKey, Qt::Key_Return);
    QVERIFY(SearchShown(w.M[3]));
    QCOMPARE(shownItems().size(), 2);
    // Rows that match are shown with the item in blue (0, 0, 255); the others have height 0.
    for (int r = 2; r < w.M[3]->Rows(); ++r) {
        const bool match = w.M[3]->TextMatrix(r, 3).contains(QStringLiteral("买"));
        QCOMPARE(w.M[3]->RowHeight(r) > 0, match);
        if (match)
            QCOMPARE(w.M[3]->CellForeColorAt(r, 3), QColor(0, 0, 255));
    }
    // Changing the text brings every row back, without the blue.
    QTest::keyClick(w.SKey, Qt::Key_Backspace);
    QVERIFY(!SearchShown(w.M[3]));
    QCOMPARE(shownItems().size(), 3);
    QVERIFY(!w.M[3]->CellForeColorAt(2, 3).isValid());
}

void TestFinanceWindow::headerClickSorts()
{
    addRecord("small", QStringLiteral("现金"), 900, QDate::currentDate());
    addRecord("big", QStringLiteral("现金"), 10000, QDate::currentDate());
    addRecord("minus", QStringLiteral("现金"), -5000, QDate::currentDate());
    MF &w = *m_window;
    w.List_ItemClick(1, 1);
    mosvel::RecordGrid *g = w.M[3];
    int x = 0, y = 0;
    // CellPosition gives the corner of the title cell of column 5, in row 1; the click 30 pixels
    // inside it sorts that column.
    mosvel::CellPosition(g, 1, 5, x, y);
    SortOnHeaderClick(&w, g, x + 30, y + 30);
    QStringList amounts;
    for (int r = 2; r < g->Rows(); ++r)
        amounts << g->TextMatrix(r, 5);
    // Sorted as numbers, not as text; running numbers follow.
    QVERIFY2(amounts == (QStringList{"-50.00", "9.00", "100.00"}) || amounts == (QStringList{"100.00", "9.00", "-50.00"}),
             qPrintable(amounts.join(' ')));
    // The running numbers in column 1 are rewritten after the sort, so they still count 1 to 3
    // from the top.
    QCOMPARE(g->TextMatrix(2, 1), QStringLiteral("1"));
    QCOMPARE(g->TextMatrix(4, 1), QStringLiteral("3"));
}

// A search, then a sort by a text, number or date column (either way),
// then ctrl+A and 删除记录: the rows on screen are still the matches, and
// exactly the matching records go.
void TestFinanceWindow::sortAfterSearchDeletesOnlyTheMatches_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("clicks");
    QTest::newRow("item, ascending") << 3 << 1;
    QTest::newRow("item, descending") << 3 << 2;
    QTest::newRow("amount, ascending") << 5 << 1;
    QTest::newRow("amount, descending") << 5 << 2;
    QTest::newRow("date, ascending") << 6 << 1;
    QTest::newRow("date, descending") << 6 << 2;
}

void TestFinanceWindow::deleteRightAfterASearch_data()
{
    QTest::addColumn<QString>("current"); // the row the user had picked before the search ("": none)
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("deleted");
    // With nothing picked, the current row is the first, 买米, which the search for 糖 hides; the
    // delete must then take 买糖.
    QTest::newRow("the list's first row, hidden by the search") << "" << "糖" << "买糖";
    QTest::newRow("a picked row the search hid") << "买米" << "盐" << "买盐";
    // A picked row the search leaves visible stays current and is what gets deleted.
    QTest::newRow("a picked row the search shows stays current") << "买盐" << "买" << "买盐";
}

// 查找下一个 hides the rows without the key; the next 删除记录 works on a
// row the user sees, never on one the search hid.
void TestFinanceWindow::deleteRightAfterASearch()
{
    QFETCH(QString, current);
    QFETCH(QString, key);
    QFETCH(QString, deleted);
    addRecords({{"买米", -500, QDate(2024, 3, 3)}, {"买糖", -300, QDate(2024, 3, 2)}, {"买盐", -200, QDate(2024, 3, 1)}});
    MF &w = *m_window;
    w.DTP5[2]->setDate(QDate(2024, 1, 1));
    w.DTP5[3]->setDate(QDate(2024, 12, 31));
    w.List_ItemClick(1, 1);
    mosvel::RecordGrid *g = w.M[3];
    QCOMPARE(shownItems(), (QStringList{"买米", "买糖", "买盐"}));
    if (!current.isEmpty())
        pressRow(g, g->FixedRows() + int(shownItems().indexOf(current)));
    w.SKey->setText(key);
    // QQ3[7] is the button that runs the search with the key set in SKey.
    clickButton(w.QQ3[7]);
    QVERIFY(SearchShown(g));
    // The current row must be a visible one whose item is the one expected to go, before any
    // delete is asked for.
    QVERIFY(g->RowHeight(g->Row()) > 0);
    QCOMPARE(g->TextMatrix(g->Row(), 3), deleted);
    m_messages->clear();
    // The queued Yes answers the delete question, so the record really goes.
    m_messages->answers << mosvel::MsgResult::Yes;
    clickButton(w.QQ3[1]);
    QCOMPARE(m_messages->texts.size(), 1);
    QVERIFY2(m_messages->texts[0].startsWith(QStringLiteral("您确定要删除第")), qPrintable(m_messages->texts[0]));
    QStringList left{"买米", "买糖", "买盐"};
    // Whatever remains in the book is the two records other than the deleted one, newest first.
    left.removeOne(deleted);
    QCOMPARE(storedItems(), left);
}

void TestFinanceWindow::sortAfterSearchDeletesOnlyTheMatches()
{
    QFETCH(int, col);
    QFETCH(int, clicks);
    // Matches and others take turns in every column's order.
    addRecords({{"alpha 书", -1200, QDate(2024, 3, 1)}, {"beta 菜", 500, QDate(2024, 3, 2)},
                {"alpha 车", 9900, QDate(2024, 1, 15)}, {"gamma 房", -30000, QDate(2024, 6, 30)},
                {"alpha 药", 70, QDate(2024, 11, 3)}, {"beta 水", -45, QDate(2024, 2, 2)},
                {"zeta 电", 1, QDate(2024, 9, 9)}, {"alpha 鞋", -88000, QDate(2024, 4, 4)},
                {"alpha 茶", 300, QDate(2024, 12, 24)}, {"delta 米", 2500, QDate(2024, 5, 5)},
                {"alpha 笔", -6, QDate(2024, 7, 7)}, {"omega 纸", 12345, QDate(2024, 8, 8)}});
    MF &w = *m_window;
    w.DTP5[2]->setDate(QDate(2024, 1, 1));
    w.DTP5[3]->setDate(QDate(2024, 12, 31));
    w.List_ItemClick(1, 1);
    mosvel::RecordGrid *g = w.M[3];
    QCOMPARE(shownItems().size(), 12);
    QTest::keyClicks(w.SKey, QStringLiteral("alpha"));
    QTest::keyClick(w.SKey, Qt::Key_Return);
    QCOMPARE(shownItems().size(), 6);
    // One title click sorts ascending and marks the title with △; a second click turns it to ▽.
    for (int i = 0; i < clicks; ++i)
        clickTitle(g, col);
    QVERIFY(g->TextMatrix(1, col).endsWith(clicks == 1 ? QStringLiteral("△") : QStringLiteral("▽")));
    const QStringList shown = shownItems();
    QCOMPARE(shown.size(), 6);
    // After the sort, exactly the alpha rows are visible and coloured, so the sort kept the
    // search's marks on the right rows.
    for (int r = g->FixedRows(); r < g->Rows(); ++r) {
        const bool match = g->TextMatrix(r, 3).startsWith(QStringLiteral("alpha"));
        QVERIFY2((g->RowHeight(r) > 0) == match, qPrintable(g->TextMatrix(r, 3)));
        QCOMPARE(g->CellForeColorAt(r, 3).isValid(), match);
    }
    // The current row in the middle of the list, then ctrl+A and 删除记录.
    int middle = g->FixedRows() + 5;
    // FixedRows + 5 may be a hidden row, so the press moves down to the next visible one.
    while (g->RowHeight(middle) == 0)
        ++middle;
    pressRow(g, middle);
    // Ctrl+A selects the rows; the delete that follows must take only the six visible ones.
    QTest::keyClick(g, Qt::Key_A, Qt::ControlModifier);
    // The question names the rows on screen, as the user counts them.
    QList<int> positions;
    for (int r = g->FixedRows(); r < g->Rows(); ++r)
        if (g->RowHeight(r) > 0)
            positions << r - g->FixedRows() + 1;
    // When the six visible rows stand together, their first and last positions are 5 apart, and
    // the question names them as one range. Otherwise it names the first position and ends with
    // the count of 6.
    const bool oneRun = positions.last() - positions.first() == 5;
    m_messages->clear();
    clickButton(w.QQ3[1]);
    QCOMPARE(m_messages->texts.size(), 1);
    if (oneRun)
        QCOMPARE(m_messages->texts[0],
                 QStringLiteral("您确定要删除第%1至第%2行？").arg(positions.first()).arg(positions.last()));
    else
        QVERIFY2(m_messages->texts[0].startsWith(QStringLiteral("您确定要删除第%1").arg(positions.first()))
                     && m_messages->texts[0].endsWith(QStringLiteral("行（共6行）？")),
                 qPrintable(m_messages->texts[0]));
    // Only the six non-alpha records remain. They stay in the grid as hidden rows, so none is
    // shown but six rows are left.
    QCOMPARE(storedItems(), (QStringList{"zeta 电", "omega 纸", "gamma 房", "delta 米", "beta 菜", "beta 水"}));
    QCOMPARE(shownItems(), QStringList{});
    QCOMPARE(g->Rows() - g->FixedRows(), 6);
}

// Any change of the search text takes the search away: hidden rows come
// back and the blue goes, also after a search that every row matched.
void TestFinanceWindow::changingTheSearchTakesItsMarksAway_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("matches");
    QTest::newRow("some rows matched") << "alpha" << 2;
    // A single space is in every item, so all three rows match, and the change must still take the
    // blue away.
    QTest::newRow("every row matched") << " " << 3;
}

void TestFinanceWindow::changingTheSearchTakesItsMarksAway()
{
    QFETCH(QString, key);
    QFETCH(int, matches);
    addRecords({{"alpha 1", 100, QDate(2024, 3, 1)}, {"beta 2", 200, QDate(2024, 3, 2)},
                {"alpha 3", 300, QDate(2024, 3, 3)}});
    MF &w = *m_window;
    w.DTP5[2]->setDate(QDate(2024, 1, 1));
    w.DTP5[3]->setDate(QDate(2024, 12, 31));
    w.List_ItemClick(1, 1);
    mosvel::RecordGrid *g = w.M[3];
    QTest::keyClicks(w.SKey, key);
    QTest::keyClick(w.SKey, Qt::Key_Return);
    QCOMPARE(shownItems().size(), matches);
    // Sorted by date, either row 2 or row 3 holds an alpha item; one coloured cell shows the
    // search marked its matches.
    QVERIFY(g->CellForeColorAt(2, 3).isValid() || g->CellForeColorAt(3, 3).isValid());
    QTest::keyClick(w.SKey, Qt::Key_Backspace);
    QVERIFY(!SearchShown(g));
    QCOMPARE(shownItems().size(), 3);
    // After the change, no cell in any row or column keeps a colour.
    for (int r = g->FixedRows(); r < g->Rows(); ++r)
        for (int c = 0; c < g->Cols(); ++c)
            QVERIFY2(!g->CellForeColorAt(r, c).isValid(), qPrintable(QStringLiteral("%1,%2").arg(r).arg(c)));
}

// A second change of the record page's filter while the list of several
// hundred records is being filled (the progress window letting events
// run): no crash, and the page ends with the second change's records.
void TestFinanceWindow::secondChangeDuringAFillShowsItsRange_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("kind"); // condition on the amount
    QTest::newRow("从 year down twice") << "from down" << QDate(2008, 1, 1) << QDate(2010, 12, 31) << "";
    QTest::newRow("至 year down") << "to down" << QDate(2009, 1, 1) << QDate(2009, 12, 31) << "";
    QTest::newRow("支出 chosen") << "expense" << QDate(2009, 1, 1) << QDate(2010, 12, 31) << "AND 收支金额<0";
    QTest::newRow("支出 then back to 全部") << "expense, all" << QDate(2009, 1, 1) << QDate(2010, 12, 31) << "";
}

void TestFinanceWindow::secondChangeDuringAFillShowsItsRange()
{
    QFETCH(QString, second);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, kind);
    QList<QVariantList> records;
    // 250 records per year from 2008 to 2010; every third amount is negative, ±(100 + i) cents,
    // with months and days spread by i.
    for (int year = 2008; year <= 2010; ++year)
        for (int i = 0; i < 250; ++i)
            records << QVariantList{QStringLiteral("%1-%2").arg(year).arg(i), (i % 3 == 0 ? -1 : 1) * (100 + i),
                                    QDate(year, 1 + i % 12, 1 + i % 28)};
    addRecords(records);
    MF &w = *m_window;
    w.DTP5[2]->setDate(QDate(2010, 1, 1));
    w.DTP5[3]->setDate(QDate(2010, 12, 31));
    w.List_ItemClick(1, 1);
    // The first fill shows the 250 records of 2010.
    QCOMPARE(shownItems().size(), 250);
    // With the year section current, Down moves each date box back by one year.
    for (int i : {2, 3})
        w.DTP5[i]->setCurrentSection(QDateTimeEdit::YearSection);
    // The second change arrives while the first change's fill shows its
    // progress window.
    bool sent = false;
    QTimer watch;
    watch.setInterval(0);
    // The timer fires as soon as events run during the fill. It sends the second change once,
    // while the progress window is up.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (sent || !mosvel::ProgressShown())
            return;
        sent = true;
        // "from down" takes 从 from 2009 to 2008, "to down" takes 至 from 2010 to 2009, and the rest
        // click 支出, with "expense, all" then returning to 全部.
        if (second == "from down")
            QTest::keyClick(w.DTP5[2], Qt::Key_Down);
        else if (second == "to down")
            QTest::keyClick(w.DTP5[3], Qt::Key_Down);
        else
            QTest::mouseClick(w.OP33[2], Qt::LeftButton);
        if (second == "expense, all")
            QTest::mouseClick(w.OP33[0], Qt::LeftButton);
    });
    watch.start();
    // The first change takes 从 from 2010 to 2009 and starts a fill of the two years.
    QTest::keyClick(w.DTP5[2], Qt::Key_Down); // 从 2010 → 2009
    // sent being true shows that the second change really did arrive during the first fill.
    QVERIFY(sent);
    QTRY_VERIFY(!mosvel::ProgressShown());
    QCoreApplication::processEvents();
    watch.stop();
    QCOMPARE(w.DTP5[2]->date(), from);
    QCOMPARE(w.DTP5[3]->date(), to);
    const QStringList expected = storedItems(QStringLiteral("WHERE 收支日期>=? AND 收支日期<=? ") + kind,
                                             {DateToStored(from), DateToStored(to)});
    // Even the smallest case, 支出 over 2009 to 2010, has 84 negative records a year, 168 in all, so
    // each case checks a long list.
    QVERIFY(expected.size() > 150);
    QTRY_COMPARE(shownItems(), expected);
    QCOMPARE(w.RecCount->text(), QStringLiteral("共%1条记录").arg(expected.size()));
    QVERIFY(m_messages->texts.isEmpty());
}

void TestFinanceWindow::settingsComeBackAfterRestart()
{
    addRecord("a", QStringLiteral("现金"), 100, QDate(2023, 4, 5));
    MF &w = *m_window;
    // Each of the eight date boxes gets its own date, so a mix-up between them after the restart
    // shows.
    for (int i = 0; i < 8; ++i)
        w.DTP5[i]->setDate(QDate(2023, 1 + i, 10 + i));
    w.List_ItemClick(1, 1);
    w.CMB[1]->setCurrentText(QStringLiteral("收支金额"));
    w.CMB_Click(1);
    w.CMB[6]->setCurrentIndex(3);
    w.CMB[5]->setCurrentIndex(1);
    w.M[3]->setColWidth(3, 2345);
    w.M[3]->setColWidth(8, 1500);
    // Closing the window writes the settings: entry 52 holds the first date, 82 the field and 87
    // the comparison sign.
    w.close();
    QCOMPARE(Parameter(52), QStringLiteral("2023-01-10"));
    QCOMPARE(Parameter(82), QStringLiteral("收支金额"));
    QCOMPARE(Parameter(87), QStringLiteral("≥"));
    const QString widths = RegistryWidthText(QStringLiteral("M3"));
    // The widths are saved as one text, and splitting it on 〕〔 gives one piece per column, 9 in
    // all.
    QCOMPARE(widths.split(QStringLiteral("〕〔")).size(), 9);

    restart();
    MF &again = *m_window;
    for (int i = 0; i < 8; ++i)
        QCOMPARE(again.DTP5[i]->date(), QDate(2023, 1 + i, 10 + i));
    QCOMPARE(again.CMB[1]->currentText(), QStringLiteral("收支金额"));
    QCOMPARE(again.CMB[6]->currentText(), QStringLiteral("≥"));
    QCOMPARE(again.CMB[5]->currentText(), QStringLiteral("支出"));
    // The widths come back only once the record page is opened again.
    again.List_ItemClick(1, 1);
    QCOMPARE(again.M[3]->ColWidth(3), 2345);
    QCOMPARE(again.M[3]->ColWidth(8), 1500);
}

// Only the first start makes the empty default book. A book the settings
// name that is gone gets the connection message; nothing is created in its
// place and the recent books stay, through the run and its end.
// A book the settings name that is not there is never replaced by an empty
// one, nor by another book without the user's choice: the start says which
// file it looked for and lets the user point at the book (written to the
// settings at once) or leave, the start then failing.
void TestFinanceWindow::missingBookNotReplaced_data()
{
    // settings: "none", "named", "default named", "named present", "cut"
    // (Parameter.dat ends inside the book's path), "cut before" (it ends
    // before its book entry; the book is there), "cut before, default there"
    // (the same beside a default book), "junk" (bytes that are no path in
    // the book entry, the recent list whole).
    QTest::addColumn<QString>("settings");
    // The answers are given to the message boxes in order: Yes points to a book, No leaves, Ok
    // dismisses a notice.
    QTest::addColumn<QList<mosvel::MsgResult>>("answers");
    QTest::addColumn<QStringList>("chosen");      // what the file dialog hands back each time ("" cancel)
    QTest::addColumn<QStringList>("messageStarts");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QString>("storedBook");      // entry 51 after the start: "book", "older", "default"
    QTest::addColumn<bool>("defaultMade");
    using R = mosvel::MsgResult;
    const QString gone = QStringLiteral("无法建立数据库连接！\n找不到设置文件Parameter.dat中指定的账本文件：\n");
    const QString notABook = QStringLiteral("该文件不是本程序的账本");
    const QString damaged = QStringLiteral("设置文件Parameter.dat已损坏");
    QTest::newRow("first start") << "none" << QList<R>() << QStringList() << QStringList() << true << "default" << true;
    QTest::newRow("named book gone, the user leaves")
        << "named" << QList<R>{R::No} << QStringList() << QStringList{gone} << false << "book" << false;
    QTest::newRow("default book named, gone, the user leaves")
        << "default named" << QList<R>{R::No} << QStringList() << QStringList{gone} << false << "default" << false;
    QTest::newRow("named book gone, the user points at another")
        << "named" << QList<R>{R::Yes} << QStringList{"older"} << QStringList{gone} << true << "older" << false;
    QTest::newRow("dialog cancelled, then the user leaves")
        << "named" << QList<R>{R::Yes, R::No} << QStringList{""} << QStringList{gone, gone} << false << "book" << false;
    // The file that is no book gets its own notice, and the question then comes again until the
    // user picks older.
    QTest::newRow("a file that is no book, then the book")
        << "named" << QList<R>{R::Yes, R::Ok, R::Yes} << QStringList{"text", "older"}
        << QStringList{gone, notABook, gone} << true << "older" << false;
    // Cut inside the path, the settings are reported as damaged. The default book is then offered
    // as missing, and picking it works.
    QTest::newRow("settings cut inside the book's path, the user points at the book")
        << "cut" << QList<R>{R::Ok, R::Yes} << QStringList{"default"} << QStringList{damaged, gone} << true << "default"
        << true;
    // A settings file that lost its book entry asks as a missing book does:
    // no book is made or opened unasked, and nothing is told as open.
    const QString lost = QStringLiteral("无法建立数据库连接！\n设置文件Parameter.dat中没有账本文件的位置。");
    QTest::newRow("settings cut before the book entry, the user leaves")
        << "cut before" << QList<R>{R::Ok, R::No} << QStringList() << QStringList{damaged, lost} << false << "none"
        << false;
    QTest::newRow("settings cut before the book entry, the user points at the book")
        << "cut before" << QList<R>{R::Ok, R::Yes} << QStringList{"book"} << QStringList{damaged, lost} << true << "book"
        << false;
    QTest::newRow("settings cut before the book entry, a default book beside it, the user leaves")
        << "cut before, default there" << QList<R>{R::Ok, R::No} << QStringList() << QStringList{damaged, lost} << false
        << "none" << true;
    QTest::newRow("settings cut before the book entry, a default book beside it, the user points at the book")
        << "cut before, default there" << QList<R>{R::Ok, R::Yes} << QStringList{"book"} << QStringList{damaged, lost}
        << true << "book" << true;
    // Junk in the book entry counts as a lost entry, while the recent list still offers older.
    QTest::newRow("junk in the book entry, the recent book offered and taken")
        << "junk" << QList<R>{R::Ok, R::Yes} << QStringList{"older"} << QStringList{damaged, lost} << true << "older"
        << false;
    QTest::newRow("named book present") << "named present" << QList<R>() << QStringList() << QStringList() << true
                                        << "book" << false;
}

void TestFinanceWindow::missingBookNotReplaced()
{
    QFETCH(QString, settings);
    QFETCH(QList<mosvel::MsgResult>, answers);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, messageStarts);
    QFETCH(bool, starts);
    QFETCH(QString, storedBook);
    QFETCH(bool, defaultMade);
    // Start afresh: no window, no book, no settings.
    m_window.reset();
    // Connections are closed before the book is removed, so nothing holds the file open.
    platform::sql::closeAllConnections();
    QVERIFY(QFile::remove(DefaultDatabasePath()));
    QFile::remove(ParameterFilePath());
    const QString book = m_home->file(QStringLiteral("我的账本.dat"));
    const QString older = m_home->file(QStringLiteral("旧账本.dat"));
    const QString text = m_home->file(QStringLiteral("说明.dat"));
    // older is always a valid book, and text is a file with content that is no book; the file
    // chooser can hand back either.
    QVERIFY(CreateFinanceDatabase(older, nullptr));
    {
        QFile t(text);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("not a book");
    }
    const bool cutBefore = settings.startsWith(QLatin1String("cut before"));
    const bool bookThere = settings == QLatin1String("named present") || cutBefore;
    if (bookThere)
        QVERIFY(CreateFinanceDatabase(book, nullptr));
    if (settings == QLatin1String("cut") || settings == QLatin1String("cut before, default there"))
        QVERIFY(CreateFinanceDatabase(DefaultDatabasePath(), nullptr));
    QStringList entries;
    for (int i = 0; i < kParameterCount; ++i)
        entries << QString();
    // "default named" and "cut" name the default book's path; the rest name book. Both recent
    // entries are set before junk overwrites the book entry, so the recent list stays whole.
    entries[kDatabasePathEntry] = settings == QLatin1String("default named") || settings == QLatin1String("cut")
        ? DefaultDatabasePath()
        : book;
    entries[kFirstRecentEntry] = entries[kDatabasePathEntry];
    entries[kFirstRecentEntry + 1] = older;
    if (settings == QLatin1String("junk"))
        entries[kDatabasePathEntry] = QStringLiteral("\x01\x02");
    if (settings != QLatin1String("none")) {
        // The settings are written as GB18030 bytes, and the cuts below work on those bytes.
        QByteArray bytes = QStringEncoder("GB18030").encode(ParameterText(entries));
        if (settings == QLatin1String("cut"))
            bytes.truncate(bytes.indexOf(QFile::encodeName(m_home->home())) + 12);
        if (cutBefore) // the whole lines before the book entry
            bytes.truncate(bytes.indexOf(QByteArray(QStringEncoder("GB18030").encode(QLatin1Char('"') + book))));
        QVERIFY(testing::writeFile(ParameterFilePath(), bytes));
    }
    platform::sql::closeAllConnections();

    const QHash<QString, QString> paths = {{"book", book}, {"older", older}, {"default", DefaultDatabasePath()}, {"text", text}, {"none", QString()}};
    QStringList asked;
    // The chooser logs the folder each dialog opens in and hands back the answers in chosen one by
    // one. An empty answer is a cancel. The previous chooser is put back right after Form_Load.
    const mosvel::FileChooser previous = mosvel::SetFileChooser([&](const mosvel::FileDialogRequest &r) -> std::optional<QString> {
        asked << r.initialFolder;
        const QString answer = chosen.value(asked.size() - 1);
        if (answer.isEmpty())
            return std::nullopt;
        return paths.value(answer);
    });
    m_messages->clear();
    m_messages->answers = answers;
    auto w = std::make_unique<MF>();
    const bool started = w->Form_Load();
    mosvel::SetFileChooser(previous);
    QCOMPARE(started, starts);
    // The messages must match the expected starts one for one, in order.
    QVERIFY2(m_messages->texts.size() == messageStarts.size(), qPrintable(m_messages->texts.join(" / ")));
    for (int i = 0; i < messageStarts.size(); ++i)
        QVERIFY2(m_messages->texts[i].startsWith(messageStarts[i]), qPrintable(m_messages->texts[i]));
    // A cut-before or junk entry leaves no path to name, so only the other cases check that the
    // question names the file looked for.
    const bool lostBook = cutBefore || settings == QLatin1String("junk");
    for (const QString &t : std::as_const(m_messages->texts)) {
        // The question names the file the start looked for.
        if (t.startsWith(QStringLiteral("无法建立数据库连接！")) && settings != QLatin1String("cut") && !lostBook)
            QVERIFY2(t.contains(QDir::toNativeSeparators(entries[kDatabasePathEntry])), qPrintable(t));
        // No book is told as open before one is.
        if (!messageStarts.isEmpty() && !messageStarts.last().startsWith(QStringLiteral("设置文件Parameter.dat已损坏")))
            QVERIFY2(!t.contains(QStringLiteral("现在打开的账本")), qPrintable(t));
    }
    if (settings == QLatin1String("named") || settings == QLatin1String("default named")) {
        // A book of the recent list is offered, never opened unasked.
        QVERIFY2(m_messages->texts.first().contains(QStringLiteral("设置文件中还记有账本：") + older),
                 qPrintable(m_messages->texts.first()));
    }
    if (settings == QLatin1String("junk")) {
        // The book the damaged file still names is offered, in the dialog too.
        QVERIFY2(m_messages->texts.last().contains(QStringLiteral("设置文件中还记有账本：") + older),
                 qPrintable(m_messages->texts.last()));
        // For junk, the dialog opens in the folder of the book the damaged file still names.
        QCOMPARE(asked.value(0), QFileInfo(older).absolutePath());
    }
    // The dialog opened exactly once per entry in chosen, no more.
    QCOMPARE(asked.size(), chosen.size());
    // The default book exists only where the test made it or, at the first start, where Form_Load
    // made it.
    QCOMPARE(QFileInfo::exists(DefaultDatabasePath()), defaultMade);
    QCOMPARE(QFileInfo::exists(book), bookThere);
    QVERIFY(IsFinanceDatabase(older));
    QCOMPARE(Parameter(kDatabasePathEntry), paths.value(storedBook));
    if (settings == QLatin1String("none"))
        return;
    // The settings name the book now, before the run ends: a choice made
    // at the start holds at the next start too.
    QFile f(ParameterFilePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Read straight from disk: the chosen book is already in the settings file before this window
    // ends.
    const QStringList stored = ParseParameterText(QStringDecoder("GB18030").decode(f.readAll()), kParameterCount);
    QCOMPARE(stored.value(kDatabasePathEntry), paths.value(storedBook));
    if (started) {
        m_window = std::move(w);
        m_window->show();
        // A started window works on the chosen book, which holds no records.
        QCOMPARE(RunSql(QStringLiteral("SELECT COUNT(*) FROM 收支列表")).value(0, 0).toInt(), 0);
    }
}

// The book of the settings is a link planted in the data folder: the start
// says so, once, naming the file, instead of calling it no book; the book
// the link leads to is never opened and stays byte for byte as it was.
void TestFinanceWindow::linkedBookSaysWhatItIs()
{
    m_window.reset();
    platform::sql::closeAllConnections();
    const QString book = Parameter(kDatabasePathEntry);
    QCOMPARE(book, DefaultDatabasePath());
    const QString outside = m_home->path() + QStringLiteral("/外面的账本.dat");
    // The real book moves outside, and a link pointing at it takes its place under the settings'
    // path.
    QVERIFY(QFile::rename(book, outside));
    QVERIFY(testing::plantAt(book, QStringLiteral("link"), outside));
    // The state of the outside book is captured here and compared at the end, to show the start
    // never touched it.
    const QString outsideBefore = testing::standingAt(outside);

    m_messages->clear();
    m_messages->answers = {mosvel::MsgResult::No};
    auto w = std::make_unique<MF>();
    // No is the answer to the one question, so the start fails.
    QVERIFY(!w->Form_Load());
    w.reset();
    const QString said = QDir::toNativeSeparators(book) + QStringLiteral(" 不是普通文件，而是符号链接，不能读写。");
    QCOMPARE(m_messages->texts.size(), 1);
    QVERIFY2(m_messages->texts.first().startsWith(QStringLiteral("无法建立数据库连接！\n") + said),
             qPrintable(m_messages->texts.first()));
    QVERIFY2(!m_messages->texts.first().contains(QStringLiteral("不是本程序的账本")), qPrintable(m_messages->texts.first()));
    // The file is named once, and the message says it is a link, not that the file is no book.
    QCOMPARE(m_messages->texts.first().count(QDir::toNativeSeparators(book)), 1);
    QCOMPARE(testing::standingAt(outside), outsideBefore);
    QVERIFY(QFileInfo(book).isSymLink());
}

void TestFinanceWindow::passwordGate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("opens");
    QTest::newRow("right") << "Mima123" << false << true;
    // Only the case of the first letter differs, so the check must match case.
    QTest::newRow("wrong") << "mima123" << false << false;
    QTest::newRow("right but cancelled") << "Mima123" << true << false;
}

void TestFinanceWindow::passwordGate()
{
    QFETCH(QString, typed);
    QFETCH(bool, cancel);
    QFETCH(bool, opens);
    // Set it through 设置密码, which never asks.
    m_window->List_ItemClick(2, 5);
    auto *dlg = m_window->findChild<PasswordDialog *>();
    QVERIFY(dlg);
    dlg->T[1]->setText(QStringLiteral("Mima123"));
    dlg->T[2]->setText(QStringLiteral("Mima123"));
    m_messages->clear();
    QTest::keyClick(dlg->T[2], Qt::Key_Return);
    QCOMPARE(m_messages->texts, QStringList{QStringLiteral("密码修改/设置成功！")});
    m_window->close();
    QFile book(Parameter(kDatabasePathEntry));
    QVERIFY(book.open(QIODevice::ReadOnly));
    // The password text must not appear in the book file's bytes.
    QVERIFY(!book.readAll().contains("Mima123"));
    book.close();

    restart();
    m_messages->clear();
    bool asked = false;
    // The posted call runs once events are processed. It answers the password prompt that
    // List_ItemClick raises, and sets asked only if the prompt exists.
    QTimer::singleShot(0, this, [&] {
        auto *form = m_window->findChild<InputForm *>();
        if (!form)
            return;
        asked = true;
        QCOMPARE(form->windowTitle(), QStringLiteral("MosvelFinance输入框"));
        QCOMPARE(form->LBL->text(), QStringLiteral("数据库已经被加密，请输入密码！"));
        QTest::keyClicks(form->T, typed);
        if (cancel)
            form->QQ_Click(1);
        else
            QTest::keyClick(form->T, Qt::Key_Return);
    });
    m_window->List_ItemClick(1, 1);
    QVERIFY(asked);
    // A refused or cancelled password keeps every page closed, so visiblePage reads -1, with the
    // one error message.
    QCOMPARE(m_window->visiblePage(), opens ? 3 : -1);
    QCOMPARE(m_messages->texts.isEmpty(), opens);
    if (!opens)
        QCOMPARE(m_messages->texts, QStringList{QStringLiteral("密码错误，无法打开数据库！")});
    else {
        // Once given, no page asks again in this run.
        m_window->List_ItemClick(3, 1);
        m_window->List_ItemClick(1, 1);
        QCOMPARE(m_window->visiblePage(), 3);
    }
}

// A password row that cannot be read never opens the pages: the gate stays
// closed and says why.
void TestFinanceWindow::unreadablePasswordKeepsGateClosed()
{
    // The password is first set from none. Renaming the table then leaves its row unreadable.
    QCOMPARE(ChangeUserPassword(QString(), QStringLiteral("Mima123")), PasswordChange::Done);
    QVERIFY(RunSql(QStringLiteral("ALTER TABLE 人员列表 RENAME TO 人员列表旧")).ok);
    m_messages->clear();
    m_window->List_ItemClick(1, 1);
    QCOMPARE(m_window->visiblePage(), -1);
    QCOMPARE(m_messages->texts.size(), 1);
    QVERIFY2(m_messages->texts.first().startsWith(QStringLiteral("无法读取用户密码，不能打开数据库！\n")),
             qPrintable(m_messages->texts.first()));
    // No prompt is built when the password cannot be read; the gate closes with the message alone.
    QVERIFY(!m_window->findChild<InputForm *>());
}

void TestFinanceWindow::buttonClicksOnlyWithLeftButton()
{
    QQButton b(QStringLiteral("确定"));
    b.resize(100, 30);
    b.show();
    QSignalSpy clicks(&b, &QQButton::Click);
    // A right-button click gives no Click.
    QTest::mouseClick(&b, Qt::RightButton, {}, QPoint(50, 15));
    QCOMPARE(clicks.count(), 0);
    // Return gives no Click before a left press.
    QTest::keyClick(&b, Qt::Key_Return); // Enter before any left press: nothing
    QCOMPARE(clicks.count(), 0);
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(50, 15));
    // While the left button is held, the button reports state 3; the release then gives one Click.
    QCOMPARE(b.shownState(), 3);
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(50, 15));
    QCOMPARE(clicks.count(), 1);
    // After a left click, Return gives a Click too.
    QTest::keyClick(&b, Qt::Key_Return);
    QCOMPARE(clicks.count(), 2);
    // Disabled, the button reports state 0 and a left click no longer gives a Click.
    b.setEnabledState(false);
    QCOMPARE(b.shownState(), 0);
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(50, 15));
    QCOMPARE(clicks.count(), 2);
}

QTEST_MAIN(TestFinanceWindow)
#include "tst_finance_window.moc"
