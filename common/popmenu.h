#pragma once
#include "common/filedialog.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QMenu;

namespace mosvel {

class RecordGrid;

// The library's hidden window: the common dialog and the grid popup menu
// "导出表格". Loaded, invisible, by its first use; it lives until the program ends.
class PopMenu : public QWidget {
    Q_OBJECT
public:
    static PopMenu *instance();
    CommonDialog Comm;
    QMenu *M_OutputMSF = nullptr;
    QAction *mOutpuMSF = nullptr;
    // The grid the popup item exports; set by the window that pops it up.
    QPointer<RecordGrid> MSFCtl;
    // Sheet name of workbooks written from the popup.
    static QString popupSheetTitle();
    // Pops the menu up over the grid at a point given in twips from the
    // grid's top-left corner.
    void popUpOver(RecordGrid *grid, double xTwips, double yTwips);
public slots:
    void mOutpuMSF_Click();
private:
    PopMenu();
};

} // namespace mosvel
