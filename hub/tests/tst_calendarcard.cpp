// The calendar card: the coming days with lunar text, festivals and notes.
#include "hub/calendarcard.h"
#include "hub/daynote.h"
#include "hub/daynoteeditor.h"
#include "hub/lunar.h"
#include "hub/monthcalendar.h"

#include "common/database.h"
#include "common/grid.h"
#include "common/helpers.h"
#include "common/settings.h"
#include "common/waits.h"
#include "platform/clock.h"
#include "testing/homeattime.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QHeaderView>
#include <QScrollBar>
#include <QLabel>
#include <QStringEncoder>
#include <QTableWidget>

#include <algorithm>
#include <QTest>

using namespace mosvel::hub;

namespace {

// Text of data row `row` (0 = today) of the card.
QString cellText(mosvel::RecordGrid *grid, int row, int col)
{
    // TextMatrix rows include the fixed rows, so data row 0 sits at FixedRows(). comingDays checks
    // that there are two fixed rows.
    return grid->TextMatrix(grid->FixedRows() + row, col);
}

// Resizes the card so its grid shows the title row and exactly n rows.
void fitRows(CalendarCard &card, int n)
{
    // The card starts 40 pixels tall and grows one pixel at a time until n rows are visible. The
    // 2000-pixel cap ends the loop if n is never reached; the caller then checks the count.
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    card.resize(260, 40);
    while (card.visibleRowCount() < n && card.height() < 2000)
        card.resize(260, card.height() + 1);
}

// Saves a screenshot of w under name only when MOSVEL_SCREENSHOT_DIR is set.
void maybeGrab(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("MOSVEL_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name));
}

} // namespace

class TestCalendarCard : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void comingDays();
    void notesOfBothForms();
    void savedNoteRefillsTheCard();
    void missingNotesTableIsCreated();
    void columnWidths();
    void titleClickSorts();
    void doubleClickOpensEditorOrMonth();
    void clockLabel_data();
    void clockLabel();
    void screenshot();

private:
    // Fixes the home and the clock at 2020-09-29 08:30 for each test; clock().set moves the time
    // within a test.
    std::unique_ptr<testing::HomeAtTime> m_at;
};

void TestCalendarCard::init()
{
    m_at = std::make_unique<testing::HomeAtTime>(QDateTime(QDate(2020, 9, 29), QTime(8, 30)));
    QVERIFY(m_at->start());
}

// Deletes any note editor or month window a test left open before m_at is reset, so neither window
// outlives that setup.
void TestCalendarCard::cleanup()
{
    if (DayNoteEditor *e = CurrentDayNoteEditor())
        delete e;
    if (MonthCalendarWindow *w = CurrentMonthCalendar())
        delete w;
    m_at.reset();
}

// Today is 2020-09-29, a Tuesday, so six rows run to Sunday 10-04. The two fixed rows both hold
// the column titles, and column 0 has an empty title.
void TestCalendarCard::comingDays()
{
    CalendarCard card;
    fitRows(card, 6);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    card.FillCalendarCard();
    mosvel::RecordGrid *grid = card.grid();
    QCOMPARE(card.visibleRowCount(), 6);
    QCOMPARE(grid->FixedRows(), 2);
    QCOMPARE(grid->Rows(), 2 + 6);
    QStringList titles, names;
    for (int c = 0; c < grid->Cols(); ++c) {
        names << grid->TextMatrix(0, c);
        titles << grid->TextMatrix(1, c);
    }
    QCOMPARE(titles, (QStringList{"", "日期", "周", "农历", "节日", "备注"}));
    QCOMPARE(names, titles);

    const QStringList days = {"09-29", "09-30", "10-01", "10-02", "10-03", "10-04"};
    const QStringList weekdays = {"二", "三", "四", "五", "六", "日"};
    const QStringList lunar = {"八月十三", "八月十四", "八月十五", "八月十六", "八月十七", "八月十八"};
    // The weekend colour, equal to QColor(255, 72, 0) as checked below.
    const QColor weekend = mosvel::ColorFromBgr(18687);
    for (int r = 0; r < 6; ++r) {
        QCOMPARE(cellText(grid, r, 1), days.at(r));
        QCOMPARE(cellText(grid, r, 2), weekdays.at(r));
        QCOMPARE(cellText(grid, r, 3), lunar.at(r));
        // Data rows 4 and 5 are 10-03 and 10-04; all six of their columns use the weekend colour
        // and no other row does.
        const bool isWeekend = r >= 4;
        for (int c = 0; c < 6; ++c)
            QCOMPARE(grid->CellForeColorAt(grid->FixedRows() + r, c) == weekend, isWeekend);
    }
    // 10-01 is both the lunar 八月十五 and a Gregorian festival, and the two festival names are joined
    // with no separator.
    QCOMPARE(cellText(grid, 2, 4), QStringLiteral("中秋节国庆节"));
    QCOMPARE(cellText(grid, 0, 4), QString());
    QCOMPARE(weekend, QColor(255, 72, 0));

    // Far in the future, past the old table's end, the days still get lunar text.
    m_at->clock().set(QDateTime(QDate(2100, 2, 9), QTime(0, 0)));
    card.FillCalendarCard();
    QCOMPARE(cellText(grid, 0, 3), QStringLiteral("正月初一"));
    QCOMPARE(cellText(grid, 0, 4), QStringLiteral("春节"));
    // And a day the table does not cover says so plainly.
    m_at->clock().set(QDateTime(QDate(2101, 1, 28), QTime(0, 0)));
    card.FillCalendarCard();
    QCOMPARE(cellText(grid, 0, 3), QStringLiteral("腊月廿九"));
    QCOMPARE(cellText(grid, 1, 3), kLunarOutOfRangeShort);
}

// Notes are saved under a Gregorian "MM-DD" key or a lunar month-day key. The 09-29 note is saved
// with spaces around it and shows trimmed.
void TestCalendarCard::notesOfBothForms()
{
    QVERIFY(SaveDayNote(QStringLiteral("八月十六"), QStringLiteral("回娘家")));
    QVERIFY(SaveDayNote(QStringLiteral("10-01"), QStringLiteral("升旗")));
    QVERIFY(SaveDayNote(QStringLiteral("八月十五"), QStringLiteral("赏月")));
    QVERIFY(SaveDayNote(QStringLiteral("09-29"), QStringLiteral("  体检  ")));
    CalendarCard card;
    fitRows(card, 6);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    card.FillCalendarCard();
    mosvel::RecordGrid *grid = card.grid();
    QCOMPARE(cellText(grid, 0, 5), QStringLiteral("体检"));
    QCOMPARE(cellText(grid, 1, 5), QString());
    // Both forms on one day: the Gregorian note shows.
    QCOMPARE(cellText(grid, 2, 5), QStringLiteral("升旗"));
    // Data row 3 is 10-02; it has no Gregorian note, so its lunar 八月十六 note shows.
    QCOMPARE(cellText(grid, 3, 5), QStringLiteral("回娘家"));
    // The lunar note comes back in the next lunar year, on another date.
    m_at->clock().set(QDateTime(QDate(2021, 9, 22), QTime(0, 0)));
    card.FillCalendarCard();
    QCOMPARE(cellText(grid, 0, 3), QStringLiteral("八月十六"));
    QCOMPARE(cellText(grid, 0, 5), QStringLiteral("回娘家"));
}

// The card is not refilled by hand after either save; the checks expect it to update on its own.
void TestCalendarCard::savedNoteRefillsTheCard()
{
    CalendarCard card;
    fitRows(card, 4);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    card.FillCalendarCard();
    QCOMPARE(cellText(card.grid(), 1, 5), QString());
    QVERIFY(SaveDayNote(QStringLiteral("八月十四"), QStringLiteral("买月饼")));
    QCOMPARE(cellText(card.grid(), 1, 5), QStringLiteral("买月饼"));
    // Saving empty text removes the note, and the cell goes back to empty.
    QVERIFY(SaveDayNote(QStringLiteral("八月十四"), QString()));
    QCOMPARE(cellText(card.grid(), 1, 5), QString());
}

// With the notes table dropped, filling must recreate it, still fill all three rows and show no
// message.
void TestCalendarCard::missingNotesTableIsCreated()
{
    QVERIFY(mosvel::ExecuteSql(QStringLiteral("DROP TABLE 日历备注")));
    QVERIFY(!mosvel::TableExists(QStringLiteral("日历备注")));
    testing::MessageRecorder messages;
    CalendarCard card;
    fitRows(card, 3);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    card.FillCalendarCard();
    QVERIFY(mosvel::TableExists(QStringLiteral("日历备注")));
    QCOMPARE(card.grid()->Rows() - card.grid()->FixedRows(), 3);
    QCOMPARE(cellText(card.grid(), 0, 5), QString());
    QVERIFY(messages.texts.isEmpty());
}

// Widths are in twips, at 15 per pixel, so column 3 must be at least as wide as a four-character
// lunar text. The inner block destroys the first card before the stored widths are read.
void TestCalendarCard::columnWidths()
{
    {
        CalendarCard card;
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // Without stored widths: fitted, festival 800 and note 2000 twips.
        QCOMPARE(card.grid()->ColWidth(4), 800);
        QCOMPARE(card.grid()->ColWidth(5), 2000);
        QVERIFY(card.grid()->ColWidth(3) >= card.fontMetrics().horizontalAdvance(QStringLiteral("八月十五")) * 15);
        card.grid()->setColWidth(3, 90 * 15);
        card.SaveColumnWidths();
    }
    QList<int> stored;
    // The widths are stored under this key as a list of six, one per column; index 3 holds the
    // width set by hand.
    QVERIFY(mosvel::LoadColumnWidthList(QStringLiteral("列宽：MF.MSF(7)"), 6, &stored));
    QCOMPARE(stored.at(3), 90 * 15);
    CalendarCard again;
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    // A new card takes the stored width for column 3 instead of the fitted one.
    QCOMPARE(again.grid()->ColWidth(3), 90 * 15);
}

void TestCalendarCard::titleClickSorts()
{
    CalendarCard card;
    fitRows(card, 7);
    card.FillCalendarCard();
    mosvel::RecordGrid *grid = card.grid();
    // A click on the title "周" sorts the days by their weekday text.
    const double x = mosvel::PixelsToTwips(grid->columnViewportPosition(2) + 3);
    emit grid->MouseDown(mosvel::LeftButton, 0, x, 30);
    // After sorting, the title of column 2 still begins with its own text.
    QVERIFY(grid->TextMatrix(1, 2).startsWith(QStringLiteral("周")));
    QStringList weekdays;
    for (int r = 0; r < 7; ++r)
        weekdays << cellText(grid, r, 2);
    QStringList sorted = weekdays;
    // The expected order compares the GBK bytes of each weekday text, ascending.
    QStringEncoder gbk("GBK");
    std::sort(sorted.begin(), sorted.end(), [&](const QString &a, const QString &b) {
        return QByteArray(gbk.encode(a)) < QByteArray(gbk.encode(b));
    });
    QCOMPARE(weekdays, sorted);
    // The orange-red stays with Saturday and Sunday.
    const QColor weekend = mosvel::ColorFromBgr(18687);
    // Colours move with their rows, so only the Saturday and Sunday rows keep the weekend colour
    // after sorting.
    for (int r = 0; r < 7; ++r) {
        const bool isWeekend = cellText(grid, r, 2) == QStringLiteral("六") || cellText(grid, r, 2) == QStringLiteral("日");
        QCOMPARE(grid->CellForeColorAt(grid->FixedRows() + r, 3) == weekend, isWeekend);
    }
}

// The 八月十五 note is saved first so the editor has a lunar note to show.
void TestCalendarCard::doubleClickOpensEditorOrMonth()
{
    QVERIFY(SaveDayNote(QStringLiteral("八月十五"), QStringLiteral("赏月")));
    CalendarCard card;
    fitRows(card, 4);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    card.FillCalendarCard();
    mosvel::RecordGrid *grid = card.grid();

    // No day chosen: no keys for a note, so the month shows instead.
    grid->setRow(0);
    grid->setCol(5);
    emit grid->DblClick();
    QVERIFY(!CurrentDayNoteEditor());
    QVERIFY(CurrentMonthCalendar());
    delete CurrentMonthCalendar();

    // Data row 2 is 10-01. The editor opens on its Gregorian key, which has no note, and switching
    // to the lunar key shows 赏月.
    grid->setRow(grid->FixedRows() + 2);
    grid->setCol(5);
    emit grid->DblClick();
    DayNoteEditor *editor = CurrentDayNoteEditor();
    QVERIFY(editor);
    QCOMPARE(editor->windowTitle(), QStringLiteral("编辑日历备注"));
    QCOMPARE(editor->currentKey(), QStringLiteral("10-01"));
    QCOMPARE(editor->noteText(), QString());
    editor->chooseLunar(true);
    QCOMPARE(editor->currentKey(), QStringLiteral("八月十五"));
    QCOMPARE(editor->noteText(), QStringLiteral("赏月"));
    QVERIFY(!CurrentMonthCalendar());

    // A double click on the weekday column of a data row opens the month window even while the
    // editor is open. The month window is registered under its title.
    grid->setRow(grid->FixedRows() + 1);
    grid->setCol(2);
    emit grid->DblClick();
    QVERIFY(CurrentMonthCalendar());
    QCOMPARE(CurrentMonthCalendar()->windowTitle(), QStringLiteral("日历"));
    QVERIFY(mosvel::IsFormOpen(QStringLiteral("日历")));
}

// The year is shown with two digits, and the lunar line gives the lunar year and its animal. The
// festival names are joined with no separator in the first row and with a space in the last.
void TestCalendarCard::clockLabel_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("text");
    QTest::newRow("mid-autumn national day") << QDateTime(QDate(2020, 10, 1), QTime(1, 57, 20))
                                             << "日期:20-10-01 01:57:20\n农历:庚子(鼠)八月十五\n节日:中秋节国庆节";
    QTest::newRow("april fool trimmed") << QDateTime(QDate(2021, 4, 1), QTime(23, 5, 9))
                                        << "日期:21-04-01 23:05:09\n农历:辛丑(牛)二月二十\n节日:愚人节";
    QTest::newRow("2099") << QDateTime(QDate(2099, 7, 1), QTime(12, 0, 0))
                          << "日期:99-07-01 12:00:00\n农历:己未(羊)五月十三\n节日:建党节 香港回归纪念";
}

void TestCalendarCard::clockLabel()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, text);
    // The clock is fixed at `now` so the label text can be compared exactly.
    m_at->clock().set(now);
    QLabel label;
    label.setText(QStringLiteral("old"));
    ShowClockLabel(&label, true);
    QCOMPARE(label.text(), text);
    QVERIFY(!label.isHidden());
    // Moving the clock on 5 seconds before the hiding call shows that the hidden label's text is
    // not refreshed.
    m_at->clock().advanceSecs(5);
    ShowClockLabel(&label, false);
    QVERIFY(label.isHidden());
    QCOMPARE(label.text(), text); // hidden, it keeps its last caption
}

void TestCalendarCard::screenshot()
{
    QVERIFY(SaveDayNote(QStringLiteral("10-01"), QStringLiteral("升旗")));
    QVERIFY(SaveDayNote(QStringLiteral("八月十七"), QStringLiteral("妈妈生日")));
    CalendarCard card;
    // At the card area's size, at least 8 data rows have to fit.
    card.resize(224, 270); // the main window's card area
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    card.FillCalendarCard();
    QVERIFY(card.grid()->Rows() - card.grid()->FixedRows() >= 8);
    maybeGrab(&card, QStringLiteral("calendar-card.png"));
}

QTEST_MAIN(TestCalendarCard)
#include "tst_calendarcard.moc"
