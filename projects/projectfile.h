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
// the column order, titles indented and numbered, and its values. False,
// with sheet and values untouched and no message, when not every task can
// be read: a missing file, another key, a task or value table without the
// fields the planner reads and writes, a damaged page. error says why.
bool ReadProjectFile(const QString &path, const QStringList &fields, const QStringList &titles, int tabSpaces,
                     TaskSheet *sheet, ProjectValues *values, QString *error = nullptr);
// The same, giving the sheet (no rows when the file cannot be read).
TaskSheet LoadProjectFile(const QString &path, const QStringList &fields, const QStringList &titles,
                          int tabSpaces, ProjectValues *values);

// Says which rows had a level deeper than the outline allows and what was
// done with them.
QString LevelFixedMessage(const QList<int> &rows);

// The state a project file was in when it was loaded or saved: the stamp
// every save leaves in it and the file standing at the path. Another copy of
// the planner that saved the file, or a file put in its place, changes it.
struct ProjectFileState {
    QString identity;
    QString stamp;
    bool operator==(const ProjectFileState &o) const { return identity == o.identity && stamp == o.stamp; }
    bool operator!=(const ProjectFileState &o) const { return !(*this == o); }
};
// Read without a message (an unreadable file gives an empty stamp).
ProjectFileState ReadProjectFileState(const QString &path);

// Writes the rows (in grid order, parents by outline level), the project
// values and a new save stamp into the file, all in one transaction: on
// failure the file is left as it was and error says why. The file needs its
// journal until the transaction ends: the planner's own saves go through
// SaveProjectFile, which writes a copy.
// rowWritten, when given, runs after each task row is written.
using RowWritten = std::function<void()>;
bool WriteProjectFile(const QString &path, const TaskSheet &sheet, const ProjectValues &values,
                      QString *error = nullptr, const RowWritten &rowWritten = {});

// The save the window runs: the working file is saved in place as a whole
// new file (a copy of it beside it, with the project written in, renamed
// over it: the file alone is whole at every moment, and keeps its mode); for
// another target the saved file is then copied there as a whole (a
// temporary file renamed over the target), so a failure leaves any old
// target as it was. With no working file the target is made new.
// workingWritten, when given, tells whether the working file was written,
// also when the copy to the target then failed.
bool SaveProjectFile(const QString &working, const QString &target, const TaskSheet &sheet,
                     const ProjectValues &values, QString *error = nullptr, const RowWritten &rowWritten = {},
                     bool *workingWritten = nullptr);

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
