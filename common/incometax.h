#pragma once
#include <QString>

namespace mosvel::hub {

// Personal income tax of the leading number of `incomeText`, by the
// bracket table below, rounded to two decimals. Not a number, or a negative
// amount, gives 0.
double IncomeTax(const QString &incomeText);
double IncomeTaxOfAmount(double income);
// "￥" + the tax as "0.00".
QString IncomeTaxText(const QString &incomeText);

} // namespace mosvel::hub
