#include "timerwindow.h"

#include "edittimer.h"
#include "timerlist.h"

#include "button/zbutton.h"
#include "common/grid.h"
#include "common/helpers.h"
#include "common/importguard.h"
#include "common/importmap.h"
#include "common/popmenu.h"
#include "common/progress.h"
#include "common/settings.h"
#include "common/transfer.h"
#include "platform/clock.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace mosvel {

qint64 EditTimerID = 0;

namespace {

MF *g_list = nullptr;
const QString kCaption = QStringLiteral("Mosvel定时设置列表");
const QString kWidthKey = QStringLiteral("列宽：定时器");

} // namespace

MF::MF(QWidget *parent)
    : QWidget(parent)
{
    g_list = this;
    setWindowTitle(kCaption);
    setObjectName(QStringLiteral("MF"));
    buildControls();
    resize(980, 600);
    // The mapping window hands its import table back here when it closes.
    SetImportRefreshHook([](const QString &table) {
        if (table == kTimerTable && g_list) {
            g_list->setEnabled(true);
            g_list->SST_Click(0);
        }
    });
}

MF::~MF()
{
    if (g_list == this) {
        g_list = nullptr;
        SetImportRefreshHook({});
    }
}

MF *MF::instance()
{
    return g_list;
}

void MF::buildControls()
{
    auto *pic = new QWidget(this);
    pic->setObjectName(QStringLiteral("Pic"));
    auto *kindFrame = new QGroupBox(QStringLiteral("提醒周期"), pic);
    auto *kindRow = new QHBoxLayout(kindFrame);
    const QStringList kinds = {QStringLiteral("所有"), QStringLiteral("单次提醒"), QStringLiteral("周期提醒")};
    for (int i = 0; i < 3; ++i) {
        Op[i] = new QRadioButton(kinds[i], kindFrame);
        kindRow->addWidget(Op[i]);
        connect(Op[i], &QRadioButton::clicked, this, [this] { DispTimerMSF(MSF); });
    }
    Op[0]->setChecked(true);

    SKey = new QLineEdit(pic);
    // Narrow enough that the whole row (and so the list window) fits a
    // 1024-pixel screen with its frame.
    SKey->setMinimumWidth(100);
    const QStringList captions = {QStringLiteral("添加记录"), QStringLiteral("修改记录"), QStringLiteral("删除记录"),
                                  QStringLiteral("导出记录"), QStringLiteral("导入记录"), QStringLiteral("查找下一个")};
    auto *toolbar = new QHBoxLayout(pic);
    toolbar->addWidget(kindFrame);
    toolbar->addSpacing(4);
    toolbar->addWidget(new QLabel(QStringLiteral("关键词："), pic));
    toolbar->addWidget(SKey);
    for (int i = 0; i < 6; ++i) {
        ZB[i] = new ZButton(pic);
        ZB[i]->setCaption(captions[i]);
        ZB[i]->setFixedSize(88, 30);
        connect(ZB[i], &ZButton::MouseDown, this, [this, i](int, int, int, int) { ZB_MouseDown(i); });
    }
    // The search button sits beside its key word box.
    toolbar->addWidget(ZB[5]);
    toolbar->addSpacing(6);
    for (int i = 0; i < 5; ++i)
        toolbar->addWidget(ZB[i]);
    toolbar->addStretch(1);

    SST = new QTabBar(this);
    for (int i = 0; i < kTimerTabCount; ++i)
        SST->addTab(TimerTabCaption(i));
    SST->setExpanding(false);

    MSF = new RecordGrid(this);
    MSF->setObjectName(QStringLiteral("MSF"));
    MSF->setTag(kTimerTable);
    MSF->setGridSelection(RecordGrid::Selection::ByRow);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pic);
    layout->addWidget(SST);
    layout->addWidget(MSF, 1);

    connect(SST, &QTabBar::currentChanged, this, [this](int) { SST_Click(0); });
    connect(MSF, &RecordGrid::DblClick, this, [this] { ZB_MouseDown(1); });
    connect(MSF, &RecordGrid::MouseDown, this,
            [this](int, int, double x, double y) { GridHeaderClick(this, MSF, x, y, 0); });
}

void MF::Form_Load(bool hasCommandLineId, qint64 commandLineId)
{
    // Placed first: an editor opened for the command line's record opens
    // on the list's monitor, also while the list hides.
    RestoreWindowPlacement(this, kCaption);
    if (hasCommandLineId) {
        EditTimerID = commandLineId;
        OpenEditor();
        hide();
    }
    // Fitted column widths are capped by the grid's width: lay out first.
    layout()->activate();
    if (SST->currentIndex() == 0)
        SST_Click(0);
    else
        SST->setCurrentIndex(0);
}

void MF::SST_Click(int)
{
    DispTimerMSF(MSF);
}

void MF::DispTimerMSF(RecordGrid *grid)
{
    const mosvel::RefreshTurn turn(this, "DispTimerMSF", [this, grid] { DispTimerMSF(grid); });
    if (turn.putOff())
        return;
    TimerKind kind = TimerKind::All;
    if (Op[1]->isChecked())
        kind = TimerKind::Once;
    else if (Op[2]->isChecked())
        kind = TimerKind::Periodic;
    const TimerFilter filter = TimerListFilter(SST->currentIndex(), kind, platform::now());
    QStringList names, titles;
    LoadFieldLayout(kTimerTable, names, titles, true);
    SetGridHeaders(grid, names, titles);
    grid->setTag(kTimerTable);
    FillGrid(grid, GridFilter(filter.where, filter.params), QStringLiteral("nTim"), false, -1);
    if (!RestoreColumnWidths(grid, kWidthKey))
        AutoFormatGrid(this, grid, 1);
}

void MF::OpenEditor()
{
    // One editor at a time: while it is open the list's add and modify
    // only bring it to the front, and it keeps the timer it loaded.
    if (auto *open = EditTimer::instance()) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    auto *editor = new EditTimer;
    editor->Form_Load();
    editor->show();
    editor->raise();
    editor->activateWindow();
}

void MF::ZB_MouseDown(int index)
{
    const int r = MSF->Row();
    const bool dataRow = r >= MSF->FixedRows() && r < MSF->Rows();
    switch (index) {
    case 0:
        if (!EditTimer::instance())
            EditTimerID = 0;
        OpenEditor();
        break;
    case 1:
        if (dataRow) {
            if (!EditTimer::instance())
                EditTimerID = roundHalfEvenToInt(MSF->TextMatrix(r, 0).toDouble());
            OpenEditor();
        }
        break;
    case 2:
        DeleteGridRows(MSF, MSF->Row(), MSF->RowSel(), true, QString(), true);
        break;
    case 3:
        ExportGrid(MSF, PopMenu::instance()->Comm, QString(), QStringLiteral("定时记录"));
        break;
    case 4:
        importRecords();
        break;
    case 5:
        FindNextInGrid(MSF, SKey->text());
        break;
    default:
        break;
    }
}

void MF::importRecords()
{
    // The worksheet and mapping windows keep this window disabled while open.
    ImportIntoTable(this, kTimerTable);
}

void MF::closeEvent(QCloseEvent *event)
{
    // An open editor has gone first, asking about what is unsaved, through
    // the program's one close path (CloseOnTerminate).
    SaveWindowPlacement(this, kCaption);
    SaveColumnWidths(MSF, kWidthKey);
    event->accept();
    emit programEnds();
}

} // namespace mosvel
