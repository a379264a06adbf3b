// The main window's list, balance and chart pages.
#include "mainwindow.h"
#include "bkgrid.h"
#include "charts.h"
#include "financedb.h"
#include "qqbutton.h"
#include "stats.h"
#include "textfuncs.h"
#include "tools.h"

#include "common/messages.h"
#include "common/progress.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

namespace finance {

namespace {

// One list page's setup: the table it shows, parallel field names and header titles with one entry
// per grid column (both handed to SetupGridColumns), and the key its column widths are saved and
// restored under.
struct ListSpec {
    QString table;
    QStringList names, titles;
    QString key;
};

// Page 0 gives the account list and page 2 the subject list; any other page falls through to the
// person list. Each key is "M" plus the page number, so it names the same grid M[page] the caller
// fills.
ListSpec SpecOf(int page)
{
    if (page == 0)
        return {kAccountTable,
                {QStringLiteral("ID"), QString(), QStringLiteral("资金库名"), QStringLiteral("账户名"), QStringLiteral("账号"),
                 QStringLiteral("初始额"), QStringLiteral("备注")},
                {QString(), QStringLiteral("序号"), QStringLiteral("资金库名"), QStringLiteral("账户名"), QStringLiteral("账号"),
                 QStringLiteral("初始额"), QStringLiteral("备注")},
                QStringLiteral("M0")};
    if (page == 2)
        return {kSubjectTable,
                {QStringLiteral("ID"), QString(), QStringLiteral("科目名称"), QStringLiteral("备注")},
                {QString(), QStringLiteral("序号"), QStringLiteral("科目名称"), QStringLiteral("备注")},
                QStringLiteral("M2")};
    return {kPersonTable,
            {QStringLiteral("ID"), QString(), QStringLiteral("人员名称"), QStringLiteral("备注")},
            {QString(), QStringLiteral("序号"), QStringLiteral("人员名称"), QStringLiteral("备注")},
            QStringLiteral("M1")};
}

// Columns of the record detail lists on the balance page, used for the income grid MSF[1] and the
// expense grid M[4] alike; names and titles stay in step entry by entry.
const QStringList kListNames = {QStringLiteral("ID"), QString(), QStringLiteral("资金库名"), QStringLiteral("收支项目"),
                                QStringLiteral("收支科目"), QStringLiteral("收支金额"), QStringLiteral("收支日期"),
                                QStringLiteral("经手人"), QStringLiteral("备注")};
const QStringList kListTitles = {QString(), QStringLiteral("序号"), QStringLiteral("资金库"), QStringLiteral("收支项目"),
                                 QStringLiteral("收支科目"), QStringLiteral("收支金额"), QStringLiteral("收支日期"),
                                 QStringLiteral("经手人"), QStringLiteral("备注")};

// Moves the two existing date pickers into parent and lays them out as label, picker, label,
// picker. No stretch is added, so callers can append more controls before ending the row
// themselves.
QHBoxLayout *PickerRow(QWidget *parent, const QString &from, QDateEdit *a, const QString &to, QDateEdit *b)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(from, parent));
    a->setParent(parent);
    row->addWidget(a);
    row->addWidget(new QLabel(to, parent));
    b->setParent(parent);
    row->addWidget(b);
    return row;
}

} // namespace

// The caller picks which QQ0 slots become this page's delete, modify and add buttons, and each
// button passes its own slot to QQ0_Click. A left press on the grid goes to SortOnHeaderClick, and
// a double click does what the modify button does.
void MF::buildListPage(int frame, int grid, int del, int mod, int add)
{
    QWidget *f = FRM[frame];
    auto *v = new QVBoxLayout(f);
    auto *row = new QHBoxLayout;
    QQ0[del] = new QQButton(QStringLiteral("删    除"), f);
    QQ0[mod] = new QQButton(QStringLiteral("修    改"), f);
    QQ0[add] = new QQButton(QStringLiteral("添    加"), f);
    for (int i : {del, mod, add}) {
        QQ0[i]->setObjectName(QStringLiteral("QQ0_%1").arg(i));
        row->addWidget(QQ0[i]);
        connect(QQ0[i], &QQButton::Click, this, [this, i] { QQ0_Click(i); });
    }
    row->addStretch();
    v->addLayout(row);
    v->addWidget(M[grid], 1);
    connect(M[grid], &mosvel::RecordGrid::MouseDown, this, [this, grid](int button, int, double x, double y) {
        if (button == mosvel::LeftButton)
            SortOnHeaderClick(this, M[grid], x, y);
    });
    connect(M[grid], &mosvel::RecordGrid::DblClick, this, [this, mod] { QQ0_Click(mod); });
}

// While the turn is put off the method returns at once; the lambda it hands over repeats this same
// call. The tag is set before filling because FillGridFromTag gets no table name of its own.
void MF::ShowAccountList()
{
    const mosvel::RefreshTurn turn(this, "ShowAccountList", [this] { ShowAccountList(); });
    if (turn.putOff())
        return;
    const ListSpec s = SpecOf(0);
    M[0]->setTag(s.table);
    SetupGridColumns(M[0], s.names, s.titles);
    FillGridFromTag(this, M[0], mosvel::GridFilter(), QString());
    RestoreRegistryWidths(M[0], s.key);
}

void MF::ShowSubjectList()
{
    const mosvel::RefreshTurn turn(this, "ShowSubjectList", [this] { ShowSubjectList(); });
    if (turn.putOff())
        return;
    const ListSpec s = SpecOf(2);
    M[2]->setTag(s.table);
    SetupGridColumns(M[2], s.names, s.titles);
    FillGridFromTag(this, M[2], mosvel::GridFilter(), QString());
    RestoreRegistryWidths(M[2], s.key);
}

void MF::ShowPersonList()
{
    const mosvel::RefreshTurn turn(this, "ShowPersonList", [this] { ShowPersonList(); });
    if (turn.putOff())
        return;
    const ListSpec s = SpecOf(1);
    M[1]->setTag(s.table);
    SetupGridColumns(M[1], s.names, s.titles);
    // Unlike the other two lists, the person list leaves out the row whose name is
    // kPasswordRowName, passed as a bound parameter to the "<>?" condition.
    FillGridFromTag(this, M[1], mosvel::GridFilter(QStringLiteral("人员名称<>?"), {kPasswordRowName}), QString());
    RestoreRegistryWidths(M[1], s.key);
}

// Each list keeps one editor window. Page 0 uses slot 0, page 2 slot 1 and page 1 slot 2. The
// window is created on first use and again after it has been destroyed, since QPointer then reads
// null.
void MF::openListEditor(int page, bool modify)
{
    const int slot = page == 0 ? 0 : page == 2 ? 1 : 2;
    mosvel::RecordGrid *grid = M[page];
    if (!listEditor[slot])
        listEditor[slot] = new ListEditor(this, SpecOf(page).table);
    // Modify acts only on a data row, at or below the fixed rows and inside the row count. With no
    // such row the editor is just shown as it stands, and the else branch is skipped because
    // modify is true.
    if (modify && grid->Row() >= grid->FixedRows() && grid->Row() < grid->Rows()) {
        const qint64 id = grid->TextMatrix(grid->Row(), 0).toLongLong();
        // Another entry replaces the boxes: what was typed there is asked
        // about first; the same entry keeps what was typed.
        ListEditor *editor = listEditor[slot];
        // Example: the open entry has id 7 and has unsaved typing. A modify on row id 7 leaves it
        // alone. A modify on id 9 first asks mayDropChanges, and only a yes loads 9.
        const bool sameEntryTyped = id == editor->recordId() && editor->hasUnsavedChanges();
        if (id > 0 && !sameEntryTyped && editor->mayDropChanges())
            editor->setRecordId(id);
    } else if (!modify && listEditor[slot]->recordId() != 0 && listEditor[slot]->mayDropChanges()) {
        // 添加 while an entry is open gives empty boxes: what is typed then
        // makes a new entry and never overwrites the one shown before.
        listEditor[slot]->startNewEntry();
    }
    listEditor[slot]->show();
    listEditor[slot]->raise();
}

// Slot layout matches the buildListPage calls. Accounts use add 0, delete 1 and modify 2. Subjects
// use delete 3, modify 4 and add 5. Persons use delete 10, modify 11 and add 12. Any other index
// does nothing.
void MF::QQ0_Click(int index)
{
    const mosvel::RefreshTurn turn(this, "QQ0_" + QByteArray::number(index), [this, index] { QQ0_Click(index); });
    if (turn.putOff())
        return;
    switch (index) {
    case 0: openListEditor(0, false); break;
    case 5: openListEditor(2, false); break;
    case 12: openListEditor(1, false); break;
    case 2: openListEditor(0, true); break;
    case 4: openListEditor(2, true); break;
    case 11: openListEditor(1, true); break;
    // Delete gets the span from the cursor row to the selection end, so a multi-row selection is
    // removed in one call.
    case 1: DeleteRowsWithRecords(M[0], M[0]->Row(), M[0]->RowSel(), true); break;
    case 3: DeleteRowsWithRecords(M[2], M[2]->Row(), M[2]->RowSel(), true); break;
    case 10: DeleteRowsWithRecords(M[1], M[1]->Row(), M[1]->RowSel(), true); break;
    default: break;
    }
}

// MSF[0] holds the balance summary: a header row plus opening, closing and change rows, with one
// fixed label column. It gets an account column per fill. Income details go to MSF[1], expense
// details to M[4], and LBL[0..2] carry the totals.
void MF::buildBalancePage()
{
    QWidget *f = FRM[4];
    auto *v = new QVBoxLayout(f);
    auto *top = PickerRow(f, QStringLiteral("自"), DTP5[4], QStringLiteral("至"), DTP5[5]);
    top->addStretch();
    v->addLayout(top);
    connect(DTP5[4], &QDateEdit::dateChanged, this, [this] { DTP5_Change(4); });
    connect(DTP5[5], &QDateEdit::dateChanged, this, [this] { DTP5_Change(5); });
    v->addWidget(new QLabel(QStringLiteral("各资金库余额："), f));
    MSF[0] = new mosvel::RecordGrid(f);
    MSF[0]->setObjectName(QStringLiteral("MSF0"));
    MSF[0]->setCols(1);
    MSF[0]->setFixedCols(1);
    MSF[0]->setRows(4);
    MSF[0]->setFixedRows(1);
    MSF[0]->setFixedHeight(130);
    v->addWidget(MSF[0]);
    auto *lists = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("收入明细："), f));
    MSF[1] = new mosvel::RecordGrid(f);
    MSF[1]->setObjectName(QStringLiteral("MSF1"));
    left->addWidget(MSF[1], 1);
    LBL[0] = new QLabel(QStringLiteral("总收入："), f);
    left->addWidget(LBL[0]);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("支出明细："), f));
    right->addWidget(M[4], 1);
    LBL[1] = new QLabel(QStringLiteral("总支出："), f);
    right->addWidget(LBL[1]);
    lists->addLayout(left, 1);
    lists->addLayout(right, 1);
    v->addLayout(lists, 1);
    LBL[2] = new QLabel(f);
    QFont bold = LBL[2]->font();
    bold.setBold(true);
    LBL[2]->setFont(bold);
    v->addWidget(LBL[2]);
    for (int i = 0; i < 3; ++i)
        LBL[i]->setObjectName(QStringLiteral("LBL%1").arg(i));
    // Dragging a column border in the balance grids' headers keeps the widths at once.
    for (int i = 0; i < 2; ++i)
        connect(MSF[i]->horizontalHeader(), &QHeaderView::sectionResized, this, [this, i] {
            // Widths are stored only for a resize made by dragging with the left button over the
            // header. Resizes from AutoFormatGrid or RestoreRegistryWidths then store nothing.
            if (MSF[i]->horizontalHeader()->underMouse() && QGuiApplication::mouseButtons() & Qt::LeftButton)
                SaveRegistryWidths(MSF[i], QStringLiteral("MSF%1").arg(i));
        });
    connect(MSF[1], &mosvel::RecordGrid::MouseDown, this, [this](int button, int, double x, double y) {
        if (button == mosvel::LeftButton)
            SortOnHeaderClick(this, MSF[1], x, y);
    });
    connect(M[4], &mosvel::RecordGrid::MouseDown, this, [this](int button, int, double x, double y) {
        if (button == mosvel::LeftButton)
            SortOnHeaderClick(this, M[4], x, y);
    });
}

// Nothing is counted before the window has loaded. The progress box opened here is closed before
// any warning is shown.
void MF::BalanceStatistics()
{
    const mosvel::RefreshTurn turn(this, "BalanceStatistics", [this] { BalanceStatistics(); });
    if (turn.putOff())
        return;
    if (!m_loaded)
        return;
    mosvel::ShowProgress(QStringLiteral("正在统计……"), 100);
    mosvel::RecordGrid *g = MSF[0];
    // More columns than the fixed label column means an earlier fill exists. Only then are the
    // current widths of all three grids saved before this fill rebuilds them.
    if (g->Cols() > g->FixedCols()) {
        SaveRegistryWidths(MSF[0], QStringLiteral("MSF0"));
        SaveRegistryWidths(MSF[1], QStringLiteral("MSF1"));
        SaveRegistryWidths(M[4], QStringLiteral("M4"));
    }
    const QDate from = DTP5[4]->date(), to = DTP5[5]->date();
    // Every sum first: one that overflows (or cannot be read) shows no figure
    // at all rather than a wrong one.
    QString error;
    QList<AccountBalance> balances = AccountBalances(from, to, &error);
    qint64 opening = 0, closing = 0;
    if (error.isEmpty() && !BalanceTotals(balances, &opening, &closing))
        error = kSumOverflowText;
    // Once error is set every later sum is skipped and gives 0. If AccountBalances fails, income
    // and expense are never queried and the labels show 无法统计.
    const qint64 income = error.isEmpty() ? PeriodTotal(from, to, 1, &error) : 0;
    const qint64 expense = error.isEmpty() ? PeriodTotal(from, to, -1, &error) : 0;
    // With the balances cleared, the grid below is built with 1 + 0 columns, so only the row
    // labels appear.
    if (!error.isEmpty())
        balances.clear();
    g->setRows(4);
    g->setCols(1 + balances.size());
    g->setFixedCols(1);
    g->setTextMatrix(0, 0, QString());
    g->setTextMatrix(1, 0, QStringLiteral("期初金额"));
    g->setTextMatrix(2, 0, QStringLiteral("期末余额"));
    g->setTextMatrix(3, 0, QStringLiteral("资金增量"));
    for (int i = 0; i < balances.size(); ++i) {
        const AccountBalance &b = balances[i];
        const int c = i + 1;
        g->setColAlignment(c, mosvel::flexAlignRightBottom);
        g->setTextMatrix(0, c, b.name);
        g->setTextMatrix(1, c, CentsMoneyLabel(b.opening));
        g->setTextMatrix(2, c, CentsMoneyLabel(b.closing));
        g->setTextMatrix(3, c, CentsMoneyLabel(b.change()));
        // Opening and closing amounts turn red when the account changed over the period and
        // near-black otherwise. The change row itself is not coloured.
        const QColor colour = b.change() != 0 ? QColor(255, 0, 0) : QColor(1, 1, 1);
        for (int r : {1, 2})
            g->setCellForeColorAt(r, c, colour);
    }
    mosvel::AutoFormatGrid(this, g, 0);
    MarkGridFilled(g);
    // Pass k = 0 fills MSF[1] with income (sign 1) and k = 1 fills M[4] with expense (sign -1).
    // Both are sorted newest date first, with ties broken by higher ID. The detail lists are
    // filled even when the sums failed.
    for (int k = 0; k < 2; ++k) {
        mosvel::RecordGrid *list = k == 0 ? MSF[1] : M[4];
        list->setTag(kRecordTable);
        SetupGridColumns(list, kListNames, kListTitles);
        FillGridFromTag(this, list, PeriodCondition(from, to, k == 0 ? 1 : -1), QStringLiteral("收支日期 DESC, ID DESC"));
        RestoreRegistryWidths(list, k == 0 ? QStringLiteral("MSF1") : QStringLiteral("M4"));
    }
    if (error.isEmpty()) {
        // Income and expense use PlainCentsText after a fixed ￥ sign, while the three summary
        // figures use CentsMoneyLabel.
        LBL[0]->setText(QStringLiteral("总收入：￥") + PlainCentsText(income));
        LBL[1]->setText(QStringLiteral("总支出：￥") + PlainCentsText(expense));
        LBL[2]->setText(QStringLiteral("期初总额：") + CentsMoneyLabel(opening) + QStringLiteral(" 期末总额：")
                        + CentsMoneyLabel(closing) + QStringLiteral(" 期间变化：") + CentsMoneyLabel(closing - opening));
    } else {
        const QString none = QStringLiteral("无法统计");
        LBL[0]->setText(QStringLiteral("总收入：") + none);
        LBL[1]->setText(QStringLiteral("总支出：") + none);
        LBL[2]->setText(QStringLiteral("期初总额：%1 期末总额：%1 期间变化：%1").arg(none));
    }
    // The summary grid's widths are restored only after AutoFormatGrid, so any saved widths take
    // the place of the automatic ones.
    RestoreRegistryWidths(g, QStringLiteral("MSF0"));
    mosvel::CloseProgress();
    if (!error.isEmpty())
        mosvel::MsgBox(error, mosvel::MsgButtons::Ok, mosvel::MsgIcon::Warning);
}

// Warns only when the error is non-empty and differs from the last one stored for this chart.
// Every call stores its error, empty ones included. Example: failure X warns, a resize giving X
// again stays silent, a success stores empty, and X afterwards warns again.
void MF::ReportChartError(int chart, const QString &error)
{
    const bool tell = !error.isEmpty() && error != m_chartError[chart];
    m_chartError[chart] = error;
    if (tell)
        mosvel::MsgBox(error, mosvel::MsgButtons::Ok, mosvel::MsgIcon::Warning);
}

// The chart and its grid share the row 3 : 1, with the grid capped at 320 pixels wide. Each chart
// resize redraws only while page 5 is the one shown.
void MF::buildMonthlyPage()
{
    QWidget *f = FRM[5];
    auto *v = new QVBoxLayout(f);
    auto *top = PickerRow(f, QStringLiteral("统计时间自"), DTP5[0], QStringLiteral("至"), DTP5[1]);
    top->addWidget(new QLabel(QStringLiteral("统计对象："), f));
    CMB[0]->setParent(f);
    top->addWidget(CMB[0]);
    top->addWidget(new QLabel(QStringLiteral("统计科目："), f));
    CMB[3]->setParent(f);
    top->addWidget(CMB[3]);
    top->addStretch();
    v->addLayout(top);
    auto *body = new QHBoxLayout;
    PIC[0] = new ChartPicture(f);
    PIC[0]->setObjectName(QStringLiteral("PIC0"));
    body->addWidget(PIC[0], 3);
    M[5]->setMaximumWidth(320);
    body->addWidget(M[5], 1);
    v->addLayout(body, 1);
    connect(DTP5[0], &QDateEdit::dateChanged, this, [this] { DTP5_Change(0); });
    connect(DTP5[1], &QDateEdit::dateChanged, this, [this] { DTP5_Change(1); });
    connect(CMB[0], &QComboBox::activated, this, [this] { CMB_Click(0); });
    connect(CMB[3], &QComboBox::activated, this, [this] { CMB_Click(3); });
    connect(PIC[0], &ChartPicture::resized, this, [this] {
        if (visiblePage() == 5)
            MonthlyStatistics();
    });
}

// The grid is first reset to a single row reading 0 and 0, so an empty period still shows a row.
// On error those zeros are blanked instead.
void MF::MonthlyStatistics()
{
    const mosvel::RefreshTurn turn(this, "MonthlyStatistics", [this] { MonthlyStatistics(); });
    if (turn.putOff())
        return;
    if (!m_loaded)
        return;
    mosvel::RecordGrid *g = M[5];
    g->setRows(2);
    g->setCols(3);
    g->setFixedRows(1);
    g->setFixedCols(1);
    g->setTextMatrix(0, 0, QStringLiteral("日期"));
    g->setTextMatrix(0, 1, QStringLiteral("收入"));
    g->setTextMatrix(0, 2, QStringLiteral("支出"));
    g->setTextMatrix(1, 0, QString());
    g->setTextMatrix(1, 1, QStringLiteral("0"));
    g->setTextMatrix(1, 2, QStringLiteral("0"));
    g->setColAlignment(1, mosvel::flexAlignRightBottom);
    g->setColAlignment(2, mosvel::flexAlignRightBottom);
    PIC[0]->Cls();
    QString error;
    const QList<MonthTotals> months = MonthlyTotals(DTP5[0]->date(), DTP5[1]->date(), CMB[0]->currentText(),
                                                    CMB[3]->currentText(), &error);
    if (!error.isEmpty()) {
        g->setTextMatrix(1, 1, QString());
        g->setTextMatrix(1, 2, QString());
    }
    ReportChartError(0, error);
    // With no months the picture stays cleared and the placeholder row stays, but the error has
    // already been reported.
    if (months.isEmpty())
        return;
    g->setRows(1 + months.size());
    for (int i = 0; i < months.size(); ++i) {
        g->setTextMatrix(i + 1, 0, months[i].month);
        g->setTextMatrix(i + 1, 1, PlainCentsText(months[i].income));
        g->setTextMatrix(i + 1, 2, PlainCentsText(months[i].expense));
    }
    mosvel::AutoFormatGrid(this, g, 0);
    MarkGridFilled(g);
    // Each '-' in the first and last month labels becomes '.', so the single '-' left in the title
    // is the one joining the range.
    const QString title = QStringLiteral("每月收支统计图表(") + QString(months.first().month).replace(QLatin1Char('-'), QLatin1Char('.'))
        + QLatin1Char('-') + QString(months.last().month).replace(QLatin1Char('-'), QLatin1Char('.')) + QLatin1Char(')');
    // The plot area starts at (800, 900) in the picture's scale units. Its size is the scale size
    // less those offsets, so it reaches the right and bottom edges. Rows 1 through Rows-1 are all
    // the month rows.
    DrawBarChart(PIC[0], g, 800, 900, PIC[0]->ScaleWidth() - 800, PIC[0]->ScaleHeight() - 900, title, 1, g->Rows() - 1);
}

// Laid out like the monthly page, with pickers 6 and 7, object and direction boxes 4 and 5, PIC[1]
// and grid M[7]. A resize redraws only while page 7 is shown.
void MF::buildCompositionPage()
{
    QWidget *f = FRM[7];
    auto *v = new QVBoxLayout(f);
    auto *top = PickerRow(f, QStringLiteral("统计时间自"), DTP5[6], QStringLiteral("至"), DTP5[7]);
    top->addWidget(new QLabel(QStringLiteral("统计对象："), f));
    CMB[4]->setParent(f);
    top->addWidget(CMB[4]);
    top->addWidget(new QLabel(QStringLiteral("统计收支："), f));
    CMB[5]->setParent(f);
    top->addWidget(CMB[5]);
    top->addStretch();
    v->addLayout(top);
    auto *body = new QHBoxLayout;
    PIC[1] = new ChartPicture(f);
    PIC[1]->setObjectName(QStringLiteral("PIC1"));
    body->addWidget(PIC[1], 3);
    M[7]->setMaximumWidth(320);
    body->addWidget(M[7], 1);
    v->addLayout(body, 1);
    connect(DTP5[6], &QDateEdit::dateChanged, this, [this] { DTP5_Change(6); });
    connect(DTP5[7], &QDateEdit::dateChanged, this, [this] { DTP5_Change(7); });
    connect(CMB[4], &QComboBox::activated, this, [this] { CMB_Click(4); });
    connect(CMB[5], &QComboBox::activated, this, [this] { CMB_Click(5); });
    connect(PIC[1], &ChartPicture::resized, this, [this] {
        if (visiblePage() == 7)
            CompositionChart();
    });
}

// Dates picked in reverse order are swapped before the query, and the swapped pair also goes into
// the title. The result is kept in the composition field after the call returns.
void MF::CompositionChart()
{
    const mosvel::RefreshTurn turn(this, "CompositionChart", [this] { CompositionChart(); });
    if (turn.putOff())
        return;
    if (!m_loaded)
        return;
    QDate from = DTP5[6]->date(), to = DTP5[7]->date();
    if (to < from)
        std::swap(from, to);
    QString error;
    composition = Composition(from, to, CMB[4]->currentText(), CMB[5]->currentText(), &error);
    mosvel::RecordGrid *g = M[7];
    // Row count follows the result, so an empty or failed result leaves just the header row. This
    // grid has no fixed column.
    g->setRows(1 + composition.size());
    g->setCols(3);
    g->setFixedRows(1);
    g->setFixedCols(0);
    g->setTextMatrix(0, 0, QStringLiteral("科目"));
    g->setTextMatrix(0, 1, QStringLiteral("比例"));
    g->setTextMatrix(0, 2, QStringLiteral("金额"));
    g->setColAlignment(1, mosvel::flexAlignRightBottom);
    g->setColAlignment(2, mosvel::flexAlignRightBottom);
    for (int i = 0; i < composition.size(); ++i) {
        g->setTextMatrix(i + 1, 0, composition[i].subject);
        g->setTextMatrix(i + 1, 1, composition[i].shareText);
        g->setTextMatrix(i + 1, 2, CentsText(composition[i].cents));
    }
    mosvel::AutoFormatGrid(this, g, 0);
    MarkGridFilled(g);
    // The picture is cleared after the grid is filled and before any warning. A failure or empty
    // result therefore leaves a blank chart next to the grid.
    PIC[1]->Cls();
    ReportChartError(1, error);
    if (composition.isEmpty())
        return;
    DrawPieChart(PIC[1], composition);
    DrawCompositionTitle(PIC[1], CMB[4]->currentText(), CMB[5]->currentText(), DateText(from), DateText(to));
}

} // namespace finance
