/*
 * A window that edits the column layout of ImportTable's list. The grid has one row per layout
 * item, showing its field, position number, show mark and title, and buttons move a row up or
 * down, save, or cancel. Form_Load fills the grid from the stored layout. OK turns the rows back
 * into items in their present order, stores them through SaveLayout, closes on success and refills
 * the address book's list. Column widths are kept under their own settings key: restored on load
 * and saved on every close.
 */
#include "dispset.h"

#include "addredit.h"
#include "columnlayout.h"

#include "button/zbutton.h"
#include "common/grid.h"
#include "common/messages.h"
#include "common/popmenu.h"
#include "common/settings.h"
#include "common/transfer.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace contacts {

using namespace mosvel;

namespace {
const QString kCaption = QStringLiteral("显示设置");
const QString kWidthKey = QStringLiteral("列宽：显示设置");
// Grid column order. The field column is hidden with width 0 after loading, yet it is still read
// when saving.
enum Column { FieldColumn = 0, NumberColumn = 1, MarkColumn = 2, TitleColumn = 3 };
} // namespace

DispSet::DispSet(AddrEdit *book, QWidget *parent)
    : QWidget(parent), m_book(book)
{
    setWindowTitle(kCaption);
    setObjectName(QStringLiteral("DispSet"));
    buildControls();
}

DispSet::~DispSet() = default;

void DispSet::buildControls()
{
    struct Spec { int index; const char *caption; QColor colour; };
    // The buttons go onto the bar in this order, so up and down come before OK and cancel, while
    // each index follows RunButton's numbering.
    const Spec specs[4] = {{2, "位置上调", QColor(255, 128, 0)},
                           {3, "位置下调", QColor(255, 128, 0)},
                           {0, "确 定", QColor(0, 0, 192)},
                           {1, "取 消", QColor(0, 0, 192)}};
    auto *bar = new QHBoxLayout;
    bar->setSpacing(8);
    for (const Spec &s : specs) {
        auto *b = new ZButton(this);
        b->setObjectName(QStringLiteral("ZB%1").arg(s.index));
        b->setCaption(QString::fromUtf8(s.caption));
        b->setForeColor(s.colour);
        b->setFixedSize(80, 28);
        const int index = s.index;
        // Each button acts on mouse down and runs RunButton with its own index.
        connect(b, &ZButton::MouseDown, this, [this, index](int, int, int, int) { RunButton(index); });
        m_zb[size_t(s.index)] = b;
        bar->addWidget(b);
    }
    bar->addStretch(1);

    m_msf = new RecordGrid(this);
    m_msf->setObjectName(QStringLiteral("MSF"));
    m_msf->setToolTip(QStringLiteral("点击右键可导出表格。"));
    m_msf->setGridSelection(RecordGrid::Selection::ByRow);
    connect(m_msf, &RecordGrid::MouseDown, this, &DispSet::onGridMouseDown);

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(8, 8, 8, 8);
    top->setSpacing(6);
    top->addLayout(bar);
    top->addWidget(m_msf, 1);
    resize(380, 460);
}

void DispSet::Form_Load()
{
    // The layout is activated first so the grid's geometry is set before it is filled and its
    // widths are restored or auto-formatted.
    layout()->activate();
    LoadFieldList(m_msf, ImportTable);
}

void DispSet::LoadFieldList(RecordGrid *grid, const QString &table)
{
    const QStringList heads = {QStringLiteral("字段名"), QStringLiteral("序号"), QStringLiteral("显示"),
                               QStringLiteral("列内容")};
    SetGridHeaders(grid, heads, heads);
    const QList<LayoutItem> items = ParseLayout(StoredLayout(table));
    // One data row per parsed item after the fixed rows. Malformed pieces were already dropped by
    // ParseLayout, so the numbers run 1 to n without gaps.
    grid->setRows(grid->FixedRows() + int(items.size()));
    for (int i = 0; i < items.size(); ++i) {
        const int row = grid->FixedRows() + i;
        grid->setTextMatrix(row, FieldColumn, items.at(i).field);
        grid->setTextMatrix(row, NumberColumn, QString::number(i + 1));
        grid->setTextMatrix(row, MarkColumn, items.at(i).flag);
        grid->setTextMatrix(row, TitleColumn, items.at(i).title);
    }
    // Saved widths win; AutoFormatGrid sizes the columns only when none are stored. The field
    // column is zeroed after either, so it stays hidden.
    if (!RestoreColumnWidths(grid, kWidthKey))
        AutoFormatGrid(this, grid, 1);
    grid->setColAlignment(MarkColumn, flexAlignCenterCenter);
    grid->setColWidth(FieldColumn, 0);
}

bool DispSet::SaveFieldList(RecordGrid *grid, const QString &table)
{
    QList<LayoutItem> items;
    // Rows are read in their present grid order, so a moved row is stored at its new place; the
    // number column itself is not stored.
    for (int row = grid->FixedRows(); row < grid->Rows(); ++row)
        items.append({grid->TextMatrix(row, FieldColumn), grid->TextMatrix(row, TitleColumn),
                      grid->TextMatrix(row, MarkColumn)});
    switch (SaveLayout(table, items)) {
    case LayoutSave::Stored:
        return true;
    case LayoutSave::NothingShown:
        MsgBox(kNothingShownMessage, MsgButtons::Ok, MsgIcon::Warning, kCaption);
        return false;
    case LayoutSave::Failed:
        MsgBox(kLayoutFailedMessage, MsgButtons::Ok, MsgIcon::Critical, kCaption);
        return false;
    }
    // Reached only by a value outside the three the enum names.
    return false;
}

void DispSet::onGridMouseDown(int button, int shift, double x, double y)
{
    if (button == LeftButton) {
        // A left click goes to the mark toggle and then to header handling; any other button opens
        // the shared popup menu, aimed at this grid.
        CheckMarkClick(m_msf, shift, x, y, true, 1);
        GridHeaderClick(this, m_msf, x, y, 0);
        return;
    }
    PopMenu *menu = PopMenu::instance();
    menu->MSFCtl = m_msf;
    menu->popUpOver(m_msf, x, y);
}

void DispSet::MoveCurrentRow(int step)
{
    const int row = m_msf->Row();
    const int other = row + step;
    // The current row stays among the data rows at either end.
    if (row < m_msf->FixedRows() || other < m_msf->FixedRows() || other >= m_msf->Rows())
        return;
    SwapGridRows(m_msf, row, other, NumberColumn);
    // The selection follows the moved item across every column, so repeated presses keep moving
    // the same item.
    m_msf->setRow(other);
    m_msf->setRowSel(other);
    m_msf->setCol(0);
    m_msf->setColSel(m_msf->Cols() - 1);
}

void DispSet::RunButton(int index)
{
    switch (index) {
    case 2:
        MoveCurrentRow(-1);
        break;
    case 3:
        MoveCurrentRow(1);
        break;
    case 0: {
        const bool stored = SaveFieldList(m_msf, ImportTable);
        // The pointer is copied before close(), so it is not read from this object after closing.
        AddrEdit *book = m_book;
        if (stored)
            close();
        // The list is refilled even when the save failed and the window stays open.
        if (book)
            book->SST_Click(0);
        break;
    }
    case 1:
        close();
        break;
    default:
        break;
    }
}

void DispSet::closeEvent(QCloseEvent *event)
{
    // Widths are saved on every close: OK, cancel or the window frame.
    SaveColumnWidths(m_msf, kWidthKey);
    event->accept();
}

} // namespace contacts
