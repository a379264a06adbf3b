/*
 * Shows one train's timetable in its own top-level window: a bold title label, a one-row,
 * three-cell summary grid and a stop grid with a fixed first column. The constructor lays the
 * widgets out in twips; showDetails fills them from a TrainDetails and brings the window forward;
 * resizeEvent stretches both grids to the window width and the stop grid down to the window's
 * bottom.
 */
#include "lookup/traindetails.h"

#include "common/grid.h"
#include "common/helpers.h"
#include "common/settings.h"

#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>

namespace mosvel::lookup {

TrainDetailsWindow::TrainDetailsWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Train"));
    setWindowTitle(QStringLiteral("列车时刻表"));
    setAttribute(Qt::WA_QuitOnClose, true);
    resize(TwipsToPixels(9000), TwipsToPixels(7200));
    LBL = new QLabel(this);
    LBL->setObjectName(QStringLiteral("LBL"));
    LBL->move(TwipsToPixels(120), TwipsToPixels(120));
    QFont f = LBL->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    LBL->setFont(f);
    MSF0 = new RecordGrid(this);
    MSF0->setObjectName(QStringLiteral("MSF0"));
    MSF0->setGeometry(TwipsToPixels(120), TwipsToPixels(600), 100, TwipsToPixels(240) + 4);
    // One row of three cells and nothing fixed: the summary is the row the
    // grid shows, not a header row.
    MSF0->setCols(3);
    MSF0->setRows(1);
    MSF0->setFixedRows(0);
    MSF0->setFixedCols(0);
    // Height fixed to the one row plus both frames, so the row fits with the scroll bars switched
    // off below.
    MSF0->setFixedHeight(MSF0->rowHeight(0) + 2 * MSF0->frameWidth());
    MSF0->horizontalHeader()->hide();
    MSF0->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MSF0->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MSF1 = new RecordGrid(this);
    MSF1->setObjectName(QStringLiteral("MSF1"));
    MSF1->move(TwipsToPixels(120), TwipsToPixels(840) + 12);
    const QStringList t = TrainStopTitles();
    SetGridHeaders(MSF1, t, t);
    MSF1->setFixedCols(1);
}

void TrainDetailsWindow::showDetails(const TrainDetails &d)
{
    LBL->setText(d.title);
    LBL->adjustSize();
    // With fewer than three summary cells the grid keeps whatever texts it already held.
    if (d.summary.size() >= 3) {
        for (int c = 0; c < 3; ++c)
            MSF0->setTextMatrix(0, c, d.summary.at(c));
    }
    AutoFormatGrid(this, MSF0, 0);
    // Each summary cell as wide as its text, so none is cut short.
    for (int c = 0; c < 3; ++c) {
        // The text width in pixels plus a 16-pixel margin is turned into twips, the unit ColWidth
        // is compared in here.
        const int need = PixelsToTwips(MSF0->fontMetrics().horizontalAdvance(MSF0->TextMatrix(0, c)) + 16);
        if (MSF0->ColWidth(c) < need)
            MSF0->setColWidth(c, need);
    }
    const QStringList t = TrainStopTitles();
    SetGridHeaders(MSF1, t, t);
    MSF1->setFixedCols(1);
    MSF1->beginBulkUpdate();
    // Rows are appended after the current last row inside one bulk update, copying no more cells
    // than the grid has columns.
    for (const QStringList &stop : d.stops) {
        const int r = MSF1->Rows();
        MSF1->setRows(r + 1);
        for (int c = 0; c < stop.size() && c < MSF1->Cols(); ++c)
            MSF1->setTextMatrix(r, c, stop.at(c));
    }
    MSF1->endBulkUpdate();
    AutoFormatGrid(this, MSF1, 0);
    // A refill leaves it where the user has it.
    QWidget::show();
    raise();
    activateWindow();
}

void TrainDetailsWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width() - MSF0->x() - TwipsToPixels(240);
    if (w > 0) {
        MSF0->resize(w, MSF0->height());
        MSF1->resize(w, MSF1->height());
    }
    // The stop grid's left offset is reused as its bottom margin, plus 120 twips.
    const int h = height() - MSF1->y() - MSF1->x() - TwipsToPixels(120);
    if (h > 0)
        MSF1->resize(MSF1->width(), h);
}

} // namespace mosvel::lookup
