#include "incometax.h"
#include "evaluator.h"

#include <cmath>

namespace mosvel::hub {

namespace {

struct Bracket {
    double width;
    double rate;
};

// Each row's width is taxed at its rate; what is left goes on to the next.
constexpr Bracket kBrackets[] = {
    {2000, 0.00},  {500, 0.05},   {1500, 0.10},  {3000, 0.15},  {15000, 0.20},
    {20000, 0.25}, {20000, 0.30}, {20000, 0.35}, {20000, 0.40},
};
constexpr double kTopRate = 0.45;

} // namespace

double IncomeTaxOfAmount(double income)
{
    if (!(income > 0) || !std::isfinite(income))
        return 0;
    double tax = 0;
    double rest = income;
    for (const Bracket &b : kBrackets) {
        if (rest <= b.width) {
            tax += rest * b.rate;
            rest = 0;
            break;
        }
        tax += b.width * b.rate;
        rest -= b.width;
    }
    if (rest > 0)
        tax += rest * kTopRate;
    // Two decimals, halves away from zero as the "0.00" format rounds; the
    // small nudge keeps 0.005 written in binary as 0.00499… from rounding down.
    return std::round(tax * 100 + 1e-7) / 100;
}

double IncomeTax(const QString &incomeText)
{
    return IncomeTaxOfAmount(ReadNumber(incomeText.trimmed()));
}

QString IncomeTaxText(const QString &incomeText)
{
    return QStringLiteral("￥") + QString::number(IncomeTax(incomeText), 'f', 2);
}

} // namespace mosvel::hub
