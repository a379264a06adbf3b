#include "projects/projectfile.h"
#include "projects/dbaccess.h"

#include "common/database.h"
#include "platform/dbcopy.h"
#include "platform/filekey.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/sqldb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

namespace projects {

namespace sql = platform::sql;

namespace {

// The 参数 value every save renews.
const QString kStampKey = QStringLiteral("SaveStamp");

QString valueText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QDateTime)
        return DateCellText(v.toDateTime().date());
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
    }
    return v.toString();
}

QDate valueDate(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return DateFromCell(v.toString());
}

bool writeParams(sql::Connection &c, const QString &key, const QString &value, QString *error)
{
    if (!c.exec(QStringLiteral("DELETE FROM 参数 WHERE Var=?"), {key}).ok)
        return false;
    if (value.isEmpty())
        return true;
    for (const QString &part : value.split(QLatin1Char('|'))) {
        const sql::Result r = c.exec(QStringLiteral("INSERT INTO 参数 (Var, Con) VALUES (?, ?)"), {key, part});
        if (!r.ok) {
            if (error)
                *error = r.error;
            return false;
        }
    }
    return true;
}

bool writeInto(sql::Connection &c, const TaskSheet &sheet, const ProjectValues &values, QString *error,
               const RowWritten &rowWritten)
{
    sql::Result r = c.exec(QStringLiteral("DELETE FROM 任务"));
    if (!r.ok) {
        if (error)
            *error = r.error;
        return false;
    }
    const int numberCol = sheet.numberColumn();
    // Each column is found once, not once for each row.
    const auto column = [&sheet](const char *field) { return sheet.FindColumn(QLatin1String(field)); };
    const int titleCol = column("Tit"), startCol = column("SDAT"), daysCol = column("DNum"),
              doneCol = column("Stu"), whoCol = column("Exc"), resourceCol = column("Res"), noteCol = column("Mem");
    const QString insert = QStringLiteral("INSERT INTO 任务 (Cls, PID, Tit, Exc, Res, Mem, DNum, Stu, SDAT, ORD) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    QList<qint64> lastIdAtLevel;
    for (int row = 0; row < sheet.count(); ++row) {
        const int lv = sheet.level(row);
        qint64 pid = 0;
        if (row > 0 && lv > 0 && lv - 1 < lastIdAtLevel.size())
            pid = lastIdAtLevel[lv - 1];
        const QDate start = DateFromCell(sheet.cell(row, startCol));
        const int ord = numberCol >= 0 ? LeadingNumber(sheet.cell(row, numberCol)) : row + 1;
        r = c.exec(insert,
                   {lv, pid, TaskSheet::BareTitle(sheet.cell(row, titleCol)), sheet.cell(row, whoCol),
                    sheet.cell(row, resourceCol), sheet.cell(row, noteCol), LeadingNumber(sheet.cell(row, daysCol)),
                    LeadingNumber(sheet.cell(row, doneCol)),
                    start.isValid() ? QVariant(DateCellText(start) + QStringLiteral(" 00:00:00")) : QVariant(),
                    ord});
        if (!r.ok) {
            if (error)
                *error = r.error;
            return false;
        }
        while (lastIdAtLevel.size() <= lv)
            lastIdAtLevel << 0;
        lastIdAtLevel[lv] = r.lastInsertId;
        if (rowWritten)
            rowWritten();
    }
    const TitleBlock &t = values.title;
    const QList<QPair<QString, QString>> params = {
        {QStringLiteral("AutoNumber"), values.autoNumber ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("SplitBarLeft"), QString::number(values.splitBarLeft)},
        {QStringLiteral("P_Tit"), t.Title},
        {QStringLiteral("P_Author"), t.Author},
        {QStringLiteral("P_Company"), t.Company},
        {QStringLiteral("P_Depart"), t.Depart},
        {QStringLiteral("P_Date"), t.Date.toString(QStringLiteral("yyyy-MM-dd"))},
    };
    for (const auto &p : params)
        if (!writeParams(c, p.first, p.second, error))
            return false;
    // Tells a copy of the planner that loaded the file before this save
    // that it is no longer what that copy shows.
    return writeParams(c, kStampKey, QUuid::createUuid().toString(QUuid::WithoutBraces), error);
}

} // namespace

namespace {

// The fields of a table, as PRAGMA table_info gives them.
QStringList fieldsOf(sql::Connection &c, const QString &table, QString *error)
{
    const sql::Result r = c.exec(QStringLiteral("PRAGMA table_info(") + mosvel::QuoteIdentifier(table) + ')');
    QStringList names;
    for (const QVariantList &row : r.rows)
        names << row.value(1).toString();
    if (!r.ok && error)
        *error = r.error;
    return names;
}

// The fields a save writes and a load reads must all be there: a file whose
// task table is another one's would otherwise open empty, and its next save
// would replace rows it never showed.
bool hasProjectTables(sql::Connection &c, QString *error)
{
    const QList<QPair<QString, QStringList>> needed = {
        {QStringLiteral("任务"),
         {"ID", "Cls", "PID", "Tit", "Exc", "Res", "Mem", "DNum", "Stu", "SDAT", "ORD"}},
        {QStringLiteral("参数"), {"Var", "Con"}},
    };
    for (const auto &table : needed) {
        const QStringList have = fieldsOf(c, table.first, error);
        for (const QString &f : table.second)
            if (!have.contains(f, Qt::CaseInsensitive)) {
                if (error && error->isEmpty())
                    *error = QStringLiteral("table %1 has no field %2").arg(table.first, f);
                return false;
            }
    }
    return true;
}

// Every value of 参数, the parts of one name joined by "|" in their order.
bool readValues(sql::Connection &c, QHash<QString, QString> *values, QString *error)
{
    const sql::Result r = c.exec(QStringLiteral("SELECT Var, Con FROM 参数 ORDER BY ID"));
    if (!r.ok) {
        if (error)
            *error = r.error;
        return false;
    }
    for (const QVariantList &row : r.rows) {
        const QString key = row.value(0).toString();
        const QString part = row.value(1).toString();
        auto it = values->find(key);
        if (it == values->end())
            values->insert(key, part);
        else
            *it += QLatin1Char('|') + part;
    }
    return true;
}

// Reads the task rows into the sheet's cells as the engine steps them. Each
// field's kind of cell is decided once and each column found once by name;
// texts and whole numbers are read as stored, a start date as written,
// without the local-time conversion a date-time value costs. The cells that
// repeat from task to task (levels, durations, states, dates, a parent's ID)
// share one text, and each title gets its indent and outline number as its
// row is read, so a plan of ten thousand tasks costs its rows and no more.
class TaskRowReader {
public:
    TaskRowReader(TaskSheet &sheet, bool numbering, QList<int> &levelFixedRows)
        : m_sheet(sheet), m_numbering(numbering), m_levelFixedRows(levelFixedRows),
          m_titleCol(sheet.FindColumn(QStringLiteral("Tit"))), m_levelCol(sheet.levelColumn())
    {
        for (const QString &f : sheet.fields)
            m_cellOf << cellKind(f);
    }

    bool read(const sql::RowView &row)
    {
        if (m_columnOf.isEmpty())
            findColumns(row);
        QStringList cells(m_cellOf.size());
        QString *cell = cells.data();
        // A level beyond kMaxTaskLevel cannot be drawn (its indent and
        // outline number alone would take all memory): it is read as one
        // below the row above, where the outline can hold it.
        const int stored = std::max(0, whole(row, m_cls, nullptr));
        const int level = stored > kMaxTaskLevel ? std::min(m_previousLevel + 1, kMaxTaskLevel) : stored;
        if (level != stored)
            m_levelFixedRows << int(m_sheet.rows.size() + 1);
        m_previousLevel = level;
        // The start date, read once: the start and end cells both need it.
        const QDate start = startDate(row, m_sdat);
        for (int i = 0; i < m_cellOf.size(); ++i)
            cell[i] = cellText(row, i, level, stored, start);
        numberTitle(cells);
        m_sheet.rows << std::move(cells);
        return true;
    }

private:
    enum class Cell { RowNumber, Percent, Start, End, Title, Level, Stored, Empty };
    // Numbers below this are made once and shared by every cell showing them.
    static constexpr qint64 kSharedNumbers = 1024;

    static Cell cellKind(const QString &f)
    {
        if (f.isEmpty())
            return Cell::RowNumber;
        if (f == QLatin1String("Stu"))
            return Cell::Percent;
        if (f == QLatin1String("SDAT"))
            return Cell::Start;
        if (f == QLatin1String("EDAT"))
            return Cell::End;
        if (f == QLatin1String("Tit"))
            return Cell::Title;
        if (f == QLatin1String("Cls"))
            return Cell::Level;
        if (f == QLatin1String("ID") || f == QLatin1String("PID") || f == QLatin1String("DNum")
            || f == QLatin1String("Exc") || f == QLatin1String("Res") || f == QLatin1String("Mem"))
            return Cell::Stored;
        return Cell::Empty;
    }

    void findColumns(const sql::RowView &row)
    {
        for (const QString &f : m_sheet.fields)
            m_columnOf << (f.isEmpty() ? -1 : row.columnIndex(f));
        m_cls = row.columnIndex(QStringLiteral("Cls"));
        m_sdat = row.columnIndex(QStringLiteral("SDAT"));
        m_dnum = row.columnIndex(QStringLiteral("DNum"));
        m_lastWhole.resize(row.count());
        m_lastText.resize(row.count());
    }

    QString cellText(const sql::RowView &row, int i, int level, int stored, const QDate &start)
    {
        const int column = m_columnOf.at(i);
        switch (m_cellOf.at(i)) {
        case Cell::RowNumber:
            return wholeText(m_sheet.rows.size() + 1);
        case Cell::Percent:
            return percentText(row, column);
        case Cell::Start:
            return dateText(column == m_sdat ? start : startDate(row, column));
        case Cell::End: {
            // Derived from start and duration; a stored end is ignored.
            bool ok = false;
            const int days = whole(row, m_dnum, &ok);
            return start.isValid() && ok ? dateText(start.addDays(days - 1)) : QString();
        }
        case Cell::Title:
            // numberTitle puts the indent and outline number in front.
            return text(row, column);
        case Cell::Level:
            return level == stored ? text(row, column) : numberText(level, -1);
        case Cell::Stored:
            return sharedWithRowAbove(text(row, column), column);
        case Cell::Empty:
            break;
        }
        return QString();
    }

    QString text(const sql::RowView &row, int column)
    {
        if (column < 0)
            return QString();
        QString s;
        qint64 n;
        if (row.storedText(column, &s))
            return s;
        if (row.storedWhole(column, &n))
            return numberText(n, column);
        return valueText(row.value(column));
    }

    int whole(const sql::RowView &row, int column, bool *ok)
    {
        qint64 n;
        if (column >= 0 && row.storedWhole(column, &n)) {
            if (ok)
                *ok = true;
            return int(std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        }
        return LeadingNumber(text(row, column), ok);
    }

    static QDate startDate(const sql::RowView &row, int column)
    {
        QDate d;
        QTime t;
        if (column < 0)
            return QDate();
        if (row.storedDateTime(column, &d, &t))
            return d;
        return valueDate(row.value(column));
    }

    // A whole number's text: small ones shared by all, a larger one shared
    // with the row above when it holds the same in that column (the
    // sub-tasks of one task share their parent's ID).
    QString numberText(qint64 n, int column)
    {
        if (n >= 0 && n < kSharedNumbers) {
            if (m_numbers.isEmpty())
                m_numbers.resize(kSharedNumbers);
            QString &t = m_numbers[n];
            if (t.isNull())
                t = wholeText(n);
            return t;
        }
        if (column < 0 || column >= m_lastWhole.size())
            return wholeText(n);
        LastWhole &last = m_lastWhole[column];
        if (last.text.isNull() || last.value != n) {
            last.value = n;
            last.text = wholeText(n);
        }
        return last.text;
    }

    // QString::number(n), written directly: every task has an ID and a
    // running number of its own.
    static QString wholeText(qint64 n)
    {
        char16_t digits[24];
        int at = 24;
        quint64 v = n < 0 ? 0 - quint64(n) : quint64(n);
        do {
            digits[--at] = char16_t(u'0' + v % 10);
            v /= 10;
        } while (v > 0);
        if (n < 0)
            digits[--at] = u'-';
        return QString(reinterpret_cast<const QChar *>(digits + at), 24 - at);
    }

    // A text equal to the row above's in the same column (the same people on
    // task after task) is kept once.
    QString sharedWithRowAbove(QString text, int column)
    {
        if (column < 0 || column >= m_lastText.size())
            return text;
        QString &last = m_lastText[column];
        if (text == last && text.isNull() == last.isNull())
            return last;
        last = text;
        return text;
    }

    // The state with its "%".
    QString percentText(const sql::RowView &row, int column)
    {
        qint64 n;
        if (column >= 0 && row.storedWhole(column, &n) && n >= 0 && n < kSharedNumbers) {
            if (m_percents.isEmpty())
                m_percents.resize(kSharedNumbers);
            QString &t = m_percents[n];
            if (t.isNull())
                t = QString::number(n) + QLatin1Char('%');
            return t;
        }
        return text(row, column) + QLatin1Char('%');
    }

    // A plan's dates fall on far fewer days than it has tasks: each day's
    // text is kept in the slot of its day number, so the days of a year or
    // so are each written once.
    QString dateText(const QDate &d)
    {
        if (!d.isValid())
            return QString();
        if (m_dates.isEmpty())
            m_dates.resize(kDateSlots);
        const qint64 day = d.toJulianDay();
        DateSlot &slot = m_dates[day & (kDateSlots - 1)];
        if (slot.text.isNull() || slot.day != day) {
            slot.day = day;
            slot.text = DateCellText(d);
        }
        return slot.text;
    }

    // The title cell as the window's numbering writes it: a title that is
    // only its own outline number (what an older save stored for a task
    // without a title) is emptied, then the indent and number go in front of
    // the title after its first TAB.
    void numberTitle(QStringList &cells)
    {
        if (m_titleCol >= cells.size())
            return;
        const int lv = std::max(0, LeadingNumber(cells.value(m_levelCol)));
        TaskSheet::StepCounters(m_counters, lv);
        QString &t = cells[m_titleCol];
        if (TaskSheet::IsOwnNumber(t, m_counters))
            t = QString();
        const qsizetype tab = t.indexOf(QLatin1Char('\t'));
        const QStringView title = (tab < 0 ? QStringView(t) : QStringView(t).mid(tab + 1)).trimmed();
        if (lv == 0 && !m_numbering && title.size() == t.size())
            return;
        t = m_sheet.TitleCell(lv, title, m_counters, m_numbering);
    }

    static constexpr qint64 kDateSlots = 512;
    struct DateSlot {
        qint64 day = 0;
        QString text;
    };
    struct LastWhole {
        qint64 value = 0;
        QString text;
    };

    TaskSheet &m_sheet;
    const bool m_numbering;
    QList<int> &m_levelFixedRows;
    const int m_titleCol, m_levelCol;
    QList<Cell> m_cellOf;
    QList<int> m_columnOf;
    int m_cls = -1, m_sdat = -1, m_dnum = -1;
    int m_previousLevel = -1;
    QList<int> m_counters{0};
    QList<QString> m_numbers, m_percents;
    QList<LastWhole> m_lastWhole;
    QList<QString> m_lastText;
    QList<DateSlot> m_dates;
};

} // namespace

bool ReadProjectFile(const QString &path, const QStringList &fields, const QStringList &titles, int tabSpaces,
                     TaskSheet *sheetOut, ProjectValues *values, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no project file"));
    mosvel::Connection c = mosvel::OpenConnection(ProjectDb(path), true);
    if (!c)
        return fail(QStringLiteral("cannot open the project file"));
    QString why;
    QHash<QString, QString> params;
    if (!hasProjectTables(*c, &why) || !readValues(*c, &params, &why))
        return fail(why);
    TaskSheet sheet(fields, titles);
    sheet.tabSpaces = tabSpaces;
    ProjectValues v;
    if (values)
        v = *values;
    v.autoNumber = LeadingNumber(params.value(QStringLiteral("AutoNumber"))) != 0;
    const QString split = params.value(QStringLiteral("SplitBarLeft"));
    v.hasSplitBarLeft = !split.isEmpty();
    if (v.hasSplitBarLeft)
        v.splitBarLeft = LeadingNumber(split);
    v.title.Title = params.value(QStringLiteral("P_Tit"));
    v.title.Author = params.value(QStringLiteral("P_Author"));
    v.title.Company = params.value(QStringLiteral("P_Company"));
    v.title.Depart = params.value(QStringLiteral("P_Depart"));
    const QDate d = DateFromCell(params.value(QStringLiteral("P_Date")));
    v.hasDate = d.isValid();
    if (d.isValid())
        v.title.Date = d;

    v.levelFixedRows.clear();
    TaskRowReader reader(sheet, v.autoNumber, v.levelFixedRows);
    // A damaged page fails the step that reaches it: then nothing is shown.
    const sql::Result r = c->forEachRow(QStringLiteral("SELECT * FROM 任务 ORDER BY ORD"), {},
                                        [&reader](const sql::RowView &row) { return reader.read(row); });
    if (!r.ok)
        return fail(r.error);
    if (sheetOut)
        *sheetOut = std::move(sheet);
    if (values)
        *values = v;
    return true;
}

TaskSheet LoadProjectFile(const QString &path, const QStringList &fields, const QStringList &titles, int tabSpaces,
                          ProjectValues *values)
{
    TaskSheet sheet(fields, titles);
    sheet.tabSpaces = tabSpaces;
    ReadProjectFile(path, fields, titles, tabSpaces, &sheet, values);
    return sheet;
}

QString LevelFixedMessage(const QList<int> &rows)
{
    QStringList shown;
    for (int i = 0; i < rows.size() && i < 10; ++i)
        shown << QString::number(rows.at(i));
    return QStringLiteral("项目文件中第") + shown.join(QStringLiteral("、")) + (rows.size() > 10 ? QStringLiteral("等") : QString())
        + QStringLiteral("行任务的级别超过") + QString::number(kMaxTaskLevel)
        + QStringLiteral("级，无法显示，已改为上一行任务的下一级。");
}

ProjectFileState ReadProjectFileState(const QString &path)
{
    ProjectFileState state;
    state.identity = platform::fileIdentity(path);
    if (state.identity.isEmpty())
        return state;
    mosvel::Connection c = mosvel::OpenConnection(ProjectDb(path), true);
    if (!c)
        return state;
    const sql::Result r = c->exec(QStringLiteral("SELECT Con FROM 参数 WHERE Var=? ORDER BY ID"), {kStampKey});
    if (r.ok && r.count() > 0)
        state.stamp = r.value(0, 0).toString();
    return state;
}

namespace {

// The rows, values and stamp in one transaction of the connection.
bool writeProject(sql::Connection &c, const TaskSheet &sheet, const ProjectValues &values, QString *error,
                  const RowWritten &rowWritten)
{
    QString err;
    sql::Transaction tx(c);
    if (!tx.active()) {
        *error = tx.error();
        return false;
    }
    if (!writeInto(c, sheet, values, &err, rowWritten) || !tx.commit()) {
        *error = err.isEmpty() ? tx.error() : err;
        return false;
    }
    return true;
}

} // namespace

bool WriteProjectFile(const QString &path, const TaskSheet &sheet, const ProjectValues &values, QString *error,
                      const RowWritten &rowWritten)
{
    if (path.isEmpty() || !QFile::exists(path)) {
        if (error)
            *error = QStringLiteral("no project file");
        return false;
    }
    mosvel::Connection c = mosvel::OpenConnection(ProjectDb(path), true);
    if (!c) {
        if (error)
            *error = QStringLiteral("cannot open the project file");
        return false;
    }
    QString err;
    const bool ok = writeProject(*c, sheet, values, &err, rowWritten);
    if (!ok && error)
        *error = err;
    return ok;
}

namespace {

// The copy beside the working file: all the file holds (values and tables
// this version does not write too), then the project written into it. It
// takes the file's salt and key, so it opens as the file does and costs no
// key derivation. Nobody reads it before it is whole, and it is synced
// before it takes the name, so its own journal and syncs would only slow
// the save down.
bool writeWholeCopy(sql::Connection &source, const QString &sourcePath, const QString &copyPath,
                    const TaskSheet &sheet, const ProjectValues &values, QString *error,
                    const RowWritten &rowWritten)
{
    const QByteArray passphrase = mosvel::DatabaseKey(ProjectDb(sourcePath));
    const QByteArray likeSource = sql::keyLikeFile(sourcePath, passphrase);
    // Closed as this returns: the engine lets go of the copy before it moves.
    auto copy = sql::Connection::open(copyPath, likeSource.isEmpty() ? passphrase : likeSource, error);
    if (!copy || !copy->exec(QStringLiteral("PRAGMA synchronous=OFF")).ok
        || !sql::copyDatabaseInto(source.handle(), copy->handle(), error))
        return false;
    // After the copy: a file an older version left in write-ahead mode comes
    // out of it here too, so the copy is one file.
    const sql::Result mode = copy->exec(QStringLiteral("PRAGMA journal_mode=MEMORY"));
    if (!mode.ok || mode.value(0, 0).toString().compare(QLatin1String("memory"), Qt::CaseInsensitive) != 0) {
        *error = mode.ok ? QStringLiteral("the copy keeps its journal") : mode.error;
        return false;
    }
    return writeProject(*copy, sheet, values, error, rowWritten);
}

// Saves the working file in place as a whole new file: the project goes into
// a copy beside it, which takes the file's mode and then its name in one
// rename. At every moment the file alone holds the old project or the new
// one, with no journal beside it that it needs; a save stopped half way
// leaves only the marked copy, which the next write there or a start removes.
bool replaceWorkingFile(const QString &working, const TaskSheet &sheet, const ProjectValues &values,
                        QString *error, const RowWritten &rowWritten)
{
    mosvel::Connection source = mosvel::OpenConnection(ProjectDb(working), true);
    if (!source) {
        *error = QStringLiteral("cannot open the project file");
        return false;
    }
    const QString target = platform::saveTarget(working);
    // A file the user may not write is not replaced either.
    if (const QString refused = platform::replaceRefusal(target); !refused.isEmpty() || source->readOnly()) {
        *error = refused.isEmpty() ? QStringLiteral("attempt to write a readonly database") : refused;
        return false;
    }
    bool placed = false;
    {
        // A read transaction on the file from the copy to the rename: another
        // writer's commit waits for its end, so no change falls in between.
        if (!source->exec(QStringLiteral("BEGIN")).ok) {
            *error = QStringLiteral("cannot read the project file");
            return false;
        }
        const auto endRead = qScopeGuard([&source] { source->exec(QStringLiteral("ROLLBACK")); });
        const sql::Result read = source->exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        if (!read.ok) {
            *error = read.error;
            return false;
        }
        platform::WriteTemporary copy(target);
        bool ok = copy.create(error)
                  && writeWholeCopy(*source, working, copy.path(), sheet, values, error, rowWritten);
        if (ok && !QFile::setPermissions(copy.path(), QFileInfo(target).permissions())) {
            *error = QStringLiteral("cannot give the copy the file's mode");
            ok = false;
        }
        placed = ok && copy.place(error);
    }
    // The process's connection still reads the file that was replaced.
    if (placed)
        sql::closeConnection(working);
    return placed;
}

} // namespace

bool SaveProjectFile(const QString &working, const QString &target, const TaskSheet &sheet,
                     const ProjectValues &values, QString *error, const RowWritten &rowWritten,
                     bool *workingWritten)
{
    const bool haveWorking = !working.isEmpty() && QFile::exists(working);
    if (workingWritten)
        *workingWritten = false;
    if (haveWorking) {
        QString err;
        if (!replaceWorkingFile(working, sheet, values, &err, rowWritten)) {
            if (error)
                *error = err.isEmpty() ? QStringLiteral("cannot write the project file") : err;
            return false;
        }
    }
    if (workingWritten)
        *workingWritten = haveWorking;
    if (target.isEmpty() || (haveWorking && QFileInfo(target) == QFileInfo(working)))
        return haveWorking;

    const QString absTarget = QFileInfo(target).absoluteFilePath();
    sql::closeConnection(absTarget);
    sql::closeConnection(target);
    if (haveWorking) {
        mosvel::Connection c = mosvel::OpenConnection(ProjectDb(working), true);
        QString err;
        if (!c || !sql::copyDatabaseToFile(c->handle(), absTarget, mosvel::DatabaseKey(ProjectDb(absTarget)), &err)) {
            if (error)
                *error = err.isEmpty() ? QStringLiteral("cannot copy the project") : err;
            return false;
        }
        return true;
    }
    // Nothing open: a new file.
    QString err = platform::saveRefusal(absTarget);
    if (!err.isEmpty()) {
        if (error)
            *error = err;
        return false;
    }
    // A hidden, locked temporary beside the file it replaces (where a link
    // the user chose leads), written whole and then put in place.
    platform::WriteTemporary staged(absTarget);
    bool ok = staged.create(&err) && MakeProjectFileIn(staged.path(), &err)
              && WriteProjectFile(staged.path(), sheet, values, &err, rowWritten);
    // The engine lets go of it (and its journal) before it moves.
    sql::closeConnection(staged.path());
    ok = ok && staged.place(&err);
    if (!ok && error)
        *error = err.isEmpty() ? QStringLiteral("cannot write the file") : err;
    return ok;
}

bool IsScratchName(const QString &name)
{
    const QString prefix = platform::dataFolder() + QStringLiteral("/DATA");
    if (!name.startsWith(prefix))
        return false;
    const QString rest = name.mid(prefix.size());
    if (rest.size() != 8 || rest.mid(4) != QLatin1String(".Pro"))
        return false;
    for (int i = 0; i < 4; ++i)
        if (!rest[i].isDigit())
            return false;
    return true;
}

QString NumberedProjectPath(int n)
{
    return platform::dataFolder() + QStringLiteral("/DATA%1.Pro").arg(n, 4, 10, QLatin1Char('0'));
}

QString PickNewProjectName(bool *reuse)
{
    QDate oldest(2100, 1, 1);
    QString oldestName;
    for (int n = 1; n <= 1000; ++n) {
        const QString name = NumberedProjectPath(n);
        if (!QFile::exists(name)) {
            if (reuse)
                *reuse = false;
            return name;
        }
        const QDate d = mosvel::GetFileDate(name, 0);
        if (d.isValid() && d < oldest) {
            oldest = d;
            oldestName = name;
        }
    }
    if (reuse)
        *reuse = true;
    return oldestName.isEmpty() ? NumberedProjectPath(1) : oldestName;
}

bool MakeNewProjectFile(const QString &openProject, QString *path, QString *error)
{
    QString err;
    if (!EnsureTemplateFile(&err)) {
        if (error)
            *error = err;
        return false;
    }
    bool reuse = false;
    const QString name = PickNewProjectName(&reuse);
    if (reuse && !openProject.isEmpty() && QFileInfo(name) == QFileInfo(openProject)) {
        if (error)
            *error = QStringLiteral("open");
        return false;
    }
    sql::closeConnection(name);
    const QString templ = TemplateFilePath();
    auto source = sql::ReadOnlyDatabase::open(templ, mosvel::DatabaseKey(ProjectDb(templ)), &err);
    // The copy replaces a reused file only once it is whole.
    if (!source || !sql::copyDatabaseToFile(source->handle(), name, mosvel::DatabaseKey(ProjectDb(name)), &err)) {
        if (error)
            *error = err;
        return false;
    }
    if (path)
        *path = name;
    return true;
}

} // namespace projects
