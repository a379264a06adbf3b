#pragma once
#include <QString>

namespace mosvel {

// The number a text begins with, read the way typed numbers always were:
// blanks, tabs and line feeds are ignored wherever they stand, "." is the
// decimal point, an exponent "E" (or "D") and the prefixes "&H" (hexadecimal)
// and "&O" (octal) are understood, reading stops at the first other
// character, and a text without a number reads as 0.
double LeadingValue(const QString &text);

// A double as the suite writes it into a box: at most 15 significant digits
// (fewer when asked: the value is rounded to them first), no thousands
// separators, no trailing zeros, "0" before a bare decimal point, and the
// exponent form ("1E+15", "1E-07") for magnitudes too large or too small for
// plain digits.
QString NumberText(double value, int significantDigits = 15);

} // namespace mosvel
