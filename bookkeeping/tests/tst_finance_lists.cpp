// The bookkeeping lists as the user sees them, against a real book file:
// every way out of the record editor leads back to the list, the statistics
// pages paint their tables, and a deletion after a search takes only the
// rows the user sees.
#include "bookkeeping/bkgrid.h"
#include "bookkeeping/dialogs.h"
#include "bookkeeping/financedb.h"
#include "bookkeeping/mainwindow.h"
#include "bookkeeping/qqbutton.h"
#include "bookkeeping/tools.h"

#include "common/helpers.h"
#include "common/startup.h"
#include "testing/testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <QtTest>

#include <csignal>
#include <unistd.h>

using namespace finance;

class TestFinanceLists : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void editorReturnsToTheList_data();
    void editorReturnsToTheList();
    void unsavedEditorsAskWhateverClosesThem_data();
    void unsavedEditorsAskWhateverClosesThem();
    void emptyTransferIsRefused_data();
    void emptyTransferIsRefused();
    void statisticsPagesPaintTheirTables_data();
    void statisticsPagesPaintTheirTables();
    void deletionAfterSearchKeepsHiddenRecords_data();
    void deletionAfterSearchKeepsHiddenRecords();
    void storedWidthsNeverCutOrShowTheId_data();
    void storedWidthsNeverCutOrShowTheId();
    void unfilledGridsStoreNoWidths();

private:
    void add(const QString &item, const QString &subject, qint64 cents, const QDate &date);
    std::unique_ptr<testing::TempHome> m_home;
    std::unique_ptr<testing::MessageRecorder> m_messages;
    std::unique_ptr<MF> m_window;
};

namespace {

// Pixels of a cell that differ clearly from the cell's most common colour:
// the strokes of its text, when the grid painted it.
int textPixels(const QImage &image, const QRect &cell)
{
    QHash<QRgb, int> counts;
    const QRect r = cell.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    int n = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QRgb c = it.key();
        const int diff = std::max({std::abs(qRed(c) - qRed(background)), std::abs(qGreen(c) - qGreen(background)),
                                   std::abs(qBlue(c) - qBlue(background))});
        if (diff > 80)
            n += it.value();
    }
    return n;
}

// The window's pixels as they were last painted to the screen.
QImage screenPixels(QWidget *window)
{
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// A data cell's place in its window (data rows counted from 0).
QRect cellOnWindow(mosvel::RecordGrid *grid, int row, int col)
{
    const QRect r = grid->visualRect(grid->model()->index(row, col));
    return QRect(grid->viewport()->mapTo(grid->window(), r.topLeft()), r.size()).adjusted(1, 1, -1, -1);
}

QRect titleOnWindow(mosvel::RecordGrid *grid, int col)
{
    QHeaderView *h = grid->horizontalHeader();
    const QRect r(h->sectionViewportPosition(col), 0, h->sectionSize(col), h->height());
    return QRect(h->viewport()->mapTo(grid->window(), r.topLeft()), r.size()).adjusted(1, 1, -1, -1);
}

} // namespace

void TestFinanceLists::init()
{
    m_home = std::make_unique<testing::TempHome>();
    m_messages = std::make_unique<testing::MessageRecorder>();
    m_window = std::make_unique<MF>();
    m_window->Form_Load();
    m_window->resize(1280, 860);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestFinanceLists::cleanup()
{
    testing::deleteWindowAndLeftovers(m_window);
    m_messages.reset();
    m_home.reset();
}

void TestFinanceLists::add(const QString &item, const QString &subject, qint64 cents, const QDate &date)
{
    Record r;
    r.item = item;
    r.account = QStringLiteral("现金");
    r.subject = subject;
    r.cents = cents;
    r.date = date;
    QVERIFY(SaveRecord(r));
}

void TestFinanceLists::editorReturnsToTheList_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("asks"); // the save question, answered 否
    QTest::newRow("Escape") << "Escape" << true;
    QTest::newRow("取消") << "取消" << false;
    QTest::newRow("close box") << "close box" << true;
}

void TestFinanceLists::editorReturnsToTheList()
{
    QFETCH(QString, way);
    QFETCH(bool, asks);
    MF &w = *m_window;
    w.List_ItemClick(1, 1);
    int lastClosed = 0;
    const QMetaObject::Connection watch
        = connect(qApp, &QGuiApplication::lastWindowClosed, this, [&lastClosed] { ++lastClosed; });
    QTest::mouseClick(w.QQ3[0], Qt::LeftButton, {}, w.QQ3[0]->rect().center());
    QPointer<RecordEditor> editor = w.editor;
    QVERIFY(editor);
    QVERIFY(QTest::qWaitForWindowExposed(editor.data()));
    QVERIFY(!w.isVisible()); // hidden while the editor is open
    editor->TXT[0]->setText(QStringLiteral("不要的记录"));
    m_messages->clear();
    m_messages->answers = {mosvel::MsgResult::No};

    if (way == QLatin1String("Escape"))
        QTest::keyClick(editor->TXT[0], Qt::Key_Escape);
    else if (way == QStringLiteral("取消"))
        QTest::mouseClick(editor->QQ[1], Qt::LeftButton, {}, editor->QQ[1]->rect().center());
    else
        editor->windowHandle()->close(); // what the window manager's close box asks

    QTRY_VERIFY(!editor || !editor->isVisible());
    QCOMPARE(m_messages->texts,
             asks ? QStringList{QStringLiteral("收支记录已经被修改，是否需要保存？")} : QStringList{});
    QVERIFY(w.isVisible());
    QCOMPARE(lastClosed, 0); // the program goes on
    disconnect(watch);
    QCOMPARE(RunSql(QStringLiteral("SELECT COUNT(*) FROM 收支列表")).value(0, 0).toLongLong(), 0LL);
    // The editor opens again from the list.
    QTest::mouseClick(w.QQ3[0], Qt::LeftButton, {}, w.QQ3[0]->rect().center());
    QVERIFY(w.editor);
    QVERIFY(w.editor->isVisible());
}

namespace {

qint64 storedRecords(const QString &item)
{
    return RunSql(QStringLiteral("SELECT COUNT(*) FROM 收支列表 WHERE 收支项目=?"), {item}).value(0, 0).toLongLong();
}

// Types an amount into a line of the transfer through the grid's own cell
// editor; the editor stays open, as when the user has not left the cell.
void typeAmountInCell(mosvel::RecordGrid *grid, int row, const QString &text)
{
    const QModelIndex cell = grid->model()->index(row - grid->FixedRows(), 2);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    QLineEdit *editor = nullptr;
    for (QWidget *w : grid->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (auto *line = qobject_cast<QLineEdit *>(w); line && line->isVisible())
            editor = line;
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, text);
}

} // namespace

// Typed work in the record editor and the transfer dialog is never dropped
// without the user's word, whatever ends it: its close box, Escape, the main
// window's closing, or a request to end the program from outside (a logout).
// 是 stores what was typed, 否 drops it, 取消 keeps the editor open with it.
void TestFinanceLists::unsavedEditorsAskWhateverClosesThem_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("way");
    QTest::addColumn<mosvel::MsgResult>("answer");
    QTest::addColumn<bool>("badAmount"); // the save refuses it
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<bool>("editorStays");
    using mosvel::MsgResult;
    const struct { const char *name; MsgResult answer; bool stays; } answers[] = {
        {"是", MsgResult::Yes, false}, {"否", MsgResult::No, false}, {"取消", MsgResult::Cancel, true}};
    for (const char *editor : {"record", "transfer"}) {
        const qint64 lines = QLatin1String(editor) == QLatin1String("record") ? 1 : 2;
        for (const char *way : {"close box", "Escape", "main window close", "SIGTERM"}) {
            for (const auto &a : answers)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3").arg(editor, way, a.name)))
                    << QString(editor) << QString(way) << a.answer << false
                    << (a.answer == MsgResult::Yes ? lines : 0) << a.stays;
            QTest::newRow(qPrintable(QStringLiteral("%1, %2, 是, amount refused").arg(editor, way)))
                << QString(editor) << QString(way) << MsgResult::Yes << true << qint64(0) << true;
        }
    }
}

void TestFinanceLists::unsavedEditorsAskWhateverClosesThem()
{
    QFETCH(QString, editor);
    QFETCH(QString, way);
    QFETCH(mosvel::MsgResult, answer);
    QFETCH(bool, badAmount);
    QFETCH(qint64, stored);
    QFETCH(bool, editorStays);
    MF &w = *m_window;
    mosvel::CloseOnTerminate(&w);
    w.List_ItemClick(1, 1);
    const QString item = QStringLiteral("rent");
    const QString amount = badAmount ? QStringLiteral("abc") : QStringLiteral("500");
    QPointer<QDialog> dialog;
    QString question;
    QLineEdit *itemBox = nullptr;
    if (editor == QLatin1String("record")) {
        QTest::mouseClick(w.QQ3[0], Qt::LeftButton, {}, w.QQ3[0]->rect().center());
        RecordEditor *e = w.editor;
        QVERIFY(e);
        dialog = e;
        itemBox = e->TXT[0];
        QTest::keyClicks(e->TXT[0], item);
        e->TXT[1]->clear();
        QTest::keyClicks(e->TXT[1], amount);
        question = QStringLiteral("收支记录已经被修改，是否需要保存？");
    } else {
        w.QQ3_Click(4);
        auto *t = w.findChild<TransferDialog *>();
        QVERIFY(t);
        dialog = t;
        itemBox = t->TXT[0];
        QTest::keyClicks(t->TXT[0], item);
        t->MSF[0]->setTextMatrix(1, 0, QStringLiteral("银行"));
        t->MSF[0]->setTextMatrix(1, 2, amount);
        t->MSF[1]->setTextMatrix(1, 0, QStringLiteral("现金"));
        // Escape in an open cell only leaves the cell; the other ways find the
        // receiving amount still being typed.
        if (way == QLatin1String("Escape"))
            t->MSF[1]->setTextMatrix(1, 2, amount);
        else
            typeAmountInCell(t->MSF[1], 1, amount);
        question = QStringLiteral("转账内容已经被修改，是否需要保存？");
    }
    QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
    m_messages->clear();
    m_messages->answers = {answer};

    bool mainClosed = false;
    if (way == QLatin1String("close box")) {
        dialog->windowHandle()->close();
    } else if (way == QLatin1String("Escape")) {
        QTest::keyClick(itemBox, Qt::Key_Escape);
    } else if (way == QLatin1String("main window close")) {
        mainClosed = w.close(); // hidden behind the record editor: only the program closes it then
    } else {
        ::kill(::getpid(), SIGTERM);
    }

    QTRY_VERIFY(!m_messages->texts.isEmpty());
    QCOMPARE(m_messages->texts.first(), question);
    QTRY_COMPARE(bool(dialog && dialog->isVisible()), editorStays);
    QTest::qWait(50);
    QCOMPARE(storedRecords(item), stored);
    QCOMPARE(m_messages->texts.size(), badAmount ? 2 : 1);
    if (editorStays) {
        QCOMPARE(itemBox->text(), item);
        QVERIFY(editor == QLatin1String("record") ? w.editor->hasUnsavedChanges()
                                                   : qobject_cast<TransferDialog *>(dialog.data())->hasUnsavedChanges());
        QVERIFY(!mainClosed);
        // The record editor keeps the main window hidden; the transfer dialog sits beside it.
        QCOMPARE(w.isVisible(), editor == QLatin1String("transfer"));
        // The program runs on, also with its main window hidden.
        QVERIFY(testing::EventLoopRunsFor(800));
        QVERIFY(dialog && dialog->isVisible());
    } else {
        const bool programEnds = way == QLatin1String("main window close") || way == QLatin1String("SIGTERM");
        if (way == QLatin1String("main window close"))
            QVERIFY(mainClosed);
        QCOMPARE(w.isVisible(), !programEnds);
        QCOMPARE(testing::EventLoopRunsFor(800), !programEnds);
    }
}

// A transfer with texts above the grids but no line holds nothing to store:
// the save says so and the dialog stays with what was typed, whether it was
// 是 to the close question or 确定.
void TestFinanceLists::emptyTransferIsRefused_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("close box, 是") << "close box";
    QTest::newRow("Escape, 是") << "Escape";
    QTest::newRow("确定") << "确定";
}

void TestFinanceLists::emptyTransferIsRefused()
{
    QFETCH(QString, way);
    MF &w = *m_window;
    w.List_ItemClick(1, 1);
    w.QQ3_Click(4);
    QPointer<TransferDialog> t = w.findChild<TransferDialog *>();
    QVERIFY(t);
    QVERIFY(QTest::qWaitForWindowExposed(t.data()));
    QTest::keyClicks(t->TXT[0], QStringLiteral("rent"));
    QTest::keyClicks(t->CMB[2]->lineEdit(), QStringLiteral("Pat"));
    m_messages->clear();
    m_messages->answers = {mosvel::MsgResult::Yes};

    if (way == QLatin1String("close box"))
        t->windowHandle()->close();
    else if (way == QLatin1String("Escape"))
        QTest::keyClick(t->TXT[0], Qt::Key_Escape);
    else
        QTest::mouseClick(t->QQ[0], Qt::LeftButton, {}, t->QQ[0]->rect().center());

    QTRY_VERIFY(!m_messages->texts.isEmpty());
    QTest::qWait(50);
    QVERIFY(t && t->isVisible());
    QCOMPARE(m_messages->texts.last(), QStringLiteral("转账没有保存：没有要保存的转账行，请在“支出项目”或“收入项目”中填写。"));
    QCOMPARE(t->TXT[0]->text(), QStringLiteral("rent"));
    QVERIFY(t->hasUnsavedChanges());
    QCOMPARE(RunSql(QStringLiteral("SELECT COUNT(*) FROM 收支列表")).value(0, 0).toLongLong(), 0LL);
    QCOMPARE(RunSql(QStringLiteral("SELECT COUNT(*) FROM 人员列表 WHERE 人员名称='Pat'")).value(0, 0).toLongLong(), 0LL);
}

void TestFinanceLists::statisticsPagesPaintTheirTables_data()
{
    QTest::addColumn<int>("item");  // navigation group 1
    QTest::addColumn<int>("grid");  // M(grid)
    QTest::addColumn<int>("firstCol");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("firstRow");
    const QString month = QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
    QTest::newRow("composition") << 4 << 7 << 0 << QStringList{"科目", "比例", "金额"}
                                 << QStringList{"工资", "0.8000", "8000.00"};
    QTest::newRow("monthly") << 3 << 5 << 1 << QStringList{"日期", "收入", "支出"}
                             << QStringList{month, "10000", "350"};
}

void TestFinanceLists::statisticsPagesPaintTheirTables()
{
    QFETCH(int, item);
    QFETCH(int, grid);
    QFETCH(int, firstCol);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, firstRow);
    const QDate today = QDate::currentDate();
    add(QStringLiteral("工资"), QStringLiteral("工资"), 800000, today);
    add(QStringLiteral("奖金"), QStringLiteral("奖金"), 200000, today);
    add(QStringLiteral("午饭"), QStringLiteral("餐饮"), -35000, today);
    MF &w = *m_window;
    // Another page first, then this one, then away and back: each switch of
    // the stacked pages must leave the table painting.
    for (int visit = 0; visit < 2; ++visit) {
        w.List_ItemClick(1, 1);
        QTest::qWait(50);
        w.List_ItemClick(1, item);
        mosvel::RecordGrid *g = w.M[grid];
        QTRY_VERIFY(g->isVisible());
        QVERIFY(g->updatesEnabled());
        for (int c = 0; c < 3; ++c) {
            QCOMPARE(g->TextMatrix(0, c), titles[c]);
            QCOMPARE(g->TextMatrix(1, c), firstRow[c]);
        }
        // What reached the screen: the titles and the first row's texts.
        QTest::qWait(100);
        const QImage shown = screenPixels(&w);
        for (int c = firstCol; c < 3; ++c) {
            QVERIFY2(textPixels(shown, titleOnWindow(g, c)) > 8, qPrintable(QStringLiteral("title %1 not painted").arg(c)));
            QVERIFY2(textPixels(shown, cellOnWindow(g, 0, c)) > 8,
                     qPrintable(QStringLiteral("\"%1\" not painted (visit %2)").arg(firstRow[c]).arg(visit + 1)));
        }
    }
}

void TestFinanceLists::deletionAfterSearchKeepsHiddenRecords_data()
{
    QTest::addColumn<int>("first"); // data rows from 0, newest record first
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("kept");
    // Records 项目1 … 项目5, shown newest first; a search for "甲" hides 项目3 and 项目4.
    QTest::newRow("all shown rows, hidden ones between") << 0 << 4 << "您确定要删除第1至第2、第5行（共3行）？"
                                                         << QStringList{"项目3乙", "项目4乙"};
    QTest::newRow("selection upwards") << 4 << 1 << "您确定要删除第2、第5行（共2行）？"
                                       << QStringList{"项目1甲", "项目3乙", "项目4乙"};
    QTest::newRow("one row") << 4 << 4 << "您确定要删除第5至第5行？"
                             << QStringList{"项目1甲", "项目2甲", "项目3乙", "项目4乙"};
}

void TestFinanceLists::deletionAfterSearchKeepsHiddenRecords()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, question);
    QFETCH(QStringList, kept);
    const QDate today = QDate::currentDate();
    for (int i = 1; i <= 5; ++i)
        add(QStringLiteral("项目%1%2").arg(i).arg(i == 3 || i == 4 ? QStringLiteral("乙") : QStringLiteral("甲")),
            QStringLiteral("杂项"), 100 * i, today.addDays(-i));
    MF &w = *m_window;
    w.DTP5[2]->setDate(today.addMonths(-1));
    w.DTP5[3]->setDate(today);
    w.List_ItemClick(1, 1);
    mosvel::RecordGrid *g = w.M[3];
    QCOMPARE(g->Rows() - g->FixedRows(), 5);
    w.SKey->setText(QStringLiteral("甲"));
    QTest::keyClick(w.SKey, Qt::Key_Return);
    QVERIFY(SearchShown(g));
    g->setRow(g->FixedRows() + first);
    g->setRowSel(g->FixedRows() + last);
    m_messages->answers << mosvel::MsgResult::Yes;
    QTest::mouseClick(w.QQ3[1], Qt::LeftButton, {}, w.QQ3[1]->rect().center());
    QCOMPARE(m_messages->texts, QStringList{question});
    QStringList stored;
    const auto items = RunSql(QStringLiteral("SELECT 收支项目 FROM 收支列表 ORDER BY 收支项目"));
    for (int r = 0; r < items.count(); ++r)
        stored << items.value(r, 0).toString();
    QCOMPARE(stored, kept);
}

void TestFinanceLists::storedWidthsNeverCutOrShowTheId_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("item"); // navigation group 1
    QTest::addColumn<QStringList>("texts");
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"));
    QTest::newRow("record list") << "M3" << 9 << 1 << QStringList{"8000.00", day, "-350.00"};
    QTest::newRow("balances") << "MSF0" << 2 << 2 << QStringList{"￥7,650.00", "￥-350.00"};
    QTest::newRow("income list") << "MSF1" << 9 << 2 << QStringList{"8000.00", day};
    QTest::newRow("expense list") << "M4" << 9 << 2 << QStringList{"-350.00", day};
}

void TestFinanceLists::storedWidthsNeverCutOrShowTheId()
{
    QFETCH(QString, key);
    QFETCH(int, cols);
    QFETCH(int, item);
    QFETCH(QStringList, texts);
    QVERIFY(RunSql(QStringLiteral("INSERT INTO 资金库列表(资金库名, 初始额) VALUES('现金', 0)")).ok);
    const QDate today = QDate::currentDate();
    add(QStringLiteral("工资"), QStringLiteral("工资"), 800000, today);
    add(QStringLiteral("午饭"), QStringLiteral("餐饮"), -35000, today);
    // Widths as an empty, just-made list stored them, with a width for the ID.
    m_window.reset();
    QStringList narrow(cols, QStringLiteral("300"));
    narrow[0] = QStringLiteral("1500");
    mosvel::SaveRegString(QStringLiteral("VeDar"), QStringLiteral("Parameter"), key, narrow.join(QStringLiteral("〕〔")));
    m_window = std::make_unique<MF>();
    MF &w = *m_window;
    w.Form_Load();
    w.resize(1280, 860);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.List_ItemClick(1, item);
    mosvel::RecordGrid *g = w.findChild<mosvel::RecordGrid *>(key);
    QVERIFY(g);
    QCOMPARE(g->Cols(), cols);
    const QFontMetrics metrics(g->font());
    int found = 0;
    for (int r = 0; r < g->Rows(); ++r)
        for (int c = 0; c < g->Cols(); ++c) {
            if (!texts.contains(g->TextMatrix(r, c)))
                continue;
            ++found;
            const int needed = metrics.horizontalAdvance(g->TextMatrix(r, c)) * 15;
            QVERIFY2(g->ColWidth(c) >= needed, qPrintable(QStringLiteral("%1 cut: %2 < %3 twips")
                                                             .arg(g->TextMatrix(r, c))
                                                             .arg(g->ColWidth(c))
                                                             .arg(needed)));
        }
    QVERIFY(found >= texts.size());
    if (g->TextMatrix(0, 0) == QLatin1String("ID")) {
        QCOMPARE(g->ColWidth(0), 0);
        QVERIFY(g->isColumnHidden(0));
    }
}

void TestFinanceLists::unfilledGridsStoreNoWidths()
{
    // A window whose book never opened, closed: no page held data.
    m_window.reset();
    MF fresh;
    fresh.resize(1000, 700);
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    fresh.close();
    for (const QString &key : {"M0", "M1", "M2", "M3", "M4", "M5", "M7", "MSF0", "MSF1"})
        QVERIFY2(RegistryWidthText(key).isEmpty(), qPrintable(key));
}

QTEST_MAIN(TestFinanceLists)
#include "tst_finance_lists.moc"
