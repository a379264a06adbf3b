/*
 * Creates, reads and writes the planner's database files: the settings file, the template project
 * and project files, each opened with the key DatabaseKey gives for its path. createWith builds a
 * new file under a temporary name, fillEmptyFile fills it inside one transaction, and the file is
 * then renamed into place without replacing anything. A parameter is stored as Var/Con rows. On
 * writing, a value is split at '|' into one row per part; on reading, the rows are joined again
 * with '|' in ID order. LoadSettings fills the shared ProjectSettings from the settings file and
 * clamps what it reads, and SaveSettings writes those settings back in one transaction.
 * EnsureSettingsFile makes the settings file with its default values and column order when it is
 * absent, then makes the template.
 */
#include "projects/settingsstore.h"
#include "projects/dbaccess.h"

#include "common/database.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/sqldb.h"

#include <QFile>

namespace projects {

namespace sql = platform::sql;

namespace {

// Var holds the key and Con one part of its value; one key may have several rows, which readParam
// joins in ID order.
const char *kParamTable = "CREATE TABLE 参数 (ID INTEGER PRIMARY KEY AUTOINCREMENT, Var TEXT, Con TEXT)";
const char *kTaskTable =
    "CREATE TABLE 任务 (ID INTEGER PRIMARY KEY AUTOINCREMENT, Cls INTEGER DEFAULT 0, PID INTEGER DEFAULT 0, "
    "Tit TEXT, Exc TEXT, Res TEXT, Mem TEXT, DNum INTEGER DEFAULT 1, Stu INTEGER DEFAULT 0, SDAT DATE, "
    "EDAT DATE, ORD INTEGER DEFAULT 0)";

// The columns of a new installation: the fixed ones (ORD 0) first, then the
// ones the column order window arranges.
struct SeedColumn {
    // Empty for the one seeded column that is tied to no task field.
    const char *field;
    const char *title;
    int order;
};
// LoadColumnOrder sorts by ORD, then ID, so the four order-0 columns come first, in the order they
// are inserted here.
const SeedColumn kSeedColumns[] = {
    {"ID", "ID", 0},         {"Cls", "级别", 0},       {"PID", "PID", 0},        {"", "序号", 0},
    {"Tit", "工作任务", 1},  {"SDAT", "开始日期", 2},  {"EDAT", "结束日期", 3},  {"DNum", "工期(天)", 4},
    {"Stu", "完成状态", 5},  {"Exc", "执行人", 6},     {"Res", "工作成果", 7},   {"Mem", "备注", 8},
};

// Makes the tables of a new file in `file`, an empty file (a temporary
// being written), keyed as the suite's files are.
bool fillEmptyFile(const QString &file, const std::function<bool(sql::Connection &, QString *)> &fill, QString *error)
{
    QString err;
    // The connection is opened on the temporary path, but it is keyed as the file will be.
    auto c = sql::Connection::open(file, mosvel::DatabaseKey(ProjectDb(file)), &err);
    // Each step runs only if the one before it succeeded, so a failing fill stops before the
    // commit.
    bool ok = c && c->begin(&err) && fill(*c, &err) && c->commit(&err);
    if (ok)
        ok = c->exec(QStringLiteral("PRAGMA journal_mode=DELETE")).ok;
    if (!ok) {
        if (c)
            c->rollback();
        if (error)
            *error = err.isEmpty() ? QStringLiteral("write failed") : err;
    }
    return ok;
}

bool createWith(const QString &path, const std::function<bool(sql::Connection &, QString *)> &fill, QString *error)
{
    // Made under a hidden temporary name and given the name when whole, so
    // a half-made file never stands under the real name (nor, after a
    // kill, beside it for long: the next write there removes it).
    platform::WriteTemporary staged(path);
    QString err;
    // err holds the text of whichever step failed first: making the temporary or filling it.
    if (!staged.create(&err) || !fillEmptyFile(staged.path(), fill, &err)) {
        if (error)
            *error = err;
        return false;
    }
    // Because noReplace is set, an existing file at path is left as it is and the call fails.
    if (!staged.place(&err, /*noReplace=*/true)) {
        if (error)
            *error = QStringLiteral("file exists or cannot be renamed: ") + err;
        return false;
    }
    return true;
}

bool execAll(sql::Connection &c, const QStringList &statements, QString *error)
{
    // Stops at the first failing statement; when called from a fill, the transaction in
    // fillEmptyFile then rolls back the earlier ones.
    for (const QString &s : statements) {
        const sql::Result r = c.exec(s);
        if (!r.ok) {
            if (error)
                *error = r.error;
            return false;
        }
    }
    return true;
}

bool insertParam(sql::Connection &c, const QString &key, const QString &value)
{
    return c.exec(QStringLiteral("INSERT INTO 参数 (Var, Con) VALUES (?, ?)"), {key, value}).ok;
}

QString readParam(const mosvel::DbBinding &db, const QString &key)
{
    // A cleared path (see settingsDb) reads as empty, so callers fall back to their defaults.
    if (db.path.isEmpty())
        return QString();
    mosvel::Recordset rs =
        mosvel::OpenCurrentDbRecordset(db, QStringLiteral("SELECT * FROM 参数 WHERE Var=? ORDER BY ID"), {key});
    QString text;
    for (rs.MoveFirst(); !rs.EOF_(); rs.MoveNext())
        text += QLatin1Char('|') + rs.Field(QStringLiteral("Con")).toString();
    // Drops the leading separator: rows "a" and "b" give "|a|b", which becomes "a|b"; no rows give
    // "".
    if (!text.isEmpty())
        text.remove(0, 1);
    return text;
}

// The rows of one value, inside the caller's transaction.
bool replaceParam(sql::Connection &c, const QString &key, const QString &value)
{
    // The old rows go first, so writing a value replaces every earlier part rather than adding to
    // them.
    if (!c.exec(QStringLiteral("DELETE FROM 参数 WHERE Var=?"), {key}).ok)
        return false;
    // An empty value leaves no rows, and it reads back as "".
    if (value.isEmpty())
        return true;
    // "x|y" becomes two rows, "x" and "y"; "a||b" keeps its empty middle part, so it reads back
    // unchanged.
    for (const QString &part : value.split(QLatin1Char('|')))
        if (!insertParam(c, key, part))
            return false;
    return true;
}

// Several values in one transaction: all of them, or none.
bool writeParams(const mosvel::DbBinding &db, const QList<QPair<QString, QString>> &values)
{
    // No file is made here: a cleared or absent path simply fails.
    if (db.path.isEmpty() || !QFile::exists(db.path))
        return false;
    return mosvel::RunInTransaction(db, [&](sql::Connection &c) {
        // Returning false at the first failed key lets RunInTransaction discard the keys written
        // before it.
        for (const auto &[key, value] : values)
            if (!replaceParam(c, key, value))
                return false;
        return true;
    });
}

bool writeParam(const mosvel::DbBinding &db, const QString &key, const QString &value)
{
    return writeParams(db, {{key, value}});
}

// PAR.DAT is the planner's own file: a link, pipe or folder planted at its
// name is never opened (a pipe would hold the planner for good, a link
// would carry its writes to another file). Its settings are the defaults then.
mosvel::DbBinding settingsDb()
{
    mosvel::DbBinding b = ProjectDb(SettingsFilePath());
    // A cleared path makes reads return "" and writes return false.
    if (!platform::irregularFileKind(b.path).isEmpty())
        b.path.clear();
    return b;
}

} // namespace

QString SettingsFilePath() { return platform::dataFile(QStringLiteral("PAR.DAT")); }
QString TemplateFilePath() { return platform::dataFile(QStringLiteral("DATA.Pro")); }
QString ScratchFilePath() { return platform::dataFile(QStringLiteral("TEMP.pro")); }

namespace {
bool fillProjectFile(sql::Connection &c, QString *err)
{
    // A new project holds the task and parameter tables, with AutoNumber set to 1.
    return execAll(c, {QString::fromUtf8(kTaskTable), QString::fromUtf8(kParamTable)}, err)
           && insertParam(c, QStringLiteral("AutoNumber"), QStringLiteral("1"));
}
} // namespace

bool CreateProjectFile(const QString &path, QString *error)
{
    return createWith(path, fillProjectFile, error);
}

bool MakeProjectFileIn(const QString &emptyFile, QString *error)
{
    // Fills a file the caller already made and names itself; no temporary and no rename are used.
    return fillEmptyFile(emptyFile, fillProjectFile, error);
}

bool EnsureTemplateFile(QString *error)
{
    // An existing template is kept as it is, whatever it holds.
    if (QFile::exists(TemplateFilePath()))
        return true;
    return CreateProjectFile(TemplateFilePath(), error);
}

bool EnsureSettingsFile(QString *error)
{
    // A settings path that is not a regular file is reported, and nothing is made there.
    if (const QString problem = platform::irregularFileText(SettingsFilePath()); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    // Only an absent file is created; an existing one is not checked for its tables.
    if (!QFile::exists(SettingsFilePath())) {
        const bool made = createWith(SettingsFilePath(), [](sql::Connection &c, QString *err) {
            if (!execAll(c, {QString::fromUtf8(kParamTable),
                             QStringLiteral("CREATE TABLE 列序 (ID INTEGER PRIMARY KEY AUTOINCREMENT, FName TEXT, "
                                            "DName TEXT, ORD INTEGER DEFAULT 0)")}, err))
                return false;
            // The colour defaults come from ChartColours; SplitBarLeft is seeded here, and
            // SaveSettings does not write it.
            const ChartColours defaults;
            const QList<QPair<QString, QString>> values = {
                {QStringLiteral("Color_WT"), QString::number(defaults.pending)},
                {QStringLiteral("Color_ET"), QString::number(defaults.running)},
                {QStringLiteral("Color_FT"), QString::number(defaults.finished)},
                {QStringLiteral("Color_WK"), QString::number(defaults.weekend)},
                {QStringLiteral("Color_TD"), QString::number(defaults.today)},
                {QStringLiteral("TabSpaces"), QStringLiteral("3")},
                {QStringLiteral("AutoOpen"), QStringLiteral("1")},
                {QStringLiteral("SplitBarLeft"), QStringLiteral("6495")},
            };
            for (const auto &v : values)
                if (!insertParam(c, v.first, v.second))
                    return false;
            for (const SeedColumn &s : kSeedColumns)
                if (!c.exec(QStringLiteral("INSERT INTO 列序 (FName, DName, ORD) VALUES (?, ?, ?)"),
                            {QString::fromUtf8(s.field), QString::fromUtf8(s.title), s.order}).ok)
                    return false;
            return true;
        }, error);
        if (!made)
            return false;
    }
    // The template is ensured both after creating the settings file and when it already existed.
    return EnsureTemplateFile(error);
}

QString ReadParam(const QString &key, bool fromSettings)
{
    // With fromSettings false, the project at CurrentDbPath is read instead.
    return readParam(fromSettings ? settingsDb() : ProjectDb(CurrentDbPath()), key);
}

bool WriteParam(const QString &key, const QString &value, bool fromSettings)
{
    return writeParam(fromSettings ? settingsDb() : ProjectDb(CurrentDbPath()), key, value);
}

QString ReadParamIn(const QString &path, const QString &key) { return readParam(ProjectDb(path), key); }
bool WriteParamIn(const QString &path, const QString &key, const QString &value)
{
    return writeParam(ProjectDb(path), key, value);
}

ProjectSettings &Settings()
{
    // A function-local static, built on the first call and shared by every caller.
    static ProjectSettings s;
    return s;
}

void LoadSettings()
{
    ProjectSettings &s = Settings();
    // Numbers from the file are kept to what the settings window can set:
    // colours to 24 bits, the indent to its 0-20 spaces.
    auto colour = [](const char *key) {
        // A stored -5 becomes 0, and 20000000 becomes 16777215.
        return qint64(std::clamp(double(LeadingNumber(ReadParam(QString::fromUtf8(key), true))), 0.0, double(0xFFFFFF)));
    };
    s.colours.pending = colour("Color_WT");
    s.colours.running = colour("Color_ET");
    s.colours.finished = colour("Color_FT");
    s.colours.weekend = colour("Color_WK");
    s.colours.today = colour("Color_TD");
    // A value above kMaxTabSpaces is cut to it; a missing, zero or negative value gives 3.
    s.TabSpaces = std::min(LeadingNumber(ReadParam(QStringLiteral("TabSpaces"), true)), kMaxTabSpaces);
    if (s.TabSpaces <= 0)
        s.TabSpaces = 3;
    bool ok = false;
    const QString autoOpen = ReadParam(QStringLiteral("AutoOpen"), true).trimmed();
    // On only for text that parses as the number 1: "1" and "1.0" give true, while "" and "yes"
    // give false.
    s.AutoOpen = autoOpen.toDouble(&ok) == 1.0 && ok;
    LoadColumnOrder();
}

bool SaveSettings()
{
    // The settings window's one confirmation: never stored in part.
    const ProjectSettings &s = Settings();
    // SplitBarLeft and the recent-file list are left out, so they keep their stored values.
    return writeParams(settingsDb(), {
        {QStringLiteral("Color_WT"), QString::number(s.colours.pending)},
        {QStringLiteral("Color_ET"), QString::number(s.colours.running)},
        {QStringLiteral("Color_FT"), QString::number(s.colours.finished)},
        {QStringLiteral("Color_WK"), QString::number(s.colours.weekend)},
        {QStringLiteral("Color_TD"), QString::number(s.colours.today)},
        {QStringLiteral("AutoOpen"), s.AutoOpen ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("TabSpaces"), QString::number(s.TabSpaces)},
    });
}

void LoadColumnOrder()
{
    ProjectSettings &s = Settings();
    // Cleared first, so an empty or unreadable table leaves both lists empty.
    s.ColumnFields.clear();
    s.ColumnTitles.clear();
    mosvel::Recordset rs = mosvel::OpenCurrentDbRecordset(settingsDb(), QStringLiteral("SELECT * FROM 列序 ORDER BY ORD, ID"));
    for (rs.MoveFirst(); !rs.EOF_(); rs.MoveNext()) {
        s.ColumnFields << rs.Field(QStringLiteral("FName")).toString();
        s.ColumnTitles << rs.Field(QStringLiteral("DName")).toString();
    }
}

QStringList RecentFiles()
{
    const QString list = ReadParam(QStringLiteral("最近打开文件"), true);
    // Without this check, an empty stored value would split into one empty entry.
    return list.isEmpty() ? QStringList() : list.split(QLatin1Char('|'));
}

QStringList AddRecentFile(const QString &path)
{
    QStringList list = RecentFiles();
    // Removing and prepending moves a path to the front without duplicating it: [a, b, c] plus b
    // gives [b, a, c].
    list.removeAll(path);
    list.prepend(path);
    // The list is kept to at most 11 paths, dropping the oldest.
    while (list.size() > 11)
        list.removeLast();
    WriteParam(QStringLiteral("最近打开文件"), list.join(QLatin1Char('|')), true);
    // The new list is returned even when WriteParam fails.
    return list;
}

TitleBlock &CurrentTitleBlock()
{
    // A function-local static holding one title block, shared by every caller.
    static TitleBlock t;
    return t;
}

void ResetTitleBlock(const QDate &today)
{
    // Every field goes back to its default before the date is set.
    CurrentTitleBlock() = TitleBlock();
    CurrentTitleBlock().Date = today;
}

QString TitleBlockSecondLine(const TitleBlock &t)
{
    QString s = QStringLiteral("( ");
    if (!t.Author.isEmpty())
        s += QStringLiteral("编制：") + t.Author + QLatin1Char(' ');
    if (!t.Company.isEmpty())
        s += QStringLiteral("公司：") + t.Company + QLatin1Char(' ');
    if (!t.Depart.isEmpty())
        s += QStringLiteral("部门：") + t.Depart + QLatin1Char(' ');
    s += QStringLiteral("日期：") + t.Date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ');
    // trimmed removes the trailing space before " )" is added; with no author, company or
    // department, only the date part appears between the brackets.
    return s.trimmed() + QStringLiteral(" )");
}

} // namespace projects
