// The calculator's expression evaluator and the income tax.
#include "common/evaluator.h"
#include "common/incometax.h"

#include <QTest>

using namespace mosvel::hub;

class TestEvaluator : public QObject {
    Q_OBJECT
private slots:
    void evaluate_data();
    void evaluate();
    void syntaxMessages_data();
    void syntaxMessages();
    void numbers_data();
    void numbers();
    void takeNumber();
    void incomeTax_data();
    void incomeTax();
};

// Results are text; every error begins with 错误：, and an incomplete expression returns its text
// with the operator in full-width form.
void TestEvaluator::evaluate_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("result");
    const QString err = QStringLiteral("错误：");
    QTest::newRow("precedence") << "1+2*3" << "7";
    QTest::newRow("brackets") << "(1+2)*3" << "9";
    QTest::newRow("left to right") << "10/2*5" << "25";
    QTest::newRow("sub then add") << "10-2+3" << "11";
    QTest::newRow("percent") << "50%" << "0.5";
    // The percent applies to its own term only: 10% is 0.1, so 200 + 0.1 = 200.1.
    QTest::newRow("percent of a sum term") << "200+10%" << "200.1";
    QTest::newRow("percent in product") << "3*50%" << "1.5";
    // A root straight after a number multiplies it: 2 × √9 = 2 × 3 = 6.
    QTest::newRow("root after number") << "2√9" << "6";
    QTest::newRow("root of bracket") << "√(16)" << "4";
    // The percent applies before the root: √(9%) = √0.09 = 0.3.
    QTest::newRow("percent binds tighter") << "√9%" << "0.3";
    QTest::newRow("leading minus") << "-3*2" << "-6";
    QTest::newRow("minus after times") << "2*-3" << "-6";
    QTest::newRow("double minus") << "5--3" << "8";
    // Results are cut to fifteen significant digits, which is also why 0.1+0.2 reads 0.3.
    QTest::newRow("fifteen digits") << "1/3" << "0.333333333333333";
    QTest::newRow("sum rounded") << "0.1+0.2" << "0.3";
    QTest::newRow("percent in brackets") << "(5%)" << "0.05";
    QTest::newRow("nested brackets") << "((2+3)*(4-1))/5" << "3";
    QTest::newRow("negative bracket result") << "5-(1-4)" << "8";
    QTest::newRow("keypad signs") << "6×7÷2" << "21";
    QTest::newRow("spaces ignored") << " 1 + 1 " << "2";
    QTest::newRow("negative fraction") << "-1/4" << "-0.25";
    QTest::newRow("divide by zero") << "1/0" << err + "除数不能为零！";
    QTest::newRow("divide by zero inside brackets") << "2*(1/0)" << "0" + err + "除数不能为零！";
    QTest::newRow("unclosed bracket") << "(1+2" << err + "括号语法错误！";
    QTest::newRow("unpaired close") << "1+2)" << err + "括号不对称！";
    QTest::newRow("bracket after digit") << "2(3)" << err + "“（”语法错！";
    QTest::newRow("digit after bracket") << "(3)2" << err + "“）”语法错！";
    QTest::newRow("root alone") << "√" << err + "开方语法错！";
    QTest::newRow("percent before digit") << "5%3" << err + "百分号语法错！";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("trailing operator") << "5+" << "5＋";
    // Empty brackets count as zero under a root, but leave a division unfinished, so "1/()"
    // returns "1÷".
    QTest::newRow("empty root") << "√()" << "0";
    QTest::newRow("empty reciprocal") << "1/()" << "1÷";
    QTest::newRow("root of negative") << "√(0-4)" << err + "负数不能开方！";
    QTest::newRow("overflow") << "1E300*1E300" << err + "数值溢出！";
    // 99999999² = 9999999800000001 has more than fifteen digits, so it is shown in exponent form
    // as 9.9999998E+15.
    QTest::newRow("large result in exponent form") << "99999999*99999999" << "9.9999998E+15";
}

void TestEvaluator::evaluate()
{
    QFETCH(QString, expression);
    QFETCH(QString, result);
    QCOMPARE(EvaluateExpression(expression), result);
}

// Input here is already normalised, with full-width ＋ and ×; an empty message means the syntax is
// accepted.
void TestEvaluator::syntaxMessages_data()
{
    QTest::addColumn<QString>("normalised");
    QTest::addColumn<QString>("message");
    QTest::newRow("fine") << "(1＋2)×3" << "";
    QTest::newRow("more open") << "((1)" << "括号不对称！";
    QTest::newRow("close first") << "1)＋(2" << "括号语法错误！";
    QTest::newRow("root before operator") << "√＋1" << "开方语法错！";
    QTest::newRow("percent at start") << "%5" << "百分号语法错！";
    QTest::newRow("percent before root") << "5%√4" << "百分号语法错！";
    QTest::newRow("percent before bracket is fine") << "(5%)" << "";
    QTest::newRow("open after percent") << "5%(1)" << "“（”语法错！";
    QTest::newRow("open after close") << "(1)(2)" << "“（”语法错！";
    QTest::newRow("root after close") << "(4)√4" << "“）”语法错！";
    // The last offending position wins.
    QTest::newRow("last finding wins") << "√＋2(3)" << "“（”语法错！";
}

void TestEvaluator::syntaxMessages()
{
    QFETCH(QString, normalised);
    QFETCH(QString, message);
    QCOMPARE(CheckExpressionSyntax(normalised), message);
}

// Each value is written and read back: the leading zero is dropped (.5), 1E+15 and above use
// exponent form while 1E+14 is written in full, and small numbers use a two-digit exponent
// (1E-05).
void TestEvaluator::numbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("half") << 0.5 << ".5";
    QTest::newRow("negative quarter") << -0.25 << "-.25";
    QTest::newRow("integer") << 42.0 << "42";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("big") << 1e15 << "1E+15";
    QTest::newRow("below big") << 1e14 << "100000000000000";
    QTest::newRow("small") << 1e-5 << "1E-05";
}

void TestEvaluator::numbers()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(WriteNumber(value), text);
    QCOMPARE(ReadNumber(text), value);
}

// Left takes the signed number at the end of the text and Right the one at its start, removing it
// from the text; text with no number gives 0 and stays unchanged.
void TestEvaluator::takeNumber()
{
    QString text = QStringLiteral("1＋-2.5");
    QCOMPARE(TakeNumber(text, NumberSide::Left), -2.5);
    QCOMPARE(text, QStringLiteral("1＋"));
    text = QStringLiteral("12×3");
    QCOMPARE(TakeNumber(text, NumberSide::Right), 12.0);
    QCOMPARE(text, QStringLiteral("×3"));
    text = QStringLiteral("错误");
    QCOMPARE(TakeNumber(text, NumberSide::Right), 0.0);
    QCOMPARE(text, QStringLiteral("错误"));
    QCOMPARE(ReadNumber(QStringLiteral("3000＋500")), 3000.0);
    QCOMPARE(ReadNumber(QStringLiteral("abc")), 0.0);
    QCOMPARE(CountMatches(QStringLiteral("(()(("), QStringLiteral("(")), 4);
}

// The first 2000 is free of tax. For 3000, 500 is taxed at 5% (25) and 500 at 10% (50), giving
// ￥75.00. Above 102000 the rate is 45%: 150000 gives 29625 + 48000 × 45% = 51225.
void TestEvaluator::incomeTax_data()
{
    QTest::addColumn<QString>("income");
    QTest::addColumn<QString>("tax");
    QTest::newRow("exempt edge") << "2000" << "￥0.00";
    QTest::newRow("first taxed yuan") << "2001" << "￥0.05";
    QTest::newRow("5% edge") << "2500" << "￥25.00";
    QTest::newRow("10% middle") << "3000" << "￥75.00";
    QTest::newRow("10% edge") << "4000" << "￥175.00";
    QTest::newRow("15% middle") << "5000" << "￥325.00";
    QTest::newRow("15% edge") << "7000" << "￥625.00";
    QTest::newRow("20% edge") << "22000" << "￥3625.00";
    QTest::newRow("25% edge") << "42000" << "￥8625.00";
    QTest::newRow("30% edge") << "62000" << "￥14625.00";
    QTest::newRow("35% edge") << "82000" << "￥21625.00";
    QTest::newRow("40% edge") << "102000" << "￥29625.00";
    QTest::newRow("top rate") << "150000" << "￥51225.00";
    QTest::newRow("leading number only") << "3000+500" << "￥75.00";
    // 0.1 taxed at 5% is 0.005, which rounds to ￥0.01.
    QTest::newRow("cents rounded") << "2000.1" << "￥0.01";
    QTest::newRow("not a number") << "abc" << "￥0.00";
    // Negative, non-numeric and empty input all give ￥0.00.
    QTest::newRow("negative") << "-5000" << "￥0.00";
    QTest::newRow("empty") << "" << "￥0.00";
}

void TestEvaluator::incomeTax()
{
    QFETCH(QString, income);
    QFETCH(QString, tax);
    QCOMPARE(IncomeTaxText(income), tax);
}

QTEST_GUILESS_MAIN(TestEvaluator)
#include "tst_evaluator.moc"
