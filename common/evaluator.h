#pragma once
#include <QString>

namespace mosvel::hub {

// Evaluates a calculator expression by rewriting its text until one number
// is left. Returns the number text, "错误：" + a message, or what could not be
// worked off (a trailing operator, a letter) left in the text.
QString EvaluateExpression(QString expression);

// "" or one message of the syntax table (without "错误：").
QString CheckExpressionSyntax(const QString &normalised);
// Number of positions at which `text` starts with `part`.
int CountMatches(const QString &text, const QString &part);
QString ApplyPercentAndRoot(QString text);
QString ApplyArithmetic(QString text);

enum class NumberSide { Left, Right };
// Cuts the trailing (Left) or leading (Right) run of number characters off
// the text and returns its value.
double TakeNumber(QString &text, NumberSide side);

// The leading number of a text as the calculator reads it (sign, digits, one
// point, an "E" exponent); 0 when the text does not start with a number.
double ReadNumber(const QString &text);
// Shortest text of at most 15 significant digits: ".5", "-.25", "1E+15".
QString WriteNumber(double value);

} // namespace mosvel::hub
