#pragma once
// The projects program's named values: its own settings in PAR.DAT and the
// per-project values in the open project file, both in a table 参数 where
// one value takes one row per "|"-separated part. On top: the chart
// colours, the title indent, reopening the last project, the recent-file
// list, the column order of the task grid and the title block.
#include "projects/gantt.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace projects {

// PAR.DAT, the template DATA.Pro and the scratch TEMP.pro in the data folder.
QString SettingsFilePath();
QString TemplateFilePath();
QString ScratchFilePath();

// Creates an empty project file (tables 任务 and 参数). Fails when the file
// exists or cannot be made.
bool CreateProjectFile(const QString &path, QString *error = nullptr);
// Makes the tables of an empty project file in `emptyFile`, an empty file
// such as a write's temporary (platform::WriteTemporary).
bool MakeProjectFileIn(const QString &emptyFile, QString *error = nullptr);
// Creates PAR.DAT with its first-run values and DATA.Pro when missing.
bool EnsureSettingsFile(QString *error = nullptr);
bool EnsureTemplateFile(QString *error = nullptr);

// A value from PAR.DAT (fromSettings) or from the working project file;
// "" when the key has no rows.
QString ReadParam(const QString &key, bool fromSettings);
// Replaces the value in one transaction; false (nothing changed) on failure.
bool WriteParam(const QString &key, const QString &value, bool fromSettings);
// The same on an explicit file.
QString ReadParamIn(const QString &path, const QString &key);
bool WriteParamIn(const QString &path, const QString &key, const QString &value);

// The program-wide values.
// The most spaces the settings window sets for one level of indent.
inline constexpr int kMaxTabSpaces = 20;

struct ProjectSettings {
    ChartColours colours;
    int TabSpaces = 3;   // 1..kMaxTabSpaces
    bool AutoOpen = false;
    QStringList ColumnFields;
    QStringList ColumnTitles;
};
ProjectSettings &Settings();
void LoadSettings();
bool SaveSettings();
void LoadColumnOrder();

// The recent list, newest first (at most 11 kept, 10 shown).
QStringList RecentFiles();
QStringList AddRecentFile(const QString &path);

// The title block of the open project.
struct TitleBlock {
    QString Title = QStringLiteral("标题：项目管理-工作任务列表");
    QString Author, Company, Depart;
    QDate Date;
};
TitleBlock &CurrentTitleBlock();
void ResetTitleBlock(const QDate &today);
// The second title line: "( 编制：… 公司：… 部门：… 日期：YYYY-MM-DD )".
QString TitleBlockSecondLine(const TitleBlock &t);

} // namespace projects
