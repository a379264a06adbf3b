// The calendar card: the coming days with lunar text, festivals and notes.
#include "hub/calendarcard.h"
#include "hub/daynote.h"
#include "hub/daynoteeditor.h"
#include "hub/lunar.h"
#include "hub/monthcalendar.h"

#include "common/database.h"
#include "common/helpers.h"
#include "common/settings.h"
#include "platform/clock.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QHeaderView>
#include <QScrollBar>
#include <QLabel>
#include <QTableWidget>
#include <QTest>

using namespace mosvel::hub;

namespace {

QString cellText(QTableWidget *grid, int row, int col)
{
    const QTableWidgetItem *item = grid->item(row, col);
    return item ? item->text() : QStringLiteral("<none>");
}

// Resizes the card so its grid shows the title row and exactly n rows.
void fitRows(CalendarCard &card, int n)
{
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    card.resize(260, 40);
    while (card.visibleRowCount() < n && card.height() < 2000)
        card.resize(260, card.height() + 1);
}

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
    void doubleClickOpensEditorOrMonth();
    void clockLabel_data();
    void clockLabel();
    void screenshot();

private:
    testing::TempHome *m_home = nullptr;
    platform::FakeClock m_clock{QDateTime(QDate(2020, 9, 29), QTime(8, 30))};
    platform::ScopedClock *m_scoped = nullptr;
};

void TestCalendarCard::init()
{
    m_home = new testing::TempHome;
    QVERIFY(m_home->makeSharedDatabase());
    m_clock.set(QDateTime(QDate(2020, 9, 29), QTime(8, 30)));
    m_scoped = new platform::ScopedClock(&m_clock);
}

void TestCalendarCard::cleanup()
{
    if (DayNoteEditor *e = CurrentDayNoteEditor())
        delete e;
    if (MonthCalendarWindow *w = CurrentMonthCalendar())
        delete w;
    delete m_scoped;
    delete m_home;
}

void TestCalendarCard::comingDays()
{
    CalendarCard card;
    fitRows(card, 6);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    card.FillCalendarCard();
    QTableWidget *grid = card.grid();
    QCOMPARE(card.visibleRowCount(), 6);
    QCOMPARE(grid->rowCount(), 6);
    QStringList titles;
    for (int c = 0; c < grid->columnCount(); ++c)
        titles << grid->horizontalHeaderItem(c)->text();
    QCOMPARE(titles, (QStringList{"", "日期", "周", "农历", "节日", "备注"}));

    const QStringList days = {"09-29", "09-30", "10-01", "10-02", "10-03", "10-04"};
    const QStringList weekdays = {"二", "三", "四", "五", "六", "日"};
    const QStringList lunar = {"八月十三", "八月十四", "八月十五", "八月十六", "八月十七", "八月十八"};
    const QColor weekend = mosvel::ColorFromBgr(18687);
    for (int r = 0; r < 6; ++r) {
        QCOMPARE(cellText(grid, r, 1), days.at(r));
        QCOMPARE(cellText(grid, r, 2), weekdays.at(r));
        QCOMPARE(cellText(grid, r, 3), lunar.at(r));
        const bool isWeekend = r >= 4;
        for (int c = 0; c < 6; ++c)
            QCOMPARE(grid->item(r, c)->foreground().color() == weekend, isWeekend);
    }
    QCOMPARE(cellText(grid, 2, 4), QStringLiteral("中秋节国庆节"));
    QCOMPARE(cellText(grid, 0, 4), QString());
    QCOMPARE(weekend, QColor(255, 72, 0));

    // Far in the future, past the old table's end, the days still get lunar text.
    m_clock.set(QDateTime(QDate(2100, 2, 9), QTime(0, 0)));
    card.FillCalendarCard();
    QCOMPARE(cellText(grid, 0, 3), QStringLiteral("正月初一"));
    QCOMPARE(cellText(grid, 0, 4), QStringLiteral("春节"));
    // And a day the table does not cover says so plainly.
    m_clock.set(QDateTime(QDate(2101, 1, 28), QTime(0, 0)));
    card.FillCalendarCard();
    QCOMPARE(cellText(grid, 0, 3), QStringLiteral("腊月廿九"));
    QCOMPARE(cellText(grid, 1, 3), kLunarOutOfRangeShort);
}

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
    QTableWidget *grid = card.grid();
    QCOMPARE(cellText(grid, 0, 5), QStringLiteral("体检"));
    QCOMPARE(cellText(grid, 1, 5), QString());
    // Both forms on one day: the Gregorian note shows.
    QCOMPARE(cellText(grid, 2, 5), QStringLiteral("升旗"));
    QCOMPARE(cellText(grid, 3, 5), QStringLiteral("回娘家"));
    // The lunar note comes back in the next lunar year, on another date.
    m_clock.set(QDateTime(QDate(2021, 9, 22), QTime(0, 0)));
    card.FillCalendarCard();
    QCOMPARE(cellText(grid, 0, 3), QStringLiteral("八月十六"));
    QCOMPARE(cellText(grid, 0, 5), QStringLiteral("回娘家"));
}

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
    QVERIFY(SaveDayNote(QStringLiteral("八月十四"), QString()));
    QCOMPARE(cellText(card.grid(), 1, 5), QString());
}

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
    QCOMPARE(card.grid()->rowCount(), 3);
    QCOMPARE(cellText(card.grid(), 0, 5), QString());
    QVERIFY(messages.texts.isEmpty());
}

void TestCalendarCard::columnWidths()
{
    {
        CalendarCard card;
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // Without stored widths: fitted, festival 800 and note 2000 twips.
        QCOMPARE(card.grid()->columnWidth(4), mosvel::TwipsToPixels(800));
        QCOMPARE(card.grid()->columnWidth(5), mosvel::TwipsToPixels(2000));
        card.grid()->setColumnWidth(3, 90);
        card.SaveColumnWidths();
    }
    QList<int> stored;
    QVERIFY(mosvel::LoadColumnWidthList(QStringLiteral("列宽：MF.MSF(7)"), 6, &stored));
    QCOMPARE(stored.at(3), 90 * 15);
    CalendarCard again;
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.grid()->columnWidth(3), 90);
}

void TestCalendarCard::doubleClickOpensEditorOrMonth()
{
    QVERIFY(SaveDayNote(QStringLiteral("八月十五"), QStringLiteral("赏月")));
    CalendarCard card;
    fitRows(card, 4);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    card.FillCalendarCard();
    QTableWidget *grid = card.grid();

    emit grid->cellDoubleClicked(2, 5);
    DayNoteEditor *editor = CurrentDayNoteEditor();
    QVERIFY(editor);
    QCOMPARE(editor->windowTitle(), QStringLiteral("编辑日历备注"));
    QCOMPARE(editor->currentKey(), QStringLiteral("10-01"));
    QCOMPARE(editor->noteText(), QString());
    editor->chooseLunar(true);
    QCOMPARE(editor->currentKey(), QStringLiteral("八月十五"));
    QCOMPARE(editor->noteText(), QStringLiteral("赏月"));
    QVERIFY(!CurrentMonthCalendar());

    emit grid->cellDoubleClicked(1, 2);
    QVERIFY(CurrentMonthCalendar());
    QCOMPARE(CurrentMonthCalendar()->windowTitle(), QStringLiteral("日历"));
    QVERIFY(mosvel::IsFormOpen(QStringLiteral("日历")));
}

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
    m_clock.set(now);
    QLabel label;
    label.setText(QStringLiteral("old"));
    ShowClockLabel(&label, true);
    QCOMPARE(label.text(), text);
    QVERIFY(!label.isHidden());
    m_clock.advanceSecs(5);
    ShowClockLabel(&label, false);
    QVERIFY(label.isHidden());
    QCOMPARE(label.text(), text); // hidden, it keeps its last caption
}

void TestCalendarCard::screenshot()
{
    QVERIFY(SaveDayNote(QStringLiteral("10-01"), QStringLiteral("升旗")));
    QVERIFY(SaveDayNote(QStringLiteral("八月十七"), QStringLiteral("妈妈生日")));
    CalendarCard card;
    card.resize(224, 270); // the main window's card area
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    card.FillCalendarCard();
    QVERIFY(card.grid()->rowCount() >= 8);
    maybeGrab(&card, QStringLiteral("calendar-card.png"));
}

QTEST_MAIN(TestCalendarCard)
#include "tst_calendarcard.moc"
