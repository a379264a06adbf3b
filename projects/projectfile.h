#pragma once
// Project files: reading one into a task sheet, writing a sheet back, and
// the numbered files of new projects.
#include "projects/settingsstore.h"
#include "projects/tasksheet.h"

#include <QString>

#include <functional>

namespace projects {

// What a project file keeps about itself besides its tasks.
// The deepest task level a file may hold: far deeper than any plan, yet
// its indent and outline number still fit a title cell.
inline constexpr int kMaxTaskLevel = 99;

struct ProjectValues {
    bool autoNumber = false;
    bool hasSplitBarLeft = false;
    int splitBarLeft = 0;      // twips
    TitleBlock title;
    bool hasDate = false;      // P_Date held a date
    // Rows (1-based) whose stored level was beyond kMaxTaskLevel and was
    // read as one below the row above.
    QList<int> levelFixedRows;
};

// Reads the tasks of a file in their saved order into a sheet laid out by
// the column order, titles indented and numbered. Failures are reported by
// the queries' messages; the sheet then has no rows.
TaskSheet LoadProjectFile(const QString &path, const QStringList &fields, const QStringList &titles,
                          int tabSpaces, ProjectValues *values);

// Says which rows had a level deeper than the outline allows and what was
// done with them.
QString LevelFixedMessage(const QList<int> &rows);

// Writes the rows (in grid order, parents by outline level) and the project
// values into the file, all in one transaction: on failure the file is left
// as it was and error says why.
// rowWritten, when given, runs after each task row is written.
using RowWritten = std::function<void()>;
bool WriteProjectFile(const QString &path, const TaskSheet &sheet, const ProjectValues &values,
                      QString *error = nullptr, const RowWritten &rowWritten = {});

// The save the window runs: the working file is written in place; for
// another target the written file is then copied there as a whole (a
// temporary file renamed over the target), so a failure leaves any old
// target as it was. With no working file the target is made new.
bool SaveProjectFile(const QString &working, const QString &target, const TaskSheet &sheet,
                     const ProjectValues &values, QString *error = nullptr, const RowWritten &rowWritten = {});

// A numbered new-project file (DATA0001.Pro ... DATA1000.Pro in the data
// folder) counts as unnamed.
bool IsScratchName(const QString &name);
QString NumberedProjectPath(int n);
// Picks the name for a new project: the first free number, else the file
// with the oldest last change (lowest number on equal days), which must
// then be removed first (*reuse = true).
QString PickNewProjectName(bool *reuse);
// Copies the template to the picked name. Refuses to replace the open
// project; error says why.
bool MakeNewProjectFile(const QString &openProject, QString *path, QString *error);

} // namespace projects
