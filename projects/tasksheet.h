#pragma once
// The task outline as plain data: the columns of the task grid by field
// name, one row of cell texts per task, and the operations on the outline
// (add, insert, delete, move, promote, demote, numbering, date rules).
// Rows are counted from 0 for the first task; the window adds its header rows.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace projects {

// "YYYY-MM-DD".
QString DateCellText(const QDate &d);
// The date at the start of a cell ("2024-03-01" or "2024-03-01 00:00:00");
// invalid when there is none.
QDate DateFromCell(const QString &text);
// The whole number a text starts with ("60%" is 60, "" and "abc" are 0).
int LeadingNumber(const QString &text, bool *ok = nullptr);

class TaskSheet {
public:
    TaskSheet() = default;
    TaskSheet(const QStringList &fields, const QStringList &titles);

    QStringList fields;   // field name per column ("" = running number)
    QStringList titles;   // column titles
    QList<QStringList> rows;
    int tabSpaces = 3;

    int count() const { return rows.size(); }
    // Column of a field (exact, case-sensitive); fields.size() when absent.
    int FindColumn(const QString &field) const;
    int numberColumn() const { return fields.indexOf(QString()); }
    QString cell(int row, const QString &field) const;
    void setCell(int row, const QString &field, const QString &text);
    QString cell(int row, int col) const;
    void setCell(int row, int col, const QString &text);
    int level(int row) const;
    // A title cell's two parts: what stands before its first TAB (the
    // indentation and outline number; empty without a TAB) and the title
    // after it, each without blanks around it. The TAB is looked for before
    // anything is trimmed: an empty title's cell ends in it ("2、\t").
    struct TitleParts {
        QString number;
        QString title;
    };
    static TitleParts SplitTitleCell(const QString &titleCell);
    // The title text alone: no indentation, no outline number.
    static QString BareTitle(const QString &titleCell);
    // The task a row is a sub-task of (the nearest row above at a lower
    // level), or -1 for a top-level task.
    int parentRow(int row) const;

    // Opens an empty row at pos (0..count); running numbers stay in place.
    void InsertRow(int pos);
    // A new task at pos (-1 = at the end), dated today, or, where today
    // lies outside its parent task, on its parent's first day; when the rows
    // below become its sub-tasks it spans them. Returns its row.
    int AddTaskRow(int pos, const QDate &today);
    // Removes rows first..last (either order); running numbers stay 1, 2, 3 ...
    void DeleteRows(int first, int last);
    // Moves the block row1..row2 one row up / down, dates untouched. On
    // success returns true and the new first and last rows of the block.
    bool MoveTasksUp(int row1, int row2, bool numbering, int *newFirst = nullptr, int *newLast = nullptr);
    bool MoveTasksDown(int row1, int row2, bool numbering, int *newFirst = nullptr, int *newLast = nullptr);
    void PromoteTasks(int row1, int row2, bool numbering);
    void DemoteTasks(int row1, int row2, bool numbering);
    void FixRowLevel(int row, bool numbering);
    // FixRowLevel's level rule for every row, top to bottom, without
    // renumbering; returns the first row it changed (count() for none).
    int FixLevels();
    // Closes every level gap an operation left (a first task below level 0,
    // a task two or more levels below the task above): each task goes to one
    // level below its own task, the nearest earlier task of a lower level, or
    // to level 0 when it has none, so sub-tasks whose task was deleted or
    // promoted keep their place among each other. Rows above `from` are
    // left as they are. Returns the first row it changed (count() for none).
    int CloseLevelGaps(int from = 0);
    // Rewrites indentation and outline numbers of rows first..last
    // (first < 0: from the first task; last < 0: to the last), counting on
    // from the levels of the rows above first.
    void RenumberOutline(int first, int last, bool numbering);
    static QString OutlinePrefix(const QList<int> &counters, bool numbering);
    // The outline counters after one more row at level lv: a deeper level
    // starts at 1, the same or a higher one counts on and forgets the deeper
    // ones. The counters of the first task start from {0}.
    static void StepCounters(QList<int> &counters, int lv);
    // Whether a title, trimmed, is exactly the outline number of counters
    // ("2、" at the top level, "1.2" below it).
    static bool IsOwnNumber(QStringView title, const QList<int> &counters);
    // A title cell: the indent of its level, the outline number of counters
    // when numbering, then the title.
    QString TitleCell(int lv, QStringView title, const QList<int> &counters, bool numbering) const;
    // The column level() reads.
    int levelColumn() const;
    // Empties every title that is exactly the row's own outline number
    // ("2、" at the top level, "1.2" below it): what an older save stored
    // for a task without a title.
    void ClearNumbersStoredAsTitles();
    // After an edit of "SDAT", "EDAT" or "DNum" in a row: its own end or
    // duration (never before its start, never under one day), then every
    // ancestor widened and every sub-task kept inside its task.
    void RecalcTaskDates(int row, const QString &field);
    void WidenParentDates(int row);
    void ClampChildDates(int row);
    // Widens every task that does not cover its sub-tasks: after rows
    // change their task (promoted, demoted, inserted, deleted).
    void CoverSubTasks();
    // Writes 1, 2, 3 ... into the running-number column.
    void RenumberRows();

private:
    void swapRows(int a, int b);
    // The first row at level 0, any other at most one below the row above;
    // true when the row's level changed.
    bool fixLevel(int row);
    QDate date(int row, const QString &field) const;
    // Writes a row's start, end and duration (only the cells that change).
    void setDates(int row, const QDate &start, const QDate &end);
};

} // namespace projects
