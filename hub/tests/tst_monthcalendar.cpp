// The month calendar window: layout of the month, notes, festivals,
// open work-log days, focus colours and the day menu.
#include "hub/daynote.h"
#include "hub/daynoteeditor.h"
#include "hub/lunar.h"
#include "hub/monthcalendar.h"

#include "common/database.h"
#include "platform/clock.h"
#include "testing/homeattime.h"
#include "testing/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace mosvel::hub;

namespace {

// Inserts one work-log row with a fixed content text and Rem 0. An invalid QDateTime becomes a
// null QVariant, so the row gets a NULL start or end. A failing QVERIFY here records the failure
// but returns only from this helper, so the caller keeps running.
void addWork(const QDateTime &sd, const QDateTime &ed, const QString &status)
{
    QVERIFY(mosvel::ExecuteSql(QStringLiteral("INSERT INTO 工作记录(SD,ED,Con,Sta,Rem) VALUES(?,?,?,?,0)"),
                               {sd.isValid() ? QVariant(sd) : QVariant(), ed.isValid() ? QVariant(ed) : QVariant(),
                                QStringLiteral("写报告"), status}));
}

// Scans all kMonthCells cells and returns the first enabled one showing d. Cells outside the shown
// month are disabled and skipped, so a date outside the shown month gives -1. Callers pass the
// result straight to cell(), so they must first show the month holding the date.
int cellOf(MonthCalendarWindow &w, const QDate &d)
{
    for (int i = 0; i < kMonthCells; ++i)
        if (w.cell(i)->isEnabled() && w.cell(i)->date() == d)
            return i;
    return -1;
}

// Drives the year bar, then the month bar, and checks that both boxes already show the new values
// when setValue returns, so the window follows its bars synchronously.
void showMonth(MonthCalendarWindow &w, int year, int month)
{
    w.yearBar()->setValue(year);
    w.monthBar()->setValue(month);
    QCOMPARE(w.yearBox()->text(), QString::number(year));
    QCOMPARE(w.monthBox()->text(), QString::number(month));
}

} // namespace

// init starts a HomeAtTime at 2020-10-01 09:00 before each test, so the window's today is 1
// October 2020 and it opens on October 2020, unless a test moves the clock before open().
class TestMonthCalendar : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void monthLayout_data();
    void monthLayout();
    void opensAtToday_data();
    void opensAtToday();
    void yearBarCoversTheTable();
    void monthBarKeepsTheYear();
    void cellTexts_data();
    void cellTexts();
    void lunarNoteFromTheDayMenu();
    void leapMonthNote();
    void openWorkDays_data();
    void openWorkDays();
    void doubleClickOnOpenWorkDay();
    void colours();
    void rightClickMenu();
    void rightClickKeepsFocusOnTheDay();
    void monthChangeWhileInactive();
    void cutTextAsTooltip();
    void screenshot();

private:
    MonthCalendarWindow *open();
    std::unique_ptr<testing::HomeAtTime> m_at;
};

void TestMonthCalendar::init()
{
    m_at = std::make_unique<testing::HomeAtTime>(QDateTime(QDate(2020, 10, 1), QTime(9, 0)));
    QVERIFY(m_at->start());
}

void TestMonthCalendar::cleanup()
{
    // The editor and the calendar are reached through CurrentDayNoteEditor and
    // CurrentMonthCalendar, so deleting them here makes the next test's ShowMonthCalendar build a
    // new window. Both go before m_at is reset.
    if (DayNoteEditor *e = CurrentDayNoteEditor())
        delete e;
    if (MonthCalendarWindow *w = CurrentMonthCalendar())
        delete w;
    m_at.reset();
}

// Only warns when the window is not exposed; the test goes on and fails on its own checks.
MonthCalendarWindow *TestMonthCalendar::open()
{
    MonthCalendarWindow *w = ShowMonthCalendar();
    if (!QTest::qWaitForWindowExposed(w))
        qWarning("month window not exposed");
    return w;
}

void TestMonthCalendar::monthLayout_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("firstCell");
    QTest::addColumn<int>("days");
    // firstCell counts from Monday: 0 when the 1st is a Monday, 6 when it is a Sunday. For
    // example, 1 March 2020 fell on a Sunday, so its 31 days fill cells 6 to 36.
    QTest::newRow("begins on a Monday") << 2020 << 6 << 0 << 30;
    QTest::newRow("31 days beginning on a Sunday") << 2020 << 3 << 6 << 31;
    QTest::newRow("28-day February beginning on a Monday") << 2021 << 2 << 0 << 28;
    // 2000 is divisible by 400, so it is a leap year; its 1 February was a Tuesday, which gives
    // offset 1.
    QTest::newRow("February 2000 has 29 days") << 2000 << 2 << 1 << 29;
    QTest::newRow("February 1999 has 28 days") << 1999 << 2 << 0 << 28;
    // The calendar's own rule: 2100 is no leap year.
    QTest::newRow("February 2100 has 28 days") << 2100 << 2 << 0 << 28;
}

void TestMonthCalendar::monthLayout()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, firstCell);
    QFETCH(int, days);
    // The month facts are checked on their own before the window is opened, so a layout fault
    // shows up apart from any drawing fault.
    const MonthFacts facts = MonthFactsOf(year, month);
    QCOMPARE(facts.offset, firstCell);
    QCOMPARE(facts.days, days);

    MonthCalendarWindow *w = open();
    showMonth(*w, year, month);
    // A cell is in the month only when firstCell <= i < firstCell + days. Cells outside are
    // disabled, empty and drawn in outsideColour. Inside, the first text line is the day number:
    // with firstCell 6, cell 6 reads "1".
    for (int i = 0; i < kMonthCells; ++i) {
        const bool inMonth = i >= firstCell && i < firstCell + days;
        QCOMPARE(w->cell(i)->isEnabled(), inMonth);
        if (!inMonth) {
            QCOMPARE(w->cell(i)->text(), QString());
            QCOMPARE(w->cell(i)->background(), MonthCalendarWindow::outsideColour());
        } else {
            QCOMPARE(w->cell(i)->text().section('\n', 0, 0), QString::number(i - firstCell + 1));
        }
    }
}

void TestMonthCalendar::opensAtToday_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("lunar");
    // The 1921 row sits at the year bar's minimum; the 2150 row lies past its maximum, so the
    // window shows 2100 while keeping month 6. The label shows kLunarOutOfRangeText for both.
    QTest::newRow("january") << QDate(2026, 1, 5) << 2026 << 1 << "农历:乙巳(蛇)冬月十七";
    QTest::newRow("bar's first values") << QDate(1921, 1, 5) << 1921 << 1 << kLunarOutOfRangeText;
    QTest::newRow("national day 2020") << QDate(2020, 10, 1) << 2020 << 10 << "农历:庚子(鼠)八月十五";
    QTest::newRow("after the table") << QDate(2150, 6, 1) << 2100 << 6 << kLunarOutOfRangeText;
}

void TestMonthCalendar::opensAtToday()
{
    QFETCH(QDate, today);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QString, lunar);
    // The clock is set before open(), so the new window takes this date as today.
    m_at->clock().set(QDateTime(today, QTime(10, 0)));
    MonthCalendarWindow *w = open();
    QCOMPARE(w->windowTitle(), QStringLiteral("日历"));
    QCOMPARE(w->yearBox()->text(), QString::number(year));
    QCOMPARE(w->monthBox()->text(), QString::number(month));
    QCOMPARE(w->todayLabel()->text(), lunar);
    const MonthFacts facts = MonthFactsOf(year, month);
    QCOMPARE(w->cell(facts.offset)->text().section('\n', 0, 0), QStringLiteral("1"));
    // Showing it again keeps the month it shows.
    showMonth(*w, year, month == 12 ? 11 : month + 1);
    QCOMPARE(ShowMonthCalendar(), w);
    QCOMPARE(w->monthBox()->text(), QString::number(month == 12 ? 11 : month + 1));
}

void TestMonthCalendar::yearBarCoversTheTable()
{
    MonthCalendarWindow *w = open();
    QCOMPARE(w->yearBar()->minimum(), 1921);
    QCOMPARE(w->yearBar()->maximum(), 2100);
    QCOMPARE(w->yearBar()->pageStep(), 10);
    QCOMPARE(w->monthBar()->minimum(), 1);
    QCOMPARE(w->monthBar()->maximum(), 12);
    QCOMPARE(w->monthBar()->pageStep(), 3);
    showMonth(*w, 2100, 12);
    // 31 December 2100 still gets a lunar line. In 1921, 7 February shows the short out-of-range
    // text and 8 February shows a lunar day and festival, so the lunar data begins between those
    // two days. section(1, 2) joins lines two and three.
    QCOMPARE(w->cell(cellOf(*w, QDate(2100, 12, 31)))->text().section('\n', 1, 1), QStringLiteral("腊月初一"));
    showMonth(*w, 1921, 2);
    QCOMPARE(w->cell(cellOf(*w, QDate(1921, 2, 7)))->text().section('\n', 1, 1), kLunarOutOfRangeShort);
    QCOMPARE(w->cell(cellOf(*w, QDate(1921, 2, 8)))->text().section('\n', 1, 2),
             QStringLiteral("正月初一\n春节"));
}

void TestMonthCalendar::monthBarKeepsTheYear()
{
    MonthCalendarWindow *w = open();
    showMonth(*w, 2020, 12);
    // Going from month 12 to 1 does not wrap the year: it stays 2020, so the cell for 25 January
    // 2020 is checked.
    w->monthBar()->setValue(1);
    QCOMPARE(w->yearBox()->text(), QStringLiteral("2020"));
    QCOMPARE(w->monthBox()->text(), QStringLiteral("1"));
    QCOMPARE(w->cell(cellOf(*w, QDate(2020, 1, 25)))->text().section('\n', 1, 2), QStringLiteral("正月初一\n春节"));
}

void TestMonthCalendar::cellTexts_data()
{
    QTest::addColumn<QString>("noteKey");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("text");
    // Cell text is the day, the lunar day, and then a third line. That line holds the festivals
    // run together, then '；' and the note when both are present. Note keys are either a lunar day
    // name or "MM-dd".
    QTest::newRow("festival and note") << "八月十五" << "聚餐" << QDate(2020, 10, 1)
                                       << "1\n八月十五\n中秋节国庆节；聚餐";
    QTest::newRow("only the note") << "09-03" << "聚餐" << QDate(2020, 9, 3) << "3\n七月十六\n聚餐";
    QTest::newRow("only the festival") << "" << "" << QDate(2020, 10, 25) << "25\n九月初九\n重阳节";
    // A festival text that begins with a space keeps that space in the cell.
    QTest::newRow("leading space kept") << "" << "" << QDate(2021, 4, 1) << "1\n二月二十\n 愚人节";
    QTest::newRow("plain day") << "" << "" << QDate(2020, 9, 8) << "8\n七月廿一\n";
}

void TestMonthCalendar::cellTexts()
{
    QFETCH(QString, noteKey);
    QFETCH(QString, note);
    QFETCH(QDate, day);
    QFETCH(QString, text);
    // Rows with an empty key save no note, so only festivals or nothing fill the third line.
    if (!noteKey.isEmpty())
        QVERIFY(SaveDayNote(noteKey, note));
    MonthCalendarWindow *w = open();
    showMonth(*w, day.year(), day.month());
    const int i = cellOf(*w, day);
    QVERIFY(i >= 0);
    QCOMPARE(w->cell(i)->text(), text);
}

void TestMonthCalendar::lunarNoteFromTheDayMenu()
{
    MonthCalendarWindow *w = open();
    showMonth(*w, 2020, 10);
    DayCell *cell = w->cell(cellOf(*w, QDate(2020, 10, 1)));
    // Setting the menu's cell and calling the item's click handler directly opens the editor
    // without showing the menu. The editor starts on the solar key "MM-dd", and chooseLunar
    // switches it to the lunar day's key.
    SetCalMemCell(cell);
    mSetCalMem_Click();
    DayNoteEditor *editor = CurrentDayNoteEditor();
    QVERIFY(editor);
    QCOMPARE(editor->currentKey(), QStringLiteral("10-01"));
    editor->chooseLunar(true);
    QCOMPARE(editor->currentKey(), QStringLiteral("八月十五"));
    editor->setNoteText(QStringLiteral("  和'爸妈'聚餐  "));
    // The surrounding spaces are trimmed on save, while the inner quote marks are stored
    // unchanged; the editor closes once the save is done.
    QVERIFY(editor->save());
    QTRY_VERIFY(!CurrentDayNoteEditor());
    QCOMPARE(LoadDayNote(QStringLiteral("八月十五")), QStringLiteral("和'爸妈'聚餐"));
    // The open month window was refreshed at once.
    QCOMPARE(cell->text(), QStringLiteral("1\n八月十五\n中秋节国庆节；和'爸妈'聚餐"));
    // A lunar note comes back on the next lunar year's day.
    showMonth(*w, 2021, 9);
    // 21 September 2021 is again the lunar day 八月十五, so the lunar note shows a year later, while
    // 30 September has an empty third line.
    QCOMPARE(w->cell(cellOf(*w, QDate(2021, 9, 21)))->text(), QStringLiteral("21\n八月十五\n中秋节；和'爸妈'聚餐"));
    QCOMPARE(w->cell(cellOf(*w, QDate(2021, 9, 30)))->text().section('\n', 2), QString());
}

void TestMonthCalendar::leapMonthNote()
{
    // A leap-month key matches only the leap month: 2020-05-23 is 闰四月初一 and shows the note, while
    // 2020-04-23, the plain 四月初一, gets none.
    QVERIFY(SaveDayNote(QStringLiteral("闰四月初一"), QStringLiteral("闰月生日")));
    MonthCalendarWindow *w = open();
    showMonth(*w, 2020, 5);
    QCOMPARE(w->cell(cellOf(*w, QDate(2020, 5, 23)))->text(), QStringLiteral("23\n闰四月初一\n闰月生日"));
    showMonth(*w, 2020, 4);
    QCOMPARE(w->cell(cellOf(*w, QDate(2020, 4, 23)))->text(), QStringLiteral("23\n四月初一\n"));
}

void TestMonthCalendar::openWorkDays_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("marks");
    // Only the first two statuses mark a day.
    QTest::newRow("部分完成") << "部分完成" << true;
    QTest::newRow("尚未完成") << "尚未完成" << true;
    QTest::newRow("已经完成") << "已经完成" << false;
    QTest::newRow("因故取消") << "因故取消" << false;
}

void TestMonthCalendar::openWorkDays()
{
    QFETCH(QString, status);
    QFETCH(bool, marks);
    // This record runs from 30 September 14:00 to 2 October 09:30, and every calendar day it
    // touches is marked whatever the hours: 30 September, 1 October and 2 October.
    addWork(QDateTime(QDate(2020, 9, 30), QTime(14, 0)), QDateTime(QDate(2020, 10, 2), QTime(9, 30)), status);
    // Records without a start or an end never mark a day.
    addWork(QDateTime(), QDateTime(QDate(2020, 10, 20), QTime(9, 0)), QStringLiteral("尚未完成"));
    addWork(QDateTime(QDate(2020, 10, 21), QTime(9, 0)), QDateTime(), QStringLiteral("尚未完成"));
    MonthCalendarWindow *w = open();
    const QString tip = QStringLiteral("双击打开此天工作记录");
    showMonth(*w, 2020, 9);
    // Bold text and the double-click tooltip always come together, on the marked days only.
    for (int d = 1; d <= 30; ++d) {
        DayCell *c = w->cell(cellOf(*w, QDate(2020, 9, d)));
        QCOMPARE(c->isBold(), marks && d == 30);
        QCOMPARE(c->toolTip(), (marks && d == 30) ? tip : QString());
    }
    showMonth(*w, 2020, 10);
    for (int d = 1; d <= 31; ++d) {
        DayCell *c = w->cell(cellOf(*w, QDate(2020, 10, d)));
        QCOMPARE(c->isBold(), marks && d <= 2);
        QCOMPARE(c->toolTip(), (marks && d <= 2) ? tip : QString());
    }
}

void TestMonthCalendar::doubleClickOnOpenWorkDay()
{
    // The window opens on October 2020, so no showMonth is needed. A day without an open record
    // emits nothing, and the record's day emits once with its date as the first argument.
    addWork(QDateTime(QDate(2020, 10, 12), QTime(9, 0)), QDateTime(QDate(2020, 10, 12), QTime(18, 0)),
            QStringLiteral("尚未完成"));
    MonthCalendarWindow *w = open();
    QSignalSpy requested(w, &MonthCalendarWindow::workLogRequested);
    QTest::mouseDClick(w->cell(cellOf(*w, QDate(2020, 10, 13))), Qt::LeftButton);
    QCOMPARE(requested.count(), 0);
    QTest::mouseDClick(w->cell(cellOf(*w, QDate(2020, 10, 12))), Qt::LeftButton);
    QCOMPARE(requested.count(), 1);
    QCOMPARE(requested.first().first().toDate(), QDate(2020, 10, 12));
}

void TestMonthCalendar::colours()
{
    // The focus colour follows keyboard focus, so the window must be active first. Focus beats
    // today's colour, today's colour comes back when focus leaves, and focus on the year box
    // clears every cell's focus colour without touching the box's own palette.
    MonthCalendarWindow *w = open();
    w->activateWindow();
    QTRY_VERIFY(w->isActiveWindow());
    DayCell *today = w->cell(cellOf(*w, QDate(2020, 10, 1)));
    DayCell *other = w->cell(cellOf(*w, QDate(2020, 10, 2)));
    QCOMPARE(today->background(), MonthCalendarWindow::todayColour());
    QCOMPARE(other->background(), MonthCalendarWindow::whiteColour());
    today->setFocus();
    QTRY_COMPARE(today->background(), MonthCalendarWindow::focusColour());
    other->setFocus();
    QTRY_COMPARE(other->background(), MonthCalendarWindow::focusColour());
    QCOMPARE(today->background(), MonthCalendarWindow::todayColour());
    const QColor yearGround = w->yearBox()->palette().color(QPalette::Base);
    w->yearBox()->setFocus();
    QTRY_COMPARE(other->background(), MonthCalendarWindow::whiteColour());
    QCOMPARE(w->yearBox()->palette().color(QPalette::Base), yearGround);
    // Weekend columns are written in red.
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("LBL5"))->palette().color(QPalette::WindowText),
             QColor(255, 0, 0));
}

void TestMonthCalendar::rightClickMenu()
{
    MonthCalendarWindow *w = open();
    DayCell *cell = w->cell(cellOf(*w, QDate(2020, 10, 3)));
    bool markedWhileOpen = false;
    // The right-button press opens the menu. The checks after mousePress expect this timer to have
    // run, and the menu to have closed, before that call returns. The lambda records whether the
    // day already showed the focus colour, then closes the menu and triggers the item, so the
    // editor exists afterwards. A QVERIFY inside the lambda returns only from the lambda.
    QTimer::singleShot(50, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->objectName(), QStringLiteral("M_CalMemSet"));
        markedWhileOpen = cell->isEnabled() && cell->background() == MonthCalendarWindow::focusColour();
        QAction *item = menu->findChild<QAction *>(QStringLiteral("mSetCalMem"));
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("设日历备注(如亲友生日)"));
        menu->close();
        item->trigger();
    });
    w->activateWindow();
    QTRY_VERIFY(w->isActiveWindow());
    QTest::mousePress(cell, Qt::RightButton, {}, QPoint(10, 10));
    QVERIFY(markedWhileOpen);
    QVERIFY(cell->isEnabled());
    // CalMemCell keeps the right-clicked day. 3 October 2020 is 八月十七, and cancel stores no note
    // for that key.
    QCOMPARE(CalMemCell(), cell);
    DayNoteEditor *editor = CurrentDayNoteEditor();
    QVERIFY(editor);
    QCOMPARE(editor->currentKey(), QStringLiteral("10-03"));
    editor->chooseLunar(true);
    QCOMPARE(editor->currentKey(), QStringLiteral("八月十七"));
    // Cancel leaves the table alone.
    editor->setNoteText(QStringLiteral("不会保存"));
    editor->cancel();
    QTRY_VERIFY(!CurrentDayNoteEditor());
    QCOMPARE(LoadDayNote(QStringLiteral("八月十七")), QString());
}

void TestMonthCalendar::rightClickKeepsFocusOnTheDay()
{
    MonthCalendarWindow *w = open();
    w->activateWindow();
    QTRY_VERIFY(w->isActiveWindow());
    // Focus starts on the year box, so only the right-click itself can move focus onto the day.
    w->yearBox()->setFocus();
    DayCell *cell = w->cell(cellOf(*w, QDate(2020, 10, 1))); // today
    DayCell *next = w->cell(cellOf(*w, QDate(2020, 10, 2)));
    QList<DayCell *> pinkWhileOpen;
    // While the menu is open, the lambda collects every cell with the focus colour; exactly the
    // clicked one is expected. The menu is then closed with no item chosen.
    QTimer::singleShot(50, this, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (int i = 0; i < kMonthCells; ++i)
                if (w->cell(i)->background() == MonthCalendarWindow::focusColour())
                    pinkWhileOpen << w->cell(i);
            menu->close(); // nothing chosen
        }
    });
    QTest::mousePress(cell, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseRelease(cell, Qt::RightButton, {}, QPoint(10, 10));
    QCOMPARE(pinkWhileOpen, QList<DayCell *>{cell});
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(cell));
    QCOMPARE(cell->background(), MonthCalendarWindow::focusColour());
    QCOMPARE(next->background(), MonthCalendarWindow::whiteColour());
    // Leaving the day gives it back today's colour.
    w->yearBox()->setFocus();
    // The day is today, so losing focus gives it todayColour rather than white.
    QTRY_COMPARE(cell->background(), MonthCalendarWindow::todayColour());
}

void TestMonthCalendar::monthChangeWhileInactive()
{
    MonthCalendarWindow *w = open();
    w->activateWindow();
    QTRY_VERIFY(w->isActiveWindow());
    const int todayCell = cellOf(*w, QDate(2020, 10, 1));
    DayCell *cell = w->cell(todayCell);
    cell->setFocus();
    QTRY_COMPARE(cell->background(), MonthCalendarWindow::focusColour());

    // Another window takes over; the day keeps today's colour, unmarked.
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    QTRY_VERIFY(other.isActiveWindow());
    QCOMPARE(cell->background(), MonthCalendarWindow::todayColour());

    // A month change meanwhile (as the day-note editor's refresh does).
    w->monthBar()->setValue(12);
    QCOMPARE(cell->date(), QDate(2020, 12, 3));
    for (int i = 0; i < kMonthCells; ++i) {
        QVERIFY2(w->cell(i)->background() != MonthCalendarWindow::todayColour(), qPrintable(QString::number(i)));
        QVERIFY2(w->cell(i)->background() != MonthCalendarWindow::focusColour(), qPrintable(QString::number(i)));
    }
    QCOMPARE(cell->background(), MonthCalendarWindow::whiteColour());

    // Back in the window the focused day is marked, and unmarked it is white.
    w->activateWindow();
    QTRY_VERIFY(w->isActiveWindow());
    QTRY_COMPARE(cell->background(), MonthCalendarWindow::focusColour());
    w->yearBox()->setFocus();
    QTRY_COMPARE(cell->background(), MonthCalendarWindow::whiteColour());
}

void TestMonthCalendar::cutTextAsTooltip()
{
    // The long note does not fit its cell. shownToolTip then carries the full note followed by the
    // work-log hint, while toolTip keeps only the hint; the short note fits and gets no shown
    // tooltip.
    QVERIFY(SaveDayNote(QStringLiteral("10-20"), QStringLiteral("妈妈生日，记得提前订好饭店和蛋糕")));
    QVERIFY(SaveDayNote(QStringLiteral("10-21"), QStringLiteral("聚餐")));
    addWork(QDateTime(QDate(2020, 10, 20), QTime(9, 0)), QDateTime(QDate(2020, 10, 20), QTime(18, 0)),
            QStringLiteral("尚未完成"));
    MonthCalendarWindow *w = open();
    DayCell *cut = w->cell(cellOf(*w, QDate(2020, 10, 20)));
    DayCell *fits = w->cell(cellOf(*w, QDate(2020, 10, 21)));
    QCOMPARE(cut->shownToolTip(),
             QStringLiteral("妈妈生日，记得提前订好饭店和蛋糕\n双击打开此天工作记录"));
    QCOMPARE(cut->toolTip(), QStringLiteral("双击打开此天工作记录"));
    QCOMPARE(fits->shownToolTip(), QString());
    // A festival and its note on one line, cut: the whole line.
    DayCell *national = w->cell(cellOf(*w, QDate(2020, 10, 1)));
    QVERIFY(SaveDayNote(QStringLiteral("10-01"), QStringLiteral("全家出游，早上七点出发")));
    // Scrl_Change(0) redraws the month so the note saved just above appears. The tooltip is then
    // the whole third line: the festivals, '；', and the note.
    w->Scrl_Change(0);
    QCOMPARE(national->shownToolTip(), QStringLiteral("中秋节国庆节；全家出游，早上七点出发"));
}

void TestMonthCalendar::screenshot()
{
    addWork(QDateTime(QDate(2020, 10, 12), QTime(9, 0)), QDateTime(QDate(2020, 10, 14), QTime(18, 0)),
            QStringLiteral("部分完成"));
    QVERIFY(SaveDayNote(QStringLiteral("10-20"), QStringLiteral("妈妈生日")));
    QVERIFY(SaveDayNote(QStringLiteral("八月十五"), QStringLiteral("聚餐")));
    MonthCalendarWindow *w = open();
    const QString dir = qEnvironmentVariable("MOSVEL_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        // The picture is saved only when MOSVEL_SCREENSHOT_DIR is set; the short wait lets the
        // window finish painting first.
        QTest::qWait(100);
        w->grab().save(QDir(dir).filePath(QStringLiteral("month-calendar.png")));
    }
    // The window must be at least 616 px wide (7 × 88).
    QVERIFY(w->width() >= 7 * 88);
}

QTEST_MAIN(TestMonthCalendar)
#include "tst_monthcalendar.moc"
