// The settings file Parameter.dat: format, round trip and damaged files.
#include "bookkeeping/parameterfile.h"
#include "bookkeeping/financedb.h"

#include "common/startup.h"
#include "platform/files.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QProcess>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtTest>

using namespace finance;

class TestParameterFile : public QObject {
    Q_OBJECT
private slots:
    void init() { m_home = std::make_unique<testing::TempHome>(); }
    void cleanup() { m_home.reset(); }
    void roundTrip_data();
    void roundTrip();
    void fileFormat();
    void parse_data();
    void parse();
    void shortOrDamagedFile_data();
    void shortOrDamagedFile();
    void failedWriteKeepsOldFile();
    void loadingLocksAgain();
    void recentList();
    void savedFileIsPrivate();
    void damagedFileKeepsBooks_data();
    void damagedFileKeepsBooks();
    void oneCopyAtATime_data();
    void oneCopyAtATime();
    void damageToldOnceFirstCopyKept_data();
    void damageToldOnceFirstCopyKept();
    void oversizedFileLeftAlone_data();
    void oversizedFileLeftAlone();
    void plantedThingLeftAlone_data();
    void plantedThingLeftAlone();

private:
    std::unique_ptr<testing::TempHome> m_home;
};

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// A settings file, as the program writes it, that names only the book.
QByteArray settingsNamingOnly(const QString &book)
{
    QStringList entries;
    for (int i = 0; i < kParameterCount; ++i)
        entries << (i == kDatabasePathEntry ? book : QString());
    return QStringEncoder("GB18030").encode(ParameterText(entries));
}
} // namespace

void TestParameterFile::roundTrip_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("database path") << 51 << "/tmp/书/收支记录.dat" << "/tmp/书/收支记录.dat";
    QTest::newRow("comma inside") << 81 << "a,b,c" << "a,b,c";
    QTest::newRow("blanks trimmed") << 83 << "  工资  " << "工资";
    QTest::newRow("GBK-only character") << 90 << "堃喆" << "堃喆";
    QTest::newRow("first entry") << 0 << "零" << "零";
    QTest::newRow("last entry") << 140 << "最后" << "最后";
}

void TestParameterFile::roundTrip()
{
    QFETCH(int, index);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    LoadParameterFile();
    SetParameter(index, value);
    SetParameter(52, QStringLiteral("2024-01-01"));
    QVERIFY(SaveParameterFile());
    for (QString &e : Parameters())
        e = QStringLiteral("x");
    LoadParameterFile();
    QCOMPARE(Parameter(index), expected);
    QCOMPARE(Parameter(52), QStringLiteral("2024-01-01"));
    QCOMPARE(Parameters().size(), kParameterCount);
}

void TestParameterFile::fileFormat()
{
    LoadParameterFile();
    SetParameter(51, QStringLiteral("D:\\账本\\收支记录.dat"));
    QVERIFY(SaveParameterFile());
    const QByteArray bytes = readAll(ParameterFilePath());
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.size(), 142); // 141 lines, each ended by CR LF
    QVERIFY(lines.last().isEmpty());
    for (int i = 0; i < 141; ++i)
        QVERIFY2(lines[i].endsWith("\"\r") && lines[i].startsWith('"'), lines[i].constData());
    QCOMPARE(lines[0], QByteArray("\"\"\r"));
    // The text is GBK: 账本 is two bytes a character.
    QVERIFY(bytes.contains(QByteArray("\xd5\xcb\xb1\xbe")));
}

void TestParameterFile::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("quoted lines") << "\"a\"\r\n\"b\"\r\n" << QStringList{"a", "b"};
    QTest::newRow("quoted comma") << "\"a,b\"\r\n\"c\"\r\n" << QStringList{"a,b", "c"};
    QTest::newRow("unquoted comma moves later entries") << "a,b\r\n\"c\"\r\n" << QStringList{"a", "b", "c"};
    QTest::newRow("empty quotes") << "\"\"\r\n\"x\"\r\n" << QStringList{"", "x"};
    QTest::newRow("LF only") << "\"a\"\n\"b\"\n" << QStringList{"a", "b"};
    QTest::newRow("quote inside does not come back") << "\"a\"b\"\r\n\"c\"\r\n" << QStringList{"a", "c"};
    QTest::newRow("unclosed last") << "\"a\"\r\n\"tail" << QStringList{"a", "tail"};
}

void TestParameterFile::parse()
{
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    QCOMPARE(ParseParameterText(text, kParameterCount), fields);
}

void TestParameterFile::shortOrDamagedFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("entry52");
    QTest::addColumn<QString>("book"); // "default" (no file: the first start), "" (lost: the start asks), "named"
    QTest::newRow("missing") << QByteArray() << "" << "default";
    QTest::newRow("three lines") << QByteArray("\"\"\r\n\"\"\r\n\"\"\r\n") << "" << "";
    QByteArray full;
    for (int i = 0; i < 141; ++i)
        full += i == 51 ? QByteArray("\"/books/a.dat\"\r\n") : i == 52 ? QByteArray("\"2023-05-01\"\r\n") : QByteArray("\"\"\r\n");
    QTest::newRow("cut in the middle") << full.left(full.indexOf("2023") + 6) << "2023-0" << "named";
    QTest::newRow("binary junk") << QByteArray("\x00\x01\xff\xfe", 4) << "" << "";
}

void TestParameterFile::shortOrDamagedFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, entry52);
    QFETCH(QString, book);
    if (!bytes.isEmpty())
        QVERIFY(testing::writeFile(ParameterFilePath(), bytes));
    LoadParameterFile();
    QCOMPARE(Parameters().size(), kParameterCount);
    QCOMPARE(Parameter(52), entry52);
    QCOMPARE(Parameter(100), QString());
    QCOMPARE(Parameter(51), book == QLatin1String("default") ? DefaultDatabasePath()
                            : book == QLatin1String("named") ? QStringLiteral("/books/a.dat")
                                                             : QString());
    QCOMPARE(BookChosenByDefault(), book == QLatin1String("default"));
}

void TestParameterFile::failedWriteKeepsOldFile()
{
    LoadParameterFile();
    SetParameter(60, QStringLiteral("keep"));
    QVERIFY(SaveParameterFile());
    const QByteArray before = readAll(ParameterFilePath());
    // A folder that cannot take the temporary file: the old file stays whole.
    QFile::setPermissions(m_home->home(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    SetParameter(60, QStringLiteral("changed"));
    const bool saved = SaveParameterFile();
    QFile::setPermissions(m_home->home(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (saved)
        QSKIP("this user can write into a read-only folder");
    QCOMPARE(readAll(ParameterFilePath()), before);
}

void TestParameterFile::loadingLocksAgain()
{
    LoadParameterFile();
    UnlockDatabase();
    QVERIFY(DatabaseUnlocked());
    LoadParameterFile();
    QVERIFY(!DatabaseUnlocked());
}

void TestParameterFile::recentList()
{
    LoadParameterFile();
    for (int i = 0; i < 12; ++i)
        RememberRecentDatabase(QStringLiteral("/b/%1.dat").arg(i));
    RememberRecentDatabase(QStringLiteral("/b/5.dat"));
    const QStringList recent = RecentDatabases();
    QCOMPARE(recent.size(), kRecentCount);
    QCOMPARE(recent.first(), QStringLiteral("/b/5.dat"));
    QCOMPARE(recent.count(QStringLiteral("/b/5.dat")), 1);
    QCOMPARE(Parameter(91), QStringLiteral("/b/5.dat"));
    QCOMPARE(Parameter(92), QStringLiteral("/b/11.dat"));
}

void TestParameterFile::savedFileIsPrivate()
{
    LoadParameterFile();
    QVERIFY(!QFile::exists(ParameterFilePath()));
    QVERIFY(SaveParameterFile());
    // Owner, group and others (the "user" bits repeat the owner's for us).
    QCOMPARE(QFile::permissions(ParameterFilePath()) & QFileDevice::Permissions(0x7077), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A damaged file is told, kept aside, and the books it names stay known; a
// book path it lost is not replaced by another book (nor a new empty one):
// the start asks, offering a book the file still names.
void TestParameterFile::damagedFileKeepsBooks_data()
{
    QTest::addColumn<QByteArray>("entry51");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QString>("opened");   // "book", or "" when the start must ask
    QTest::newRow("whole file") << QByteArray("\"@book\"") << false << false << "book";
    QTest::newRow("junk in the book path") << QByteArray("\"\x01\x00\xff\"", 5) << false << true << "";
    QTest::newRow("empty book path, whole file") << QByteArray("\"\"") << false << false << "";
    QTest::newRow("cut inside the book path") << QByteArray("\"@book\"") << true << true << "book";
}

void TestParameterFile::damagedFileKeepsBooks()
{
    QFETCH(QByteArray, entry51);
    QFETCH(bool, cut);
    QFETCH(bool, damaged);
    QFETCH(QString, opened);
    const QString book = m_home->file(QStringLiteral("我的账本.dat"));
    const QString other = m_home->file(QStringLiteral("旧账本.dat"));
    QVERIFY(testing::writeFile(book, "x"));
    QVERIFY(testing::writeFile(other, "x"));
    QStringEncoder gb("GB18030");
    QByteArray bytes;
    for (int i = 0; i < kParameterCount; ++i) {
        if (i == kDatabasePathEntry)
            bytes += entry51;
        else if (i == kFirstRecentEntry)
            bytes += gb.encode(QLatin1Char('"') + other + QLatin1Char('"'));
        else
            bytes += "\"\"";
        bytes += "\r\n";
    }
    bytes.replace(QByteArray("@book"), QByteArray(gb.encode(book)));
    if (cut)
        bytes = bytes.left(bytes.indexOf(".dat"));
    QVERIFY(testing::writeFile(ParameterFilePath(), bytes));
    const ParameterLoad load = LoadParameterFile();
    QCOMPARE(load.damaged, damaged);
    const QString expected = opened == QLatin1String("book") ? book : QString();
    QVERIFY(!BookChosenByDefault());
    if (cut) {
        // The cut path names no file, and the recent list was cut off too.
        QCOMPARE(Parameter(kDatabasePathEntry), book.left(book.indexOf(QStringLiteral(".dat"))));
        QCOMPARE(load.offeredBook, QString());
    } else {
        QCOMPARE(Parameter(kDatabasePathEntry), expected);
        QVERIFY(RecentDatabases().contains(other));
        QCOMPARE(load.offeredBook, expected.isEmpty() ? other : QString());
    }
    if (!damaged) {
        QVERIFY(!QFile::exists(ParameterFilePath() + QStringLiteral(".bad")));
        return;
    }
    QCOMPARE(load.keptCopy, ParameterFilePath() + QStringLiteral(".bad"));
    QCOMPARE(readAll(load.keptCopy), bytes);
    const QString message = DamagedParameterMessage(load);
    QVERIFY2(message.startsWith(QStringLiteral("设置文件Parameter.dat已损坏")), qPrintable(message));
    // A book is named as open only when it is there.
    QCOMPARE(message.contains(QStringLiteral("现在打开的账本")), !cut && !expected.isEmpty());
    QCOMPARE(message.contains(QStringLiteral("账本文件的位置已无法读出")), expected.isEmpty() && !cut);
}

// One copy at a time: a running copy holds the lock however old it is; one
// that ended without releasing it never blocks the next start.
void TestParameterFile::oneCopyAtATime_data()
{
    QTest::addColumn<QString>("holder");
    QTest::newRow("running copy, fresh lock") << "running";
    QTest::newRow("running copy, lock an hour old") << "old";
    QTest::newRow("crashed copy") << "crashed";
}

void TestParameterFile::oneCopyAtATime()
{
    QFETCH(QString, holder);
    std::unique_ptr<mosvel::StartGuard> first;
    mosvel::StartGuard second(QStringLiteral("MosvelFinance"), false);
    if (holder == QLatin1String("crashed")) {
        QProcess gone;
        gone.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        gone.kill();
        QVERIFY(gone.waitForFinished());
        QFile lock(second.lockPath());
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(pid) + "\nMosvelFinance\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        QVERIFY(second.acquire());
        QVERIFY(!second.anotherCopyRuns());
        return;
    }
    first = std::make_unique<mosvel::StartGuard>(QStringLiteral("MosvelFinance"), false);
    QVERIFY(first->acquire());
    if (holder == QLatin1String("old")) {
        QFile lock(first->lockPath());
        QVERIFY(lock.open(QIODevice::ReadWrite));
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    QVERIFY(!second.acquire());
    QVERIFY(second.anotherCopyRuns());
    QVERIFY(QFile::exists(first->lockPath()));
}

// A damaged file is told at one start only: what cannot be read is not
// written back, the mended settings replace it at once, and the copy kept
// beside it is never overwritten by a later damage.
void TestParameterFile::damageToldOnceFirstCopyKept_data()
{
    QTest::addColumn<QByteArray>("junk");   // entry 60 as it stands in the file
    QTest::addColumn<QString>("entry60");   // what is kept of it
    QTest::newRow("NUL and control bytes") << QByteArray("\"ab\x00\x01\"", 6) << "";
    QTest::newRow("bytes that are no GBK text") << QByteArray("\"\x81\x20\xff\"") << "";
    QTest::newRow("readable entry, cut file") << QByteArray("\"\xb9\xa4\xd7\xca\"") << "工资"; // GBK
}

void TestParameterFile::damageToldOnceFirstCopyKept()
{
    QFETCH(QByteArray, junk);
    QFETCH(QString, entry60);
    const QString book = m_home->file(QStringLiteral("我的账本.dat"));
    QVERIFY(testing::writeFile(book, "x"));
    QStringEncoder gb("GB18030");
    QByteArray bytes;
    for (int i = 0; i < kParameterCount; ++i) {
        if (i == kDatabasePathEntry)
            bytes += gb.encode(QLatin1Char('"') + book + QLatin1Char('"'));
        else if (i == 60)
            bytes += junk;
        else if (i == 52)
            bytes += "\"2023-05-01\"";
        else
            bytes += "\"\"";
        bytes += "\r\n";
    }
    if (entry60 == QStringLiteral("工资"))
        bytes.chop(3); // the last line cut inside its quotes
    QVERIFY(testing::writeFile(ParameterFilePath(), bytes));

    const ParameterLoad first = LoadParameterFile();
    QVERIFY(first.damaged);
    const QString bad = ParameterFilePath() + QStringLiteral(".bad");
    QCOMPARE(first.keptCopy, bad);
    QCOMPARE(readAll(bad), bytes);
    QCOMPARE(Parameter(kDatabasePathEntry), book);
    QCOMPARE(Parameter(52), QStringLiteral("2023-05-01"));
    QCOMPARE(Parameter(60), entry60);
    // The file on disk is mended already, before the run ends.
    const QByteArray mended = readAll(ParameterFilePath());
    QVERIFY(mended != bytes);
    QCOMPARE(ParseParameterText(QStringDecoder("GB18030").decode(mended), kParameterCount).value(60), entry60);

    // The run ends as usual; the next start has nothing to tell.
    QVERIFY(SaveParameterFile());
    const ParameterLoad second = LoadParameterFile();
    QVERIFY(!second.damaged);
    QCOMPARE(ParameterLoadMessage(second), QString());
    QCOMPARE(Parameter(kDatabasePathEntry), book);
    QCOMPARE(Parameter(60), entry60);

    // A later damage of another kind: the first copy stays as it was.
    QByteArray later = readAll(ParameterFilePath());
    later.replace("\"2023-05-01\"", QByteArray("\"\x00\"", 3));
    QVERIFY(testing::writeFile(ParameterFilePath(), later));
    const ParameterLoad third = LoadParameterFile();
    QVERIFY(third.damaged);
    QCOMPARE(readAll(bad), bytes);
    QCOMPARE(third.keptCopy, bad + QStringLiteral("2"));
    QCOMPARE(readAll(third.keptCopy), later);
    QVERIFY(DamagedParameterMessage(third).contains(third.keptCopy));
    // The same damage found again is not copied a third time.
    QVERIFY(testing::writeFile(ParameterFilePath(), later));
    QCOMPARE(LoadParameterFile().keptCopy, bad + QStringLiteral("2"));
    QVERIFY(!QFile::exists(bad + QStringLiteral("3")));
}

// A settings file far larger than any the program writes is not read and
// stays exactly as it is, through the run and its end.
void TestParameterFile::oversizedFileLeftAlone_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("refused");
    QTest::newRow("at the limit") << kParameterFileLimit << false;
    QTest::newRow("one byte over") << kParameterFileLimit + 1 << true;
    QTest::newRow("300 MB, sparse") << (qint64(300) << 20) << true;
}

void TestParameterFile::oversizedFileLeftAlone()
{
    QFETCH(qint64, size);
    QFETCH(bool, refused);
    // A real settings file, then blanks (or, sparse, nothing written) up to the size.
    const QString book = m_home->file(QStringLiteral("我的账本.dat"));
    QVERIFY(testing::writeFile(book, "x"));
    const QByteArray text = settingsNamingOnly(book);
    {
        QFile f(ParameterFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        if (size <= 4 * kParameterFileLimit)
            f.write(QByteArray(size - text.size(), ' '));
        else
            QVERIFY(f.resize(size));
    }
    const QDateTime stamp = QDateTime::currentDateTime().addSecs(-3600);
    {
        QFile f(ParameterFilePath());
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    const ParameterLoad load = LoadParameterFile();
    QCOMPARE(load.tooLarge, refused);
    QVERIFY(!load.damaged);
    SetParameter(53, QStringLiteral("2024-02-02"));
    QCOMPARE(SaveParameterFile(), !refused);
    if (!refused) {
        QCOMPARE(Parameter(kDatabasePathEntry), book);
        QCOMPARE(ParameterLoadMessage(load), QString());
        return;
    }
    // Nothing read: the default book; the user is told, and the file is untouched.
    QCOMPARE(Parameter(kDatabasePathEntry), DefaultDatabasePath());
    QVERIFY(!BookChosenByDefault());
    const QString message = ParameterLoadMessage(load);
    QVERIFY2(message.startsWith(QStringLiteral("设置文件Parameter.dat有")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("没有读取")) && message.contains(ParameterFilePath()), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("现在打开的账本")), qPrintable(message)); // no default book there
    const QFileInfo after(ParameterFilePath());
    QCOMPARE(after.size(), size);
    QCOMPARE(after.lastModified().toSecsSinceEpoch(), stamp.toSecsSinceEpoch());
    QFile f(ParameterFilePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.read(text.size()), text);
    QVERIFY(!QFile::exists(ParameterFilePath() + QStringLiteral(".bad")));
}

// Something other than a regular file at the settings file's name (a link
// to another file, a pipe, a folder) is named to the user and left as it
// stands: not read through, never waited on, not written in this run.
void TestParameterFile::plantedThingLeftAlone_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<QString>("kind");
    QTest::newRow("symbolic link") << "link" << QStringLiteral("符号链接");
    QTest::newRow("named pipe") << "pipe" << QStringLiteral("命名管道");
    QTest::newRow("folder") << "folder" << QStringLiteral("文件夹");
}

void TestParameterFile::plantedThingLeftAlone()
{
    QFETCH(QString, planted);
    QFETCH(QString, kind);
    const QString book = m_home->file(QStringLiteral("别处的账本.dat"));
    QVERIFY(testing::writeFile(book, "x"));
    const QString elsewhere = m_home->file(QStringLiteral("别处的设置.txt"));
    const QByteArray text = settingsNamingOnly(book);
    QVERIFY(testing::writeFile(elsewhere, text));
    QVERIFY(testing::plantAt(ParameterFilePath(), planted, elsewhere));

    ParameterLoad load;
    QVERIFY(testing::returnsWithoutWaiting([&] { load = LoadParameterFile(); }, ParameterFilePath()));
    QVERIFY2(load.notRegular.contains(kind), qPrintable(load.notRegular));
    QVERIFY(!load.damaged);
    // Nothing read: the default book, which is not made unasked, and the user is told.
    QCOMPARE(Parameter(kDatabasePathEntry), DefaultDatabasePath());
    QVERIFY(!BookChosenByDefault());
    const QString message = ParameterLoadMessage(load);
    QVERIFY2(message.startsWith(QStringLiteral("设置文件Parameter.dat没有读取")) && message.contains(ParameterFilePath()),
             qPrintable(message));
    // The default book is named as open only when it is there.
    QVERIFY(!QFileInfo::exists(DefaultDatabasePath()));
    QVERIFY2(!message.contains(QStringLiteral("现在打开的账本")), qPrintable(message));
    QVERIFY(testing::writeFile(DefaultDatabasePath(), "x"));
    QVERIFY(ParameterLoadMessage(load).contains(QStringLiteral("现在打开的账本：") + DefaultDatabasePath()));
    SetParameter(53, QStringLiteral("2024-02-02"));
    QVERIFY(!SaveParameterFile());
    QCOMPARE(platform::irregularFileKind(ParameterFilePath()), kind);
    QCOMPARE(readAll(elsewhere), text);
    QVERIFY(!QFileInfo::exists(ParameterFilePath() + QStringLiteral(".bad")));
}

QTEST_GUILESS_MAIN(TestParameterFile)
#include "tst_parameterfile.moc"
