#pragma once
// The project window MF: the task grid beside the day-by-day chart, the
// statistics page and the help page, with the menus and buttons that open,
// make, save and export projects and run the outline operations.
#include "projects/gantt.h"
#include "projects/ganttview.h"
#include "projects/projectfile.h"
#include "projects/statistics.h"
#include "projects/tasksheet.h"

#include "common/grid.h"
#include "common/filedialog.h"

#include <QDate>
#include <QImage>
#include <QMainWindow>
#include <QTimer>

#include <array>
#include <optional>

class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTextBrowser;
class ZButton;

namespace projects {

// The statistics chart area: keeps the last drawing until the next refresh.
class StatChart : public QWidget {
    Q_OBJECT
public:
    explicit StatChart(QWidget *parent = nullptr);
    void draw(const QList<PersonTasks> &people, const ChartColours &colours);
    const QImage &image() const { return m_image; }
    ChartArea area() const;
protected:
    void paintEvent(QPaintEvent *event) override;
private:
    QImage m_image;
};

class ProjectWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ProjectWindow(QWidget *parent = nullptr);

    // Start-up: settings, splitter, recent list, reopening the last project.
    void Form_Load(const QString &commandLineFile = QString());
    // The command dispatcher of the buttons and menus.
    void Com_Click(int index);
    bool OpenProject(QString path);
    bool SaveProject(QString name);
    void NewProject();
    void OpenRecent(int index);
    void Export();
    void RefreshStatistics();

    // Cell editors.
    void MSF_DblClick();
    void closeEditors();

    // Today's date moved on (the window checks the clock once a minute).
    void checkToday();

    // What tests and the settings windows reach.
    TaskSheet &sheet() { return m_sheet; }
    mosvel::RecordGrid *taskGrid() const { return m_msf[0]; }
    mosvel::RecordGrid *statGrid() const { return m_msf[1]; }
    GanttView *chartView() const { return m_mtf; }
    StatChart *statChart() const { return m_pg; }
    QLabel *fileLabel() const { return m_lfile; }
    QCheckBox *numberingBox() const { return m_chk; }
    QLineEdit *textEditor() const { return m_tt; }
    QSpinBox *stepEditor() const { return m_vs; }
    QDateEdit *dateEditor() const { return m_dtp; }
    QDateEdit *rangePicker(int i) const { return m_dp[size_t(i)]; }
    QTabWidget *pages() const { return m_sst; }
    QLabel *chartTitle(int i) const { return m_gt[size_t(i)]; }
    mosvel::CommonDialog &dialog() { return m_comm; }
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    QString projectPath() const;
    int splitBarLeft() const;
    void setSplitBarLeft(int twips);
    QList<QAction *> recentActions() const { return m_nearFile; }

    // After the settings windows change things.
    void applyAppearance(bool coloursChanged, bool indentChanged);
    void showTitleBlock();
    // fitColumns: fit every column to its texts, however long the list.
    void showSheet(bool fitColumns = false);
    void rebuildChart();
    // Selects task rows first..last (0-based) in the grid.
    void selectTasks(int first, int last, int col = -1);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPage0(QWidget *page);
    void buildPage1(QWidget *page);
    void buildPage2(QWidget *page);
    void buildMenus();
    void SST_Click();
    void showRecentFiles(const QStringList &list);
    void setFile(const QString &path);
    void writeRow(int row);
    void editedRows(const TaskSheet &before);
    // Writes the value of the duration, state or date editor into the cell
    // being edited, the date rules applied from the rows as the editor found them.
    void applyEditorValue(const QString &text, bool recalcDates);
    bool askToSave();
    void alignChartRows();
    // False when the working file changed since it was loaded or saved here
    // and the user does not want it written over.
    bool mayWriteOver(const QString &working);
    bool noProject() const;
    int editRowTask() const { return m_editRow - m_msf[0]->FixedRows(); }
    QString editField() const;

    TaskSheet m_sheet;
    ProjectValues m_values;
    ProjectFileState m_loadedState;   // of the working file, as loaded or last saved
    bool m_modified = false;
    bool m_saving = false;
    int m_editRow = -1, m_editCol = -1;
    // The task rows as they stood when the duration, state or date editor
    // opened: each value it takes is worked out from them, so the values
    // passed on the way to the one the user ends with (the "1" of "14", a
    // year typed before its month and day) leave no trace on any task.
    std::optional<QList<QStringList>> m_editBase;
    bool m_editBaseModified = false; // the project's state of change then
    QDate m_shownToday;
    QTimer m_dayTimer;
    mosvel::CommonDialog m_comm;

    QTabWidget *m_sst = nullptr;
    std::array<mosvel::RecordGrid *, 2> m_msf{};
    GanttView *m_mtf = nullptr;
    QSplitter *m_split = nullptr;
    QLabel *m_lfile = nullptr;
    QLabel *m_ltit = nullptr;
    QLabel *m_lmem = nullptr;
    QCheckBox *m_chk = nullptr;
    QLineEdit *m_tt = nullptr;
    QSpinBox *m_vs = nullptr;
    QDateEdit *m_dtp = nullptr;
    std::array<QDateEdit *, 2> m_dp{};
    std::array<QLabel *, 2> m_gt{};
    StatChart *m_pg = nullptr;
    QTextBrowser *m_help = nullptr;
    QList<QAction *> m_nearFile;
};

} // namespace projects
