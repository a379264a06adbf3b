#include "platform/lazylibrary.h"
#include "platform/sqlengine.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>
#include <vector>

using platform::LazyLibrary;

class TstLazyLibrary : public QObject {
    Q_OBJECT
private slots:
    // What a caller gets for a library that is there, one that is not, and
    // a function the library lacks: the failure's one line names what is
    // missing, for the callers' error texts.
    void findsOrNamesWhatIsMissing_data()
    {
        QTest::addColumn<QByteArray>("soname");
        QTest::addColumn<QByteArray>("function");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QStringList>("named"); // in the failure's text
        QTest::newRow("function present") << QByteArray(MOSVEL_SQLCIPHER_SONAME) << QByteArray("sqlite3_libversion")
                                          << true << true << QStringList();
        QTest::newRow("function missing")
            << QByteArray(MOSVEL_SQLCIPHER_SONAME) << QByteArray("sqlite3_no_such_function") << true << false
            << QStringList{MOSVEL_SQLCIPHER_SONAME, "sqlite3_no_such_function"};
        QTest::newRow("library missing") << QByteArray("libmosvel-absent.so.7") << QByteArray("sqlite3_libversion")
                                         << false << false << QStringList{"libmosvel-absent.so.7"};
    }
    void findsOrNamesWhatIsMissing()
    {
        QFETCH(QByteArray, soname);
        QFETCH(QByteArray, function);
        QFETCH(bool, loads);
        QFETCH(bool, found);
        QFETCH(QStringList, named);
        LazyLibrary library(soname.constData());
        QString loadWhy;
        QCOMPARE(library.load(&loadWhy), loads);
        QCOMPARE(loadWhy.isEmpty(), loads);
        QString why;
        const char *(*version)() = nullptr;
        QCOMPARE(library.bind(version, function.constData(), &why), found);
        QCOMPARE(version != nullptr, found);
        QCOMPARE(why.isEmpty(), found);
        QVERIFY(!why.contains(QLatin1Char('\n')));
        for (const QString &name : named)
            QVERIFY2(why.contains(name), qPrintable(why));
        if (found)
            QVERIFY(QByteArray(version()).startsWith("3."));
        // Asked again, it answers the same without loading anew.
        QCOMPARE(library.load(), loads);
    }

    // Threads asking at once load it once and all get the same function.
    void loadsOnceForManyThreads()
    {
        LazyLibrary library(MOSVEL_SQLCIPHER_SONAME);
        std::vector<void *> found(8, nullptr);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < found.size(); ++i)
            threads.emplace_back([&library, &found, i] { found[i] = library.address("sqlite3_open_v2"); });
        for (std::thread &t : threads)
            t.join();
        QVERIFY(found.front());
        for (void *f : found)
            QCOMPARE(f, found.front());
    }

    // The engine's table is whole or empty, and an empty one says why.
    void engineTableIsWholeOrSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("soname");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("named");
        QTest::newRow("the engine") << QByteArray(MOSVEL_SQLCIPHER_SONAME) << true << QString();
        QTest::newRow("a library without the engine's functions")
            << QByteArray(MOSVEL_LIBCRYPTO_SONAME) << false << QStringLiteral("sqlite3_");
        QTest::newRow("no library") << QByteArray("libmosvel-absent.so.7") << false
                                    << QStringLiteral("libmosvel-absent.so.7");
    }
    void engineTableIsWholeOrSaysWhy()
    {
        QFETCH(QByteArray, soname);
        QFETCH(bool, loaded);
        QFETCH(QString, named);
        LazyLibrary library(soname.constData());
        const platform::sql::SqlEngine engine = platform::sql::loadSqlEngine(library);
        QCOMPARE(engine.loaded(), loaded);
        QVERIFY2(engine.failure.contains(named), qPrintable(engine.failure));
        // Nothing of a table that failed can be called.
        QCOMPARE(engine.open_v2 != nullptr, loaded);
        QCOMPARE(engine.backup_finish != nullptr, loaded);
        if (loaded)
            QVERIFY(QByteArray(engine.errstr(SQLITE_NOTADB)).contains("not a database"));
    }

    // A module of the suite's own, looked for beside the test (which holds
    // none) and in the program folder: what is missing or wrong there is
    // said in Chinese, naming the file, for the user's message.
    void programModuleSaysWhatIsWrong_data()
    {
        QTest::addColumn<QString>("file");     // what the program folder holds under the name
        QTest::addColumn<QByteArray>("symbol");
        QTest::addColumn<QString>("why");      // %1: the file; empty when found
        QTest::newRow("no file") << QString() << QByteArray("mosvelWebAccess") << "找不到文件“%1”";
        QTest::newRow("a text file") << "text" << QByteArray("mosvelWebAccess")
                                     << "文件“%1”已损坏或与本软件不配套，无法载入";
        QTest::newRow("a module without the function")
            << "module" << QByteArray("mosvelNoSuchEntry") << "文件“%1”与本软件不配套（其中没有mosvelNoSuchEntry）";
        QTest::newRow("the module") << "module" << QByteArray("mosvelWebAccess") << QString();
    }
    void programModuleSaysWhatIsWrong()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, symbol);
        QFETCH(QString, why);
        const QString name = QStringLiteral(MOSVEL_WEB_MODULE);
        const QString real = QDir(qEnvironmentVariable("MOSVEL_PROGRAM_DIR")).filePath(name);
        QVERIFY2(QFileInfo(real).isFile(), qPrintable(real));
        QVERIFY(!QFileInfo::exists(QDir(QCoreApplication::applicationDirPath()).filePath(name)));
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        if (file == u"text")
            QVERIFY(testing::writeFile(path, "not a module"));
        else if (file == u"module")
            QVERIFY(QFile::copy(real, path));
        const QByteArray before = qgetenv("MOSVEL_PROGRAM_DIR");
        qputenv("MOSVEL_PROGRAM_DIR", QFile::encodeName(folder.path()));
        const auto restore = qScopeGuard([&before] { qputenv("MOSVEL_PROGRAM_DIR", before); });
        QString said = QStringLiteral("untouched");
        const QFunctionPointer found = platform::ProgramModuleFunction(name, symbol.constData(), &said);
        QCOMPARE(found != nullptr, why.isEmpty());
        if (!why.isEmpty())
            QCOMPARE(said, why.arg(path));
    }
};

QTEST_GUILESS_MAIN(TstLazyLibrary)
#include "tst_lazylibrary.moc"
