#pragma once
#include "common/grid.h"
#include "stats.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QStackedWidget;
class QToolBox;
class QGroupBox;

namespace finance {

class QQButton;
class RecordEditor;
class ChartPicture;
class VersionCheck;
class ListEditor;

// MF, the bookkeeping main window: a navigation bar on the left and one
// page at a time on the right.
class MF : public QMainWindow {
    Q_OBJECT
public:
    MF();
    ~MF() override;

    // False when the start failed (the user was told what and where): the
    // program ends then.
    bool Form_Load();
    // Navigation: group and item counted from 1.
    void List_ItemClick(int group, int item);
    void CMB_Click(int index);
    void DTP5_Change(int index);
    void QQ3_Click(int index);
    void RefreshRecordList();
    // Every change of the search text undoes the search on display.
    void SKey_Change();
    // The other pages.
    void ShowAccountList();
    void ShowSubjectList();
    void ShowPersonList();
    void QQ0_Click(int index);
    void BalanceStatistics();
    void MonthlyStatistics();
    void CompositionChart();
    // The page shown (frame index), -1 for none.
    int visiblePage() const;
    // Settings entries 52..59 and 81..87 from and to the controls.
    void LoadControlsFromSettings();
    void SaveControlsToSettings();
    // A date picker's value from its entry, or the month's first (even
    // index) or last (odd index) day.
    static QDate StoredDateOrDefault(const QString &text, int index);
    static QString DateText(const QDate &d);

    // Controls, named as the program names them.
    QToolBox *List = nullptr;
    QListWidget *ListGroup[3] = {};
    QStackedWidget *Pages = nullptr;
    QWidget *FRM[8] = {};
    mosvel::RecordGrid *M[8] = {};
    mosvel::RecordGrid *MSF[2] = {};
    QDateEdit *DTP5[8] = {};
    QComboBox *CMB[7] = {};
    QRadioButton *OP33[3] = {};
    QQButton *QQ3[8] = {};
    QLineEdit *SKey = nullptr;
    QLabel *RecCount = nullptr;
    QLabel *LBL[3] = {};
    QPlainTextEdit *THelp = nullptr;
    QQButton *QQ0[13] = {};
    ChartPicture *PIC[2] = {};
    QPointer<RecordEditor> editor;
    QPointer<ListEditor> listEditor[3];
    VersionCheck *versionCheck = nullptr;
    QList<SubjectShare> composition;

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildNavigationBar();
    void buildRecordPage();
    void buildHelpPage();
    void buildListPage(int frame, int grid, int del, int mod, int add);
    void buildBalancePage();
    void buildMonthlyPage();
    void buildCompositionPage();
    void openListEditor(int page, bool modify);
    QWidget *makeFrame(int index);
    void showFrame(int index);
    void storeLeavingWidths();
    void setRecordCount();
    bool m_loaded = false;
    QString m_offeredBook; // a book the settings still name, offered when the start asks for one
    // The failure each chart page last told (monthly, composition): a page
    // is drawn again at every resize and tells it once.
    QString m_chartError[2];
    void ReportChartError(int chart, const QString &error);
    bool m_closing = false;
};

// The navigation bar's groups and items.
QStringList NavigationGroups();
QStringList NavigationItems(int group);

} // namespace finance
