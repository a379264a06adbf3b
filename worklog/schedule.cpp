/*
 * Builds the work log's list window: a status tab strip, start and end date boxes with four range
 * presets, a keyword search and seven buttons above a record grid. A change of tab, a new start
 * date, a confirmed end date or a preset click runs RefreshWorkList. RefreshWorkList turns the two
 * date texts into a range and refills the grid through ShowWorkLog. The add, modify and view
 * buttons and a grid double-click first write the chosen record into the shared EditWorkID, then
 * call OpenEditor, whose editor loads from that value in its own Form_Load. Form_Load must run
 * after construction. Closing saves the placement and column widths, then emits programEnds.
 */
#include "schedule.h"

#include "editsche.h"
#include "worklist.h"

#include "button/zbutton.h"
#include "common/grid.h"
#include "common/helpers.h"
#include "common/importguard.h"
#include "common/popmenu.h"
#include "common/progress.h"
#include "common/settings.h"
#include "common/transfer.h"
#include "common/workdates.h"
#include "platform/clock.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace mosvel {

// Shared with the editor: ZB_MouseDown writes it right before OpenEditor, and Form_Load writes a
// command-line ID here.
qint64 EditWorkID = 0;

namespace {

// Set by the most recently constructed list, and cleared only by that same object's destructor, so
// an older window going away leaves a newer pointer in place.
Schedule *g_schedule = nullptr;
const QString kPlacementName = QStringLiteral("编辑工作表");
const QString kWidthKey = QStringLiteral("列宽：工作记录");
// The grid column whose cells are rewritten as a tick when they hold the number 1.
constexpr int kRemindColumn = 5;

ZButton *makeButton(const QString &caption, QWidget *parent)
{
    // Every button gets the same fixed 100 by 30 size, so the rows stay even whatever the caption
    // length.
    auto *b = new ZButton(parent);
    b->setCaption(caption);
    b->setFixedSize(100, 30);
    return b;
}

} // namespace

Schedule::Schedule(QWidget *parent)
    : QWidget(parent)
{
    g_schedule = this;
    setWindowTitle(QStringLiteral("工作安排"));
    setObjectName(QStringLiteral("Schedule"));
    buildControls();
    resize(960, 620);
}

Schedule::~Schedule()
{
    if (g_schedule == this)
        g_schedule = nullptr;
}

Schedule *Schedule::instance()
{
    return g_schedule;
}

void Schedule::buildControls()
{
    SST = new QTabBar(this);
    // One tab per work status; Form_Load selects the last one.
    for (int i = 0; i < kWorkTabCount; ++i)
        SST->addTab(WorkTabCaption(i));
    SST->setExpanding(false);

    auto *dateFrame = new QGroupBox(QStringLiteral("日期范围设置"), this);
    SD = new QComboBox(dateFrame);
    SD->setEditable(true);
    SD->lineEdit()->setReadOnly(true); // the start date comes from its list or a preset
    // Both the box and its line edit are filtered, because once the box is editable, key presses
    // go straight to the line edit.
    SD->installEventFilter(this);
    SD->lineEdit()->installEventFilter(this);
    ED = new QComboBox(dateFrame);
    ED->setEditable(true);
    // Typed text never joins the list, which is why the Enter connection below is needed.
    ED->setInsertPolicy(QComboBox::NoInsert);
    for (QComboBox *box : {SD, ED})
        box->setMinimumWidth(118);
    auto *dateGrid = new QGridLayout(dateFrame);
    dateGrid->addWidget(new QLabel(QStringLiteral("从"), dateFrame), 0, 0);
    dateGrid->addWidget(SD, 0, 1);
    dateGrid->addWidget(new QLabel(QStringLiteral("到"), dateFrame), 1, 0);
    dateGrid->addWidget(ED, 1, 1);
    const QStringList presets = {QStringLiteral("当天"), QStringLiteral("本周"), QStringLiteral("本月"),
                                 QStringLiteral("所有")};
    auto *presetRow = new QHBoxLayout;
    // Index i is the preset number DatePresetTexts takes: 0 today, 1 this week, 2 this month, 3
    // all.
    for (int i = 0; i < 4; ++i) {
        Op[i] = new QRadioButton(presets[i], dateFrame);
        presetRow->addWidget(Op[i]);
        connect(Op[i], &QRadioButton::clicked, this, [this, i] { Op_Click(i); });
    }
    dateGrid->addLayout(presetRow, 2, 0, 1, 2);

    auto *searchFrame = new QGroupBox(QStringLiteral("搜索"), this);
    auto *searchGrid = new QGridLayout(searchFrame);
    SKey = new QLineEdit(searchFrame);
    SKey->setMinimumWidth(150);
    ZB[0] = makeButton(QStringLiteral("查找下一个"), searchFrame);
    searchGrid->addWidget(new QLabel(QStringLiteral("关键词："), searchFrame), 0, 0);
    searchGrid->addWidget(SKey, 0, 1);
    searchGrid->addWidget(ZB[0], 1, 1, Qt::AlignRight);
    searchGrid->setRowStretch(2, 1);

    auto *pic = new QWidget(this);
    pic->setObjectName(QStringLiteral("Pic"));
    auto *picGrid = new QGridLayout(pic);
    const QStringList captions = {QStringLiteral("添  加"),     QStringLiteral("修  改"),
                                  QStringLiteral("查  看"),     QStringLiteral("删  除"),
                                  QStringLiteral("导 出 数 据"), QStringLiteral("导 入 数 据")};
    // ZB[1] to ZB[6] fill two rows of three; for example, i = 5 lands at row (5-1)/3 = 1, column
    // (5-1)%3 = 1.
    for (int i = 1; i <= 6; ++i) {
        ZB[i] = makeButton(captions[i - 1], pic);
        picGrid->addWidget(ZB[i], (i - 1) / 3, (i - 1) % 3);
    }
    // Runs only after all seven buttons exist, ZB[0] included; the captured index is what
    // ZB_MouseDown switches on.
    for (int i = 0; i < int(ZB.size()); ++i)
        connect(ZB[i], &ZButton::MouseDown, this, [this, i](int, int, int, int) { ZB_MouseDown(i); });

    MSF = new RecordGrid(this);
    MSF->setObjectName(QStringLiteral("MSF"));
    MSF->setTag(kWorkTable);
    MSF->setGridSelection(RecordGrid::Selection::ByRow);

    auto *top = new QHBoxLayout;
    top->addWidget(dateFrame);
    top->addWidget(searchFrame);
    top->addWidget(pic, 1, Qt::AlignLeft | Qt::AlignVCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SST);
    layout->addLayout(top);
    layout->addWidget(MSF, 1);

    // Only a real change of tab refreshes here; Form_Load covers the case where the last tab is
    // already current.
    connect(SST, &QTabBar::currentChanged, this, [this](int) { RefreshWorkList(); });
    connect(SD, &QComboBox::activated, this, [this](int) { RefreshWorkList(); });
    // A new end date counts at once: chosen from its list, or typed and
    // confirmed with Enter (the box adds nothing to its list, so a typed date
    // that is not listed raises no activation of its own).
    connect(ED, &QComboBox::activated, this, [this](int) { RefreshWorkList(); });
    connect(ED->lineEdit(), &QLineEdit::returnPressed, this, [this] { RefreshWorkList(); });
    // A double-click acts as the modify button, so it opens the selected row with a positive ID.
    connect(MSF, &RecordGrid::DblClick, this, [this] { ZB_MouseDown(2); });
    connect(MSF, &RecordGrid::MouseDown, this,
            [this](int, int, double x, double y) { GridHeaderClick(this, MSF, x, y, 0); });
}

// Returning true consumes the event, so neither the combo nor its line edit handles the key; every
// other event goes on to the base filter.
bool Schedule::eventFilter(QObject *watched, QEvent *event)
{
    // Every key pressed in the start date box is dropped.
    if ((watched == SD || watched == SD->lineEdit())
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        return true;
    return QWidget::eventFilter(watched, event);
}

void Schedule::Form_Load(bool hasCommandLineId, qint64 commandLineId)
{
    // Placed first: an editor opened for the command line's record opens
    // on the list's monitor, also while the list hides.
    RestoreWindowPlacement(this, kPlacementName);
    // With a record on the command line, the editor opens at once and the list window hides, but
    // the steps below still fill the list.
    if (hasCommandLineId) {
        EditWorkID = commandLineId;
        OpenEditor();
        hide();
    }
    // Fitted column widths are capped by the grid's width: lay out first.
    layout()->activate();
    // The start box gets start dates and the end box gets end dates, each list ending on its far
    // bound.
    FillDateCombo(SD, true, kWorkTable);
    FillDateCombo(ED, false, kWorkTable);
    const int last = kWorkTabCount - 1;
    // setCurrentIndex emits currentChanged only when the index actually changes, so when the last
    // tab is already current, the refresh must be called directly; otherwise the signal connected
    // in buildControls runs it.
    if (SST->currentIndex() == last)
        RefreshWorkList();
    else
        SST->setCurrentIndex(last);
}

void Schedule::FillDateCombo(QComboBox *box, bool isStart, const QString &table)
{
    box->clear();
    const QStringList items = DateComboItems(isStart, table);
    box->addItems(items);
    // Clearing first keeps a repeated fill from appending. The last item is the far bound
    // (1900-01-01 or 2100-01-01 in the tests), so freshly filled boxes span every dated record.
    box->setEditText(items.last());
}

void Schedule::Op_Click(int index)
{
    // For preset 1 on a Wednesday, the texts are that week's Monday and Sunday. They are written
    // into the boxes so the refresh below reads them just as it reads user input.
    const auto texts = DatePresetTexts(index, platform::now().date());
    SD->setEditText(texts.first);
    ED->setEditText(texts.second);
    RefreshWorkList();
}

void Schedule::RefreshWorkList()
{
    // RefreshTurn decides whether this call runs now, and it is handed a callback that repeats the
    // refresh; when it says to put off, nothing is read.
    const mosvel::RefreshTurn turn(this, "RefreshWorkList", [this] { RefreshWorkList(); });
    if (turn.putOff())
        return;
    QDateTime from, to;
    // A range text that is no date leaves the list as it is.
    if (!WorkRangeFromTexts(SD->currentText(), ED->currentText(), &from, &to))
        return;
    // The status comes from the tab. The range is the two box texts as WorkRangeFromTexts read
    // them: start at 00:00, end at 23:59:59.
    ShowWorkLog(MSF, WorkStatusOfTab(SST->currentIndex()), from, to, kWorkTable);
}

void Schedule::ShowWorkLog(RecordGrid *grid, const QString &status, const QDateTime &from, const QDateTime &to,
                           const QString &table)
{
    QStringList names, titles;
    // Names and titles always come from the work table's stored layout, even though the grid is
    // tagged with the table argument below.
    LoadFieldLayout(kWorkTable, names, titles, true);
    SetGridHeaders(grid, names, titles);
    grid->setTag(table);
    const WorkFilter filter = WorkLogFilter(status, from, to);
    // The filter's where text and its values are passed separately, so dates and status reach the
    // query as bound values.
    FillGrid(grid, GridFilter(filter.where, filter.params), QStringLiteral("ED"), false, -1);
    if (grid->Cols() > kRemindColumn) {
        grid->setColAlignment(kRemindColumn, flexAlignCenterCenter);
        // Starts below the fixed header rows. A cell reading 1 or 1.0 becomes a tick; 0, empty or
        // any other text becomes blank.
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
            const QString v = grid->TextMatrix(r, kRemindColumn);
            bool isNumber = false;
            const double n = v.toDouble(&isNumber);
            grid->setTextMatrix(r, kRemindColumn, isNumber && n == 1 ? QStringLiteral("√") : QString());
        }
    }
    // Saved widths take priority; only when none are found for this table does the grid size its
    // columns automatically.
    if (!RestoreColumnWidths(grid, QStringLiteral("列宽：") + table))
        AutoFormatGrid(this, grid, 1);
}

void Schedule::OpenEditor()
{
    // Reuses the open editor if there is one, so a second click reloads that window for the new
    // EditWorkID instead of opening another.
    auto *editor = EditSche::instance();
    if (!editor)
        editor = new EditSche;
    // Loads before showing, so the window appears with the record already in place.
    editor->Form_Load();
    editor->show();
    editor->raise();
    editor->activateWindow();
}

void Schedule::ZB_MouseDown(int index)
{
    // Modify and view need the cursor to be on a data row; on a header row or in an empty grid
    // they do nothing.
    const int r = MSF->Row();
    const bool dataRow = r >= MSF->FixedRows() && r < MSF->Rows();
    switch (index) {
    case 1:
        EditWorkID = 0;
        OpenEditor();
        break;
    case 2:
    case 3:
        if (dataRow) {
            // The ID column text is rounded half to even, so 12 stays 12 and 2.5 becomes 2; view
            // sends the negated value, such as -12.
            const qint64 id = roundHalfEvenToInt(MSF->TextMatrix(r, 0).toDouble());
            EditWorkID = index == 2 ? id : -id;
            OpenEditor();
        }
        break;
    case 4:
        DeleteGridRows(MSF, MSF->Row(), MSF->RowSel(), true);
        break;
    case 5:
        ExportGrid(MSF, PopMenu::instance()->Comm, QString(), QStringLiteral("工作记录"));
        break;
    case 6:
        // Greyed until the mapping window has gone: a second import started
        // meanwhile would change the source the first one reads.
        ImportIntoTable(this, kWorkTable);
        break;
    case 0:
        FindNextInGrid(MSF, SKey->text());
        break;
    default:
        break;
    }
}

void Schedule::closeEvent(QCloseEvent *event)
{
    // An open editor has gone first, asking about what is unsaved, through
    // the program's one close path (CloseOnTerminate).
    SaveWindowPlacement(this, kPlacementName);
    // Placement and widths are written before programEnds is emitted, so both are stored before
    // the program ends.
    SaveColumnWidths(MSF, kWidthKey);
    event->accept();
    emit programEnds();
}

} // namespace mosvel
