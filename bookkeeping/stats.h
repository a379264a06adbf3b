#pragma once
#include "common/grid.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace finance {

// Sums are taken by the database over whole cents. A sum that does not fit
// the 64-bit cent counter is never shown as a number: the functions below
// then give *error (kSumOverflowText, or the engine's reason when the book
// cannot be read) and no figures.
inline const QString kSumOverflowText = QStringLiteral("金额合计超出可以计算的范围（约9.2亿亿元），无法统计！");
// sum += value; false (sum unchanged) when the result does not fit.
bool AddCents(qint64 &sum, qint64 value);

// One fund account over a period.
struct AccountBalance {
    QString name;
    qint64 opening = 0; // 初始额 plus the records dated before the start
    qint64 closing = 0; // 初始额 plus the records up to the end date
    qint64 change() const { return closing - opening; }
};
// Every account, names descending; the dates in either order.
QList<AccountBalance> AccountBalances(QDate from, QDate to, QString *error = nullptr);
// The opening and closing totals over all accounts; false on overflow.
bool BalanceTotals(const QList<AccountBalance> &balances, qint64 *opening, qint64 *closing);
// The condition of the period's income (kind >= 1) or expense records.
mosvel::GridFilter PeriodCondition(QDate from, QDate to, int kind);
// Total of the period's income or expense records, in cents.
qint64 PeriodTotal(QDate from, QDate to, int kind, QString *error = nullptr);

// One month of the monthly statistics.
struct MonthTotals {
    QString month;      // "YYYY-MM"
    qint64 income = 0;  // cents
    qint64 expense = 0; // cents, as a positive number
};
// From the month of the first record to that of the last, gap months
// included; fund "全部资金" and subject "全部科目" mean no condition.
QList<MonthTotals> MonthlyTotals(QDate from, QDate to, const QString &fund, const QString &subject,
                                 QString *error = nullptr);
// "150.5", "100", "0": a plain number text of cents.
QString PlainCentsText(qint64 cents);

// One subject of the composition.
struct SubjectShare {
    QString subject;
    qint64 cents = 0;     // total of the absolute amounts
    QString shareText;    // the share with four decimals, "0.5000"
    double share = 0;
};
// Income ("收入", amounts above 0) or expense (any other kind, below 0) per
// subject, largest first; fund "全部资金" means every account.
QList<SubjectShare> Composition(QDate from, QDate to, const QString &fund, const QString &kind,
                                QString *error = nullptr);

// One line of a transfer.
struct TransferLine {
    QString account, subject, amount;
};
// Writes the paying lines negated and the receiving lines as entered, with
// the shared item, date, person and remark, in one transaction. Blank lines
// are skipped; a line whose amount is not a number, or no line at all,
// stops it with a reason, and nothing is written then.
bool SaveTransfer(const QList<TransferLine> &paying, const QList<TransferLine> &receiving, const QString &item,
                  const QDate &date, const QString &person, const QString &remark, QString *reason,
                  int *written = nullptr);

} // namespace finance
