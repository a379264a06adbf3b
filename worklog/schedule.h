#pragma once
#include <QDateTime>
#include <QWidget>

#include <array>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabBar;
class ZButton;

namespace mosvel {

class RecordGrid;

// The record the editor works on: 0 new, positive modify, negative view the
// record of the absolute value. One value for the whole program.
extern qint64 EditWorkID;

// The work log's list window "工作安排": records of 工作记录 whose span
// touches the date range, by status tab.
class Schedule : public QWidget {
    Q_OBJECT
public:
    explicit Schedule(QWidget *parent = nullptr);
    ~Schedule() override;

    // The list window of this program while it exists.
    static Schedule *instance();

    // Start-up after the guard: opens the editor first when the command line
    // named a record, places the window and fills the range boxes and list.
    void Form_Load(bool hasCommandLineId, qint64 commandLineId);

    // Fills the list from the current tab and range (the tab strip's click).
    void RefreshWorkList();
    void ShowWorkLog(RecordGrid *grid, const QString &status, const QDateTime &from, const QDateTime &to,
                     const QString &table);
    void FillDateCombo(QComboBox *box, bool isStart, const QString &table);
    // Opens the record editor for EditWorkID, hiding this window.
    void OpenEditor();

    void ZB_MouseDown(int index);

    QTabBar *SST = nullptr;
    QComboBox *SD = nullptr;
    QComboBox *ED = nullptr;
    std::array<QRadioButton *, 4> Op{};
    std::array<ZButton *, 7> ZB{};
    QLineEdit *SKey = nullptr;
    RecordGrid *MSF = nullptr;

signals:
    // Closing the list ends the program.
    void programEnds();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Op_Click(int index);
    void buildControls();
};

} // namespace mosvel
