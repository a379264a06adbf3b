/*
 * Checks what a data file and its folders hold after the helper program writing to them is stopped
 * hard, at random points or inside chosen steps. ImportCsvBytes and RecordTexts give the exact
 * texts each import batch and each save writes, so a checker can tell a whole write from a torn
 * one. The helper logs every step through StepLog, and ReadLog reads that back. CheckRun replays
 * the log into a Model of what may be in the file, then opens the file and compares. RunCampaign,
 * RunTwoWriters and RunKilledWrites drive the helper, kill it and sum the results into their
 * figures.
 */
#include "testing/hardstop/hardstop.h"

#include "common/database.h"
#include "platform/dbcopy.h"
#include "platform/sqldb.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace hardstop {

namespace sql = platform::sql;

// ---- what the helper writes ----

QString ImportMarker(int batch)
{
    // The Corp field of every row of a batch carries this text, so counting rows by Corp finds
    // each batch. Writers in RunTwoWriters use batches 100+w, which keeps their markers apart from
    // the campaign's batches 1 to imports().
    return QStringLiteral("批次%1").arg(batch);
}

QStringList ImportFields()
{
    // The four column names, in the order ImportCsvBytes writes its values on each line: name,
    // marker, phone, memo.
    return {QStringLiteral("Name"), QStringLiteral("Corp"), QStringLiteral("Phone"), QStringLiteral("Mem")};
}

QString WholeImportMessage(int rows)
{
    // IsWholeImportMessage accepts any count, so WholeImportMessage(500) and WholeImportMessage(7)
    // both match it.
    return QStringLiteral("导入完成，共导入%1条记录。").arg(rows);
}

bool IsWholeImportMessage(const QString &text)
{
    // Built once and anchored at both ends: a message with any extra text before or after the
    // count does not match.
    static const QRegularExpression whole(QStringLiteral("^导入完成，共导入\\d+条记录。$"));
    return whole.match(text).hasMatch();
}

// Each of the `rows` lines ends in CR LF. QString::arg fills every %2 with i, and %4 pads i to
// seven digits, so batch 2, row 7 gets the phone 13800000007. The reserve is only a size guess.
QByteArray ImportCsvBytes(int batch, int rows)
{
    QString text;
    text.reserve(rows * 60);
    const QString marker = ImportMarker(batch);
    for (int i = 1; i <= rows; ++i) {
        // A quoted memo with a comma and a doubled quote, as a spreadsheet writes it.
        text += QStringLiteral("导入%1第%2条,%3,1380%4,\"备注%2，含逗号, 和\"\"引号\"\"\"\r\n")
                    .arg(batch)
                    .arg(i)
                    .arg(marker)
                    .arg(i, 7, 10, QLatin1Char('0'));
    }
    // The bytes are GBK, not UTF-8, so the import has to convert the encoding as well as parse the
    // quoted memo.
    QStringEncoder gbk("GBK");
    return gbk.encode(text);
}

// Save k starts k*61 minutes after a fixed base time and ends 90 minutes plus k%60 seconds later;
// k=3 starts 183 minutes in and ends 5403 s after its start. Con takes an update or insert prefix
// plus k, which savedNumber reads back. wholeSave compares a stored row with these texts field by
// field.
QHash<QString, QString> RecordTexts(SaveKind kind, int k)
{
    const QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(qint64(k) * 61 * 60);
    QHash<QString, QString> t;
    t.insert(QStringLiteral("SD"), sql::dateTimeToText(start));
    t.insert(QStringLiteral("ED"), sql::dateTimeToText(start.addSecs(90 * 60 + k % 60)));
    t.insert(QStringLiteral("Con"), (kind == SaveKind::Update ? QStringLiteral("版本") : QStringLiteral("新增"))
                                        + QString::number(k));
    // A longer memo spreads a record over more of a page.
    t.insert(QStringLiteral("Mem"), QStringLiteral("备注%1：").arg(k) + QStringLiteral("会议纪要与后续安排。").repeated(20));
    t.insert(QStringLiteral("Sta"), k % 2 ? QStringLiteral("已经完成") : QStringLiteral("尚未完成"));
    t.insert(QStringLiteral("Rem"), QString::number(k % 7));
    return t;
}

// Hashes every user table in name order, each table's rows in rowid order, and for each value its
// type name and its text. Two copies of the data give the same digest only when all of these
// match, so the integer 1 and the text "1" differ. Any failed query gives an empty array.
QByteArray DataDigest(sql::Connection &c)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    const sql::Result tables = c.exec(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    if (!tables.ok)
        return {};
    for (const QVariantList &t : tables.rows) {
        const QString name = t.value(0).toString();
        h.addData(name.toUtf8());
        const sql::Result rows =
            c.exec(QStringLiteral("SELECT * FROM ") + mosvel::QuoteIdentifier(name) + QStringLiteral(" ORDER BY rowid"));
        if (!rows.ok)
            return {};
        for (const QVariantList &row : rows.rows) {
            // One separator byte opens each row and another follows each type name. Without them,
            // values could shift between neighbouring fields and still give the same hash.
            h.addData(QByteArrayView("\x1e"));
            for (const QVariant &v : row) {
                // An invalid QVariant (an SQL NULL) has no type name, so the word "null" is hashed
                // for it.
                h.addData(QByteArray(v.metaType().name() ? v.metaType().name() : "null"));
                h.addData(QByteArrayView("\x1f"));
                h.addData(v.toString().toUtf8());
            }
        }
    }
    // Lowercase hex, the form CheckRun compares with the digests the helper writes into its log.
    return h.result().toHex();
}

// ---- the helper's log ----

StepLog::StepLog(const QString &path)
{
    // Appends, owner-only, closed on exec. When the open fails, m_fd stays negative and line()
    // writes nothing, so the run goes unlogged without an error.
    m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // The first line holds the start time in epoch milliseconds. Every later line starts with the
    // milliseconds since it, and RunTwoWriters uses the start time to line up several writers'
    // clocks.
    m_start = QDateTime::currentMSecsSinceEpoch();
    line(QStringLiteral("start %1").arg(m_start));
}

StepLog::~StepLog()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void StepLog::line(const QString &text)
{
    if (m_fd < 0)
        return;
    QString flat = text;
    // Newlines become spaces so one text stays one log line; ReadLog splits on '\n'.
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray bytes =
        QString::number(QDateTime::currentMSecsSinceEpoch() - m_start).toUtf8() + ' ' + flat.toUtf8() + '\n';
    // One write per line, then onto the disk: what the log says began may
    // be in the file, what it says finished must be.
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Loops over partial writes. A failed write leaves the line cut short and skips the fsync;
        // ReadLog drops such a line when it has under two words or no number first.
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
    ::fsync(m_fd);
}

// A missing file gives an empty list. Splitting skips empty parts, so repeated spaces and the
// empty piece after the last newline make no entries. The first word is the time in ms and the
// rest are kept as words.
QList<LogEntry> ReadLog(const QString &path)
{
    QList<LogEntry> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QStringList words = QString::fromUtf8(raw).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 2)
            continue;   // a line cut short by the stop
        bool ok = false;
        const qint64 ms = words.first().toLongLong(&ok);
        if (!ok)
            continue;
        out.append({ms, words.mid(1)});
    }
    return out;
}

// ---- checking ----

namespace {

// Either means the file may or may not hold the write, as after a step that began but did not
// report its end.
enum class Tri { Absent, Present, Either };

void set(QList<Tri> &list, int k, Tri t)
{
    // An index outside the list, such as a batch number above imports(), is ignored.
    if (k >= 0 && k < list.size())
        list[k] = t;
}

Tri merged(Tri a, Tri b)
{
    // Equal states stay as they are and different ones become Either. For example, Present merged
    // with Absent gives Either.
    return a == b ? a : Tri::Either;
}

// What the file may hold, replayed from the log.
struct Model {
    // Sized imports()+1 so that batch numbers, which start at 1, index it directly; index 0 is
    // unused. The same holds for inserts.
    QList<Tri> imports;     // index = batch
    QList<Tri> inserts;     // index = k
    // Never empty: it starts as {0}, an update that finished replaces it with one number, and
    // merging only adds numbers.
    QSet<int> versions;     // versions the kept record may show

    // Before any step, nothing is imported or inserted and the kept record may show only version
    // 0.
    static Model initial(const RunShape &s)
    {
        Model m;
        m.imports = QList<Tri>(s.imports() + 1, Tri::Absent);
        m.inserts = QList<Tri>(s.saves() + 1, Tri::Absent);
        m.versions = {0};
        return m;
    }
    // Used where the file may be in either of two states, so each entry that differs becomes
    // Either and both sets of versions stay allowed.
    Model mergedWith(const Model &o) const
    {
        Model m = *this;
        for (int i = 0; i < m.imports.size(); ++i)
            m.imports[i] = merged(imports.at(i), o.imports.value(i, Tri::Absent));
        for (int i = 0; i < m.inserts.size(); ++i)
            m.inserts[i] = merged(inserts.at(i), o.inserts.value(i, Tri::Absent));
        m.versions.unite(o.versions);
        return m;
    }
};

QString fieldText(const QVariant &v)
{
    // Date-time values are turned into text with the same function RecordTexts uses, so the
    // comparison is between texts.
    if (v.metaType().id() == QMetaType::QDateTime)
        return sql::dateTimeToText(v.toDateTime());
    return v.toString();
}

// The save number a Con text names, or -1.
int savedNumber(const QString &con, const QString &prefix)
{
    // With the insert prefix, a Con of that prefix plus "12" gives 12. A missing prefix or a
    // non-number tail gives -1, and so does the bare prefix, since toInt of "" fails.
    if (!con.startsWith(prefix))
        return -1;
    bool ok = false;
    const int k = con.mid(prefix.size()).toInt(&ok);
    return ok ? k : -1;
}

void fault(RunCheck &r, int &counter, const QString &text)
{
    // Each fault counts once in its category and adds its message to the list.
    ++counter;
    r.faults << text;
}

// True when every field of the row is that of save k.
bool wholeSave(const sql::Result &rows, int row, SaveKind kind, int k, QString *diff)
{
    // The ID column is not compared. The first field that differs is reported as name=value, with
    // the value cut to 30 characters; which field comes first follows the hash's order.
    const QHash<QString, QString> want = RecordTexts(kind, k);
    for (auto it = want.cbegin(); it != want.cend(); ++it) {
        const QString got = fieldText(rows.value(row, it.key()));
        if (got != it.value()) {
            *diff = QStringLiteral("%1=%2").arg(it.key(), got.left(30));
            return false;
        }
    }
    return true;
}

} // namespace

// First the log is replayed: a begin makes its write uncertain, and an "ok" end makes it certain.
// A failed end keeps both the state before the step and the state after it. A finished backup
// stores a snapshot, which a restore makes possible when it begins and certain when it ends. Then
// the file is opened with the key and its imports, saves, restore digest and backup file are
// checked against the model.
RunCheck CheckRun(const QString &dataFile, const QString &backupFile, const QByteArray &key, const QString &logFile,
                  const RunShape &shape)
{
    RunCheck r;
    Model m = Model::initial(shape);
    Model before = m;
    Model snapshot;
    bool haveSnapshot = false;
    bool backupDone = false;
    QByteArray oldDigest, backupDigest;
    r.lastStep = QStringLiteral("start");
    for (const LogEntry &e : ReadLog(logFile)) {
        const QString what = e.words.value(0);
        const QString kind = e.words.value(1);
        // Backup and restore lines carry no number here, so k is 0 for them.
        const int k = e.words.value(2).toInt();
        if (what == QLatin1String("begin")) {
            r.lastStep = kind;
            // Kept so that a step ending in failure can be merged back with the model from before
            // it began.
            before = m;
            if (kind == QLatin1String("import"))
                set(m.imports, k, Tri::Either);
            else if (kind == QLatin1String("update"))
                m.versions.insert(k);
            else if (kind == QLatin1String("insert"))
                set(m.inserts, k, Tri::Either);
            else if (kind == QLatin1String("restore")) {
                // The begin line of a restore carries, as its fourth word, the digest of the data
                // before the restore.
                oldDigest = e.words.value(3).toLatin1();
                // Until the restore's end is logged, the file may hold the current data or the
                // backup's, so each entry that differs between them becomes Either.
                if (haveSnapshot)
                    m = m.mergedWith(snapshot);
            }
        } else if (what == QLatin1String("end")) {
            r.lastStep = QStringLiteral("between");
            // An end line reads: end, kind, number, status, and for a backup also a digest.
            if (e.words.value(3) != QLatin1String("ok")) {
                fault(r, r.failedSteps, QStringLiteral("%1 %2 reported failure").arg(kind).arg(k));
                // The failed step may or may not have left its write, so its entries stay Either
                // and its versions stay allowed.
                m = m.mergedWith(before);
                continue;
            }
            if (kind == QLatin1String("import"))
                set(m.imports, k, Tri::Present);
            else if (kind == QLatin1String("update"))
                m.versions = {k};
            else if (kind == QLatin1String("insert"))
                set(m.inserts, k, Tri::Present);
            else if (kind == QLatin1String("backup")) {
                snapshot = m;
                haveSnapshot = true;
                backupDone = true;
                // The backup's digest, which a restore cut short may match later.
                backupDigest = e.words.value(4).toLatin1();
            } else if (kind == QLatin1String("restore") && haveSnapshot) {
                // A finished restore leaves exactly what the last finished backup held.
                m = snapshot;
            }
        } else if (what == QLatin1String("done")) {
            r.lastStep = QStringLiteral("done");
        } else if (what == QLatin1String("message") && r.lastStep == QLatin1String("import")) {
            // When every row went in, the import only says how many.
            const QString text = e.words.mid(1).join(QLatin1Char(' '));
            // Only while an import is between its begin and end; any other message text is
            // recorded without adding to a counter.
            if (!IsWholeImportMessage(text))
                r.faults << QStringLiteral("import message: ") + text;
        }
    }

    QString error;
    auto c = sql::Connection::open(dataFile, key, &error);
    if (!c) {
        r.faults << QStringLiteral("data file does not open: ") + error;
        return r;
    }
    r.opened = true;
    const sql::Result check = c->exec(QStringLiteral("PRAGMA integrity_check"));
    // The check returns a single "ok" row for a sound file. Otherwise the first problem row, or
    // the query error, goes into the fault.
    r.intact = check.ok && check.count() == 1 && check.value(0, 0).toString() == QLatin1String("ok");
    if (!r.intact)
        r.faults << QStringLiteral("integrity_check: ") + (check.ok ? check.value(0, 0).toString() : check.error);

    // Imports: all of a batch's rows or none.
    const sql::Result counts = c->exec(QStringLiteral("SELECT Corp, count(*) FROM 通讯录 GROUP BY Corp"));
    QHash<QString, int> byMarker;
    for (const QVariantList &row : counts.rows)
        byMarker.insert(row.value(0).toString(), row.value(1).toInt());
    for (int batch = 1; batch <= shape.imports(); ++batch) {
        // A batch with no rows is missing from the hash and counts 0. Any count other than 0 or
        // shape.rows is torn: with 500 rows per batch, 250 is a partial import. An Either batch
        // may hold 0 or all of its rows.
        const int n = byMarker.value(ImportMarker(batch));
        const Tri want = m.imports.at(batch);
        if (n != 0 && n != shape.rows)
            fault(r, r.partialImports, QStringLiteral("import %1 holds %2 of %3 rows").arg(batch).arg(n).arg(shape.rows));
        else if (want == Tri::Present && n == 0)
            fault(r, r.lostWrites, QStringLiteral("finished import %1 is missing").arg(batch));
        else if (want == Tri::Absent && n != 0)
            fault(r, r.strayWrites, QStringLiteral("import %1 is there but should not be").arg(batch));
    }

    // Saves: every field of one save, or the record as it was.
    const sql::Result records = c->exec(QStringLiteral("SELECT ID, SD, ED, Con, Mem, Sta, Rem FROM 工作记录"));
    int kept = 0;
    // Indexed by insert number. A Con whose number lies past shape.saves() falls to the last
    // branch as a record of no save.
    QList<int> insertCount(shape.saves() + 1, 0);
    for (int i = 0; i < records.count(); ++i) {
        const QString con = records.value(i, QStringLiteral("Con")).toString();
        QString diff;
        if (const int v = savedNumber(con, QStringLiteral("版本")); v >= 0) {
            ++kept;
            if (!wholeSave(records, i, SaveKind::Update, v, &diff))
                fault(r, r.partialSaves, QStringLiteral("kept record mixes version %1 with %2").arg(v).arg(diff));
            else if (!m.versions.contains(v)) {
                // A version the model does not allow is counted as a lost write when a later
                // allowed version exists, and as a stray write otherwise.
                const int newest = *std::max_element(m.versions.cbegin(), m.versions.cend());
                if (v < newest)
                    fault(r, r.lostWrites, QStringLiteral("kept record shows version %1, not a later finished one").arg(v));
                else
                    fault(r, r.strayWrites, QStringLiteral("kept record shows version %1, never begun or undone").arg(v));
            }
        } else if (const int k = savedNumber(con, QStringLiteral("新增")); k >= 0 && k < insertCount.size()) {
            ++insertCount[k];
            if (!wholeSave(records, i, SaveKind::Insert, k, &diff))
                fault(r, r.partialSaves, QStringLiteral("new record %1 mixes fields: %2").arg(k).arg(diff));
        } else {
            fault(r, r.partialSaves, QStringLiteral("a work record of no save: Con=%1").arg(con.left(30)));
        }
    }
    // Zero copies of the kept record, or more than one, are both counted as lost writes.
    if (kept != 1)
        fault(r, r.lostWrites, QStringLiteral("the kept record is there %1 times").arg(kept));
    for (int k = 1; k <= shape.saves(); ++k) {
        const Tri want = m.inserts.at(k);
        // A new record present twice is counted first, as a stray write, before the model's state
        // is checked.
        if (insertCount.at(k) > 1)
            fault(r, r.strayWrites, QStringLiteral("new record %1 is there %2 times").arg(k).arg(insertCount.at(k)));
        else if (want == Tri::Present && insertCount.at(k) == 0)
            fault(r, r.lostWrites, QStringLiteral("finished new record %1 is missing").arg(k));
        else if (want == Tri::Absent && insertCount.at(k) == 1)
            fault(r, r.strayWrites, QStringLiteral("new record %1 is there but should not be").arg(k));
    }

    // Stopped inside a restore: the old data or the backup's, whole.
    if (r.lastStep == QLatin1String("restore")) {
        // Only when the log ends inside a restore. The data must match either the digest logged at
        // the restore's begin or the last backup's digest.
        const QByteArray now = DataDigest(*c);
        if (now != oldDigest && now != backupDigest)
            fault(r, r.mixedRestores, QStringLiteral("after a stop in the restore the data is neither the old nor the restored"));
    }
    c.reset();

    // A backup file that is present must open read-only with the same key. A missing one is a
    // fault only after a backup step finished.
    if (QFileInfo::exists(backupFile)) {
        QString why;
        if (!sql::ReadOnlyDatabase::open(backupFile, key, &why)) {
            r.backupIntact = false;
            r.faults << QStringLiteral("backup file is broken: ") + why;
        }
    } else if (backupDone) {
        r.backupIntact = false;
        r.faults << QStringLiteral("finished backup file is missing");
    }
    return r;
}

// ---- the campaign ----

namespace {

QByteArray defaultKey()
{
    // The key every data and backup file here is opened with: the binding's default password as
    // UTF-8 bytes.
    return mosvel::DbBinding().defaultPassword.toUtf8();
}

// A data folder, settings folder and runtime folder for one helper run.
QProcessEnvironment runEnvironment(const QString &dir)
{
    QDir d(dir);
    d.mkpath(QStringLiteral("home"));
    d.mkpath(QStringLiteral("config"));
    d.mkpath(QStringLiteral("runtime"));
    // XDG_RUNTIME_DIR must belong to the user with mode 0700 under the XDG base directory rules,
    // which Qt checks.
    QFile::setPermissions(d.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Starts from this process's environment, so PATH and the like carry over. Each helper run
    // gets its own data, settings and runtime folders, and no display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MOSVEL_HOME"), d.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), d.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), d.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    return env;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // False when the file does not open or when fewer bytes than given were written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Runs the helper to its end; its standard output, or a null array on failure.
QByteArray runToEnd(const QString &helper, const QStringList &args, const QProcessEnvironment &env, QString *why)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(helper, args);
    // Waits up to ten minutes. A timeout, a crash or a non-zero exit code all count as failure,
    // with the helper's error output put into why.
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *why = QStringLiteral("%1 %2 failed: %3").arg(helper, args.join(' '), QString::fromUtf8(p.readAllStandardError()));
        return {};
    }
    // The added space makes the array non-null even when the helper printed nothing, so null means
    // failure only; callers trim it.
    return p.readAllStandardOutput() + ' ';
}

// The log times, in ms, of a step's begin and end; -1 when not seen.
struct Window {
    qint64 from = -1;
    qint64 to = -1;
};

// Steps are matched on the second word of a line. When a kind occurs more than once, its last
// begin and last end win.
Window stepWindow(const QList<LogEntry> &log, const QString &kind)
{
    Window w;
    for (const LogEntry &e : log) {
        if (e.words.value(1) != kind)
            continue;
        if (e.words.value(0) == QLatin1String("begin"))
            w.from = e.ms;
        else if (e.words.value(0) == QLatin1String("end"))
            w.to = e.ms;
    }
    return w;
}

void add(Figures &f, const RunCheck &r)
{
    ++f.filesChecked;
    // A file counts as corrupted once when it did not open, failed its integrity check or has a
    // broken backup.
    f.corrupted += (!r.opened || !r.intact || !r.backupIntact) ? 1 : 0;
    f.partialImports += r.partialImports;
    f.partialSaves += r.partialSaves;
    f.lostWrites += r.lostWrites;
    f.strayWrites += r.strayWrites;
    f.mixedRestores += r.mixedRestores;
    f.failedSteps += r.failedSteps;
    // At most 40 faults are kept over the whole campaign, each tagged with the step the run was
    // stopped in.
    for (const QString &t : r.faults)
        if (f.faults.size() < 40)
            f.faults << QStringLiteral("[%1] %2").arg(r.lastStep, t);
}

} // namespace

QString Figures::summary() const
{
    QStringList steps;
    // One "step count" pair per step the kills fell in, joined after the totals.
    for (auto it = killsByStep.cbegin(); it != killsByStep.cend(); ++it)
        steps << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    return QStringLiteral("kills %1 (finished before the kill %2), files checked %3, corrupted %4, "
                          "partial imports %5, partial saves %6, lost writes %7, stray writes %8, "
                          "mixed restores %9, failed steps %10, one run %11 ms; stopped in: %12")
        .arg(kills)
        .arg(finishedBeforeKill)
        .arg(filesChecked)
        .arg(corrupted)
        .arg(partialImports)
        .arg(partialSaves)
        .arg(lostWrites)
        .arg(strayWrites)
        .arg(mixedRestores)
        .arg(failedSteps)
        .arg(runMs)
        .arg(steps.join(QStringLiteral(", ")));
}

// Writes the CSV batches, prepares one starting file through the helper, and runs the helper once
// to its end to learn how long a run lasts and where its steps lie. Then each run works on a fresh
// copy of that file, is killed at a delay and checked with CheckRun, all tallied into one Figures.
// Any setup failure returns at once with setupFailed set.
Figures RunCampaign(const Plan &plan)
{
    Figures f;
    auto note = [&](const QString &t) {
        if (plan.note)
            plan.note(t);
    };
    auto setupFailed = [&](const QString &why) {
        f.setupFailed = true;
        f.faults << why;
        // Returns a copy of the figures, so that a caller can write `return setupFailed(...)`.
        return f;
    };
    const QDir work(plan.work);
    const QString csvFolder = work.filePath(QStringLiteral("csv"));
    work.mkpath(QStringLiteral("csv"));
    for (int batch = 1; batch <= plan.shape.imports(); ++batch)
        if (!writeFile(QDir(csvFolder).filePath(QStringLiteral("import%1.csv").arg(batch)),
                       ImportCsvBytes(batch, plan.shape.rows)))
            return setupFailed(QStringLiteral("cannot write the CSV files"));

    // The starting file: the shipped tables plus one work record that the
    // runs save over again and again.
    const QString base = work.filePath(QStringLiteral("base"));
    QString why;
    // The prepare run prints the ID of the work record the later runs save over; anything not a
    // positive number stops the campaign.
    const QByteArray prepared = runToEnd(plan.helper, {QStringLiteral("prepare")}, runEnvironment(base), &why);
    const QString recordId = QString::fromUtf8(prepared).trimmed();
    if (prepared.isNull() || recordId.toLongLong() <= 0)
        return setupFailed(why.isEmpty() ? QStringLiteral("prepare printed no record ID") : why);
    const QString baseFile = QDir(base).filePath(QStringLiteral("home/data.mdb"));
    // Each run copies only data.mdb, so committed data still in a write-ahead log beside it would
    // be missing from every copy.
    if (QFileInfo::exists(baseFile + QStringLiteral("-wal")))
        return setupFailed(QStringLiteral("the starting file kept a write-ahead log"));

    const QByteArray key = defaultKey();
    int serial = 0;
    // One run: a fresh copy of the starting file, the helper stopped `delay`
    // ms after its start or, with `afterStep`, after its log says that step
    // began (never when the delay is negative), then the check.
    auto oneRun = [&](qint64 delay, const QString &afterStep, RunCheck *check, QList<LogEntry> *log,
                      qint64 *wall) -> bool {
        // Each run gets a new numbered folder, so QFile::copy, which does not overwrite, never
        // finds the target already there.
        const QString dir = work.filePath(QStringLiteral("run%1").arg(++serial));
        const QProcessEnvironment env = runEnvironment(dir);
        const QString data = QDir(dir).filePath(QStringLiteral("home/data.mdb"));
        const QString backup = QDir(dir).filePath(QStringLiteral("home/备份.DVT"));
        const QString logFile = QDir(dir).filePath(QStringLiteral("steps.log"));
        if (!QFile::copy(baseFile, data)) {
            f.setupFailed = true;
            f.faults << QStringLiteral("cannot copy the starting file");
            return false;
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        p.start(plan.helper, {QStringLiteral("run"), logFile, csvFolder, QString::number(plan.shape.rows),
                              QString::number(plan.shape.savesPerPhase), backup, recordId});
        if (!p.waitForStarted(10000)) {
            f.setupFailed = true;
            f.faults << QStringLiteral("helper did not start");
            return false;
        }
        ++f.runs;
        bool ended = false;
        qint64 from = 0;
        if (delay >= 0 && !afterStep.isEmpty()) {
            // Spaces on both sides match the words of a log line, so a step name inside a longer
            // word does not match.
            const QByteArray began = QStringLiteral(" begin %1 ").arg(afterStep).toUtf8();
            bool seen = false;
            // Polls the log between 1 ms waits. ended records that the helper finished before the
            // step showed, so it is not waited for again.
            while (!seen && !(ended = p.waitForFinished(1))) {
                QFile lines(logFile);
                seen = lines.open(QIODevice::ReadOnly) && lines.readAll().contains(began);
            }
            // From here on, the delay counts from the moment the step's begin was seen; for a
            // plain stop, from stays 0 and the delay counts from the start.
            from = clock.elapsed();
        }
        if (delay < 0) {
            p.waitForFinished(600000);
        } else if (ended || p.waitForFinished(int(qMax<qint64>(0, from + delay - clock.elapsed())))) {
            ++f.finishedBeforeKill;
        } else {
            // A hard kill gives the helper no chance to finish or clean up its write, which is the
            // stop being tested.
            p.kill();   // SIGKILL
            p.waitForFinished(30000);
            ++f.kills;
        }
        if (wall)
            *wall = clock.elapsed();
        *check = CheckRun(data, backup, key, logFile, plan.shape);
        if (log)
            *log = ReadLog(logFile);
        add(f, *check);
        if (check->clean())
            QDir(dir).removeRecursively();   // a faulty run's folder stays for a look
        return true;
    };

    // One whole run measures where the steps lie.
    RunCheck whole;
    qint64 wall = 0;
    QList<LogEntry> log;
    // A negative delay lets the run go to its end; that run must reach its "done" line for its
    // timings to be used.
    if (!oneRun(-1, QString(), &whole, &log, &wall))
        return setupFailed(QStringLiteral("the measuring run did not happen"));
    if (whole.lastStep != QLatin1String("done"))
        return setupFailed(QStringLiteral("the measuring run did not finish: %1").arg(whole.faults.join("; ")));
    f.runMs = wall;
    note(QStringLiteral("one whole run: %1 ms").arg(wall));

    // Stops spread over the run, each at a random point of its own slice.
    // A run that ends before its stop (runs get quicker once the machine
    // is warm) shortens the span and the slice is tried again.
    QRandomGenerator random(plan.seed);
    qint64 span = wall;
    auto stopAt = [&](qint64 delay, const QString &afterStep) -> RunCheck {
        RunCheck r;
        qint64 took = 0;
        const int before = f.kills;
        if (!oneRun(delay, afterStep, &r, nullptr, &took))
            return r;
        // Killed runs are counted by the step the replay found them in.
        if (f.kills > before)
            ++f.killsByStep[r.lastStep];
        else if (afterStep.isEmpty())
            span = qMin(span, took) * 9 / 10;
        if (!r.clean())
            note(QStringLiteral("stop at %1 ms %2 in %3: %4")
                 .arg(delay)
                 .arg(afterStep.isEmpty() ? QStringLiteral("after the start") : QStringLiteral("into ") + afterStep,
                      r.lastStep, r.faults.join(QStringLiteral("; "))));
        return r;
    };
    for (int i = 0; i < plan.kills; ++i) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            const int before = f.kills;
            // Stop i falls in slice i of kills equal slices of the span: with a span of 7200, 10
            // kills, i=3 and a random fraction of 0.5, that is 2520 ms. Up to four tries, each
            // drawing again over a span that may have shrunk, until one is killed.
            stopAt(qint64(double(span) * (i + random.generateDouble()) / plan.kills), QString());
            if (f.kills > before)
                break;
        }
    }
    // And a few aimed inside the two steps that replace whole files.
    for (const QString &kind : {QStringLiteral("backup"), QStringLiteral("restore")}) {
        // The step's times come from the measuring run's log. A step missing from it, or one with
        // no end, stops the aimed loop at once.
        const Window w = stepWindow(log, kind);
        for (int j = 0; j < plan.aimedKills && w.from >= 0 && w.to >= w.from; ++j)
            stopAt((w.to - w.from) * (2 * j + 1) / (2 * plan.aimedKills), kind);
    }
    return f;
}

// ---- two writers ----

QString WriterFigures::summary() const
{
    return QStringLiteral("writers %1%8 writing together for %9 ms, saves reported %2, found %3, import rows expected %4, found %5, "
                          "failed steps %6, integrity %7")
        .arg(writers)
        .arg(savesReported)
        .arg(savesFound)
        .arg(importRowsExpected)
        .arg(importRowsFound)
        .arg(failedSteps)
        .arg(intact ? QStringLiteral("ok") : QStringLiteral("FAILED"))
        .arg(stopped ? QStringLiteral(" (the last killed in its ") + stoppedIn + QLatin1Char(')') : QString())
        .arg(overlapMs);
}

// Prepares one data file, then starts every writer at once on it, each with its own log, its own
// small saves and an import of its own batch. The last writer may be killed once its import has
// begun. Afterwards the logs tell which saves began and which were reported, and the file must
// hold each of these saves whole, and each import whole or not at all.
WriterFigures RunTwoWriters(const WriterPlan &plan)
{
    WriterFigures out;
    out.writers = plan.writers;
    const QDir work(plan.work);
    // One environment for all writers, so they share one home folder and one data file.
    const QProcessEnvironment env = runEnvironment(plan.work);
    QString why;
    if (runToEnd(plan.helper, {QStringLiteral("prepare")}, env, &why).isNull()) {
        out.faults << why;
        return out;
    }
    // Writer w saves records 新增(w*100000+i) and imports batch 100+w.
    QList<QProcess *> writers;
    // Every CSV is written before any writer starts, so the writers start close together.
    for (int w = 1; w <= plan.writers; ++w) {
        const QString csv = work.filePath(QStringLiteral("writer%1.csv").arg(w));
        if (!writeFile(csv, ImportCsvBytes(100 + w, plan.bigRows))) {
            out.faults << QStringLiteral("cannot write %1").arg(csv);
            return out;
        }
    }
    for (int w = 1; w <= plan.writers; ++w) {
        auto *p = new QProcess;
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(plan.helper, {QStringLiteral("writer"), work.filePath(QStringLiteral("writer%1.log").arg(w)),
                               QString::number(w), QString::number(plan.smallSaves),
                               work.filePath(QStringLiteral("writer%1.csv").arg(w)), QString::number(plan.bigRows)});
        writers << p;
    }
    // The last writer may be killed inside its import, as a tool is when the
    // machine goes down while the hub goes on writing.
    QProcess *last = writers.last();
    if (plan.stopLastAfterImportMs >= 0) {
        const QString logFile = work.filePath(QStringLiteral("writer%1.log").arg(plan.writers));
        bool seen = false, ended = false;
        // Polls the last writer's log until its import begins or the writer ends, then gives it
        // stopLastAfterImportMs more before the kill.
        while (!seen && !(ended = last->waitForFinished(1))) {
            QFile lines(logFile);
            seen = lines.open(QIODevice::ReadOnly) && lines.readAll().contains(" begin import ");
        }
        if (!ended && !last->waitForFinished(plan.stopLastAfterImportMs)) {
            last->kill();   // SIGKILL
            last->waitForFinished(30000);
            out.stopped = true;
        }
    }
    for (QProcess *p : std::as_const(writers)) {
        const bool killed = out.stopped && p == last;
        // waitForFinished() says false of a process that has ended already
        // (the last writer may end its import before the moment to kill it).
        const bool ended = p->state() == QProcess::NotRunning || p->waitForFinished(600000);
        // The killed writer is excused from the exit check; any other one that timed out, crashed
        // or failed is a fault.
        if (!killed && (!ended || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0))
            out.faults << QStringLiteral("a writer did not end normally");
        delete p;
    }

    // begun holds the insert numbers whose save began; reported holds those whose end said ok.
    QSet<int> begun, reported;
    QList<QString> importState;   // per writer: "", "begin" or "ok"
    qint64 lastStart = 0, firstEnd = std::numeric_limits<qint64>::max();
    for (int w = 1; w <= plan.writers; ++w) {
        QString state;
        const QList<LogEntry> log = ReadLog(work.filePath(QStringLiteral("writer%1.log").arg(w)));
        // A log's first line carries the writer's start in epoch ms, and its last entry gives its
        // end relative to that. Writers starting at 1000 and 1300 and ending at 5000 and 4200
        // overlap for 2900 ms.
        if (!log.isEmpty() && log.first().words.value(0) == QLatin1String("start")) {
            const qint64 started = log.first().words.value(1).toLongLong();
            lastStart = qMax(lastStart, started);
            firstEnd = qMin(firstEnd, started + log.last().ms);
        }
        for (const LogEntry &e : log) {
            const QString what = e.words.value(0), kind = e.words.value(1);
            if (what == QLatin1String("begin")) {
                if (kind == QLatin1String("insert"))
                    begun.insert(e.words.value(2).toInt());
                else if (kind == QLatin1String("import"))
                    state = QStringLiteral("begin");
                // For the last writer, stoppedIn follows its latest line: the kind at a begin,
                // "between" after an end, "done" at the close.
                if (w == plan.writers)
                    out.stoppedIn = kind;
            } else if (what == QLatin1String("end")) {
                if (w == plan.writers)
                    out.stoppedIn = QStringLiteral("between");
                if (e.words.value(3) != QLatin1String("ok")) {
                    ++out.failedSteps;
                    out.faults << QStringLiteral("writer %1: %2 %3 failed").arg(w).arg(kind, e.words.value(2));
                } else if (kind == QLatin1String("insert")) {
                    reported.insert(e.words.value(2).toInt());
                } else if (kind == QLatin1String("import")) {
                    state = QStringLiteral("ok");
                }
            } else if (what == QLatin1String("done") && w == plan.writers) {
                out.stoppedIn = QStringLiteral("done");
            }
        }
        // One state per writer, in writer order, read again by index w-1 below.
        importState << state;
    }
    out.savesReported = reported.size();
    out.overlapMs = qMax<qint64>(0, firstEnd - lastStart);

    QString error;
    auto c = sql::Connection::open(work.filePath(QStringLiteral("home/data.mdb")), defaultKey(), &error);
    if (!c) {
        out.faults << QStringLiteral("data file does not open: ") + error;
        return out;
    }
    const sql::Result check = c->exec(QStringLiteral("PRAGMA integrity_check"));
    out.intact = check.ok && check.count() == 1 && check.value(0, 0).toString() == QLatin1String("ok");
    const sql::Result records = c->exec(QStringLiteral("SELECT ID, SD, ED, Con, Mem, Sta, Rem FROM 工作记录"));
    QSet<int> seen;
    for (int i = 0; i < records.count(); ++i) {
        // Only new records are checked; the kept record has the update prefix, gives -1 and is
        // passed over.
        const int k = savedNumber(records.value(i, QStringLiteral("Con")).toString(), QStringLiteral("新增"));
        QString diff;
        if (k < 0)
            continue;
        if (seen.contains(k))
            out.faults << QStringLiteral("record %1 is there twice").arg(k);
        else if (!begun.contains(k))
            out.faults << QStringLiteral("record %1 is there but its save never began").arg(k);
        else if (!wholeSave(records, i, SaveKind::Insert, k, &diff))
            out.faults << QStringLiteral("record %1 mixes fields: %2").arg(k).arg(diff);
        else if (reported.contains(k))
            ++out.savesFound;
        seen.insert(k);
    }
    for (int w = 1; w <= plan.writers; ++w) {
        const sql::Result r = c->exec(QStringLiteral("SELECT count(*) FROM 通讯录 WHERE Corp=?"), {ImportMarker(100 + w)});
        const int n = r.value(0, 0).toInt();
        out.importRowsFound += n;
        // An import that finished must hold all of its rows. One that only began, as when the last
        // writer was killed, may hold all or none, so what is found is what is expected. One that
        // never began must hold none.
        const QString state = importState.at(w - 1);
        if (n != 0 && n != plan.bigRows)
            out.faults << QStringLiteral("writer %1's import holds %2 of %3 rows").arg(w).arg(n).arg(plan.bigRows);
        else if (state == QLatin1String("ok"))
            out.importRowsExpected += plan.bigRows;
        else if (state == QLatin1String("begin"))
            out.importRowsExpected += n;   // stopped inside: all or none
        else if (n != 0)
            out.faults << QStringLiteral("writer %1's import is there but never began").arg(w);
    }
    return out;
}

// ---- what killed writes leave ----

QString WriteKindName(WriteKind kind)
{
    // Gives the word passed to the helper and used in messages; a value outside the enum gives an
    // empty string.
    switch (kind) {
    case WriteKind::Csv: return QStringLiteral("csv");
    case WriteKind::Workbook: return QStringLiteral("workbook");
    case WriteKind::Backup: return QStringLiteral("backup");
    case WriteKind::Restore: return QStringLiteral("restore");
    }
    return QString();
}

QString KilledWritesFigures::summary() const
{
    // %5 sits inside the parentheses, so the five arguments are given in number order, not text
    // order.
    return QStringLiteral("kills %1 (inside a write %2, leaving a marked temporary %5), something else left "
                          "after the kill %3, after the next save and start %4")
        .arg(kills)
        .arg(inside)
        .arg(leftAfterKill)
        .arg(leftAfterNext)
        .arg(temporariesLeft);
}

namespace {

QStringList entriesOf(const QString &folder)
{
    // Hidden and system entries are included, sorted by name, without . and ..
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// What a writer may leave in a folder besides what stood there: the files
// it makes, and (only until the next save or start) hidden, marked
// temporaries and, in the data folder, the note of those made elsewhere.
QStringList strangers(const QString &folder, const QStringList &before, const QRegularExpression &made,
                      bool temporariesAllowed)
{
    // Allows hidden names of the form .<anything>.mosvel-tmp- with six lowercase letters or
    // digits, optionally followed by a journal, WAL or SHM suffix, and the file temporaries.list.
    static const QRegularExpression temporary(
        QStringLiteral("^(\\..+\\.mosvel-tmp-[a-z0-9]{6}(-journal|-wal|-shm)?|temporaries\\.list)$"));
    QStringList out;
    // A name is a stranger when it was not there before, is not one the writer makes, and, when
    // temporaries are allowed, is not a marked temporary.
    for (const QString &name : entriesOf(folder))
        if (!before.contains(name) && !made.match(name).hasMatch()
            && !(temporariesAllowed && temporary.match(name).hasMatch()))
            out << name;
    return out;
}

} // namespace

// Fills a data file from a CSV and runs the hub's start once, then notes what the user and home
// folders hold. One full write measures how long a round takes. Each kill then starts a write,
// stops it within the first rounds, and checks both folders twice: right after the kill, when
// marked temporaries may remain, and after the next save and start, when nothing beyond what stood
// before and what the writer makes may remain.
KilledWritesFigures RunKilledWrites(const KilledWritesPlan &plan)
{
    KilledWritesFigures f;
    auto setupFailed = [&](const QString &why) {
        f.setupFailed = true;
        f.faults << why;
        return f;
    };
    const QDir work(plan.work);
    const QString kind = WriteKindName(plan.kind);
    const QProcessEnvironment env = runEnvironment(plan.work);
    const QString home = work.filePath(QStringLiteral("home"));
    const QString user = work.filePath(QStringLiteral("user"));
    work.mkpath(QStringLiteral("user"));
    const QString csv = work.filePath(QStringLiteral("contacts.csv"));
    if (!writeFile(csv, ImportCsvBytes(1, plan.rows)))
        return setupFailed(QStringLiteral("cannot write the CSV file"));
    QString why;
    if (runToEnd(plan.helper, {QStringLiteral("fill"), csv, QString::number(plan.rows)}, env, &why).isNull())
        return setupFailed(why);

    // Backup and restore both work on the backup file's name: a backup writes it, a restore reads
    // it.
    const QString name = plan.kind == WriteKind::Csv        ? QStringLiteral("导出.csv")
                         : plan.kind == WriteKind::Workbook ? QStringLiteral("导出.xlsx")
                                                            : QStringLiteral("备份.DVT");
    const QString target = QDir(user).filePath(name);
    const QString rows = QString::number(plan.rows);
    auto writeToEnd = [&](const QString &log) {
        return !runToEnd(plan.helper, {QStringLiteral("write"), kind, target, log, rows, QStringLiteral("0")}, env,
                         &why)
                    .isNull();
    };
    // A restore needs a backup to restore; the user's file is there from the start.
    if (plan.kind == WriteKind::Restore
        && runToEnd(plan.helper, {QStringLiteral("write"), QStringLiteral("backup"), target,
                                  work.filePath(QStringLiteral("source.log")), rows, QStringLiteral("0")},
                    env, &why)
               .isNull())
        return setupFailed(why);
    // The hub's start once, so that what it keeps in the folders counts as there before.
    if (runToEnd(plan.helper, {QStringLiteral("start")}, env, &why).isNull())
        return setupFailed(why);
    const QStringList userBefore = entriesOf(user);
    const QStringList homeBefore = entriesOf(home);
    const QRegularExpression madeInUser(QStringLiteral("^") + QRegularExpression::escape(name) + QStringLiteral("$"));
    // The data file with its journal and WAL sidecars, and names of the form Data plus three
    // digits .MDB.
    const QRegularExpression madeInHome(QStringLiteral("^(data\\.mdb(-journal|-wal|-shm)?|Data[0-9]{3}\\.MDB)$"));

    // One whole round measures how long a write takes.
    QElapsedTimer clock;
    clock.start();
    if (!writeToEnd(work.filePath(QStringLiteral("measure.log"))))
        return setupFailed(why);
    // Held to at least 20 ms so the kill window below never shrinks to nothing; a round of 8 ms
    // counts as 20.
    const qint64 round = qMax<qint64>(clock.elapsed(), 20);
    if (plan.note)
        plan.note(QStringLiteral("%1: one round %2 ms").arg(kind).arg(round));

    QRandomGenerator random(plan.seed);
    for (int i = 0; i < plan.kills; ++i) {
        const QString logFile = work.filePath(QStringLiteral("kill%1.log").arg(i));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(plan.helper, {QStringLiteral("write"), kind, target, logFile, rows, QStringLiteral("1")});
        // The writer must print something before the kill delay starts to run.
        if (!p.waitForStarted(10000) || !p.waitForReadyRead(60000))
            return setupFailed(QStringLiteral("the writer did not start"));
        // Somewhere in the first rounds, at a random point of one.
        if (!p.waitForFinished(int(random.bounded(qint64(3) * round) + round / 4))) {
            p.kill(); // SIGKILL
            p.waitForFinished(30000);
        }
        // kills counts every attempt, whether the writer was killed or ended first. inside counts
        // those whose log ends in a begin line, which means the write was cut off partway.
        ++f.kills;
        const QList<LogEntry> log = ReadLog(logFile);
        if (!log.isEmpty() && log.last().words.value(0) == QLatin1String("begin"))
            ++f.inside;

        const QStringList afterKill = strangers(user, userBefore, madeInUser, true)
                                      + strangers(home, homeBefore, madeInHome, true);
        // The strict list runs longer than the lenient one only when at least one marked temporary
        // stayed behind after the kill.
        if (strangers(user, userBefore, madeInUser, false).size() + strangers(home, homeBefore, madeInHome, false).size()
            > afterKill.size())
            ++f.temporariesLeft;
        if (!afterKill.isEmpty()) {
            ++f.leftAfterKill;
            f.faults << QStringLiteral("%1, kill %2: left %3").arg(kind).arg(i).arg(afterKill.join(QStringLiteral(", ")));
        }
        // The next save there (a restore's file is the user's source), then the hub's start.
        if (plan.kind != WriteKind::Restore && !writeToEnd(work.filePath(QStringLiteral("next%1.log").arg(i))))
            return setupFailed(why);
        if (runToEnd(plan.helper, {QStringLiteral("start")}, env, &why).isNull())
            return setupFailed(why);
        // By now no marked temporary may remain either.
        const QStringList afterNext = strangers(user, userBefore, madeInUser, false)
                                      + strangers(home, homeBefore, madeInHome, false);
        if (!afterNext.isEmpty()) {
            ++f.leftAfterNext;
            f.faults << QStringLiteral("%1, kill %2: after the next save and start still %3")
                            .arg(kind)
                            .arg(i)
                            .arg(afterNext.join(QStringLiteral(", ")));
        }
        if (plan.note && (!afterKill.isEmpty() || !afterNext.isEmpty()))
            plan.note(f.faults.last());
    }
    return f;
}

} // namespace hardstop
