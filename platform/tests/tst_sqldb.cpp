/*
 * Exercises the keyed SQLite wrapper end to end: files created with a passphrase, opening with a
 * wrong key or no file, the PBKDF2-HMAC-SHA1 derivation and the raw file key built from it, values
 * typed by declared column type, date reading, bound parameters, transactions, rows streamed
 * through a callback, the per-file connection cache and a connection opened ahead on another
 * thread. Every database lives in one temporary folder shared by all slots, and data-driven slots
 * put the data tag into the file name so rows never share a table. The connection cache is
 * process-wide, so the slots that fill it close it themselves before the next one runs.
 */
#include "platform/filekey.h"
#include "platform/sqldb.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <openssl/evp.h>
#include <sqlite3.h>

using namespace platform::sql;

// Holds one temporary folder for the whole run; every slot builds its paths under it, and the
// folder goes away with the test object.
class TstSqlDb : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString path(const QString &n) const { return m_dir.filePath(n); }
    // SHA-256 of the whole file, taken before and after a failed open to show that the attempt
    // changed no byte.
    static QByteArray digest(const QString &file)
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

private slots:
    void createdFileIsEncrypted()
    {
        QString err;
        auto c = Connection::create(path("enc.db"), "k1", &err);
        QVERIFY2(c, qPrintable(err));
        QVERIFY(c->exec("CREATE TABLE t (a TEXT)").ok);
        QVERIFY(c->exec("INSERT INTO t VALUES (?)", {QStringLiteral("秘密")}).ok);
        // Closes the connection before the file is read back, so the bytes checked are those the
        // closed database left on disk.
        c.reset();
        QFile f(path("enc.db"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        // An unkeyed SQLite file begins with this header text and keeps TEXT values as their UTF-8
        // bytes; finding neither shows the stored pages are enciphered.
        QVERIFY(!all.startsWith("SQLite format 3"));
        QVERIFY(!all.contains(QStringLiteral("秘密").toUtf8()));
    }

    void wrongKeyFailsAndLeavesFileUnchanged()
    {
        QString err;
        {
            auto c = Connection::create(path("key.db"), "right-key", &err);
            QVERIFY(c);
            QVERIFY(c->exec("CREATE TABLE t (a INTEGER)").ok);
        }
        // The digest is taken after the creating connection's scope has ended, so the wrong-key
        // attempt is the only thing that could still change the file.
        const QByteArray before = digest(path("key.db"));
        int code = -1;
        // The last argument receives the engine's result code; 26 is expected here, and 0 after a
        // good open and after the missing-file case.
        auto bad = Connection::open(path("key.db"), "wrong-key", &err, Journal::Document, &code);
        QVERIFY(!bad);
        // The engine's own answer for a key that does not open the file.
        QCOMPARE(code, 26);
        // The failure text must not echo either passphrase, whichever of them was tried.
        QVERIFY(!err.contains("wrong-key"));
        QVERIFY(!err.contains("right-key"));
        QCOMPARE(digest(path("key.db")), before);
        QVERIFY(Connection::open(path("key.db"), "right-key", &err, Journal::Document, &code));
        QCOMPARE(code, 0);
        // A missing file fails before the engine is asked.
        QVERIFY(!Connection::open(path("none.db"), "right-key", &err, Journal::Document, &code));
        QCOMPARE(code, 0);
    }

    // The derivation against published vectors (RFC 6070) and against the
    // crypto library's own, for a passphrase longer than a hash block and a
    // key of more than one block.
    void derivationMatchesTheStandard_data()
    {
        QTest::addColumn<QByteArray>("passphrase");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<int>("length");
        // Each of the first five rows carries a fixed hex answer; the last three leave it empty,
        // and the test then computes the answer with OpenSSL's own PBKDF2 on the same inputs.
        QTest::addColumn<QByteArray>("expected"); // hex; empty: the library's answer
        QTest::newRow("one round") << QByteArray("password") << QByteArray("salt") << 1 << 20
                                   << QByteArray("0c60c80f961f0e71f3a9b524af6012062fe037a6");
        QTest::newRow("two rounds") << QByteArray("password") << QByteArray("salt") << 2 << 20
                                    << QByteArray("ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957");
        QTest::newRow("4096 rounds") << QByteArray("password") << QByteArray("salt") << 4096 << 20
                                     << QByteArray("4b007901b765489abead49d926f721d065a429c1");
        QTest::newRow("two blocks") << QByteArray("passwordPASSWORDpassword")
                                    << QByteArray("saltSALTsaltSALTsaltSALTsaltSALTsalt") << 4096 << 25
                                    << QByteArray("3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038");
        // Built with explicit lengths (9 and 5 bytes) so the zero bytes stay inside; the
        // derivation must take the whole array, not stop at the first zero.
        QTest::newRow("a zero byte inside") << QByteArray("pass\0word", 9) << QByteArray("sa\0lt", 5) << 4096 << 16
                                            << QByteArray("56fa6aa75548099dcc37d7f03425e0c3");
        // 64 bytes is exactly one SHA-1 block, so the passphrase is used as the HMAC key without
        // being hashed first; 41 bytes of output needs three 20-byte blocks, 20 + 20 + 1.
        QTest::newRow("passphrase of one block exactly, key of three blocks")
            << QByteArray(64, 'k') << QByteArray("0123456789abcdef") << 1000 << 41 << QByteArray();
        // An empty salt must still derive: the library answer is computed with a salt of length 0.
        QTest::newRow("empty salt") << QByteArray("46382417") << QByteArray() << 333 << 32 << QByteArray();
        // A 100-byte passphrase is longer than the 64-byte block, so HMAC hashes it to 20 bytes
        // first; 32 bytes of output takes two blocks, 20 + 12.
        QTest::newRow("passphrase longer than a block, the file key's shape")
            << QByteArray(100, 'p') << QByteArray("0123456789abcdef") << 64000 << 32 << QByteArray();
    }
    void derivationMatchesTheStandard()
    {
        QFETCH(QByteArray, passphrase);
        QFETCH(QByteArray, salt);
        QFETCH(int, rounds);
        QFETCH(int, length);
        QFETCH(QByteArray, expected);
        if (expected.isEmpty()) {
            QByteArray library(length, '\0');
            // OpenSSL returns 1 on success; its output is turned into lowercase hex, the same form
            // the fixed vectors are written in.
            QVERIFY(PKCS5_PBKDF2_HMAC_SHA1(passphrase.constData(), int(passphrase.size()),
                                           reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                                           rounds, length, reinterpret_cast<unsigned char *>(library.data())) == 1);
            expected = library.toHex();
        }
        // Compared as hex, so a mismatch prints readable digits instead of raw bytes.
        QCOMPARE(pbkdf2HmacSha1(passphrase, salt, rounds, length).toHex(), expected);
    }

    // The key derived here opens a file the engine keyed with the passphrase,
    // taken by the engine as it stands; a file without a salt gets none.
    void derivedKeyOpensTheFile()
    {
        QString err;
        {
            auto c = Connection::create(path("derived.db"), "口令-1", &err);
            QVERIFY2(c, qPrintable(err));
            QVERIFY(c->exec("CREATE TABLE t (a TEXT)").ok);
            QVERIFY(c->exec("INSERT INTO t VALUES ('kept')").ok);
        }
        // The raw key comes back as x'…': 2 leading characters, 64 hex digits for 32 bytes and the
        // closing quote make 67.
        const QByteArray raw = derivedFileKey(path("derived.db"), "口令-1");
        QCOMPARE(raw.size(), 67);
        QVERIFY(raw.startsWith("x'") && raw.endsWith("'"));
        // Opened with the engine's own calls, bypassing the wrapper, so the SELECT succeeds only
        // if the derived key alone unlocks the pages.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(path("derived.db")).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_key(db, raw.constData(), int(raw.size())), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "SELECT a FROM t", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close_v2(db);
        // The wrapper then opens the same file from the passphrase, showing that both ways reach
        // the same key.
        auto c = Connection::open(path("derived.db"), "口令-1", &err);
        QVERIFY2(c, qPrintable(err));
        QCOMPARE(c->exec("SELECT a FROM t").value(0, 0).toString(), QStringLiteral("kept"));

        // A file starting with the plain header has no salt to derive from, so no key is produced.
        QFile plain(path("plain.db"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write(QByteArray("SQLite format 3") + QByteArray(100, '\0'));
        plain.close();
        QVERIFY(derivedFileKey(path("plain.db"), "k").isEmpty());
        // Five bytes cannot hold a salt; like the absent file below, it yields an empty key
        // instead of a failure.
        QFile tiny(path("tiny.db"));
        QVERIFY(tiny.open(QIODevice::WriteOnly));
        tiny.write("short");
        tiny.close();
        QVERIFY(derivedFileKey(path("tiny.db"), "k").isEmpty());
        QVERIFY(derivedFileKey(path("absent.db"), "k").isEmpty());
    }

    void missingFileIsNeverCreated()
    {
        QString err;
        // Both the direct open and the cached one must fail without creating the file, and the
        // cached path must still leave a failure text.
        QVERIFY(!Connection::open(path("absent.db"), "k", &err));
        QVERIFY(!QFile::exists(path("absent.db")));
        QVERIFY(!cachedConnection(path("absent.db"), "k", &err));
        QVERIFY(!QFile::exists(path("absent.db")));
        QVERIFY(!err.isEmpty());
    }

    void valuesComeBackTypedByDeclaredType_data()
    {
        QTest::addColumn<QString>("declType");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("datetime") << "DATETIME" << QVariant(QDateTime(QDate(2011, 4, 2), QTime(15, 5)))
                                  << QVariant(QDateTime(QDate(2011, 4, 2), QTime(15, 5)));
        // A date alone, stored as text in a DATE column, comes back as a date-time at midnight.
        QTest::newRow("date-only text") << "DATE" << QVariant("2011-04-02")
                                        << QVariant(QDateTime(QDate(2011, 4, 2), QTime(0, 0)));
        QTest::newRow("boolean") << "BOOLEAN" << QVariant(true) << QVariant(true);
        // The declared DOUBLE turns the stored integer 3 into the double 3.0; the type check below
        // tells these apart.
        QTest::newRow("real from int") << "DOUBLE" << QVariant(3) << QVariant(3.0);
        // INTEGER columns come back as qlonglong, not int.
        QTest::newRow("integer") << "INTEGER" << QVariant(42) << QVariant(qlonglong(42));
        QTest::newRow("text") << "TEXT" << QVariant(QStringLiteral("张三's")) << QVariant(QStringLiteral("张三's"));
        QTest::newRow("null") << "TEXT" << QVariant() << QVariant();
        // Text that cannot be read as a date stays a QString in a DATETIME column instead of
        // becoming an invalid date-time.
        QTest::newRow("unparsable date stays text") << "DATETIME" << QVariant("soon") << QVariant("soon");
        QTest::newRow("date and minutes") << "DATETIME" << QVariant("2011-04-02 15:05")
                                          << QVariant(QDateTime(QDate(2011, 4, 2), QTime(15, 5)));
        QTest::newRow("ISO form") << "DATETIME" << QVariant("2011-04-02T15:05:09")
                                  << QVariant(QDateTime(QDate(2011, 4, 2), QTime(15, 5, 9)));
        QTest::newRow("one-digit hour") << "DATETIME" << QVariant("2011-04-02 9:05:09")
                                        << QVariant(QDateTime(QDate(2011, 4, 2), QTime(9, 5, 9)));
        QTest::newRow("blanks around") << "DATETIME" << QVariant(" 2011-04-02 ")
                                       << QVariant(QDateTime(QDate(2011, 4, 2), QTime(0, 0)));
        // 30 February is not a date, so the text is kept as it was stored.
        QTest::newRow("impossible day stays text") << "DATETIME" << QVariant("2011-02-30") << QVariant("2011-02-30");
        QTest::newRow("impossible hour stays text") << "DATETIME" << QVariant("2011-02-03 25:00:00")
                                                    << QVariant("2011-02-03 25:00:00");
        // Year 0000 is refused just like an impossible day.
        QTest::newRow("year zero stays text") << "DATETIME" << QVariant("0000-01-01") << QVariant("0000-01-01");
    }
    void valuesComeBackTypedByDeclaredType()
    {
        QFETCH(QString, declType);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);
        QString err;
        auto c = Connection::create(path(QString("typed-%1.db").arg(QTest::currentDataTag())), "k", &err);
        QVERIFY(c);
        QVERIFY(c->exec(QString("CREATE TABLE t (v %1)").arg(declType)).ok);
        QVERIFY(c->exec("INSERT INTO t VALUES (?)", {stored}).ok);
        const Result r = c->exec("SELECT v FROM t");
        QVERIFY(r.ok);
        QCOMPARE(r.count(), 1);
        // The column is looked up as "V" although it was declared "v", so name lookup must ignore
        // case for this to pass.
        QCOMPARE(r.value(0, "V"), expected);
        // QVariant equality converts between numeric types (3 equals 3.0), so the type id is
        // compared separately.
        QCOMPARE(r.value(0, 0).typeId(), expected.typeId());
    }

    void dateOfAStoredText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("date and time") << "2011-04-02 15:05:09" << QDate(2011, 4, 2);
        QTest::newRow("date and minutes") << "2011-04-02 15:05" << QDate(2011, 4, 2);
        QTest::newRow("date alone") << "2011-04-02" << QDate(2011, 4, 2);
        QTest::newRow("ISO form, blanks around") << " 2011-04-02T23:59:59 " << QDate(2011, 4, 2);
        QTest::newRow("one-digit hour") << "2011-04-02 9:05:09" << QDate(2011, 4, 2);
        QTest::newRow("impossible day") << "2011-02-30" << QDate();
        QTest::newRow("impossible hour") << "2011-02-03 25:00:00" << QDate();
        QTest::newRow("no date") << "soon" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void dateOfAStoredText()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        // Valid cases give the date part; every invalid text gives a null QDate, which is also
        // what date() of an invalid date-time returns.
        QCOMPARE(dateFromText(text), date);
        // The same date the full date-time reading gives.
        QCOMPARE(dateFromText(text), dateTimeFromText(text).date());
    }

    void boundTextCannotChangeTheStatement()
    {
        QString err;
        auto c = Connection::create(path("bound.db"), "k", &err);
        QVERIFY(c->exec("CREATE TABLE t (a TEXT)").ok);
        const QString hostile = "x'); DROP TABLE t; --";
        // The hostile text is bound, not spliced in: it is stored verbatim, and the later SELECT
        // still finds table t with exactly that one row.
        QVERIFY(c->exec("INSERT INTO t VALUES (?)", {hostile}).ok);
        const Result r = c->exec("SELECT a FROM t WHERE a=?", {hostile});
        QCOMPARE(r.count(), 1);
        QCOMPARE(r.value(0, 0).toString(), hostile);
    }

    // Every text of a statement is bound from one buffer: each keeps its own
    // bytes, the empty text stays a text, and a later, longer row or a
    // statement run inside a row callback does not disturb texts still bound.
    void boundTextsKeepTheirOwnBytes_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::newRow("short texts around a number")
            << QVariantList{QStringLiteral("张三"), 7, QString(), QStringLiteral("a,b"), QStringLiteral("")};
        QTest::newRow("long text after short ones")
            << QVariantList{QStringLiteral("甲"), QStringLiteral("乙"), 0, QString(5000, QChar(0x5802)),
                            QStringLiteral("😀 end")};
        QTest::newRow("texts only, with a NUL inside")
            << QVariantList{QStringLiteral("x"), QString(QStringLiteral("a\0b")), QStringLiteral("€"), QStringLiteral("y"),
                            QStringLiteral("z")};
    }
    void boundTextsKeepTheirOwnBytes()
    {
        QFETCH(QVariantList, values);
        QString err;
        auto c = Connection::create(path(QString("texts-%1.db").arg(QTest::currentDataTag())), "k", &err);
        QVERIFY(c);
        QVERIFY(c->exec("CREATE TABLE t (a TEXT, b TEXT, c TEXT, d TEXT, e TEXT)").ok);
        // A short row first, so the buffer has to grow for the one under test.
        QVERIFY(c->exec("INSERT INTO t VALUES (?, ?, ?, ?, ?)", {"1", "2", "3", "4", "5"}).ok);
        QVERIFY(c->exec("INSERT INTO t VALUES (?, ?, ?, ?, ?)", values).ok);
        // In the first data row, c gets a null QString and e an empty one; both must be bound as
        // empty text, so each IS NULL column reads 0.
        const Result r = c->exec("SELECT a, b, c, d, e, c IS NULL, e IS NULL FROM t WHERE rowid=2");
        QCOMPARE(r.count(), 1);
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(r.value(0, i).toString(), values.at(i).toString());
        QCOMPARE(r.value(0, 5).toInt(), 0);
        QCOMPARE(r.value(0, 6).toInt(), 0);

        // The row callback runs statements with other texts while the outer
        // query still holds its own bound ones.
        int rows = 0;
        // Walks both stored rows with two bound texts; the callback's own exec binds longer texts,
        // and if that disturbed the outer bindings the callback would return false, the walk would
        // stop after one row and rows would be 1, not 2.
        const Result outer = c->forEachRow("SELECT ?, ?, a FROM t", {values.at(0), values.at(3)}, [&](const RowView &row) {
            ++rows;
            c->exec("SELECT ?, ?, ?", {QString(300, 'q'), QStringLiteral("别的"), QString(20, 'w')});
            return row.value(0).toString() == values.at(0).toString() && row.value(1).toString() == values.at(3).toString();
        });
        QVERIFY(outer.ok);
        QCOMPARE(rows, 2);
    }

    void wrongParameterCountIsAnError()
    {
        QString err;
        auto c = Connection::create(path("params.db"), "k", &err);
        QVERIFY(c->exec("CREATE TABLE t (a TEXT)").ok);
        // One placeholder with no value must fail with a message rather than run.
        const Result r = c->exec("INSERT INTO t VALUES (?)");
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
    }

    void transactionRollsBackUnlessCommitted()
    {
        QString err;
        auto c = Connection::create(path("tx.db"), "k", &err);
        QVERIFY(c->exec("CREATE TABLE t (a INTEGER)").ok);
        {
            // Leaving this scope without commit rolls back, so the count below stays 0.
            Transaction t(*c);
            QVERIFY(t.active());
            QVERIFY(c->exec("INSERT INTO t VALUES (1)").ok);
        }
        QCOMPARE(c->exec("SELECT count(*) FROM t").value(0, 0).toInt(), 0);
        {
            Transaction t(*c);
            QVERIFY(c->exec("INSERT INTO t VALUES (2)").ok);
            // After a commit the row stays, and the connection is no longer inside a transaction.
            QVERIFY(t.commit());
        }
        QCOMPARE(c->exec("SELECT count(*) FROM t").value(0, 0).toInt(), 1);
        QVERIFY(!c->inTransaction());
    }

    void rowsAreHandedOverOneByOne_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        // stopAfter: the walk ends once that many rows have been seen; -1 reads every row.
        QTest::addColumn<int>("stopAfter"); // -1: read to the end
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("seen");
        QTest::newRow("all, ordered") << "SELECT * FROM t ORDER BY n DESC" << QVariantList{} << -1 << true
                                      << QStringList{"3|丙|2011-04-03 00:00:00|2.5", "2||2011-04-02 09:30:00|",
                                                     "1|甲's|2011-04-01 00:00:00|1"};
        QTest::newRow("bound filter") << "SELECT * FROM t WHERE name=? ORDER BY n" << QVariantList{"甲's"} << -1
                                      << true << QStringList{"1|甲's|2011-04-01 00:00:00|1"};
        QTest::newRow("stopped early") << "SELECT * FROM t ORDER BY n" << QVariantList{} << 2 << true
                                       << QStringList{"1|甲's|2011-04-01 00:00:00|1", "2||2011-04-02 09:30:00|"};
        QTest::newRow("no rows") << "SELECT * FROM t WHERE n > 9" << QVariantList{} << -1 << true << QStringList{};
        // A statement that fails to prepare and one with an unbound placeholder both report
        // failure and deliver no row.
        QTest::newRow("bad statement") << "SELECT * FROM nowhere" << QVariantList{} << -1 << false << QStringList{};
        QTest::newRow("missing value") << "SELECT * FROM t WHERE n=?" << QVariantList{} << -1 << false
                                       << QStringList{};
    }
    void rowsAreHandedOverOneByOne()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(int, stopAfter);
        QFETCH(bool, ok);
        QFETCH(QStringList, seen);
        QString err;
        auto c = Connection::create(path(QString("each-%1.db").arg(QTest::currentDataTag())), "k", &err);
        QVERIFY(c);
        QVERIFY(c->exec("CREATE TABLE t (n INTEGER, name TEXT, day DATETIME, amount DOUBLE)").ok);
        QVERIFY(c->exec("INSERT INTO t VALUES (1, ?, '2011-04-01', 1), (2, NULL, '2011-04-02 09:30', NULL), "
                        "(3, '丙', '2011-04-03 00:00:00', 2.5)", {QStringLiteral("甲's")}).ok);
        // The same query run whole beforehand gives the value and type each streamed cell is
        // checked against.
        const Result whole = c->exec(sql, params);
        QStringList got;
        const Result r = c->forEachRow(sql, params, [&](const RowView &row) {
            QStringList cells;
            for (int i = 0; i < row.count(); ++i) {
                const QVariant v = row.value(i);
                // The same values, typed the same, as the whole result holds.
                if (v != whole.value(got.size(), i) || v.typeId() != whole.value(got.size(), i).typeId())
                    cells << QStringLiteral("differs");
                else
                    cells << (v.typeId() == QMetaType::QDateTime ? dateTimeToText(v.toDateTime()) : v.toString());
            }
            got << cells.join(QLatin1Char('|'));
            // Other statements, this one too, run while the rows come.
            if (!c->exec(sql, params).ok || !c->exec("SELECT count(*) FROM t").ok)
                got << QStringLiteral("nested query failed");
            // Returning false ends the walk: with stopAfter 2, after the second row got holds 2
            // lines, so the third row is never delivered.
            return stopAfter < 0 || got.size() < stopAfter;
        });
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.ok, r.error.isEmpty());
        QCOMPARE(got, seen);
        // A streamed result keeps no rows, only the column names and kinds, and those only when
        // the statement ran.
        QVERIFY(r.rows.isEmpty());
        if (ok) {
            // Names are as declared; kinds follow the declared types: INTEGER, TEXT, DATETIME and
            // DOUBLE give Integer, Text, DateTime and Real.
            QCOMPARE(r.columns, (QStringList{"n", "name", "day", "amount"}));
            QCOMPARE(r.kinds, (QList<ColumnKind>{ColumnKind::Integer, ColumnKind::Text, ColumnKind::DateTime,
                                                 ColumnKind::Real}));
        }
    }

    void cacheKeepsOneConnectionPerFile()
    {
        QString err;
        { auto c = Connection::create(path("cache.db"), "k", &err); QVERIFY(c); }
        auto a = cachedConnection(path("cache.db"), "k", &err);
        // The same file reached through a "/./" path gets the same connection, so the cache must
        // key on a normalised path.
        auto b = cachedConnection(m_dir.path() + "/./cache.db", "k", &err);
        QVERIFY(a);
        QCOMPARE(a.get(), b.get());
        // Dropping the file's entry makes the next call open a new connection; the final
        // closeAllConnections leaves the cache empty for later slots.
        closeConnection(path("cache.db"));
        auto c = cachedConnection(path("cache.db"), "k", &err);
        QVERIFY(c.get() != a.get());
        closeAllConnections();
    }

    // A connection opened ahead on another thread is the one the file's
    // first query gets; one that could not be opened ahead (wrong key, no
    // file) leaves the usual opening to that query, with its failure text.
    void openedAheadIsTakenOver_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("aheadKey");
        QTest::addColumn<bool>("opens");
        QTest::newRow("right key") << "ahead.db" << QByteArray("k") << true;
        // A wrong key given ahead still ends with an open file, because the first query falls back
        // to the usual opening with its own key.
        QTest::newRow("wrong key ahead") << "ahead.db" << QByteArray("other") << true;
        QTest::newRow("missing file") << "ahead-absent.db" << QByteArray("k") << false;
    }
    void openedAheadIsTakenOver()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, aheadKey);
        QFETCH(bool, opens);
        // Empties the cache so a connection left by an earlier row cannot answer for this one.
        closeAllConnections();
        QString err;
        if (opens) {
            // Two rows use the same file name, so it is removed and made anew with key "k" and one
            // row holding 7.
            QFile::remove(path(file));
            auto c = Connection::create(path(file), "k", &err);
            QVERIFY(c);
            QVERIFY(c->exec("CREATE TABLE t (a INTEGER)").ok);
            QVERIFY(c->exec("INSERT INTO t VALUES (7)").ok);
        }
        openAhead(path(file), aheadKey, Journal::WriteAhead);
        // Opening ahead must not create a missing file, and neither may the cached open that
        // follows.
        QVERIFY(!QFile::exists(path(file)) || opens);
        auto c = cachedConnection(path(file), QByteArray("k"), &err, Journal::WriteAhead);
        QCOMPARE(bool(c), opens);
        QVERIFY(!QFile::exists(path(file)) || opens);
        if (!opens) {
            QVERIFY(!err.isEmpty());
            return;
        }
        QCOMPARE(c->exec("SELECT a FROM t").value(0, 0).toInt(), 7);
        // A later lookup without a journal argument returns the taken-over connection rather than
        // opening another.
        QCOMPARE(cachedConnection(path(file), QByteArray("k"), &err).get(), c.get());
        // Written on this thread after the take-over.
        QVERIFY(c->exec("INSERT INTO t VALUES (8)").ok);
        closeAllConnections();
    }
};

QTEST_GUILESS_MAIN(TstSqlDb)
#include "tst_sqldb.moc"
