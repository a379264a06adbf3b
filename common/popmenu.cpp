/*
 * Keeps one hidden widget that owns the grid popup menu. popUpOver remembers the clicked grid and
 * shows the menu there, and the menu's only item exports that grid.
 */
#include "common/popmenu.h"

#include "common/grid.h"
#include "common/messages.h"
#include "common/transfer.h"

#include <QMenu>

namespace mosvel {

PopMenu *PopMenu::instance()
{
    // Made on the first call and never deleted; every later call returns the same widget.
    static PopMenu *menu = new PopMenu();
    return menu;
}

PopMenu::PopMenu()
{
    setWindowTitle(QStringLiteral("弹出菜单"));
    setAttribute(Qt::WA_DontShowOnScreen);
    M_OutputMSF = new QMenu(QStringLiteral("导出表格"), this);
    mOutpuMSF = M_OutputMSF->addAction(QStringLiteral("导出表格"));
    connect(mOutpuMSF, &QAction::triggered, this, &PopMenu::mOutpuMSF_Click);
}

QString PopMenu::popupSheetTitle()
{
    return QStringLiteral("导出表格");
}

void PopMenu::popUpOver(RecordGrid *grid, double xTwips, double yTwips)
{
    if (!grid)
        return;
    MSFCtl = grid;
    M_OutputMSF->popup(grid->mapToGlobal(grid->gridPointToWidget(xTwips, yTwips)));
}

void PopMenu::mOutpuMSF_Click()
{
    RecordGrid *grid = MSFCtl;
    // A grid with only fixed rows has no data. After such a refusal, MSFCtl stays set.
    if (grid && grid->Rows() > grid->FixedRows()) {
        ExportGrid(grid, Comm, QString(), popupSheetTitle());
        MSFCtl = nullptr;
    } else {
        MsgBox(QStringLiteral("表格中没有数据！"));
    }
}

} // namespace mosvel
