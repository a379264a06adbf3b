#pragma once
// Hard stops: a helper program works on a real data file through the suite's
// own import, record save, backup and restore, and is killed with SIGKILL at
// points spread over its run. After each kill the file is checked against the
// helper's log of what it began and finished.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform::sql {
class Connection;
}

namespace hardstop {

// ---- what the helper writes ----

// The CSV text (GBK, CR LF) of import number `batch`: `rows` contacts whose
// Corp field is the batch's marker.
QByteArray ImportCsvBytes(int batch, int rows);
QString ImportMarker(int batch);
// The contact fields the import maps, in column order A, B, C, D.
QStringList ImportFields();
// What an import that stored every one of `rows` records says at its end,
// and whether a text is such a word (any count).
QString WholeImportMessage(int rows);
bool IsWholeImportMessage(const QString &text);

// The six work-record texts of a save: version k of the kept record
// ("版本k") or the k-th new record ("新增k").
enum class SaveKind { Update, Insert };
QHash<QString, QString> RecordTexts(SaveKind kind, int k);

// A digest of every user table's rows, in row order: equal digests mean the
// same data.
QByteArray DataDigest(platform::sql::Connection &c);

// ---- the helper's log ----

// Appends lines "<ms> <words…>" and forces each onto the disk before the
// step it announces begins.
class StepLog {
public:
    explicit StepLog(const QString &path);
    ~StepLog();
    bool isOpen() const { return m_fd >= 0; }
    void line(const QString &text);
private:
    int m_fd = -1;
    qint64 m_start = 0;
};

struct LogEntry {
    qint64 ms = 0;
    QStringList words;   // "begin"/"end"/"message"/"done", then kind, number, more
};
QList<LogEntry> ReadLog(const QString &path);

// ---- checking a file after a stop ----

struct RunCheck {
    bool opened = false;          // opened with the key
    bool intact = false;          // integrity_check said ok
    bool backupIntact = true;     // the backup file, where there is one, is whole
    int partialImports = 0;       // an import with some but not all of its rows
    int partialSaves = 0;         // a saved record with some fields of one save and some of another
    int lostWrites = 0;           // a finished step whose data is missing
    int strayWrites = 0;          // data of a step that never began, or that a finished restore took away
    int mixedRestores = 0;        // after a stop inside a restore: neither the old nor the restored data
    int failedSteps = 0;          // steps the suite's code reported as failed
    QString lastStep;             // the step that was running ("" = none began, "done" = run finished)
    QStringList faults;           // what was wrong, for the test's output
    bool clean() const
    {
        return opened && intact && backupIntact && partialImports == 0 && partialSaves == 0 && lostWrites == 0
            && strayWrites == 0 && mixedRestores == 0 && failedSteps == 0;
    }
};

// What one run of the helper does.
struct RunShape {
    int rows = 0;            // rows per import
    int savesPerPhase = 0;   // updates and inserts between the other steps
    int imports() const { return 2; }
    int saves() const { return 3 * savesPerPhase; }
};

// Checks the data file (and the backup file beside it) against the log.
RunCheck CheckRun(const QString &dataFile, const QString &backupFile, const QByteArray &key, const QString &logFile,
                  const RunShape &shape);

// ---- the campaign ----

struct Plan {
    QString helper;          // the helper program
    QString work;            // an empty folder for the runs
    RunShape shape;
    int kills = 0;           // kills spread over a run (a run that ends first is tried again)
    int aimedKills = 0;      // more stops aimed inside the backup and inside the restore, each
    quint32 seed = 1;
    std::function<void(const QString &)> note;   // progress lines (may be empty)
};

struct Figures {
    int runs = 0;
    int kills = 0;
    int finishedBeforeKill = 0;
    int filesChecked = 0;
    int corrupted = 0;          // did not open, failed integrity_check, or a broken backup file
    int partialImports = 0;
    int partialSaves = 0;
    int lostWrites = 0;
    int strayWrites = 0;
    int mixedRestores = 0;
    int failedSteps = 0;
    qint64 runMs = 0;           // one whole run, measured
    QMap<QString, int> killsByStep;
    QStringList faults;
    bool setupFailed = false;
    QString summary() const;
    bool clean() const
    {
        return !setupFailed && corrupted == 0 && partialImports == 0 && partialSaves == 0 && lostWrites == 0
            && strayWrites == 0 && mixedRestores == 0 && failedSteps == 0;
    }
};

Figures RunCampaign(const Plan &plan);

// ---- two writers ----

struct WriterPlan {
    QString helper;
    QString work;
    int writers = 2;
    int smallSaves = 0;      // one record per transaction
    int bigRows = 0;         // one import of this many rows in the middle
    int stopLastAfterImportMs = -1;   // the last writer is killed this long after its import began
};

struct WriterFigures {
    int writers = 0;
    int savesReported = 0;      // saves the suite's code reported as done
    int savesFound = 0;
    int importRowsExpected = 0;
    int importRowsFound = 0;
    int failedSteps = 0;        // saves or imports reported as failed
    bool intact = false;
    bool stopped = false;       // the last writer was killed
    QString stoppedIn;          // the step it was killed in
    qint64 overlapMs = 0;       // how long the writers ran at the same time
    QStringList faults;
    QString summary() const;
    bool clean() const
    {
        return intact && failedSteps == 0 && savesFound == savesReported && importRowsFound == importRowsExpected
            && faults.isEmpty();
    }
};

WriterFigures RunTwoWriters(const WriterPlan &plan);

// ---- what killed writes leave ----
// A writer of whole files (a CSV or workbook export, a backup, a restore)
// runs over and over in the helper and is killed at a random moment. Beside
// the user's file and in the data folder nothing may then stand but what
// was there, the files the writer makes (the target, a restore's safety
// copies, the live database's journal) and hidden, marked temporaries; and
// after the next save there (an export's, a backup's) and the hub's next
// start, not even those.

enum class WriteKind { Csv, Workbook, Backup, Restore };
QString WriteKindName(WriteKind kind);

struct KilledWritesPlan {
    QString helper;
    QString work;            // an empty folder
    WriteKind kind = WriteKind::Csv;
    int kills = 8;
    int rows = 3000;         // rows of an export, contacts in the data
    quint32 seed = 1;
    std::function<void(const QString &)> note;
};

struct KilledWritesFigures {
    int kills = 0;
    int inside = 0;          // kills that stopped a write half-way
    int temporariesLeft = 0; // kills after which a marked temporary stood (for the next save or start)
    int leftAfterKill = 0;   // kills after which something else stood there
    int leftAfterNext = 0;   // ... and still after the next save and start
    QStringList faults;
    bool setupFailed = false;
    QString summary() const;
    bool clean() const { return !setupFailed && leftAfterKill == 0 && leftAfterNext == 0; }
};

KilledWritesFigures RunKilledWrites(const KilledWritesPlan &plan);

} // namespace hardstop
