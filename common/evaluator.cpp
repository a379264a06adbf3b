/*
 * Evaluates calculator text by rewriting it until one number is left. The text is normalised so
 * ASCII '-' can only be a sign and each full-width operator is an operation, then checked against
 * the syntax table. Brackets are then replaced by their evaluated inside, percentages and roots
 * are worked off, and × ÷ are applied before ＋ －. Each step cuts out the numbers beside an
 * operator with TakeNumber and puts the result back as WriteNumber text, so every intermediate
 * value passes through the 15-digit text form.
 */
#include "evaluator.h"

#include <QStringList>

#include <cmath>

namespace mosvel::hub {

namespace {

const QString kError = QStringLiteral("错误：");
// Characters a number's text may hold, including the sign and the 'E' that WriteNumber writes, so
// "2E-5" is cut out as one number.
const QString kNumberChars = QStringLiteral("0123456789.-E");
const QChar kPlus(0xFF0B);  // ＋
const QChar kMinus(0xFF0D); // －
const QChar kTimes(0x00D7); // ×
const QChar kDivide(0x00F7); // ÷
const QChar kRoot(0x221A);  // √

bool isOneOf(QChar c, const QString &set)
{
    return !c.isNull() && set.contains(c);
}

QChar charAt(const QString &s, qsizetype i)
{
    return (i >= 0 && i < s.size()) ? s.at(i) : QChar();
}

// A minus right after another operator, or at the start, becomes ASCII '-' again: "3*-2" becomes
// "3×－2", then "3×-2", so TakeNumber reads -2 as one number while a full-width － stays a
// subtraction.
QString normalise(QString s)
{
    s.remove(' ');
    s.replace('/', kDivide);
    s.replace('*', kTimes);
    s.replace('-', kMinus);
    s.replace('+', kPlus);
    s.replace(QString(kDivide) + kMinus, QString(kDivide) + '-');
    s.replace(QString(kTimes) + kMinus, QString(kTimes) + '-');
    s.replace(QString(kMinus) + kMinus, QString(kMinus) + '-');
    s.replace(QString(kPlus) + kMinus, QString(kPlus) + '-');
    if (s.startsWith(kMinus))
        s[0] = '-';
    return s;
}

// Replaces every bracket by the value of its inside, left to right.
QString resolveBrackets(QString s)
{
    // The first '(' is taken and its match found by depth, and nested brackets are handled by the
    // recursive EvaluateExpression call. An unmatched '(' runs to the end: in "2×(3＋1" the part
    // "3＋1" is evaluated.
    qsizetype open;
    while ((open = s.indexOf('(')) >= 0) {
        int depth = 0;
        qsizetype close = -1;
        for (qsizetype i = open + 1; i < s.size(); ++i) {
            if (s.at(i) == '(') {
                ++depth;
            } else if (s.at(i) == ')') {
                if (depth == 0) {
                    close = i;
                    break;
                }
                --depth;
            }
        }
        const qsizetype end = close < 0 ? s.size() : close + 1;
        const QString inside = s.mid(open + 1, (close < 0 ? s.size() : close) - open - 1);
        s = s.left(open) + EvaluateExpression(inside) + s.mid(end);
    }
    return s;
}

// A value the text form cannot carry ends the evaluation with an error.
QString checkedNumber(double v, bool *failed)
{
    if (std::isfinite(v))
        return WriteNumber(v);
    *failed = true;
    return QString();
}

const QString kOverflow = kError + QStringLiteral("数值溢出！");
const QString kNegativeRoot = kError + QStringLiteral("负数不能开方！");
const QString kDivideByZero = kError + QStringLiteral("除数不能为零！");

// One pass of ApplyArithmetic over the operators `a` and `b`.
bool arithmeticPass(QString &s, QChar a, QChar b, QString *error)
{
    // i starts at 1 and stops before the last character, so an operator needs a character on each
    // side and a leading '-' is never taken as one. The scan restarts after each operation, so
    // operators of one pass apply left to right: "8÷4÷2" becomes "2÷2", then "1".
    qsizetype i = 1;
    while (i < s.size() - 1) {
        const QChar op = s.at(i);
        if ((op == a || op == b) && s.at(i - 1) != ')' && s.at(i + 1) != '(') {
            QString left = s.left(i);
            QString right = s.mid(i + 1);
            // In the × pass over "5－3×2", left keeps "5－", x is 3, y is 2 and right is "", so the
            // text becomes "5－6".
            const double x = TakeNumber(left, NumberSide::Left);
            const double y = TakeNumber(right, NumberSide::Right);
            double v = 0;
            if (op == kTimes) {
                v = x * y;
            } else if (op == kDivide) {
                if (y == 0) {
                    *error = kDivideByZero;
                    return false;
                }
                v = x / y;
            } else {
                v = op == kPlus ? x + y : x - y;
                // Sums are rounded to 13 places so 0.1 + 0.2 comes out as 0.3.
                if (std::isfinite(v) && std::fabs(v) < 1e15)
                    v = std::round(v * 1e13) / 1e13;
            }
            bool failed = false;
            const QString number = checkedNumber(v, &failed);
            if (failed) {
                *error = kOverflow;
                return false;
            }
            s = left + number + right;
            i = 1;
            continue;
        }
        ++i;
    }
    return true;
}

} // namespace

// Overlapping matches count: "aaa" holds "aa" twice.
int CountMatches(const QString &text, const QString &part)
{
    if (part.isEmpty())
        return 0;
    int n = 0;
    for (qsizetype i = 0; i + part.size() <= text.size(); ++i)
        if (QStringView(text).mid(i, part.size()) == part)
            ++n;
    return n;
}

// Copies the accepted characters and converts the copy: ASCII digits, one point, and an exponent
// only when digits follow it. "1E" reads as 1 and ".5" as 0.5, and a text with no digit before its
// exponent reads as 0.
double ReadNumber(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    QString out;
    if (i < n && (text[i] == '-' || text[i] == '+'))
        out += text[i++];
    bool digits = false;
    bool point = false;
    while (i < n) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        out += c;
        ++i;
    }
    if (!digits)
        return 0;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        qsizetype j = i + 1;
        QString exp = QStringLiteral("e");
        if (j < n && (text[j] == '-' || text[j] == '+'))
            exp += text[j++];
        const qsizetype start = j;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128)
            exp += text[j++];
        if (j > start)
            out += exp;
    }
    bool ok = false;
    const double v = out.toDouble(&ok);
    return ok ? v : 0;
}

// With 'g' and 15 digits, 1e15 is written as "1e+15" and becomes "1E+15". A leading zero is
// dropped, so 0.5 becomes ".5", and EvaluateExpression adds it back to the final result.
QString WriteNumber(double value)
{
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    QString s = QString::number(value, 'g', 15);
    const qsizetype e = s.indexOf('e');
    if (e >= 0)
        s[e] = 'E';
    if (s.startsWith(QStringLiteral("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QStringLiteral("-0.")))
        s.remove(1, 1);
    return s;
}

// The run is removed from text, and callers use what remains as the rest of the expression. A run
// without a digit reads as 0.
double TakeNumber(QString &text, NumberSide side)
{
    qsizetype len = 0;
    if (side == NumberSide::Left) {
        while (len < text.size() && isOneOf(text.at(text.size() - 1 - len), kNumberChars))
            ++len;
        const QString run = text.right(len);
        text.chop(len);
        return ReadNumber(run);
    }
    while (len < text.size() && isOneOf(text.at(len), kNumberChars))
        ++len;
    const QString run = text.left(len);
    text.remove(0, len);
    return ReadNumber(run);
}

// Every rule is checked and a later finding overwrites an earlier one, so only the last problem
// found is returned.
QString CheckExpressionSyntax(const QString &s)
{
    QString finding;
    if (CountMatches(s, QStringLiteral(")")) != CountMatches(s, QStringLiteral("(")))
        finding = QStringLiteral("括号不对称！");
    // 1-based positions, a missing character counting as 0.
    if (s.indexOf('(') + 1 > s.indexOf(')') + 1)
        finding = QStringLiteral("括号语法错误！");
    const QString digitsPoint = QStringLiteral("0123456789.");
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        const QChar prev = charAt(s, i - 1);
        const QChar next = charAt(s, i + 1);
        if (c == kRoot && !isOneOf(next, digitsPoint + '('))
            finding = QStringLiteral("开方语法错！");
        if (c == '%' && !isOneOf(prev, digitsPoint + ')'))
            finding = QStringLiteral("百分号语法错！");
        if (c == '%' && isOneOf(next, digitsPoint + kRoot))
            finding = QStringLiteral("百分号语法错！");
        // A '(' straight after a number, % or ')' is refused, so "2(3)" is an error and is not
        // read as a product.
        if (c == '(' && isOneOf(prev, digitsPoint + QStringLiteral("%)")))
            finding = QStringLiteral("“（”语法错！");
        if (c == ')' && isOneOf(next, digitsPoint + kRoot + '('))
            finding = QStringLiteral("“）”语法错！");
    }
    return finding;
}

// "50%" becomes ".5". The search resumes at the number just spliced in, so each % is handled once.
QString ApplyPercentAndRoot(QString s)
{
    qsizetype from = 0;
    qsizetype p;
    while ((p = s.indexOf('%', from)) >= 0) {
        if (charAt(s, p - 1) == ')') {
            from = p + 1;
            continue;
        }
        QString left = s.left(p);
        const double v = TakeNumber(left, NumberSide::Left) / 100;
        s = left + WriteNumber(v) + s.mid(p + 1);
        from = left.size();
    }
    from = 0;
    // Brackets are resolved before this runs, so √(0－4) arrives here as "√-4" and returns the
    // negative-root error.
    while ((p = s.indexOf(kRoot, from)) >= 0) {
        if (charAt(s, p + 1) == '(') {
            from = p + 1;
            continue;
        }
        QString left = s.left(p);
        QString right = s.mid(p + 1);
        const double v = TakeNumber(right, NumberSide::Right);
        if (v < 0)
            return kNegativeRoot;
        if (!left.isEmpty() && isOneOf(left.back(), QStringLiteral("0123456789.)")))
            left += kTimes; // 2√9 means 2 × 3
        s = left + WriteNumber(std::sqrt(v)) + right;
        from = left.size();
    }
    return s;
}

// One full × ÷ pass runs before the ＋ － pass, which gives × and ÷ precedence. The first pass that
// fails returns its error text in place of the expression.
QString ApplyArithmetic(QString s)
{
    QString error;
    if (!arithmeticPass(s, kTimes, kDivide, &error))
        return error;
    if (!arithmeticPass(s, kPlus, kMinus, &error))
        return error;
    return s;
}

QString EvaluateExpression(QString expression)
{
    QString s = normalise(expression);
    const QString finding = CheckExpressionSyntax(s);
    if (!finding.isEmpty())
        return kError + finding;
    // A bracket's result is spliced in as text, and an error message from inside the bracket is
    // spliced in the same way.
    s = resolveBrackets(s);
    s = ApplyPercentAndRoot(s);
    // Only an error at the start of the text stops here, such as the message ApplyPercentAndRoot
    // returns in place of the whole text.
    if (s.startsWith(kError))
        return s;
    s = ApplyArithmetic(s);
    // Puts back the leading zero WriteNumber drops: ".5" becomes "0.5" and "-.25" becomes "-0.25".
    if (s.startsWith('.'))
        s.prepend('0');
    else if (s.startsWith(QStringLiteral("-.")))
        s = QStringLiteral("-0.") + s.mid(2);
    return s;
}

} // namespace mosvel::hub
