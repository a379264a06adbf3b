#include "platform/sqldb.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform::sql;

class TstSqlDb : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString path(const QString &n) const { return m_dir.filePath(n); }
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
        c.reset();
        QFile f(path("enc.db"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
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
        const QByteArray before = digest(path("key.db"));
        auto bad = Connection::open(path("key.db"), "wrong-key", &err);
        QVERIFY(!bad);
        QVERIFY(!err.contains("wrong-key"));
        QVERIFY(!err.contains("right-key"));
        QCOMPARE(digest(path("key.db")), before);
        QVERIFY(Connection::open(path("key.db"), "right-key", &err));
    }

    void missingFileIsNeverCreated()
    {
        QString err;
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
        QTest::newRow("date-only text") << "DATE" << QVariant("2011-04-02")
                                        << QVariant(QDateTime(QDate(2011, 4, 2), QTime(0, 0)));
        QTest::newRow("boolean") << "BOOLEAN" << QVariant(true) << QVariant(true);
        QTest::newRow("real from int") << "DOUBLE" << QVariant(3) << QVariant(3.0);
        QTest::newRow("integer") << "INTEGER" << QVariant(42) << QVariant(qlonglong(42));
        QTest::newRow("text") << "TEXT" << QVariant(QStringLiteral("张三's")) << QVariant(QStringLiteral("张三's"));
        QTest::newRow("null") << "TEXT" << QVariant() << QVariant();
        QTest::newRow("unparsable date stays text") << "DATETIME" << QVariant("soon") << QVariant("soon");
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
        QCOMPARE(r.value(0, "V"), expected);
        QCOMPARE(r.value(0, 0).typeId(), expected.typeId());
    }

    void boundTextCannotChangeTheStatement()
    {
        QString err;
        auto c = Connection::create(path("bound.db"), "k", &err);
        QVERIFY(c->exec("CREATE TABLE t (a TEXT)").ok);
        const QString hostile = "x'); DROP TABLE t; --";
        QVERIFY(c->exec("INSERT INTO t VALUES (?)", {hostile}).ok);
        const Result r = c->exec("SELECT a FROM t WHERE a=?", {hostile});
        QCOMPARE(r.count(), 1);
        QCOMPARE(r.value(0, 0).toString(), hostile);
    }

    void wrongParameterCountIsAnError()
    {
        QString err;
        auto c = Connection::create(path("params.db"), "k", &err);
        QVERIFY(c->exec("CREATE TABLE t (a TEXT)").ok);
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
            Transaction t(*c);
            QVERIFY(t.active());
            QVERIFY(c->exec("INSERT INTO t VALUES (1)").ok);
        }
        QCOMPARE(c->exec("SELECT count(*) FROM t").value(0, 0).toInt(), 0);
        {
            Transaction t(*c);
            QVERIFY(c->exec("INSERT INTO t VALUES (2)").ok);
            QVERIFY(t.commit());
        }
        QCOMPARE(c->exec("SELECT count(*) FROM t").value(0, 0).toInt(), 1);
        QVERIFY(!c->inTransaction());
    }

    void cacheKeepsOneConnectionPerFile()
    {
        QString err;
        { auto c = Connection::create(path("cache.db"), "k", &err); QVERIFY(c); }
        auto a = cachedConnection(path("cache.db"), "k", &err);
        auto b = cachedConnection(m_dir.path() + "/./cache.db", "k", &err);
        QVERIFY(a);
        QCOMPARE(a.get(), b.get());
        closeConnection(path("cache.db"));
        auto c = cachedConnection(path("cache.db"), "k", &err);
        QVERIFY(c.get() != a.get());
        closeAllConnections();
    }
};

QTEST_GUILESS_MAIN(TstSqlDb)
#include "tst_sqldb.moc"
