#include "calendarcard.h"
#include "calendarcardrows.h"
#include "daynote.h"
#include "daynoteeditor.h"
#include "monthcalendar.h"

#include "common/helpers.h"
#include "common/settings.h"
#include "platform/clock.h"

#include <QHeaderView>
#include <QLabel>
#include <QMetaMethod>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace mosvel::hub {

namespace {
const QString kWidthKey = QStringLiteral("列宽：MF.MSF(7)");
constexpr int kColumns = 6;
constexpr int kNoteColumn = 5;
const qint64 kWeekendColour = 18687; // &H48FF: orange-red
} // namespace

CalendarCard::CalendarCard(QWidget *parent)
    : QWidget(parent)
    , m_grid(new QTableWidget(this))
{
    setObjectName(QStringLiteral("CalendarCard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);

    m_grid->setObjectName(QStringLiteral("MSF7"));
    m_grid->setColumnCount(kColumns);
    m_grid->setHorizontalHeaderLabels({QString(), QStringLiteral("日期"), QStringLiteral("周"),
                                       QStringLiteral("农历"), QStringLiteral("节日"), QStringLiteral("备注")});
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setWordWrap(false);
    m_grid->setMinimumSize(60, 60);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &CalendarCard::onDoubleClick);
    connect(DayNoteEvents::instance(), &DayNoteEvents::notesChanged, this, &CalendarCard::FillCalendarCard);
    resize(224, 270);
}

int CalendarCard::visibleRowCount() const
{
    const int rowHeight = m_grid->verticalHeader()->defaultSectionSize();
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
    const int n = visibleRowCount();
    const QList<CalendarCardRow> rows = CalendarCardRows(platform::now().date(), n);
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(rows.size()));
    const QColor weekend = ColorFromBgr(kWeekendColour);
    for (int r = 0; r < rows.size(); ++r) {
        const CalendarCardRow &row = rows.at(r);
        const QStringList texts = {QString(), row.day, row.weekday, row.lunar, row.festival, row.note};
        for (int c = 0; c < kColumns; ++c) {
            auto *item = new QTableWidgetItem(texts.at(c));
            item->setData(Qt::UserRole, row.date);
            if (c == kNoteColumn && !row.note.isEmpty())
                item->setToolTip(row.note);
            if (row.weekend)
                item->setForeground(weekend);
            m_grid->setItem(r, c, item);
        }
    }
    m_filledRows = n;
    if (!m_widthsApplied)
        applyColumnWidths();
}

void CalendarCard::applyColumnWidths()
{
    m_widthsApplied = true;
    QList<int> widths;
    if (LoadColumnWidthList(kWidthKey, kColumns, &widths)) {
        for (int c = 0; c < kColumns; ++c)
            m_grid->setColumnWidth(c, TwipsToPixels(widths.at(c)));
        return;
    }
    m_grid->resizeColumnsToContents();
    m_grid->setColumnWidth(0, 6);
    m_grid->setColumnWidth(4, TwipsToPixels(800));
    m_grid->setColumnWidth(kNoteColumn, TwipsToPixels(2000));
}

void CalendarCard::SaveColumnWidths()
{
    QList<int> widths;
    for (int c = 0; c < kColumns; ++c)
        widths << PixelsToTwips(m_grid->columnWidth(c));
    SaveColumnWidthList(widths, kWidthKey);
}

void CalendarCard::onDoubleClick(int row, int column)
{
    if (column == kNoteColumn) {
        const int r = row < 0 ? 0 : row;
        auto text = [&](int c) {
            const QTableWidgetItem *item = m_grid->item(r, c);
            return item ? item->text() : QString();
        };
        OpenDayNoteEditor(text(1), text(3));
        return;
    }
    if (isSignalConnected(QMetaMethod::fromSignal(&CalendarCard::monthCalendarRequested)))
        emit monthCalendarRequested();
    else
        ShowMonthCalendar();
}

void CalendarCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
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
    if (!show) {
        label->setVisible(false);
        return;
    }
    label->setText(ClockLabelText(platform::now()));
    label->setVisible(true);
}

} // namespace mosvel::hub
