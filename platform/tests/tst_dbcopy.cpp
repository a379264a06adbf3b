/*
 * Tests copying a keyed database to a file with copyDatabaseToFile, opening such copies with
 * ReadOnlyDatabase::open, and overwriting a live database with copyDatabaseInto. Every case builds
 * its files in one temporary folder through makeDb, which makes a fresh keyed file with a single
 * table of titles. Each case then compares the titles read back in ID order. leftovers() looks for
 * hidden temporary files that a copy may leave behind, and every case that checks it expects none,
 * whether the copy succeeded or failed.
 */
#include "platform/dbcopy.h"
#include "platform/sqldb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform::sql;

class TstDbCopy : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Every file here is created and opened with this one key; only the wrong-key row uses
    // another.
    const QByteArray m_key = "46382417";
    QString path(const QString &n) const { return m_dir.filePath(n); }

    // Removes any earlier file of that name first, since create() fails when the file exists;
    // returns null when creation fails.
    std::shared_ptr<Connection> makeDb(const QString &name, const QStringList &values)
    {
        QFile::remove(path(name));
        QString err;
        auto c = Connection::create(path(name), m_key, &err);
        if (!c)
            return c;
        c->exec(QStringLiteral("CREATE TABLE 便笺 (ID INTEGER PRIMARY KEY, Tit TEXT)"));
        for (const QString &v : values)
            c->exec(QStringLiteral("INSERT INTO 便笺 (Tit) VALUES (?)"), {v});
        return c;
    }
    static QStringList titles(Connection &c)
    {
        QStringList out;
        const Result r = c.exec(QStringLiteral("SELECT Tit FROM 便笺 ORDER BY ID"));
        for (int i = 0; i < r.count(); ++i)
            out << r.value(i, 0).toString();
        return out;
    }
    static QByteArray digest(const QString &file)
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    QStringList leftovers() const
    {
        // Matches names that begin with a dot and contain .tmp; such names are hidden on Unix,
        // hence QDir::Hidden.
        return QDir(m_dir.path()).entryList({QStringLiteral(".*.tmp*")}, QDir::Files | QDir::Hidden);
    }

private slots:
    void copyOfLiveDatabaseOpensWithTheKey_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("new file") << false;
        QTest::newRow("replaces an existing file") << true;
    }
    void copyOfLiveDatabaseOpensWithTheKey()
    {
        QFETCH(bool, targetExists);
        auto live = makeDb(QStringLiteral("live.mdb"), {QStringLiteral("一"), QStringLiteral("二")});
        QVERIFY(live);
        // A row still in the write-ahead log must be in the copy too.
        QVERIFY(live->exec(QStringLiteral("INSERT INTO 便笺 (Tit) VALUES ('三')")).ok);
        const QString target = path(QStringLiteral("copy.DVT"));
        QFile::remove(target);
        // The second row puts a file that is no database at the target, which the copy has to
        // replace whole.
        if (targetExists) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old content");
        }
        QString err;
        QVERIFY2(copyDatabaseToFile(live->handle(), target, m_key, &err), qPrintable(err));
        // The copy has to be one file, with no write-ahead log beside it.
        QVERIFY(!QFile::exists(target + "-wal"));
        // Both the read-only opener and the ordinary one must accept the copy with the same key.
        auto copy = ReadOnlyDatabase::open(target, m_key, &err);
        QVERIFY2(copy, qPrintable(err));
        auto reopened = Connection::open(target, m_key, &err);
        QVERIFY2(reopened, qPrintable(err));
        QCOMPARE(titles(*reopened), QStringList({"一", "二", "三"}));
        QVERIFY(leftovers().isEmpty());
    }

    void failedCopyLeavesTargetUntouched()
    {
        auto live = makeDb(QStringLiteral("live2.mdb"), {QStringLiteral("x")});
        QVERIFY(live);
        const QString target = path(QStringLiteral("keep.DVT"));
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("precious");
        f.close();
        const QByteArray before = digest(target);
        QString err;
        // Closed source handle: the engine refuses, the old file stays.
        QVERIFY(!copyDatabaseToFile(nullptr, target, m_key, &err));
        QVERIFY(!err.isEmpty());
        QCOMPARE(digest(target), before);
        // A folder that does not exist: nothing can be written there.
        QVERIFY(!copyDatabaseToFile(live->handle(), path(QStringLiteral("no/such/dir/x.DVT")), m_key, &err));
        QVERIFY(!err.isEmpty());
        QVERIFY(leftovers().isEmpty());
    }

    void openRefusesWhatIsNoUsableDatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("text file") << QByteArray("this is not a database at all\n").repeated(100) << m_key;
        QTest::newRow("empty file") << QByteArray() << m_key;
        QTest::newRow("wrong key") << QByteArray("use-real-db") << QByteArray("wrong");
        // "use-real-db" and "truncate" are markers, not file contents: for both, the test makes a
        // real keyed copy instead, and for truncate it then cuts that copy to half its size.
        QTest::newRow("truncated database") << QByteArray("truncate") << m_key;
    }
    void openRefusesWhatIsNoUsableDatabase()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, key);
        const QString file = path(QStringLiteral("candidate.DVT"));
        QFile::remove(file);
        if (content == "use-real-db" || content == "truncate") {
            QStringList many;
            // Many long rows make the copy big, so halving it cuts into stored content.
            for (int i = 0; i < 400; ++i)
                many << QStringLiteral("记录%1").arg(i).repeated(5);
            auto src = makeDb(QStringLiteral("src.mdb"), many);
            QString err;
            QVERIFY(copyDatabaseToFile(src->handle(), file, m_key, &err));
            if (content == "truncate") {
                QFile f(file);
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.resize(f.size() / 2));
            }
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QString err;
        // Every row must be refused with a message, and a file that does not exist must be refused
        // too.
        QVERIFY(!ReadOnlyDatabase::open(file, key, &err));
        QVERIFY(!err.isEmpty());
        QVERIFY(!ReadOnlyDatabase::open(path(QStringLiteral("missing.DVT")), m_key, &err));
    }

    void copyIntoReplacesContentSeenByOtherConnections()
    {
        auto live = makeDb(QStringLiteral("live3.mdb"), {QStringLiteral("旧")});
        QVERIFY(live);
        QString err;
        // A second connection on the same file shows whether the replaced content reaches
        // connections other than the one written through.
        auto other = Connection::open(path(QStringLiteral("live3.mdb")), m_key, &err);
        QVERIFY2(other, qPrintable(err));
        QCOMPARE(titles(*other), QStringList({"旧"}));

        auto src = makeDb(QStringLiteral("src3.mdb"), {QStringLiteral("新一"), QStringLiteral("新二")});
        QVERIFY(copyDatabaseToFile(src->handle(), path(QStringLiteral("b.DVT")), m_key, &err));
        // The backup is opened read-only and serves as the source; copyDatabaseInto writes its
        // content into live's file in place.
        auto backup = ReadOnlyDatabase::open(path(QStringLiteral("b.DVT")), m_key, &err);
        QVERIFY2(backup, qPrintable(err));
        QVERIFY2(copyDatabaseInto(backup->handle(), live->handle(), &err), qPrintable(err));
        QCOMPARE(titles(*live), QStringList({"新一", "新二"}));
        QCOMPARE(titles(*other), QStringList({"新一", "新二"}));
        // Still a write-ahead-log database that takes new rows.
        QVERIFY(live->exec(QStringLiteral("INSERT INTO 便笺 (Tit) VALUES ('后')")).ok);
        // The two copied rows plus the one just inserted, read through the other connection.
        QCOMPARE(titles(*other).size(), 3);
    }
};

QTEST_GUILESS_MAIN(TstDbCopy)
#include "tst_dbcopy.moc"
