// The rename rules on real files in a temporary folder.
#include "rename/renamerules.h"

#include "platform/clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace mosvel::rename;

namespace {

// A file whose last change and last access lie on the given days.
QString makeFile(const QString &folder, const QString &name, const QDate &modified, const QDate &accessed = QDate())
{
    // The name may hold subfolders such as n1/a.jpg, so the parent folder is made first; an empty
    // return tells the caller the file could not be opened.
    const QString path = folder + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write("x");
    f.flush(); // a later write would set the time again
    f.setFileTime(QDateTime(modified, QTime(15, 30)), QFileDevice::FileModificationTime);
    // Without an access day, the access time falls on the modification day; the times of day
    // differ, 15:30 against 8:05, yet the expected names use only the day.
    f.setFileTime(QDateTime(accessed.isValid() ? accessed : modified, QTime(8, 5)), QFileDevice::FileAccessTime);
    f.close();
    return path;
}

// oneFile gives each file kDay as its modification day and kOtherDay as its access day, so rules
// reading one or the other produce names that differ.
const QDate kDay(2011, 4, 5);
const QDate kOtherDay(2011, 4, 6);

} // namespace

class TstRenameRules : public QObject {
    Q_OBJECT
private slots:
    void oneFile_data();
    void oneFile();
    void numberingFollowsListOrderPerDay();
    void hundredthFileOfADay();
    void vanishedFileTakesThePreviousDate();
    void createdDateReadsTheFileSystem();
    void datePattern_data();
    void datePattern();
    void ruleLines();

private:
    QTemporaryDir m_dir;
};

void TstRenameRules::oneFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("expected");

    // d0 is a whole date rule: keyword, date pattern and date kind split by ';' and ended by CRLF;
    // kind 0 reads the modification time.
    const QString d0 = QStringLiteral("日期;YYYYMMDD;0\r\n");
    QTest::newRow("no rules") << "a.txt" << "" << "a.txt";
    QTest::newRow("no rules, no extension") << "readme" << "" << "readme";
    // Malformed lines are passed over: a line with two fields, a keyword with a trailing blank and
    // an unknown keyword all leave the name as it was.
    QTest::newRow("lines all passed over") << "a.txt" << "x;y\r\n日期 ;YYYYMMDD;0\r\n改名;a;b\r\n" << "a.txt";
    QTest::newRow("date by modification") << "photo.jpg" << d0 << "2011040501.jpg";
    QTest::newRow("date with numbering mark") << "photo.jpg" << "日期;YYYYMMDD;0自动编号\r\n"
                                              << "2011040501.jpg";
    QTest::newRow("date by access") << "photo.jpg" << "日期;YYYYMMDD;1\r\n" << "2011040601.jpg";
    // Kind 3, and an out-of-range kind such as 99999, take today from the fake clock set in
    // oneFile rather than from any file time.
    QTest::newRow("date of today") << "photo.jpg" << "日期;YYYYMMDD;3\r\n" << "2026121201.jpg";
    QTest::newRow("date of today, kind past 16 bits") << "photo.jpg" << "日期;YYYYMMDD;99999\r\n"
                                                      << "2026121201.jpg";
    // Each date rule counts the day once, so two rules on one file leave the second count, 02, in
    // the name.
    QTest::newRow("two date rules count twice") << "photo.jpg" << d0 + d0 << "2011040502.jpg";
    QTest::newRow("insert before") << "abcd.txt" << "插入;新;头\r\n" << "新abcd.txt";
    QTest::newRow("insert after") << "abcd.txt" << "插入;新;尾\r\n" << "abcd新.txt";
    // The number is a position in the name without its extension: 2 splits abcd after ab, a
    // position past the end appends, and 0, an empty field or letters insert at the front.
    QTest::newRow("insert at 2") << "abcd.txt" << "插入;-;2\r\n" << "ab-cd.txt";
    QTest::newRow("insert past the end") << "abcd.txt" << "插入;-;10\r\n" << "abcd-.txt";
    QTest::newRow("insert at 0") << "abcd.txt" << "插入;-;0\r\n" << "-abcd.txt";
    QTest::newRow("insert at empty position") << "abcd.txt" << "插入;-;\r\n" << "-abcd.txt";
    QTest::newRow("insert at letters") << "abcd.txt" << "插入;-;中\r\n" << "-abcd.txt";
    QTest::newRow("insert at -1 changes nothing") << "abcd.txt" << "插入;-;-1\r\n" << "abcd.txt";
    // Fractional positions round half to even, 2.5 to 2 and 3.5 to 4, while 1E20 lands at the end
    // like any other oversized position.
    QTest::newRow("insert at 2.5 reads 2") << "abcd.txt" << "插入;-;2.5\r\n" << "ab-cd.txt";
    QTest::newRow("insert at 3.5 reads 4") << "abcd.txt" << "插入;-;3.5\r\n" << "abcd-.txt";
    QTest::newRow("insert at a huge position") << "abcd.txt" << "插入;-;1E20\r\n" << "abcd-.txt";
    // A fourth field makes the line no rule, and an empty text inserts nothing, but leading blanks
    // in the text are kept.
    QTest::newRow("insert text with ; is no rule") << "abcd.txt" << "插入;a;b;头\r\n" << "abcd.txt";
    QTest::newRow("empty insert text") << "abcd.txt" << "插入;;头\r\n" << "abcd.txt";
    QTest::newRow("blank of the text stays") << "abcd.txt" << "插入; x;尾\r\n" << "abcd x.txt";
    // A date rule replaces the whole name without its extension, so text inserted before it is
    // lost while text inserted after it survives.
    QTest::newRow("insert, then date loses the text") << "abcd.txt" << "插入;新;头\r\n" + d0 << "2011040501.txt";
    QTest::newRow("date, then insert after") << "abcd.txt" << d0 + "插入;_旅行;尾\r\n" << "2011040501_旅行.txt";
    QTest::newRow("no extension gets no dot") << "Makefile" << d0 << "2011040501";
    QTest::newRow("no extension, insert") << "Makefile" << "插入;旧;头\r\n" << "旧Makefile";
    // Only the last dot of the file name starts the extension: a trailing dot stays after the new
    // name, a dot in a folder name is ignored, and a leading dot is no extension separator but
    // stays in front.
    QTest::newRow("trailing dot stays") << "name." << "插入;x;尾\r\n" << "namex.";
    QTest::newRow("two dots") << "a.b.tar" << "插入;_1;尾\r\n" << "a.b_1.tar";
    QTest::newRow("folder with a dot") << "v1.2/notes" << "插入;新;尾\r\n" << "v1.2/notes新";
    QTest::newRow("Chinese name") << "照片 一.JPG" << "插入;春游_;头\r\n" << "春游_照片 一.JPG";
    QTest::newRow("Chinese folder, date") << "旅行/海边.png" << d0 << "旅行/2011040501.png";
    QTest::newRow("rules without a final line end") << "abcd.txt" << "插入;x;尾" << "abcdx.txt";
    QTest::newRow("hidden file stays hidden, date") << ".hidden" << d0 << ".2011040501";
    QTest::newRow("hidden file stays hidden, insert before") << ".hidden" << "插入;x;头\r\n" << ".xhidden";
    QTest::newRow("hidden file with extension") << ".notes.txt" << "插入;_1;尾\r\n" << ".notes_1.txt";
    QTest::newRow("hidden file in a folder") << "a/.bashrc" << d0 << "a/.2011040501";
}

void TstRenameRules::oneFile()
{
    QFETCH(QString, name);
    QFETCH(QString, rules);
    QFETCH(QString, expected);
    // The fake clock fixes today for the kind 3 rows; each row also gets a new folder and new
    // counters, so its numbering starts at 01.
    platform::FakeClock clock(QDateTime(QDate(2026, 12, 12), QTime(23, 0)));
    platform::ScopedClock scoped(&clock);
    QTemporaryDir dir;
    const QString path = makeFile(dir.path(), name, kDay, kOtherDay);
    QVERIFY(!path.isEmpty());
    DateCounters counters;
    // The result is a full path in the same folder as the file.
    QCOMPARE(TranOneName(path, rules, counters), dir.path() + QLatin1Char('/') + expected);
    QVERIFY(QFileInfo::exists(path)); // the rules change no file
}

void TstRenameRules::numberingFollowsListOrderPerDay()
{
    // Two folders, two days: numbers run per day across folders, in list order.
    const QString a = makeFile(m_dir.path(), "n1/a.jpg", kDay);
    const QString b = makeFile(m_dir.path(), "n2/b.jpg", kOtherDay);
    const QString c = makeFile(m_dir.path(), "n2/c.jpg", kDay);
    const QString d = makeFile(m_dir.path(), "n1/d.jpg", kDay);
    const QString rules = DateRuleLine("YYYYMMDD", "0", true);
    DateCounters counters;
    // a, c and d share kDay across two folders and get 01, 02 and 03 in call order; b's other day
    // starts its own count at 01, the counters then hold two days, and after clear the same file
    // is 01 again.
    QCOMPARE(TranOneName(a, rules, counters), m_dir.path() + "/n1/2011040501.jpg");
    QCOMPARE(TranOneName(b, rules, counters), m_dir.path() + "/n2/2011040601.jpg");
    QCOMPARE(TranOneName(c, rules, counters), m_dir.path() + "/n2/2011040502.jpg");
    QCOMPARE(TranOneName(d, rules, counters), m_dir.path() + "/n1/2011040503.jpg");
    QCOMPARE(counters.size(), 2);
    counters.clear();
    QCOMPARE(TranOneName(d, rules, counters), m_dir.path() + "/n1/2011040501.jpg");
}

void TstRenameRules::hundredthFileOfADay()
{
    const QString path = makeFile(m_dir.path(), "h.jpg", kDay);
    DateCounters counters;
    // The 99 earlier counts make the rule's own count the hundredth, and the number widens to
    // three digits instead of being cut to two.
    for (int i = 1; i < 100; ++i)
        counters.count(kDay);
    QCOMPARE(TranOneName(path, DateRuleLine("YYYYMMDD", "0", false), counters), m_dir.path() + "/20110405100.jpg");
    // After 40000 further counts the counter stays at 32767, the largest signed 16-bit value,
    // instead of wrapping.
    for (int i = 0; i < 40000; ++i)
        counters.count(kDay);
    QCOMPARE(counters.count(kDay), 32767);
}

void TstRenameRules::vanishedFileTakesThePreviousDate()
{
    DateCounters counters;
    // The file is never created, so there is no file time to read; the date rule then gives the
    // fixed day spelled out in the expected name, numbered 01.
    const QString gone = m_dir.path() + "/gone.jpg";
    QCOMPARE(TranOneName(gone, DateRuleLine("YYYYMMDD", "0", true), counters), m_dir.path() + "/1899123001.jpg");
}

void TstRenameRules::createdDateReadsTheFileSystem()
{
    // The file was made today and only its last change set back: its
    // creation (or, without a birth time, its entry's change) is today.
    const QString path = makeFile(m_dir.path(), "born.txt", kDay);
    // Kind 2 reads the real file system, so today here comes from QDate::currentDate, not from a
    // fake clock.
    DateCounters counters;
    QCOMPARE(TranOneName(path, DateRuleLine("YYYYMMDD", "2", true), counters),
             m_dir.path() + "/" + QDate::currentDate().toString("yyyyMMdd") + "01.txt");
}

void TstRenameRules::datePattern_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    // Pattern letters match in either case; yy gives a two-digit year, a single m or d drops the
    // leading zero, and other characters are copied as they are.
    QTest::newRow("window's pattern") << "YYYYMMDD" << "20110405";
    QTest::newRow("lower case") << "yyyymmdd" << "20110405";
    QTest::newRow("short forms") << "yy-m-d" << "11-4-5";
    QTest::newRow("other characters stay") << "拍摄于yyyy年m月d日_" << "拍摄于2011年4月5日_";
    // An empty pattern falls back to year, month and day joined by hyphens, without padding.
    QTest::newRow("empty pattern") << "" << "2011-4-5";
}

void TstRenameRules::datePattern()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QCOMPARE(FormatDatePattern(kDay, pattern), text);
}

void TstRenameRules::ruleLines()
{
    // Each line is keyword, text and last field joined by ';' and ended by CRLF; with numbering
    // on, the numbering mark is appended straight after the kind.
    QCOMPARE(DateRuleLine("YYYYMMDD", "2", true), QStringLiteral("日期;YYYYMMDD;2自动编号\r\n"));
    QCOMPARE(DateRuleLine("YYYYMMDD", "0", false), QStringLiteral("日期;YYYYMMDD;0\r\n"));
    QCOMPARE(InsertRuleLine("旅行", "尾"), QStringLiteral("插入;旅行;尾\r\n"));
}

QTEST_GUILESS_MAIN(TstRenameRules)
#include "tst_renamerules.moc"
