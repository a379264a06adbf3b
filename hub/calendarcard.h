#pragma once
#include <QWidget>

class QLabel;

namespace mosvel {
class RecordGrid;
}

namespace mosvel::hub {

// Card 7 of the main window: the coming days from today on, one row each,
// with weekday, lunar month and day, festivals and day note. Double-clicking
// the note column opens the day-note editor, any other column the month
// calendar. Sized for the card area (224 × 270 pixels).
class CalendarCard : public QWidget {
    Q_OBJECT
public:
    explicit CalendarCard(QWidget *parent = nullptr);

    // The card's grid (MSF(7)): columns "", "日期", "周", "农历", "节日", "备注";
    // grid rows 0 (field names) and 1 (titles) are fixed, days follow.
    RecordGrid *grid() const { return m_grid; }
    // Rebuilds the rows for as many days as fit, from today (platform::now()).
    void FillCalendarCard();
    // Stores the column widths under "列宽：MF.MSF(7)" (the main window does
    // this when it closes).
    void SaveColumnWidths();
    // Number of data rows that fit under the title row.
    int visibleRowCount() const;

signals:
    // A row was double-clicked outside the note column (the month window
    // opens unless the host connected this to do it itself).
    void monthCalendarRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onDoubleClick();
    void applyColumnWidths();

    RecordGrid *m_grid = nullptr;
    bool m_widthsApplied = false;
    int m_filledRows = -1;
};

// The clock label: shows it with the current texts, or hides it and leaves
// its caption as it was.
void ShowClockLabel(QLabel *label, bool show);

} // namespace mosvel::hub
