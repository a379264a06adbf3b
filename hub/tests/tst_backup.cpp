/*
 * Tests the hub's backup and restore against a temporary home that holds the shared database.
 * Before each test, init builds a fresh home and message recorder, installs a file chooser that
 * answers from m_answers, and installs a pause hook that records its calls. The chooser records
 * whether an open or a save dialog was asked. An empty answer, or running out of answers, stands
 * for cancel. Tests call BackupDatabase and RestoreDatabase, then check the rows, the files on
 * disk by SHA-256 digest, the messages shown, the numbered safety copies and the pause hook's
 * calls.
 */
#include "hub/backup.h"
#include "common/filedialog.h"

#include "common/database.h"
#include "common/helpers.h"
#include "platform/dbcopy.h"
#include "platform/sqldb.h"
#include "testing/testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>

using namespace mosvel;

namespace {

QStringList noteTitles()
{
    QStringList out;
    // Reads through the program's own shared connection, in insertion order.
    Recordset rs = OpenRecordset(QStringLiteral("SELECT Tit FROM 便笺 ORDER BY ID"));
    for (; !rs.EOF_(); rs.MoveNext())
        out << rs.Field(QStringLiteral("Tit")).toString();
    return out;
}

void addNote(const QString &title)
{
    QVERIFY(ExecuteSql(QStringLiteral("INSERT INTO 便笺 (Tit) VALUES (?)"), {title}));
}

QByteArray digest(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QStringList notesOfFile(const QString &file)
{
    QString err;
    // Opens the file on a connection of its own, so a backup or safety copy can be read without
    // touching the live database. A file that cannot be opened gives a single marker entry.
    auto c = platform::sql::Connection::open(file, "46382417", &err);
    if (!c)
        return {QStringLiteral("<unreadable>")};
    QStringList out;
    const auto r = c->exec(QStringLiteral("SELECT Tit FROM 便笺 ORDER BY ID"));
    for (int i = 0; i < r.count(); ++i)
        out << r.value(i, 0).toString();
    return out;
}

} // namespace

class TstBackup : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testing::TempHome> m_home;
    std::unique_ptr<testing::MessageRecorder> m_messages;
    // Answers are taken from the front, one per dialog.
    QStringList m_answers;          // what the file dialogs answer, in turn
    QList<bool> m_dialogKinds;      // open (true) or save dialogs asked
    // The `running` values passed to the pause hook, in call order.
    QList<bool> m_pauses;

    void answerDialogs(const QStringList &answers) { m_answers = answers; }

private slots:
    void init()
    {
        m_home = std::make_unique<testing::TempHome>();
        QVERIFY(m_home->makeSharedDatabase());
        m_messages = std::make_unique<testing::MessageRecorder>();
        m_answers.clear();
        m_dialogKinds.clear();
        m_pauses.clear();
        SetFileChooser([this](const FileDialogRequest &r) -> std::optional<QString> {
            // A request with another filter gets a marker path instead of a real answer, so a
            // wrong filter shows up in the file names or messages checked later.
            if (r.filter != kBackupFilter)
                return QStringLiteral("<wrong filter>");
            m_dialogKinds << r.open;
            // Once the answers run out, every further dialog is cancelled.
            const QString answer = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
            if (answer.isEmpty())
                return std::nullopt;
            return answer;
        });
        SetBackupPauseHook([this](bool running) { m_pauses << running; });
    }
    void cleanup()
    {
        // The seams are cleared first, so nothing calls the lambdas that capture this test after
        // it ends.
        SetFileChooser(nullptr);
        SetBackupPauseHook(nullptr);
        m_messages.reset();
        m_home.reset();
    }

    void backupThenRestoreRoundTrips()
    {
        addNote(QStringLiteral("第一条"));
        addNote(QStringLiteral("第二条"));
        const QString chosen = m_home->path() + QStringLiteral("/备份 一");
        answerDialogs({chosen});
        QVERIFY(BackupDatabase());
        // Exactly one dialog was asked, and it was a save dialog (false).
        QCOMPARE(m_dialogKinds, QList<bool>({false}));
        QVERIFY(QFile::exists(chosen + QStringLiteral(".DVT")));
        QCOMPARE(m_messages->texts, QStringList({QStringLiteral("数据备份成功！")}));
        // The name typed without an extension took the filter's: the file
        // remembered is the one written.
        QCOMPARE(GetRegString("DovettaDesktop", "Para", "iDir", QString()), chosen + QStringLiteral(".DVT"));
        // One false-then-true pair of hook calls for the backup.
        QCOMPARE(m_pauses, QList<bool>({false, true}));

        // Later changes...
        QVERIFY(ExecuteSql(QStringLiteral("DELETE FROM 便笺")));
        addNote(QStringLiteral("后来的"));
        m_messages->clear();
        // Restore is given the name as it was written, with the extension added.
        answerDialogs({chosen + QStringLiteral(".DVT")});
        QVERIFY(RestoreDatabase());
        QCOMPARE(m_messages->texts, QStringList({QStringLiteral("数据恢复成功！")}));
        // ...are undone, and kept in the first safety copy.
        QCOMPARE(noteTitles(), QStringList({QStringLiteral("第一条"), QStringLiteral("第二条")}));
        // The safety copy Data001.MDB holds the database as it was just before the restore.
        QCOMPARE(notesOfFile(m_home->file(QStringLiteral("Data001.MDB"))), QStringList({QStringLiteral("后来的")}));
        // The database takes new rows afterwards.
        addNote(QStringLiteral("恢复后"));
        QCOMPARE(noteTitles().size(), 3);
        // The restore adds its own false-then-true pair after the backup's.
        QCOMPARE(m_pauses, QList<bool>({false, true, false, true}));
    }

    void backupName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        // .DVT is added unless the name already ends in .dvt in any case. Another extension stays,
        // and .DVT is appended after it.
        QTest::newRow("no extension") << "a" << "a.DVT";
        QTest::newRow("upper case") << "b.DVT" << "b.DVT";
        QTest::newRow("lower case") << "c.dvt" << "c.dvt";
        QTest::newRow("mixed case") << "d.DvT" << "d.DvT";
        QTest::newRow("other extension") << "e.mdb" << "e.mdb.DVT";
    }
    void backupName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(BackupFileName(chosen), written);
        answerDialogs({m_home->path() + '/' + chosen});
        QVERIFY(BackupDatabase());
        QVERIFY(QFile::exists(m_home->path() + '/' + written));
    }

    void existingBackupIsReplacedOnlyOnYes_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No keeps the file") << false;
        QTest::newRow("Yes replaces it") << true;
    }
    void existingBackupIsReplacedOnlyOnYes()
    {
        QFETCH(bool, yes);
        const QString target = m_home->path() + QStringLiteral("/old.DVT");
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("an older file");
        f.close();
        const QByteArray before = digest(target);
        // The recorder gives this answer to the overwrite question.
        m_messages->answers = {yes ? MsgResult::Yes : MsgResult::No};
        answerDialogs({target});
        // BackupDatabase succeeds only when the question is answered yes.
        QCOMPARE(BackupDatabase(), yes);
        QCOMPARE(m_messages->texts.first(), QStringLiteral("文件“") + target + QStringLiteral("”已经存在，是否覆盖？"));
        if (yes) {
            QCOMPARE(m_messages->texts.last(), QStringLiteral("数据备份成功！"));
            // The file that replaced the plain text now opens as a database.
            QVERIFY(notesOfFile(target) != QStringList({QStringLiteral("<unreadable>")}));
        } else {
            // Answering no shows only the question, with no success or failure message after it.
            QCOMPARE(m_messages->texts.size(), 1);
            QCOMPARE(digest(target), before);
        }
    }

    // A chosen file whose name holds a tag is named as it stands in the
    // box the user reads: the refusal of a file that is no backup, and the
    // question before a backup replaces one.
    void messagesNameTheFileAsItIsCalled()
    {
        addNote(QStringLiteral("留着"));
        // The name holds an HTML-like tag; the messages must quote it literally.
        const QString notBackup = m_home->path() + QStringLiteral("/<i>bk.DVT");
        QVERIFY(testing::writeFile(notBackup, "not a database"));
        testing::ShownMessages shown;
        answerDialogs({notBackup});
        QVERIFY(!RestoreDatabase());
        QCOMPARE(shown.texts, QStringList{QStringLiteral("所选文件“") + notBackup
                                          + QStringLiteral("”不是可用的数据备份，数据没有恢复，当前数据保持不变。")});
        QCOMPARE(noteTitles(), QStringList({QStringLiteral("留着")}));

        // 否 is the question's default answer: the file stays as it was.
        shown.texts.clear();
        answerDialogs({notBackup});
        // No answer is queued for the question, so its default answer is used.
        QVERIFY(!BackupDatabase());
        QCOMPARE(shown.texts,
                 QStringList{QStringLiteral("文件“") + notBackup + QStringLiteral("”已经存在，是否覆盖？")});
        QFile kept(notBackup);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("not a database"));
    }

    void cancelledDialogsChangeNothing()
    {
        addNote(QStringLiteral("留着"));
        // The live database file's digest, to prove below that neither cancelled call wrote to it.
        const QByteArray before = digest(m_home->file(QStringLiteral("data.mdb")));
        answerDialogs({});
        QVERIFY(!BackupDatabase());
        QVERIFY(!RestoreDatabase());
        QVERIFY(m_messages->texts.isEmpty());
        QCOMPARE(noteTitles(), QStringList({QStringLiteral("留着")}));
        QVERIFY(!QFile::exists(m_home->file(QStringLiteral("Data001.MDB"))));
        // The pause hook is still called around each operation even though both dialogs were
        // cancelled.
        QCOMPARE(m_pauses, QList<bool>({false, true, false, true}));
        QCOMPARE(digest(m_home->file(QStringLiteral("data.mdb"))), before);
    }

    void backupThatCannotBeWrittenIsReported()
    {
        // The folder does not exist, so writing the backup fails.
        answerDialogs({m_home->path() + QStringLiteral("/no/such/folder/x")});
        QVERIFY(!BackupDatabase());
        QCOMPARE(m_messages->texts.size(), 1);
        QVERIFY(m_messages->texts.first().startsWith(QStringLiteral("数据备份失败")));
        QVERIFY(!m_messages->texts.contains(QStringLiteral("数据备份成功！")));
    }

    void safetyCopiesTakeTheFirstFreeNumber()
    {
        const QString backup = m_home->path() + QStringLiteral("/b.DVT");
        answerDialogs({backup});
        QVERIFY(BackupDatabase());
        // Each restore makes a new safety copy: first Data001.MDB, then Data002.MDB.
        for (int round = 0; round < 2; ++round) {
            answerDialogs({backup});
            QVERIFY(RestoreDatabase());
        }
        QVERIFY(QFile::exists(m_home->file(QStringLiteral("Data001.MDB"))));
        QVERIFY(QFile::exists(m_home->file(QStringLiteral("Data002.MDB"))));
        QVERIFY(QFile::remove(m_home->file(QStringLiteral("Data001.MDB"))));
        // Numbers are taken from the lowest gap, so after 001 is removed it is free again, even
        // though 002 exists.
        QCOMPARE(FreeSafetyCopyName(), m_home->file(QStringLiteral("Data001.MDB")));
        answerDialogs({backup});
        QVERIFY(RestoreDatabase());
        QVERIFY(QFile::exists(m_home->file(QStringLiteral("Data001.MDB"))));
        // After the restore fills 001, the next free number skips the taken 002 and is 003.
        QCOMPARE(FreeSafetyCopyName(), m_home->file(QStringLiteral("Data003.MDB")));
    }

    void restoreIsRefusedWhenNoSafetyNameIsFree()
    {
        const QString backup = m_home->path() + QStringLiteral("/b.DVT");
        answerDialogs({backup});
        QVERIFY(BackupDatabase());
        addNote(QStringLiteral("当前"));
        for (int n = 1; n <= 999; ++n) {
            // Numbers are padded to three digits, so n = 7 gives Data007.MDB.
            QFile f(m_home->file(QStringLiteral("Data%1.MDB").arg(n, 3, 10, QLatin1Char('0'))));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray::number(n));
        }
        const QByteArray last = digest(m_home->file(QStringLiteral("Data999.MDB")));
        // With all 999 names taken, FreeSafetyCopyName returns an empty string.
        QCOMPARE(FreeSafetyCopyName(), QString());
        m_messages->clear();
        answerDialogs({backup});
        QVERIFY(!RestoreDatabase());
        QCOMPARE(m_messages->texts.size(), 1);
        // The refusal names the last possible copy, which shows the whole range was checked.
        QVERIFY(m_messages->texts.first().contains(QStringLiteral("Data999.MDB")));
        // The taken copy is not overwritten.
        QCOMPARE(digest(m_home->file(QStringLiteral("Data999.MDB"))), last);
        QCOMPARE(noteTitles(), QStringList({QStringLiteral("当前")}));
    }

    void restoreFromDamagedFileKeepsTheDatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        // "half" and "missing" are markers handled in the test body, not file contents.
        QTest::newRow("text file") << QByteArray("not a database\n").repeated(200);
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("half a backup") << QByteArray("half");
        QTest::newRow("missing file") << QByteArray("missing");
    }
    void restoreFromDamagedFileKeepsTheDatabase()
    {
        QFETCH(QByteArray, content);
        addNote(QStringLiteral("珍贵的"));
        const QString bad = m_home->path() + QStringLiteral("/坏的.DVT");
        if (content == "half") {
            // Three hundred long titles make the backup large enough that halving it cuts into the
            // data, not only into the header.
            for (int i = 0; i < 300; ++i)
                addNote(QStringLiteral("填充%1").arg(i).repeated(8));
            answerDialogs({bad});
            QVERIFY(BackupDatabase());
            QFile f(bad);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The backup is cut to half its size.
            QVERIFY(f.resize(f.size() / 2));
            // The live database is back to the single note, so the checks below show that the
            // restore left it alone.
            QVERIFY(ExecuteSql(QStringLiteral("DELETE FROM 便笺 WHERE Tit<>'珍贵的'")));
        } else if (content != "missing") {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        m_messages->clear();
        answerDialogs({bad});
        QVERIFY(!RestoreDatabase());
        QCOMPARE(m_messages->texts.size(), 1);
        QVERIFY(m_messages->texts.first().contains(QStringLiteral("当前数据保持不变")));
        QCOMPARE(noteTitles(), QStringList({QStringLiteral("珍贵的")}));
        addNote(QStringLiteral("还能写"));
        QCOMPARE(noteTitles().size(), 2);
        // A refused restore makes no safety copy.
        QVERIFY(!QFile::exists(m_home->file(QStringLiteral("Data001.MDB"))));
    }

    void restoreRescuesADamagedDatabase()
    {
        addNote(QStringLiteral("备份里的"));
        const QString backup = m_home->path() + QStringLiteral("/好的.DVT");
        answerDialogs({backup});
        QVERIFY(BackupDatabase());
        // Another program still holds the current file, with its latest
        // change in the file's log, when the file is ruined.
        const QString data = m_home->file(QStringLiteral("data.mdb"));
        // The program's own connections are closed, so the connection opened below is the only one
        // on the file.
        platform::sql::closeAllConnections();
        QString err;
        auto other = platform::sql::Connection::open(data, "46382417", &err);
        QVERIFY2(other, qPrintable(err));
        // Disabling automatic checkpoints keeps the insert in the -wal file instead of copying it
        // into the main file.
        QVERIFY(other->exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")).ok);
        QVERIFY(other->exec(QStringLiteral("INSERT INTO 便笺 (Tit) VALUES ('日志里的')")).ok);
        // An SQLite WAL header is 32 bytes, so a larger file holds at least one frame.
        QVERIFY(QFileInfo(data + QStringLiteral("-wal")).size() > 32);
        {
            QFile f(data);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The main file is overwritten while its log stays in place.
            f.write(QByteArray("ruined").repeated(1000));
        }
        const QByteArray ruined = digest(data);
        const QByteArray ruinedLog = digest(data + QStringLiteral("-wal"));
        m_messages->clear();
        answerDialogs({backup});
        QVERIFY(RestoreDatabase());
        QCOMPARE(m_messages->texts.last(), QStringLiteral("数据恢复成功！"));
        // The old log was not replayed into the restored data.
        QCOMPARE(noteTitles(), QStringList({QStringLiteral("备份里的")}));
        const auto check = RunSql(QStringLiteral("PRAGMA integrity_check"));
        QCOMPARE(check.value(0, 0).toString(), QStringLiteral("ok"));
        // The ruined file is kept as it was, with its log beside it.
        QCOMPARE(digest(m_home->file(QStringLiteral("Data001.MDB"))), ruined);
        QCOMPARE(digest(m_home->file(QStringLiteral("Data001.MDB-wal"))), ruinedLog);
    }

    void copiesOfTheDataAreOwnerOnly()
    {
        // With umask 0, any restriction on permissions must come from the backup code itself. The
        // mask is restored before any QVERIFY, because a failing QVERIFY returns early.
        const mode_t was = ::umask(0);
        addNote(QStringLiteral("私人的"));
        const QString backup = m_home->path() + QStringLiteral("/私人.DVT");
        // Two answers: the backup's save dialog and the restore's open dialog.
        answerDialogs({backup, backup});
        const bool backedUp = BackupDatabase();
        const bool restored = RestoreDatabase();
        ::umask(was);
        QVERIFY(backedUp);
        QVERIFY(restored);
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        for (const QString &f : {backup, m_home->file(QStringLiteral("Data001.MDB")), m_home->file(QStringLiteral("data.mdb"))}) {
            QVERIFY2(QFile::exists(f), qPrintable(f));
            // No group or other permission bits may be set on the backup, the safety copy or the
            // live database.
            QCOMPARE(QFile::permissions(f) & others, QFile::Permissions());
        }
    }
};

QTEST_MAIN(TstBackup)
#include "tst_backup.moc"
