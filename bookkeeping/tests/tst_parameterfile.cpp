// The settings file Parameter.dat: format, round trip and damaged files.
#include "bookkeeping/parameterfile.h"
#include "bookkeeping/financedb.h"

#include "testing/testsupport.h"

#include <QFile>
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

private:
    std::unique_ptr<testing::TempHome> m_home;
};

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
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
    QTest::addColumn<bool>("defaultPath");
    QTest::newRow("missing") << QByteArray() << "" << true;
    QTest::newRow("three lines") << QByteArray("\"\"\r\n\"\"\r\n\"\"\r\n") << "" << true;
    QByteArray full;
    for (int i = 0; i < 141; ++i)
        full += i == 51 ? QByteArray("\"/books/a.dat\"\r\n") : i == 52 ? QByteArray("\"2023-05-01\"\r\n") : QByteArray("\"\"\r\n");
    QTest::newRow("cut in the middle") << full.left(full.indexOf("2023") + 6) << "2023-0" << false;
    QTest::newRow("binary junk") << QByteArray("\x00\x01\xff\xfe", 4) << "" << true;
}

void TestParameterFile::shortOrDamagedFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, entry52);
    QFETCH(bool, defaultPath);
    if (!bytes.isEmpty())
        writeFile(ParameterFilePath(), bytes);
    LoadParameterFile();
    QCOMPARE(Parameters().size(), kParameterCount);
    QCOMPARE(Parameter(52), entry52);
    QCOMPARE(Parameter(100), QString());
    if (defaultPath)
        QCOMPARE(Parameter(51), DefaultDatabasePath());
    else
        QCOMPARE(Parameter(51), QStringLiteral("/books/a.dat"));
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

QTEST_GUILESS_MAIN(TestParameterFile)
#include "tst_parameterfile.moc"
