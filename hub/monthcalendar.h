#pragma once
#include "monthcalendarmodel.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QMenu;
class QScrollBar;

namespace mosvel::hub {

// One day cell of the month window (Txt(0..41)): three lines of text (day
// number, lunar month and day, festivals and note) on a coloured ground.
class DayCell : public QWidget {
    Q_OBJECT
public:
    DayCell(int index, QWidget *parent);
    int index() const { return m_index; }
    QString text() const { return m_text; }
    void setText(const QString &text);
    bool isBold() const { return m_bold; }
    void setBold(bool bold);
    QColor background() const { return m_background; }
    void setBackground(const QColor &colour);
    void setTextColour(const QColor &colour);
    QDate date() const { return m_date; }
    void setDate(const QDate &date) { m_date = date; }
    // What the cell's tooltip shows: the whole of a line the cell cuts, then
    // the cell's own tooltip (the open work-log hint).
    QString shownToolTip() const;

signals:
    void focusGained(DayCell *cell);
    void focusLost(DayCell *cell);
    void rightPressed(DayCell *cell, const QPoint &globalPos);
    void doubleClicked(DayCell *cell);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    QFont paintFont() const;
    int m_index;
    QString m_text;
    bool m_bold = false;
    QColor m_background{Qt::white};
    QColor m_textColour;
    QDate m_date;
};

// The window "日历": one Gregorian month as a wall calendar with lunar
// dates, festivals, day notes and the days of open work-log records.
class MonthCalendarWindow : public QWidget {
    Q_OBJECT
public:
    explicit MonthCalendarWindow(QWidget *parent = nullptr);
    ~MonthCalendarWindow() override;

    // Opening steps: the current year and month (platform::now()), today's
    // lunar date, centred. Called when the window is first shown.
    void openAtToday();
    // Clears the cells and fills them for the month.
    void FillMonth(int year, int month);
    // Handler of both scroll bars (0 year, 1 month); also refreshes the
    // window after a note was saved.
    void Scrl_Change(int index);

    QScrollBar *yearBar() const { return m_yearBar; }
    QScrollBar *monthBar() const { return m_monthBar; }
    QLineEdit *yearBox() const { return m_yearBox; }
    QLineEdit *monthBox() const { return m_monthBox; }
    DayCell *cell(int i) const { return m_cells.value(i); }
    QLabel *todayLabel() const { return m_todayLabel; }
    int year() const;
    int month() const;

    // Colours of the cells.
    static QColor whiteColour() { return QColor(255, 255, 255); }
    static QColor outsideColour() { return QColor(230, 230, 230); }
    static QColor todayColour() { return QColor(192, 192, 192); }
    static QColor focusColour() { return QColor(255, 128, 255); }

signals:
    // A bold day (open work-log records) was double-clicked. Unconnected,
    // the window starts the work-log program's list.
    void workLogRequested(const QDate &day);

private:
    void onFocusGained(DayCell *cell);
    void onFocusLost(DayCell *cell);
    void onRightPressed(DayCell *cell, const QPoint &globalPos);
    void onDoubleClicked(DayCell *cell);

    QScrollBar *m_yearBar = nullptr;
    QScrollBar *m_monthBar = nullptr;
    QLineEdit *m_yearBox = nullptr;
    QLineEdit *m_monthBox = nullptr;
    QLabel *m_todayLabel = nullptr;
    QList<DayCell *> m_cells;
    QColor m_focusKept; // a cell's ground before the focus highlight
    QPointer<DayCell> m_markedCell; // the cell showing the focus highlight now
};

// The one month window: shows it (opening it at today the first time) and
// brings it to the front; an open window keeps its month.
MonthCalendarWindow *ShowMonthCalendar();
// The open month window, or nullptr.
MonthCalendarWindow *CurrentMonthCalendar();

// The day menu M_CalMemSet with its one item mSetCalMem
// ("设日历备注(如亲友生日)"), for the hub's hidden PopMenu to own. Without
// SetCalMemMenu the month window makes its own.
QMenu *CreateCalMemMenu(QWidget *parent);
void SetCalMemMenu(QMenu *menu);
// The day cell the menu was opened on (CalMemCell).
DayCell *CalMemCell();
void SetCalMemCell(DayCell *cell);
// mSetCalMem: opens the day-note editor for CalMemCell's day.
void mSetCalMem_Click();

} // namespace mosvel::hub
