/*
 * Fills the calendar card's grid from CalendarCardRows, one row per day from today, as many as
 * fit. Each fill records the row count it used. The card fills itself when first shown, and a
 * resize refills it only when the fitting count changes. DayNoteEvents refills it whenever notes
 * change. Column widths are restored or fitted once, on the first fill, and a double click opens
 * the note editor or the month calendar.
 */
#include "calendarcard.h"
#include "calendarcardrows.h"
#include "daynote.h"
#include "daynoteeditor.h"
#include "lineslabel.h"
#include "monthcalendar.h"

#include "common/grid.h"
#include "common/helpers.h"
#include "platform/clock.h"

#include <QHeaderView>
#include <QLabel>
#include <QMetaMethod>
#include <QScrollBar>
#include <QVBoxLayout>

namespace mosvel::hub {

namespace {
const QString kWidthKey = QStringLiteral("列宽：MF.MSF(7)");
const QStringList kTitles = {QString(), QStringLiteral("日期"), QStringLiteral("周"),
                             QStringLiteral("农历"), QStringLiteral("节日"), QStringLiteral("备注")};
constexpr int kNoteColumn = 5;
const qint64 kWeekendColour = 18687; // &H48FF: orange-red
} // namespace

CalendarCard::CalendarCard(QWidget *parent)
    : QWidget(parent)
    , m_grid(new RecordGrid(this))
{
    setObjectName(QStringLiteral("CalendarCard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);

    m_grid->setObjectName(QStringLiteral("MSF7"));
    m_grid->setGridSelection(RecordGrid::Selection::ByRow);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setMinimumSize(60, 60);
    SetGridHeaders(m_grid, kTitles, kTitles);
    connect(m_grid, &RecordGrid::DblClick, this, &CalendarCard::onDoubleClick);
    // Clicks on the title row sort the days or refit the columns.
    connect(m_grid, &RecordGrid::MouseDown, this, [this](int, int, double x, double y) {
        GridHeaderClick(window(), m_grid, x, y, 0);
    });
    connect(DayNoteEvents::instance(), &DayNoteEvents::notesChanged, this, &CalendarCard::FillCalendarCard);
    resize(224, 270);
}

int CalendarCard::visibleRowCount() const
{
    const int rowHeight = m_grid->verticalHeader()->defaultSectionSize();
    // Example: a 270 pixel grid with 1 pixel frames and a 22 pixel header leaves 246 pixels, so at
    // 20 pixels a row 12 rows fit. Fewer fit once the columns overflow and a scroll bar's height
    // is taken off.
    int available = m_grid->height() - 2 * m_grid->frameWidth() - m_grid->horizontalHeader()->sizeHint().height();
    // The row count must not depend on whether the scroll bar happens to be
    // shown yet, so decide it from the column widths.
    int columnsWidth = 0;
    for (int c = 0; c < m_grid->columnCount(); ++c)
        columnsWidth += m_grid->columnWidth(c);
    if (columnsWidth > m_grid->width() - 2 * m_grid->frameWidth())
        available -= m_grid->horizontalScrollBar()->sizeHint().height();
    return rowHeight > 0 ? qMax(0, available / rowHeight) : 0;
}

void CalendarCard::FillCalendarCard()
{
    SetGridHeaders(m_grid, kTitles, kTitles);
    const int n = visibleRowCount();
    // CalendarCardRows receives the fitting count, and the grid is sized to the rows it returns,
    // below the fixed title rows.
    const QList<CalendarCardRow> rows = CalendarCardRows(platform::now().date(), n);
    const int fixed = m_grid->FixedRows();
    m_grid->beginBulkUpdate();
    m_grid->setRows(fixed + int(rows.size()));
    const QColor weekend = ColorFromBgr(kWeekendColour);
    for (int r = 0; r < rows.size(); ++r) {
        const CalendarCardRow &row = rows.at(r);
        const QStringList texts = {QString(), row.day, row.weekday, row.lunar, row.festival, row.note};
        for (int c = 0; c < texts.size(); ++c)
            m_grid->setTextMatrix(fixed + r, c, texts.at(c));
    }
    m_grid->endBulkUpdate();
    // Weekend rows in orange-red, whatever they hold.
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < m_grid->columnCount(); ++c) {
            if (rows.at(r).weekend)
                m_grid->setCellForeColorAt(fixed + r, c, weekend);
            if (c == kNoteColumn && !rows.at(r).note.isEmpty())
                m_grid->setCellToolTipAt(fixed + r, c, rows.at(r).note);
        }
    }
    // The fitting count is kept rather than the returned count, because resizeEvent compares
    // against it.
    m_filledRows = n;
    if (!m_widthsApplied)
        applyColumnWidths();
}

void CalendarCard::applyColumnWidths()
{
    // Set first so that a later fill never repeats this, even when no saved widths exist.
    m_widthsApplied = true;
    if (RestoreColumnWidths(m_grid, kWidthKey))
        return;
    AutoFormatGrid(window(), m_grid, 0);
    m_grid->setColWidth(4, 800);
    m_grid->setColWidth(kNoteColumn, 2000);
}

void CalendarCard::SaveColumnWidths()
{
    mosvel::SaveColumnWidths(m_grid, kWidthKey);
}

void CalendarCard::onDoubleClick()
{
    const int row = m_grid->Row();
    const bool dataRow = row >= m_grid->FixedRows() && row < m_grid->Rows();
    // Without a day there are no keys to keep a note under: show the month.
    if (dataRow && m_grid->Col() == m_grid->Cols() - 1) {
        OpenDayNoteEditor(m_grid->TextMatrix(row, 1), m_grid->TextMatrix(row, 3));
        return;
    }
    // A connected listener takes over showing the month; with none connected, the card shows it
    // itself.
    if (isSignalConnected(QMetaMethod::fromSignal(&CalendarCard::monthCalendarRequested)))
        emit monthCalendarRequested();
    else
        ShowMonthCalendar();
}

void CalendarCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No refill happens before the first fill, nor while the same number of rows still fits.
    if (m_filledRows >= 0 && visibleRowCount() != m_filledRows)
        FillCalendarCard();
}

void CalendarCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_filledRows < 0)
        FillCalendarCard();
}

void ShowClockLabel(QLabel *label, bool show)
{
    if (!label)
        return;
    // Hiding leaves the label's text as it is, while showing sets the current clock text first.
    if (!show) {
        label->setVisible(false);
        return;
    }
    ShowLabelText(label, ClockLabelText(platform::now()));
    label->setVisible(true);
}

} // namespace mosvel::hub
