/*
 * Builds and refreshes the main window's four record cards. CardSpecOf gives each card its table,
 * header rows and width fallback, and CardFilter and CardOrder give its query. FillCard ties these
 * together: it remembers the picked record ID, reshapes and tags the grid, and caps the rows at
 * what fits. It then fills the grid, restores the stored column widths or fits them, and picks the
 * same record again.
 */
#include "cardlists.h"

#include "common/helpers.h"
#include "platform/clock.h"

#include <cmath>

namespace mosvel {

// Any number outside 1..4 returns early with card 0 and no widthsKey; FillCard reads card 0 as
// "nothing to fill".
CardSpec CardSpecOf(int card)
{
    CardSpec s;
    s.card = card;
    switch (card) {
    case RemindersCard:
        s.table = QStringLiteral("定时器");
        s.names = {"ID", "", "nTim", "Tit"};
        s.titles = {"", "序号", "提醒时间", "提醒内容"};
        s.dateOnly = false;
        s.fitFromRow = 1;
        s.fixedColumn = 3;
        s.fixedWidth = 2000;
        break;
    case ContactsCard:
        s.table = QStringLiteral("通讯录");
        s.names = {"ID", "Name", "Mob", "Phone"};
        s.titles = {"", "姓名", "手机", "电话"};
        s.dateOnly = true;
        s.fitFromRow = 0;
        s.fixedColumn = 0;
        s.fixedWidth = 0;
        break;
    case WorkCard:
        s.table = QStringLiteral("工作记录");
        s.names = {"ID", "", "ED", "Con", "Sta"};
        s.titles = {"", "序号", "截止时间", "今天的工作", "完成情况"};
        s.dateOnly = true;
        s.fitFromRow = 0;
        s.fixedColumn = 0;
        s.fixedWidth = 0;
        break;
    case NotesCard:
        s.table = QStringLiteral("便笺");
        s.names = {"ID", "", "Tit"};
        s.titles = {"", "序号", "便笺主题"};
        s.dateOnly = true;
        s.fitFromRow = 1;
        s.fixedColumn = 2;
        s.fixedWidth = 4000;
        break;
    default:
        s.card = 0;
        return s;
    }
    // Card 3, for example, stores its widths under "列宽：MF.MSF(3)".
    s.widthsKey = QStringLiteral("列宽：MF.MSF(%1)").arg(card);
    return s;
}

GridFilter CardFilter(int card, const QDateTime &now)
{
    switch (card) {
    case RemindersCard:
        // Only timers at or after the moment `now` are listed.
        return GridFilter(QStringLiteral("nTim>=?"), {DateTimeText(now)});
    case WorkCard:
        // The deadline is compared as text against the end of today, so work due today or earlier
        // that is 尚未完成 or 部分完成 shows.
        return GridFilter(QStringLiteral("ED<=? AND (Sta=? OR Sta=?)"),
                          {now.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59"),
                           QStringLiteral("尚未完成"), QStringLiteral("部分完成")});
    default:
        return GridFilter();
    }
}

QString CardOrder(int card)
{
    switch (card) {
    case RemindersCard: return QStringLiteral("nTim"); // the nearest timer first
    case ContactsCard: return QStringLiteral("DAT DESC");
    case WorkCard: return QStringLiteral("ED");
    case NotesCard: return QStringLiteral("MTime DESC");
    default: return QString();
    }
}

int CardRowCap(int gridHeightTwips, int titleRowHeightTwips)
{
    // A title row with zero or negative height would divide by zero, so there is no cap (-1).
    if (titleRowHeightTwips <= 0)
        return -1;
    // Example: a grid 3000 twips high with a 240-twip title row gives floor(12.5) = 12, minus the
    // title row, so 11 data rows.
    return int(std::floor(double(gridHeightTwips) / titleRowHeightTwips)) - 1;
}

QString PickedRecordId(const RecordGrid *grid)
{
    const int row = grid->Row();
    // A current row among the fixed header rows, or past the end, is no record.
    if (row < grid->FixedRows() || row >= grid->Rows())
        return QString();
    return grid->TextMatrix(row, 0);
}

void PickRecordId(RecordGrid *grid, const QString &id)
{
    if (id.isEmpty())
        return;
    // The search starts below the fixed rows and stops at the first row with the ID; when no row
    // matches, the selection stays as the fill left it.
    for (int row = grid->FixedRows(); row < grid->Rows(); ++row) {
        if (grid->TextMatrix(row, 0) == id) {
            SelectGridRow(grid, row);
            return;
        }
    }
}

void FillCard(RecordGrid *grid, int card, QWidget *form)
{
    const CardSpec s = CardSpecOf(card);
    if (!grid || s.card == 0)
        return;
    // A card is filled again while the user may be picking a row (a tool
    // started from it has ended): the picked record stays picked, so a
    // double click that straddles the refill opens the record it was aimed at.
    const QString picked = PickedRecordId(grid);
    SetGridHeaders(grid, s.names, s.titles);
    grid->setTag(s.table);
    // Row 1 is the title row SetGridHeaders has just written, so its height is known here.
    const int cap = CardRowCap(grid->Height(), grid->RowHeight(1));
    FillGrid(grid, CardFilter(card, platform::now()), CardOrder(card), s.dateOnly, cap);
    // Stored widths win; fitting and the one fixed column width apply only when none could be
    // restored.
    if (!RestoreColumnWidths(grid, s.widthsKey)) {
        AutoFormatGrid(form ? form : grid->window(), grid, s.fitFromRow);
        grid->setColWidth(s.fixedColumn, s.fixedWidth);
    }
    // Done last, after the fill and the width changes, so the re-picked row is the final
    // selection.
    PickRecordId(grid, picked);
}

} // namespace mosvel
