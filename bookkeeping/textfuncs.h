#pragma once
#include <QDate>
#include <QString>
#include <QVariant>

namespace finance {

// The first count characters of a text ("" for a count of 0 or less).
QString LeftText(const QString &text, int count);
// A non-negative value rounded to one significant digit (halves to even),
// the step of a chart's value axis.
double RoundToOneDigit(double x);
// Odd character codes go up by one, even ones down by one; its own inverse.
QString ScrambleText(const QString &text);
QDate MonthFirstDay(const QDate &d);
QDate MonthLastDay(const QDate &d);

// A plain number text with exactly this many decimals ("." as the point, no
// leading zero before it for values between -1 and 0). A text value loses
// ",", "$" and "￥" first and reads as its leading number.
QString DecimalText(const QVariant &value, int decimals);
// DecimalText with two decimals.
QString MoneyText(const QVariant &value);
// "," between groups of three digits of the integer part.
QString GroupThousands(const QString &text);

// Amounts are kept as whole cents. The money text of an amount in cents,
// exact at any size (the same form as MoneyText).
QString CentsText(qint64 cents);
// "￥1,234.50" as the totals show it.
QString CentsMoneyLabel(qint64 cents);
// Reads a money text ("1234.5", "-30", "￥1,234.56") into cents. ok is
// false for a text that is not a number, a comma anywhere but between
// groups of three digits ("12,5") included, and for a part of a cent
// ("0.005", "12.3456"): no amount is rounded unseen. Zeros past the cents
// ("12.500") lose nothing and are read.
qint64 ParseCents(const QString &text, bool *ok);
// What is wrong with an amount text, for a message: "" when ParseCents
// reads it, else "不是数字" or "超过两位小数".
QString AmountProblem(const QString &text);

} // namespace finance
