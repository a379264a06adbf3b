#pragma once
#include <QWidget>

#include <array>

class QLineEdit;
class QRadioButton;
class QTabBar;
class ZButton;

namespace mosvel {

class RecordGrid;

// The timer the editor works on; 0 a new one. One value for the program.
extern qint64 EditTimerID;

// The timers program's list window "Mosvel定时设置列表": timers of 定时器 by
// due period (tabs) and kind (options).
class MF : public QWidget {
    Q_OBJECT
public:
    explicit MF(QWidget *parent = nullptr);
    ~MF() override;
    static MF *instance();

    // Start-up after the guard: opens the editor first when the command line
    // named a timer, places the window and shows tab 0.
    void Form_Load(bool hasCommandLineId, qint64 commandLineId);

    // The list refresh other windows call (tab strip's click).
    void SST_Click(int previousTab = 0);
    void DispTimerMSF(RecordGrid *grid);
    void OpenEditor();
    void ZB_MouseDown(int index);

    QTabBar *SST = nullptr;
    std::array<QRadioButton *, 3> Op{};
    std::array<ZButton *, 6> ZB{};
    QLineEdit *SKey = nullptr;
    RecordGrid *MSF = nullptr;

signals:
    // Closing the list ends the program.
    void programEnds();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void importRecords();
};

} // namespace mosvel
