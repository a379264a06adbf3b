// Text, date and money functions of the bookkeeping program.
#include "bookkeeping/textfuncs.h"

#include <QtTest>

#include <limits>

using namespace finance;

// Qt Test pairs each slot with its _data slot: the _data slot declares the columns and adds the
// rows, then the test slot runs once per row and reads that row's values through QFETCH.
class TestTextFuncs : public QObject {
    Q_OBJECT
private slots:
    void leftText_data();
    void leftText();
    void roundToOneDigit_data();
    void roundToOneDigit();
    void scramble_data();
    void scramble();
    void monthBounds_data();
    void monthBounds();
    void decimalText_data();
    void decimalText();
    void groupThousands_data();
    void groupThousands();
    void cents_data();
    void cents();
    void centsText_data();
    void centsText();
};

void TestTextFuncs::leftText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    // A count past the end gives back the whole text, while a count of 0 or less gives an empty
    // text before left() is even reached.
    QTest::newRow("longer count") << "abc" << 5 << "abc";
    QTest::newRow("negative") << "abc" << -1 << "";
    QTest::newRow("zero") << "abc" << 0 << "";
    // Each of these characters is a single UTF-16 unit, so a count of 2 keeps exactly the first
    // two characters.
    QTest::newRow("part") << "收支记录" << 2 << "收支";
}

void TestTextFuncs::leftText()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, expected);
    QCOMPARE(LeftText(text, count), expected);
}

void TestTextFuncs::roundToOneDigit_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");
    QTest::newRow("0") << 0.0 << 0.0;
    // Traced: 1234 is divided by 10 until it drops below 1 (0.1234, i=4), roundHalfEven(1.234)
    // gives 1, and 1 times 10^3 gives 1000.
    QTest::newRow("1234") << 1234.0 << 1000.0;
    QTest::newRow("1678") << 1678.0 << 2000.0;
    QTest::newRow("9.6") << 9.6 << 10.0;
    QTest::newRow("5") << 5.0 << 5.0;
    // 8500 reduces to 0.85, so 8.5 is rounded and goes to the even 8, giving 8000, while 9500
    // gives 9.5, which goes to 10 and then 10000.
    QTest::newRow("8500 tie to even") << 8500.0 << 8000.0;
    QTest::newRow("9500 tie to even") << 9500.0 << 10000.0;
    // Below 1 the value is multiplied up instead: 0.345 (i=1), then 3.45 (i=2), which rounds to 3
    // and is divided by 10^2 to give 0.03.
    QTest::newRow("0.0345") << 0.0345 << 0.03;
    QTest::newRow("0.5") << 0.5 << 0.5;
    QTest::newRow("0.95") << 0.95 << 1.0;
    QTest::newRow("0.85") << 0.85 << 0.8;
    QTest::newRow("15") << 15.0 << 20.0;
    QTest::newRow("25") << 25.0 << 20.0;
}

void TestTextFuncs::roundToOneDigit()
{
    QFETCH(double, x);
    QFETCH(double, expected);
    // The result comes from multiplying and dividing by powers of ten, so it is compared within
    // 1e-9 rather than exactly; on a failure the message prints the value actually returned.
    QVERIFY2(qAbs(RoundToOneDigit(x) - expected) < 1e-9, qPrintable(QString::number(RoundToOneDigit(x))));
}

void TestTextFuncs::scramble_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Each code unit moves to its pair: 'a' (odd) goes up to 'b', 'b' (even) goes down to 'a', and
    // 'c' goes up to 'd', so "abc" becomes "bad".
    QTest::newRow("abc") << "abc" << "bad";
    QTest::newRow("bad") << "bad" << "abc";
    QTest::newRow("A to B") << "A" << "B";
    QTest::newRow("B to A") << "B" << "A";
    QTest::newRow("empty") << "" << "";
}

void TestTextFuncs::scramble()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ScrambleText(text), expected);
    // Running the function twice must give back the input, the rule that lets scrambled text be
    // read again.
    QCOMPARE(ScrambleText(ScrambleText(text)), text);
    // Wide characters come back too.
    const QString wide = QStringLiteral("密码堃😀");
    // The emoji is a surrogate pair; each of its two units is flipped on its own, and both come
    // back.
    QCOMPARE(ScrambleText(ScrambleText(wide)), wide);
}

void TestTextFuncs::monthBounds_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    // February of a leap year must end on the 29th, and the last day of a month must map to its
    // own month.
    QTest::newRow("leap February") << QDate(2008, 2, 10) << QDate(2008, 2, 1) << QDate(2008, 2, 29);
    QTest::newRow("February end") << QDate(2008, 2, 29) << QDate(2008, 2, 1) << QDate(2008, 2, 29);
    // For December the step past the month in MonthLastDay lands in January of the next year, so
    // this row covers the year turning over.
    QTest::newRow("December") << QDate(2010, 12, 5) << QDate(2010, 12, 1) << QDate(2010, 12, 31);
    QTest::newRow("January 31") << QDate(2011, 1, 31) << QDate(2011, 1, 1) << QDate(2011, 1, 31);
    QTest::newRow("plain February") << QDate(2011, 2, 1) << QDate(2011, 2, 1) << QDate(2011, 2, 28);
}

void TestTextFuncs::monthBounds()
{
    QFETCH(QDate, day);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QCOMPARE(MonthFirstDay(day), first);
    QCOMPARE(MonthLastDay(day), last);
}

void TestTextFuncs::decimalText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1234.5") << QVariant(1234.5) << 2 << "1234.50";
    // The money signs and the comma are stripped to give "1234.567"; the leading number times 100
    // is 123456.7, which rounds to 123457 and is written as "1234.57".
    QTest::newRow("money text") << QVariant(QStringLiteral("￥1,234.567")) << 2 << "1234.57";
    QTest::newRow("0.5") << QVariant(0.5) << 2 << "0.50";
    QTest::newRow("3") << QVariant(3) << 2 << "3.00";
    QTest::newRow("four decimals") << QVariant(0.123456) << 4 << "0.1235";
    // A text with no leading number reads as 0, so it comes out as "0.00", not as a failure.
    QTest::newRow("text abc") << QVariant(QStringLiteral("abc")) << 2 << "0.00";
    QTest::newRow("empty text") << QVariant(QString()) << 2 << "0.00";
    // -0.5 becomes -50 cents; its whole part of 0 is dropped, and because the text starts with "-"
    // and not with the point, no 0 is put back.
    QTest::newRow("negative half") << QVariant(-0.5) << 2 << "-.50";
    // With 0 decimals the scale is 1 and the fraction is empty, but the point is still written:
    // 3.4 rounds to 3 and gives "3.".
    QTest::newRow("zero decimals") << QVariant(3.4) << 0 << "3.";
    QTest::newRow("dollar text") << QVariant(QStringLiteral("$12.345")) << 2 << "12.34";
    QTest::newRow("negative") << QVariant(-1234.5) << 2 << "-1234.50";
}

void TestTextFuncs::decimalText()
{
    QFETCH(QVariant, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(DecimalText(value, decimals), expected);
    // MoneyText is fixed at two decimals, so it can only be checked against the rows that ask for
    // 2.
    if (decimals == 2)
        QCOMPARE(MoneyText(value), expected);
}

void TestTextFuncs::groupThousands_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("with decimals") << "1234567.89" << "1,234,567.89";
    QTest::newRow("no point") << "1234567" << "1,234,567";
    QTest::newRow("short") << "123.45" << "123.45";
    QTest::newRow("negative") << "-1234.00" << "-1,234.00";
    // The leading "-" is skipped before grouping: with the point at index 7 and the first digit at
    // 1, a comma goes in at 4 only, giving "-123,456.00".
    QTest::newRow("negative six digits") << "-123456.00" << "-123,456.00";
    QTest::newRow("negative short") << "-123.45" << "-123.45";
}

void TestTextFuncs::groupThousands()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(GroupThousands(text), expected);
}

void TestTextFuncs::cents_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("whole") << "30" << true << qint64(3000);
    QTest::newRow("negative") << "-30" << true << qint64(-3000);
    QTest::newRow("two decimals") << "128.50" << true << qint64(12850);
    QTest::newRow("money text") << "￥1,234.56" << true << qint64(123456);
    // With no whole part, the whole reads as 0 and "5" is padded to "50", giving 50 cents.
    QTest::newRow("point first") << ".5" << true << qint64(50);
    // The book keeps whole cents: a part of a cent is refused, never rounded.
    QTest::newRow("half cent") << "0.125" << false << qint64(0);
    QTest::newRow("another half cent") << "0.135" << false << qint64(0);
    QTest::newRow("above half") << "0.1251" << false << qint64(0);
    QTest::newRow("half a cent alone") << "0.005" << false << qint64(0);
    QTest::newRow("one and half a cent") << "1.005" << false << qint64(0);
    QTest::newRow("four decimals") << "12.3456" << false << qint64(0);
    QTest::newRow("negative part of a cent") << "-0.001" << false << qint64(0);
    // Digits past the cents are allowed only while they are all 0, so "12.500" reads as 1250.
    QTest::newRow("zeros past the cents") << "12.500" << true << qint64(1250);
    // The 14-digit whole part is under the 15-digit limit and is read as an integer, so
    // 9007199254740993 comes out exact, with no trip through a double.
    QTest::newRow("exact beyond float") << "90071992547409.93" << true << qint64(9007199254740993);
    QTest::newRow("letters") << "abc" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    // The sign matches, but there are no digits on either side of a point, so the text is not a
    // number.
    QTest::newRow("lone minus") << "-" << false << qint64(0);
    QTest::newRow("trailing text") << "12abc" << false << qint64(0);
    // A comma only groups thousands; anywhere else the text is no amount.
    QTest::newRow("thousands and cents") << "1,234.50" << true << qint64(123450);
    QTest::newRow("millions") << "12,345,678" << true << qint64(1234567800);
    QTest::newRow("negative grouped") << "-1,000" << true << qint64(-100000);
    // "12" cannot start a group of three followed by ",ddd", and the plain-digits branch stops at
    // the comma, so the pattern does not match.
    QTest::newRow("decimal comma") << "12,5" << false << qint64(0);
    QTest::newRow("group of two") << "1,23" << false << qint64(0);
    QTest::newRow("group of four") << "1,2345" << false << qint64(0);
    QTest::newRow("first group of four") << "1234,567" << false << qint64(0);
    QTest::newRow("leading comma") << ",500" << false << qint64(0);
    QTest::newRow("trailing comma") << "1,234," << false << qint64(0);
    QTest::newRow("double comma") << "1,,234" << false << qint64(0);
    QTest::newRow("comma in the cents") << "1.2,5" << false << qint64(0);
    QTest::newRow("comma only") << "," << false << qint64(0);
}

void TestTextFuncs::cents()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, expected);
    // parsed starts as the opposite of the expected flag, so the check below shows that ParseCents
    // really writes it.
    bool parsed = !ok;
    QCOMPARE(ParseCents(text, &parsed), expected);
    QCOMPARE(parsed, ok);
    // The message names what is wrong: a number with a part of a cent is a number.
    static const QStringList partsOfACent = {"0.125", "0.135", "0.1251", "0.005", "1.005", "12.3456", "-0.001"};
    const bool partOfACent = partsOfACent.contains(text);
    // An accepted amount gives no message, one of the listed part-of-a-cent rows gives 超过两位小数, and
    // every other refusal gives 不是数字.
    QCOMPARE(AmountProblem(text), ok ? QString() : partOfACent ? QStringLiteral("超过两位小数") : QStringLiteral("不是数字"));
}

void TestTextFuncs::centsText_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    QTest::newRow("zero") << qint64(0) << "0.00" << "￥0.00";
    // -50 cents is written from the right as "50", then ".", with no whole digits and then the "-"
    // sign, giving "-.50".
    QTest::newRow("half") << qint64(-50) << "-.50" << "￥-.50";
    QTest::newRow("thousands") << qint64(123456789) << "1234567.89" << "￥1,234,567.89";
    QTest::newRow("negative") << qint64(-12345600) << "-123456.00" << "￥-123,456.00";
    QTest::newRow("beyond 32 bits") << qint64(900000000000001) << "9000000000000.01" << "￥9,000,000,000,000.01";
    QTest::newRow("one cent") << qint64(1) << "0.01" << "￥0.01";
    QTest::newRow("just under one") << qint64(99) << "0.99" << "￥0.99";
    QTest::newRow("one") << qint64(100) << "1.00" << "￥1.00";
    QTest::newRow("negative cents") << qint64(-7) << "-.07" << "￥-.07";
    QTest::newRow("negative one") << qint64(-100) << "-1.00" << "￥-1.00";
    // The smallest qint64 has no positive counterpart, so CentsText negates it as an unsigned
    // value; its magnitude still gives all the digits.
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-92233720368547758.08"
                              << "￥-92,233,720,368,547,758.08";
}

void TestTextFuncs::centsText()
{
    QFETCH(qint64, cents);
    QFETCH(QString, text);
    QFETCH(QString, label);
    QCOMPARE(CentsText(cents), text);
    // The label is "￥" followed by the grouped text, so the "-" stays in front of the first group.
    QCOMPARE(CentsMoneyLabel(cents), label);
}

// Builds a main() with a QCoreApplication, with no GUI, to run every slot of the class.
QTEST_GUILESS_MAIN(TestTextFuncs)
#include "tst_textfuncs.moc"
