// The card 图片导入: the list of pictures to process.
#include "imaging/mainwindow.h"
#include "imaging/preview.h"

#include "common/grid.h"
#include "common/helpers.h"
#include "common/dbaccess.h"
#include "common/messages.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace imaging {

// Builds the list card: the add and remove buttons and the file count sit in a row above the
// record grid, which selects whole rows and takes the remaining height.
QWidget *MainWindow::buildListCard()
{
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("Pic0"));
    auto *v = new QVBoxLayout(card);
    auto *row = new QHBoxLayout;
    m_com[0] = new QPushButton(QStringLiteral("添加图片"));
    m_com[1] = new QPushButton(QStringLiteral("移除图片"));
    m_fnum = new QLabel(QStringLiteral("共有0个文件"));
    m_fnum->setObjectName(QStringLiteral("FNum"));
    row->addWidget(m_com[0]);
    row->addWidget(m_com[1]);
    row->addSpacing(16);
    row->addWidget(m_fnum);
    row->addStretch();
    v->addLayout(row);
    m_grid = new mosvel::RecordGrid;
    m_grid->setObjectName(QStringLiteral("MSF"));
    m_grid->setGridSelection(mosvel::RecordGrid::Selection::ByRow);
    v->addWidget(m_grid, 1);
    connect(m_com[0], &QPushButton::clicked, this, [this] { Com_Click(0); });
    connect(m_com[1], &QPushButton::clicked, this, [this] { Com_Click(1); });
    connect(m_grid, &mosvel::RecordGrid::MouseDown, this, [this](int, int, double x, double y) {
        mosvel::GridHeaderClick(this, m_grid, x, y);
        // A press over the number column refits the columns; the path
        // column fills the list again.
        if (x <= m_grid->FixedWidth() && m_grid->Cols() > 0) {
            // The path column's width as just fitted becomes the floor that stretchPathColumn
            // never goes below.
            m_fittedPathWidth = m_grid->ColWidth(m_grid->Cols() - 1);
            stretchPathColumn();
        }
    });
    m_grid->installEventFilter(this);
    return card;
}

void MainWindow::fitPictureList()
{
    mosvel::AutoFormatGrid(this, m_grid, 0);
    // Before its first layout the list has no width to fill.
    m_listFitPending = !m_grid->isVisible() && !m_grid->testAttribute(Qt::WA_Resized);
    if (m_listFitPending || m_grid->Cols() == 0)
        return;
    m_fittedPathWidth = m_grid->ColWidth(m_grid->Cols() - 1);
    stretchPathColumn();
}

void MainWindow::stretchPathColumn()
{
    // The path column fills the list but for 400 twips, room for the
    // vertical scroll bar; it is never narrower than its texts need.
    const int last = m_grid->Cols() - 1;
    if (last < 0)
        return;
    int others = 0;
    for (int c = 0; c < last; ++c)
        others += m_grid->ColWidth(c);
    // Worked example: a list 6000 wide with 800 in the other columns gives the path 6000 - 400 -
    // 800 = 4800, unless its fitted width is larger, say 5200, which then wins.
    m_stretchedPathWidth = qMax(m_fittedPathWidth, m_grid->Width() - 400 - others);
    m_grid->setColWidth(last, m_stretchedPathWidth);
}

// Clears the file box, the processed picture with its size, and the preview, so nothing of a
// removed picture stays on show.
void MainWindow::clearPictureInView()
{
    // Emptying the box drops any preview still being made.
    m_txt[0]->clear();
    m_processed = QImage();
    m_processedSize = QSize();
    m_preview->setPicture(QImage());
}

void MainWindow::showFileCount()
{
    // Counts only data rows: with 1 fixed row and 4 rows in all it shows 3 files.
    m_fnum->setText(QStringLiteral("共有%1个文件").arg(m_grid->Rows() - m_grid->FixedRows()));
}

void MainWindow::addChosenPictures()
{
    // The library's dialog: it refuses a pipe, a device or a folder.
    mosvel::CommonDialog dialog;
    dialog.InitDir = m_lastPictureFolder;
    // When askPictureFiles is set it replaces the dialog; an empty choice leaves the remembered
    // folder as it was.
    const QStringList files = askPictureFiles ? askPictureFiles() : mosvel::AskOpenFileNames(dialog, kPictureFilter);
    AddPictureFiles(files);
    if (!files.isEmpty())
        m_lastPictureFolder = QFileInfo(files.first()).absolutePath();
}

// Appends each new path as a row numbered after the last. Blank paths and paths already in column
// 1 are skipped; the match is exact, and repeats within one call are caught too because the search
// sees rows just added. Widths are refitted once at the end.
void MainWindow::AddPictureFiles(const QStringList &files)
{
    if (files.isEmpty())
        return;
    const int fixed = m_grid->FixedRows();
    for (const QString &path : files) {
        if (path.trimmed().isEmpty())
            continue;
        bool listed = false;
        for (int r = fixed; r < m_grid->Rows() && !listed; ++r)
            listed = m_grid->TextMatrix(r, 1) == path;
        if (listed)
            continue;
        m_grid->setRows(m_grid->Rows() + 1);
        const int row = m_grid->Rows() - 1;
        m_grid->setTextMatrix(row, 0, QString::number(row - fixed + 1));
        m_grid->setTextMatrix(row, 1, path);
    }
    fitPictureList();
}

bool MainWindow::RemoveSelectedRows(bool ask)
{
    const int fixed = m_grid->FixedRows();
    if (m_grid->Rows() <= fixed)
        return false;
    int last = m_grid->Row(), first = m_grid->RowSel();
    mosvel::OrderPair(last, first);
    first = qMax(first, fixed);
    last = qMin(last, m_grid->Rows() - 1);
    if (first > last)
        return false;
    const int n = last - first + 1;
    if (ask
        && mosvel::MsgBox(QStringLiteral("您确定要删除第%1-%2行数据？").arg(first - fixed + 1).arg(last - fixed + 1),
                          mosvel::MsgButtons::YesNo, mosvel::MsgIcon::Question, kTitle)
               != mosvel::MsgResult::Yes)
        return false;
    // Paths move up by n and the tail is cut off, while column 0 is left as it is because its
    // numbers follow positions. For example, with 1 fixed row, 6 rows and rows 2 to 3 selected, n
    // = 2, rows 4 and 5 move to 2 and 3, and 6 rows become 4.
    for (int i = first; i < m_grid->Rows() - n; ++i)
        m_grid->setTextMatrix(i, 1, m_grid->TextMatrix(i + n, 1));
    m_grid->setRows(m_grid->Rows() - n);
    // Removing the last picture also clears whatever of it was in view.
    if (m_grid->Rows() <= fixed)
        clearPictureInView();
    return true;
}

} // namespace imaging
