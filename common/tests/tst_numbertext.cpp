/*
 * Table-driven checks of two number conversions. LeadingValue reads the number at the start of a
 * string and yields 0 when there is none. NumberText writes a double with up to 15 significant
 * digits, switching to exponent form for very large or very small values.
 */
#include "common/numbertext.h"

#include <QtTest>

using namespace mosvel;

class TstNumberText : public QObject {
    Q_OBJECT
private slots:
    void leadingValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "42" << 42.0;
        QTest::newRow("decimal") << "2.5" << 2.5;
        QTest::newRow("bare point") << ".5" << 0.5;
        QTest::newRow("negative") << "-1" << -1.0;
        // Blanks are skipped wherever they fall, so digits split by spaces, tabs or newlines join:
        // " 1 2\t3\n" reads as 123.
        QTest::newRow("blanks anywhere") << " 1 2\t3\n" << 123.0;
        // A comma is not taken as a thousands separator; reading stops there, giving 1.
        QTest::newRow("stops at a comma") << "1,230" << 1.0;
        QTest::newRow("stops at a letter") << "12abc" << 12.0;
        QTest::newRow("exponent") << "1.5E3" << 1500.0;
        QTest::newRow("small exponent") << "2e-2" << 0.02;
        // An E with no digits after it adds nothing, leaving 7.
        QTest::newRow("exponent without digits") << "7E" << 7.0;
        QTest::newRow("hexadecimal") << "&H1F" << 31.0;
        // Four hexadecimal digits read as a signed 16-bit value, so FFFF gives -1 rather than
        // 65535.
        QTest::newRow("hexadecimal 16-bit sign") << "&HFFFF" << -1.0;
        QTest::newRow("octal") << "&O17" << 15.0;
        // Text with no leading number gives 0 rather than an error.
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("sign alone") << "-" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("full-width digits are no number") << "１２" << 0.0;
    }
    void leadingValue()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(LeadingValue(text), value);
    }

    void numberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("whole") << 1000.0 << "1000";
        QTest::newRow("no trailing zeros") << 0.5 << "0.5";
        // -32/1.8 is cut to 15 significant digits, with the last one rounded up.
        QTest::newRow("15 digits") << (-32.0) / 1.8 << "-17.7777777777778";
        QTest::newRow("mile") << 1 / 0.6213712 << "1.60934397989479";
        // The switch to exponent form falls between 1e14, still written as 15 plain digits, and
        // 1e15.
        QTest::newRow("large") << 1e15 << "1E+15";
        QTest::newRow("below plain digits") << 1e14 << "100000000000000";
        // The exponent gets two digits and a sign, as in 1E-07, while 0.0001 stays plain.
        QTest::newRow("small") << 1e-7 << "1E-07";
        QTest::newRow("not too small") << 0.0001 << "0.0001";
    }
    void numberText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(NumberText(value), text);
    }
};

QTEST_APPLESS_MAIN(TstNumberText)
#include "tst_numbertext.moc"
