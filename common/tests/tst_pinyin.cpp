/*
 * Checks the lookup of pinyin initial letters: GetCharInitial gives one character's letter, and
 * GetInitials joins the letters of a string, lowering ASCII letters, keeping ASCII digits and
 * dropping characters that give nothing. Both read tables that InitInitialTables fills. QtTest
 * calls init before each test function, and init fills the tables for every function except
 * tablesEmptyBeforeFirstInit, which is declared first so it runs while they are still empty. The
 * level-2 block is checked against a sample of readings and then position by position.
 */
#include "common/pinyin.h"

#include <QFile>
#include <QStringDecoder>
#include <QTest>

using namespace mosvel;

namespace {

// Decodes raw bytes as GB18030, which covers GBK's two-byte codes, so a test can name a character
// by its code bytes.
QString fromGbk(std::initializer_list<int> bytes)
{
    QByteArray raw;
    for (int b : bytes)
        raw.append(char(b));
    return QStringDecoder("GB18030").decode(raw);
}

// First letter of a pinyin reading without its tone mark ("chù" -> "c").
QString readingInitial(const QString &reading)
{
    // Decomposition (form D) splits a tone-marked vowel into the bare vowel and a separate
    // combining mark, so left(1) is a plain letter even when the reading starts with a marked
    // vowel.
    return reading.normalized(QString::NormalizationForm_D).left(1).toLower();
}

} // namespace

class TstPinyin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void tablesEmptyBeforeFirstInit();
    void getInitials_data();
    void getInitials();
    void charInitial_data();
    void charInitial();
    void level2MatchesReadings_data();
    void level2MatchesReadings();
    void wholeLevel2HasLetters();
};

void TstPinyin::init()
{
    // The name must match the slot's name exactly; if that test were renamed without this string,
    // its tables would already be filled when it runs.
    if (QLatin1String(QTest::currentTestFunction()) != QLatin1String("tablesEmptyBeforeFirstInit"))
        InitInitialTables();
}

void TstPinyin::tablesEmptyBeforeFirstInit()
{
    // Until the tables are filled Chinese gives nothing; letters and digits still pass.
    QCOMPARE(GetCharInitial(QStringLiteral("张")), QString());
    QCOMPARE(GetInitials(QStringLiteral("张三A1")), QStringLiteral("a1"));
    InitInitialTables();
    QCOMPARE(GetInitials(QStringLiteral("张三A1")), QStringLiteral("zsa1"));
    // Filling them again changes nothing.
    InitInitialTables();
    QCOMPARE(GetInitials(QStringLiteral("张三A1")), QStringLiteral("zsa1"));
}

void TstPinyin::getInitials_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("initials");
    QTest::newRow("two level-1") << QStringLiteral("张三") << QStringLiteral("zs");
    QTest::newRow("name, letters, digits") << QStringLiteral("王小明ABC12") << QStringLiteral("wxmabc12");
    QTest::newRow("hyphen and space dropped") << QStringLiteral("A-1 b") << QStringLiteral("a1b");
    QTest::newRow("level 1 and 2 mixed") << QStringLiteral("欧阳鬯") << QStringLiteral("oyc");
    // A component form yields "[" instead of a letter, and GetInitials keeps that mark in its
    // result.
    QTest::newRow("component form") << QStringLiteral("丨a") << QStringLiteral("[a");
    QTest::newRow("full-width digits, punctuation") << QStringLiteral("１２，。！") << QString();
    QTest::newRow("symbols outside GB2312") << QStringLiteral("€~@#") << QString();
    QTest::newRow("empty") << QString() << QString();
    // Characters with no GB2312 code, here Hangul, an emoji and GBK-only ones, drop out without
    // disturbing the letter of what follows.
    QTest::newRow("Hangul and emoji") << QStringLiteral("한😀李") << QStringLiteral("l");
    QTest::newRow("GBK-only characters") << (fromGbk({0xB1, 0x40}) + fromGbk({0xD9, 0x40}) + QStringLiteral("刘"))
                                       << QStringLiteral("l");
    QTest::newRow("traditional form via GBK") << QStringLiteral("張") << QString();
}

void TstPinyin::getInitials()
{
    QFETCH(QString, text);
    QFETCH(QString, initials);
    QCOMPARE(GetInitials(text), initials);
}

void TstPinyin::charInitial_data()
{
    QTest::addColumn<QString>("ch");
    QTest::addColumn<QString>("initial");
    // The first character of each level-1 letter range, and the last of the block.
    const QString firsts = QStringLiteral("啊芭擦搭蛾发噶哈击喀垃妈拿哦啪期然撒塌挖昔压匝");
    const QString letters = QStringLiteral("abcdefghjklmnopqrstwxyz");
    for (int i = 0; i < firsts.size(); ++i)
        QTest::addRow("level 1 first %s", qPrintable(letters.mid(i, 1))) << firsts.mid(i, 1) << letters.mid(i, 1);
    QTest::newRow("level 1 last 座") << QStringLiteral("座") << QStringLiteral("z");

    // The opening of the level-2 table and its fixed points.
    const QString opening = QStringLiteral("亍丌兀丐廿卅丕亘丞鬲");
    const QString openingLetters = QStringLiteral("cjwgnspgcg");
    for (int i = 0; i < opening.size(); ++i)
        QTest::addRow("level 2 entry %d", i + 1) << opening.mid(i, 1) << openingLetters.mid(i, 1);
    // Entries count from 1 through the level-2 block in code order, 94 to a lead byte, so 94 ends
    // the first row and 95 opens the second.
    QTest::newRow("entry 94 佝") << QStringLiteral("佝") << QStringLiteral("g");
    QTest::newRow("entry 95 佟") << QStringLiteral("佟") << QStringLiteral("t");
    QTest::newRow("entry 3000 黯") << QStringLiteral("黯") << QStringLiteral("a");
    QTest::newRow("entry 3003 鼯") << QStringLiteral("鼯") << QStringLiteral("w");
    QTest::newRow("entry 3008 齄") << QStringLiteral("齄") << QStringLiteral("z");

    // Component forms carry no letter.
    for (const QString &form : {QStringLiteral("丨"), QStringLiteral("丿"), QStringLiteral("丶"),
                                QStringLiteral("匚"), QStringLiteral("刂"), QStringLiteral("氵")})
        QTest::addRow("component %s", qPrintable(form)) << form << QStringLiteral("[");

    // Outside the two blocks: nothing, also for GBK characters that share a
    // lead byte with GB2312 but not its trail bytes.
    QTest::newRow("full-width A") << QStringLiteral("Ａ") << QString();
    QTest::newRow("ASCII letter") << QStringLiteral("a") << QString();
    QTest::newRow("GBK 0xB140 in level-1 codes") << fromGbk({0xB1, 0x40}) << QString();
    QTest::newRow("GBK 0xD940 in level-2 codes") << fromGbk({0xD9, 0x40}) << QString();
    QTest::newRow("GBK 0xF780 in level-2 codes") << fromGbk({0xF7, 0x80}) << QString();
    QTest::newRow("GBK 0xD7FA after level 1") << fromGbk({0xD7, 0xFA}) << QString();
}

void TstPinyin::charInitial()
{
    QFETCH(QString, ch);
    QFETCH(QString, initial);
    QCOMPARE(GetCharInitial(ch), initial);
}

void TstPinyin::level2MatchesReadings_data()
{
    QTest::addColumn<QString>("ch");
    QTest::addColumn<QString>("reading");
    // The path comes from the PINYIN_SAMPLE_FILE macro that the build defines; if the file cannot
    // be opened, the data function fails and shows the file name.
    QFile sample(QStringLiteral(PINYIN_SAMPLE_FILE));
    QVERIFY2(sample.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(sample.fileName()));
    int rows = 0;
    while (!sample.atEnd()) {
        const QString line = QString::fromUtf8(sample.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Blank lines and lines starting with '#' are skipped; every other line holds three
        // tab-separated fields: the first only names the row, the second is the character and the
        // third its reading.
        const QStringList fields = line.split(QLatin1Char('\t'));
        QCOMPARE(fields.size(), 3);
        QTest::addRow("%s %s", qPrintable(fields[0]), qPrintable(fields[1])) << fields[1] << fields[2];
        ++rows;
    }
    // A sample that yields 400 rows or fewer fails rather than passing with little checked.
    QVERIFY(rows > 400);
}

void TstPinyin::level2MatchesReadings()
{
    QFETCH(QString, ch);
    QFETCH(QString, reading);
    // Each sampled character is a level-2 character.
    const QByteArray code = QStringEncoder("GBK").encode(ch);
    QCOMPARE(code.size(), 2);
    QVERIFY(quint8(code[0]) >= 0xD8 && quint8(code[0]) <= 0xF7 && quint8(code[1]) >= 0xA1);
    QCOMPARE(GetCharInitial(ch), readingInitial(reading));
}

void TstPinyin::wholeLevel2HasLetters()
{
    // Every level-2 position yields one initial letter or the component mark.
    QString seen;
    // 32 lead bytes by 94 trail bytes give the 3008 positions counted at the end, visited in entry
    // order.
    for (int lead = 0xD8; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            const QString initial = GetCharInitial(fromGbk({lead, trail}));
            QVERIFY2(initial.size() == 1, qPrintable(QString::number(lead * 256 + trail, 16)));
            QVERIFY2(QStringLiteral("abcdefghjklmnopqrstwxyz[").contains(initial), qPrintable(initial));
            seen += initial;
        }
    }
    QCOMPARE(seen.size(), 3008);
    // The first ten positions must read as the opening rows of charInitial_data do.
    QCOMPARE(seen.left(10), QStringLiteral("cjwgnspgcg"));
}

QTEST_GUILESS_MAIN(TstPinyin)
#include "tst_pinyin.moc"
