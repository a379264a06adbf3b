/*
 * Shows the contacts table in a grid filtered by letter tabs, with a row of buttons above it. A
 * button press or the Enter key only stores the button's number and starts a 10 ms single-shot
 * timer; RunButton then does the work. The editor and the display settings window open once each:
 * they delete themselves on close, and guarded pointers let the next request open a fresh one.
 * While the window lives, it holds the program's single import refresh hook, so an import into the
 * contacts table refills the list.
 */
#include "addredit.h"

#include "columnlayout.h"
#include "contactbook.h"
#include "dispset.h"
#include "editaddr.h"

#include "button/zbutton.h"
#include "common/grid.h"
#include "common/importguard.h"
#include "common/messages.h"
#include "common/popmenu.h"
#include "common/progress.h"
#include "common/settings.h"
#include "common/transfer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace contacts {

using namespace mosvel;

// Set just before each OpenEditor: -1 for the add button, the id from column 0 of the chosen row
// for the change button.
qint64 EditContactID = -1;

namespace {
// Window title, and the key for saved placement and for message titles.
const QString kCaption = QStringLiteral("Mosvel通讯录编辑");
const QString kWidthKey = QStringLiteral("列宽：通讯录编辑");
} // namespace

AddrEdit::AddrEdit(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(kCaption);
    setObjectName(QStringLiteral("AddrEdit"));
    buildControls();
    // The import dialog refreshes the list when it closes on our table.
    SetImportRefreshHook([this](const QString &table) {
        if (table == kContactTable)
            SST_Click(0);
    });
}

AddrEdit::~AddrEdit()
{
    // Cleared first, so the hook never calls into a destroyed window.
    SetImportRefreshHook(nullptr);
    delete m_editor;
    delete m_dispSet;
}

void AddrEdit::buildControls()
{
    resize(1060, 660);

    m_sst = new QTabBar(this);
    m_sst->setObjectName(QStringLiteral("SST"));
    m_sst->setExpanding(true);
    m_sst->setUsesScrollButtons(false);
    m_sst->setDrawBase(true);
    for (int i = 0; i < kLetterTabCount; ++i)
        m_sst->addTab(LetterTabCaption(i));
    // Every tab change refills the list; the index is not used.
    connect(m_sst, &QTabBar::currentChanged, this, [this](int) { SST_Click(0); });

    m_pic = new QWidget(this);
    m_pic->setObjectName(QStringLiteral("Pic"));
    m_pic->setToolTip(
        QStringLiteral("置顶可以让记录显示在主窗体列表，置底可以避免记录在主窗体列表中显示。"));
    auto *bar = new QHBoxLayout(m_pic);
    bar->setContentsMargins(4, 4, 4, 4);
    bar->setSpacing(5);

    // A spec's index is the button number that RunButton switches on.
    struct Spec { const char *caption; QColor colour; };
    const Spec specs[9] = {
        {"添加记录", QColor(0, 0, 192)},   {"修改记录", QColor(0, 0, 192)},     {"删除记录", QColor(0, 0, 192)},
        {"导出记录", QColor(255, 128, 0)}, {"导入记录", QColor(255, 128, 0)},   {"显示设置", QColor(0, 128, 128)},
        {"查找下一个", QColor(0, 128, 128)}, {"置顶", QColor(255, 128, 0)},      {"置底", QColor(255, 128, 0)},
    };
    for (int i = 0; i < 9; ++i) {
        auto *b = new ZButton(m_pic);
        b->setObjectName(QStringLiteral("ZB%1").arg(i));
        b->setCaption(QString::fromUtf8(specs[i].caption));
        b->setForeColor(specs[i].colour);
        b->setFixedSize(i >= 7 ? 56 : 84, 28);
        connect(b, &ZButton::MouseDown, this, [this, i](int, int, int, int) { pressButton(i); });
        m_zb[size_t(i)] = b;
    }
    m_label1 = new QLabel(QStringLiteral("关键词："), m_pic);
    m_key = new QLineEdit(m_pic);
    m_key->setObjectName(QStringLiteral("SKey"));
    m_key->setFixedWidth(150);
    connect(m_key, &QLineEdit::returnPressed, this, [this] { pressButton(6); });
    // Buttons 0 to 5 come first, then the key field, then 6 to 8, so the find button sits after
    // its field.
    for (int i = 0; i <= 5; ++i)
        bar->addWidget(m_zb[size_t(i)]);
    bar->addSpacing(6);
    bar->addWidget(m_label1);
    bar->addWidget(m_key);
    for (int i = 6; i <= 8; ++i)
        bar->addWidget(m_zb[size_t(i)]);
    bar->addStretch(1);

    m_msf = new RecordGrid(this);
    m_msf->setObjectName(QStringLiteral("MSF"));
    m_msf->setGridSelection(RecordGrid::Selection::ByRow);
    connect(m_msf, &RecordGrid::DblClick, this, [this] { pressButton(1); });
    connect(m_msf, &RecordGrid::MouseDown, this,
            [this](int, int, double x, double y) { GridHeaderClick(this, m_msf, x, y, 0); });

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    top->setSpacing(2);
    top->addWidget(m_sst);
    top->addWidget(m_pic);
    top->addWidget(m_msf, 1);

    m_tcom = new QTimer(this);
    m_tcom->setObjectName(QStringLiteral("TCom"));
    m_tcom->setSingleShot(true);
    m_tcom->setInterval(10);
    // start restarts a running timer, so when two presses come within 10 ms only the later tag
    // runs.
    connect(m_tcom, &QTimer::timeout, this, [this] { RunButton(m_tcomTag); });
}

void AddrEdit::Form_Load(const QString &commandLine)
{
    // Placed first: an editor opened for the command line's record opens
    // on the list's monitor.
    RestoreWindowPlacement(this, kCaption);
    if (!commandLine.isEmpty()) {
        // The list window is already placed, so the editor for the command line's record can open
        // on its monitor.
        EditContactID = ContactIdFromArgument(commandLine);
        OpenEditor();
    }
    // The list fits its columns to the grid's width: lay the window out first.
    layout()->activate();
    // Selecting a tab that is already current emits no change signal, so the list is then filled
    // directly.
    const int last = kLetterTabCount - 1;
    if (m_sst->currentIndex() == last)
        SST_Click(0);
    else
        m_sst->setCurrentIndex(last); // its change signal fills the list
}

EditAddr *AddrEdit::editor() const
{
    return m_editor.data();
}

DispSet *AddrEdit::displaySettings() const
{
    return m_dispSet.data();
}

QString AddrEdit::CurrentTabCaption() const
{
    return m_sst->tabText(m_sst->currentIndex());
}

void AddrEdit::SST_Click(int)
{
    DispAddrMSF(m_msf, CurrentTabCaption());
}

void AddrEdit::DispAddrMSF(RecordGrid *grid, const QString &tabCaption)
{
    // The lambda repeats this same call with the same grid and caption; when putOff is true
    // nothing is filled now.
    const mosvel::RefreshTurn turn(this, "DispAddrMSF", [this, grid, tabCaption] { DispAddrMSF(grid, tabCaption); });
    if (turn.putOff())
        return;
    const ContactFilter filter = FilterForTab(tabCaption);
    QStringList names, titles;
    LoadFieldLayout(kContactTable, names, titles, true);
    SetGridHeaders(grid, names, titles);
    grid->setTag(kContactTable);
    // Newest first by DAT.
    FillGrid(grid, GridFilter(filter.where, filter.params), QStringLiteral("DAT DESC"), true, -1);
    // Stored widths win; the automatic fit runs only when none are stored.
    if (!RestoreColumnWidths(grid, kWidthKey))
        AutoFormatGrid(this, grid, 1);
}

bool AddrEdit::currentRowIsData() const
{
    // Rows below FixedRows are headers; only rows from FixedRows up to Rows hold records.
    return m_msf->Row() >= m_msf->FixedRows() && m_msf->Row() < m_msf->Rows();
}

void AddrEdit::pressButton(int index)
{
    m_tcomTag = index;
    m_tcom->start();
}

void AddrEdit::RunButton(int index)
{
    // A direct call also cancels a press that is still waiting on the timer.
    m_tcom->stop();
    switch (index) {
    case 0:
        EditContactID = -1;
        OpenEditor();
        break;
    case 1:
        if (!currentRowIsData())
            return;
        EditContactID = m_msf->TextMatrix(m_msf->Row(), 0).toLongLong();
        OpenEditor();
        break;
    case 2:
        if (!currentRowIsData())
            return;
        // Deletes the rows from the current row to the selection's end.
        DeleteGridRows(m_msf, m_msf->Row(), m_msf->RowSel(), true, QString(), true);
        break;
    case 3:
        // An empty text lets the export write; the workbook sheet is titled with the caption
        // given.
        ExportGrid(m_msf, PopMenu::instance()->Comm, QString(), QStringLiteral("我的通讯录"));
        break;
    case 4:
        ImportIntoTable(this, kContactTable);
        break;
    case 5:
        // The shared ImportTable tells the display settings which table they are for.
        ImportTable = kContactTable;
        OpenDisplaySettings();
        break;
    case 6:
        FindNextInGrid(m_msf, m_key->text());
        break;
    case 7:
        PinCurrentRow(true);
        break;
    case 8:
        PinCurrentRow(false);
        break;
    default:
        break;
    }
}

void AddrEdit::PinCurrentRow(bool toTop)
{
    if (!currentRowIsData())
        return;
    const int row = m_msf->Row();
    // The row's position among data rows, counted from 1: with one fixed row, grid row 3 is list
    // row 3.
    const int listRow = row - m_msf->FixedRows() + 1;
    switch (PinRecord(m_msf->TextMatrix(row, 0).toLongLong(), toTop)) {
    case PinOutcome::NotRun:
        return;
    case PinOutcome::Pinned:
        // The order shows at the next fill; the row itself shows what is stored.
        RefreshGridRow(m_msf, row);
        MsgBox(PinMessage(listRow, toTop, true), MsgButtons::Ok, MsgIcon::Information, kCaption);
        return;
    case PinOutcome::Failed:
        MsgBox(PinMessage(listRow, toTop, false), MsgButtons::Ok, MsgIcon::Critical, kCaption);
        return;
    }
}

void AddrEdit::OpenEditor()
{
    // A second request brings the open editor to the front instead of opening another.
    if (m_editor) {
        m_editor->raise();
        m_editor->activateWindow();
        return;
    }
    m_editor = new EditAddr(this);
    // Deleted on close, the guarded pointer becomes null and the next request builds a new editor.
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->Form_Load();
    m_editor->show();
}

void AddrEdit::OpenDisplaySettings()
{
    if (m_dispSet) {
        m_dispSet->raise();
        m_dispSet->activateWindow();
        return;
    }
    m_dispSet = new DispSet(this);
    m_dispSet->setAttribute(Qt::WA_DeleteOnClose);
    m_dispSet->Form_Load();
    m_dispSet->show();
}

void AddrEdit::closeEvent(QCloseEvent *event)
{
    // Saved here so that the next fill of the list restores these widths.
    SaveColumnWidths(m_msf, kWidthKey);
    SaveWindowPlacement(this, kCaption);
    event->accept();
}

} // namespace contacts
