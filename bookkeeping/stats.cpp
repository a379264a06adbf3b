/*
 * Gathers the book's statistics from the 收支列表 records and 资金库列表 accounts, and stores a transfer as
 * several records. Each query puts its dates in order, makes whole-day text bounds, binds every
 * condition value as a parameter and checks the result with SumsRead. Sums added up again in code
 * go through AddCents or the overflow builtins. An overflow gives kSumOverflowText and no figures
 * rather than partial ones.
 */
#include "stats.h"
#include "financedb.h"
#include "textfuncs.h"

namespace finance {

namespace sql = platform::sql;

namespace {
// The bounds are the first and last second of a day, so a >= start and <= end text comparison
// takes every record of both end days.
QString StartText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
}
QString EndText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd 23:59:59"));
}
void Order(QDate &from, QDate &to)
{
    if (to < from)
        std::swap(from, to);
}

// The period, and the account unless it is "全部资金", as a bound condition.
QString PeriodOfFund(const QDate &from, const QDate &to, const QString &fund, QVariantList &values)
{
    QString cond = QStringLiteral("收支日期>=? AND 收支日期<=?");
    // The values are replaced, not appended, and each ? takes its value in text order. Callers
    // that extend the condition add one value per further ? after these two.
    values = {StartText(from), EndText(to)};
    if (fund != QStringLiteral("全部资金")) {
        cond += QStringLiteral(" AND 资金库名=?");
        values << fund;
    }
    return cond;
}

// False (with the reason) when the database could not give its sums: the
// engine refuses a SUM of whole numbers that overflows.
bool SumsRead(const sql::Result &r, QString *error)
{
    if (r.ok)
        return true;
    // An engine reason that mentions overflow, in any letter case, becomes the fixed overflow
    // text; any other reason passes through as given.
    if (error)
        *error = r.error.contains(QLatin1String("overflow"), Qt::CaseInsensitive) ? kSumOverflowText : r.error;
    return false;
}

bool Overflowed(QString *error)
{
    if (error)
        *error = kSumOverflowText;
    return false;
}
} // namespace

bool AddCents(qint64 &sum, qint64 value)
{
    // The sum is written only when the builtin reports no overflow. So 9223372036854775807 plus 1
    // returns false and leaves the sum as it was.
    qint64 result;
    if (__builtin_add_overflow(sum, value, &result))
        return false;
    sum = result;
    return true;
}

bool BalanceTotals(const QList<AccountBalance> &balances, qint64 *opening, qint64 *closing)
{
    qint64 a = 0, z = 0;
    for (const AccountBalance &b : balances)
        if (!AddCents(a, b.opening) || !AddCents(z, b.closing))
            return false;
    // The difference only checks that change() on the totals fits. The outputs are set only when
    // every step fits, and an empty list gives 0 and 0.
    qint64 change;
    if (__builtin_sub_overflow(z, a, &change))
        return false;
    *opening = a;
    *closing = z;
    return true;
}

QList<AccountBalance> AccountBalances(QDate from, QDate to, QString *error)
{
    Order(from, to);
    // The first ? takes the records before the start and the second those up to the end. COALESCE
    // counts a missing 初始额, or an account without records, as 0.
    const sql::Result r = RunSql(QStringLiteral(
        "SELECT a.资金库名, COALESCE(a.初始额, 0), "
        "(SELECT COALESCE(SUM(r.收支金额), 0) FROM 收支列表 r WHERE r.资金库名=a.资金库名 AND r.收支日期<?), "
        "(SELECT COALESCE(SUM(r.收支金额), 0) FROM 收支列表 r WHERE r.资金库名=a.资金库名 AND r.收支日期<=?) "
        "FROM 资金库列表 a ORDER BY a.资金库名 DESC"), {StartText(from), EndText(to)});
    QList<AccountBalance> out;
    if (!SumsRead(r, error))
        return out;
    for (const auto &row : r.rows) {
        AccountBalance b;
        b.name = row.value(0).toString();
        // With 初始额 1000, 500 recorded before the start and -200 within the period, opening is 1500
        // and closing 1300.
        b.opening = b.closing = row.value(1).toLongLong();
        qint64 change;
        if (!AddCents(b.opening, row.value(2).toLongLong()) || !AddCents(b.closing, row.value(3).toLongLong())
            || __builtin_sub_overflow(b.closing, b.opening, &change)) {
            Overflowed(error);
            return {};
        }
        out << b;
    }
    return out;
}

mosvel::GridFilter PeriodCondition(QDate from, QDate to, int kind)
{
    Order(from, to);
    mosvel::GridFilter f(QStringLiteral("收支日期>=? AND 收支日期<=?"), {StartText(from), EndText(to)});
    // Income includes zero amounts; expense is every amount below 0.
    f.text += kind >= 1 ? QStringLiteral(" AND 收支金额>=0") : QStringLiteral(" AND 收支金额<0");
    return f;
}

qint64 PeriodTotal(QDate from, QDate to, int kind, QString *error)
{
    const mosvel::GridFilter f = PeriodCondition(from, to, kind);
    const sql::Result r = RunSql(QStringLiteral("SELECT COALESCE(SUM(收支金额), 0) FROM 收支列表 WHERE ") + f.text, f.values);
    // A failed read gives 0, which a caller tells from a real 0 only by error.
    return SumsRead(r, error) ? r.value(0, 0).toLongLong() : 0;
}

QString PlainCentsText(qint64 cents)
{
    // "100.00" becomes "100", "150.50" becomes "150.5" and "150.25" stays; a "-.5" left after this
    // gets a leading zero below.
    QString t = CentsText(cents);
    if (t.endsWith(QLatin1String(".00")))
        t.chop(3);
    else if (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.startsWith(QLatin1String("-.")))
        t.insert(1, QLatin1Char('0'));
    return t;
}

QList<MonthTotals> MonthlyTotals(QDate from, QDate to, const QString &fund, const QString &subject, QString *error)
{
    Order(from, to);
    QVariantList values;
    QString cond = PeriodOfFund(from, to, fund, values);
    if (subject != QStringLiteral("全部科目")) {
        cond += QStringLiteral(" AND 收支科目=?");
        values << subject;
    }
    // The first seven characters of the date text make the month. Expense sums the negated
    // negative amounts, so both columns are positive.
    const sql::Result r = RunSql(QStringLiteral(
        "SELECT substr(收支日期, 1, 7) AS m, SUM(CASE WHEN 收支金额>=0 THEN 收支金额 ELSE 0 END), "
        "SUM(CASE WHEN 收支金额<0 THEN -收支金额 ELSE 0 END) FROM 收支列表 WHERE ") + cond
        + QStringLiteral(" GROUP BY m ORDER BY m"), values);
    QList<MonthTotals> out;
    if (!SumsRead(r, error) || r.rows.isEmpty())
        return out;
    QDate month = QDate::fromString(r.rows.first().value(0).toString() + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    for (const auto &row : r.rows) {
        const QDate m = QDate::fromString(row.value(0).toString() + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
        // Unparsable months are skipped. The isValid test below keeps an invalid first month from
        // adding zero rows.
        if (!m.isValid())
            continue;
        // Months without records get their own row of zeros.
        while (month.isValid() && month < m) {
            // With records in months 1 and 4 of a year, zero rows for months 2 and 3 are added
            // before month 4's row.
            out.append({month.toString(QStringLiteral("yyyy-MM")), 0, 0});
            month = month.addMonths(1);
        }
        out.append({m.toString(QStringLiteral("yyyy-MM")), row.value(1).toLongLong(), row.value(2).toLongLong()});
        month = m.addMonths(1);
    }
    return out;
}

QList<SubjectShare> Composition(QDate from, QDate to, const QString &fund, const QString &kind, QString *error)
{
    Order(from, to);
    QVariantList values;
    QString cond = PeriodOfFund(from, to, fund, values);
    // Income here takes only amounts above 0, and ABS makes expense totals positive.
    cond += kind == QStringLiteral("收入") ? QStringLiteral(" AND 收支金额>0") : QStringLiteral(" AND 收支金额<0");
    const sql::Result r = RunSql(QStringLiteral("SELECT COALESCE(收支科目, ''), SUM(ABS(收支金额)) AS t FROM 收支列表 WHERE ")
                                     + cond + QStringLiteral(" GROUP BY COALESCE(收支科目, '') ORDER BY t DESC, 1 ASC"),
                                 values);
    QList<SubjectShare> out;
    if (!SumsRead(r, error))
        return out;
    qint64 total = 0;
    for (const auto &row : r.rows) {
        SubjectShare s;
        s.subject = row.value(0).toString();
        s.cents = row.value(1).toLongLong();
        // The grand total is checked while reading, so an overflow leaves no rows at all.
        if (!AddCents(total, s.cents)) {
            Overflowed(error);
            return {};
        }
        out << s;
    }
    for (SubjectShare &s : out) {
        // Shares are set only once the full total is known: 8000.00 and 2000.00 give 0.8
        // ("0.8000") and 0.2. A zero total gives every share 0.
        s.share = total > 0 ? double(s.cents) / double(total) : 0;
        s.shareText = DecimalText(s.share, 4);
    }
    return out;
}

bool SaveTransfer(const QList<TransferLine> &paying, const QList<TransferLine> &receiving, const QString &item,
                  const QDate &date, const QString &person, const QString &remark, QString *reason, int *written)
{
    struct Line { QString account, subject; qint64 cents; };
    QList<Line> lines;
    int number = 0;
    // Every line is parsed before any write, so a bad amount on either side stores nothing.
    for (int side = 0; side < 2; ++side) {
        const QList<TransferLine> &src = side == 0 ? paying : receiving;
        number = 0;
        for (const TransferLine &l : src) {
            // Blank lines are counted too, so the reason names the line's row in its grid.
            ++number;
            if ((l.account + l.subject + l.amount).trimmed().isEmpty())
                continue;
            bool ok = false;
            const qint64 cents = ParseCents(l.amount, &ok);
            if (!ok) {
                if (reason)
                    *reason = QStringLiteral("%1第%2行的收支金额%3：%4")
                                  .arg(side == 0 ? QStringLiteral("支出项目") : QStringLiteral("收入项目"))
                                  .arg(number)
                                  .arg(AmountProblem(l.amount), l.amount);
                return false;
            }
            // The paying side leaves the account: its amount is negated as a number.
            lines.append({l.account.trimmed(), l.subject.trimmed(), side == 0 ? -cents : cents});
        }
    }
    if (lines.isEmpty()) {
        // Texts above the grids alone are no transfer: nothing would be stored.
        if (reason)
            *reason = QStringLiteral("没有要保存的转账行，请在“支出项目”或“收入项目”中填写。");
        return false;
    }
    // Having no lines is reported before an invalid date.
    if (!date.isValid()) {
        if (reason)
            *reason = QStringLiteral("请选择有效的收支日期。");
        return false;
    }
    QString error;
    // Each line is inserted, then its account and subject are added to their name tables. The
    // first failed step returns false with its reason in error.
    const bool ok = mosvel::RunInTransaction(FinanceDb(), [&](sql::Connection &c) {
        for (const Line &l : lines) {
            const sql::Result r = c.exec(QStringLiteral("INSERT INTO 收支列表(资金库名, 收支项目, 收支科目, 收支金额, 收支日期, 经手人, 备注) "
                                                        "VALUES(?, ?, ?, ?, ?, ?, ?)"),
                                         {l.account, item, l.subject, l.cents, DateToStored(date), person, remark});
            if (!r.ok) {
                error = r.error;
                return false;
            }
            if (!AddMissingName(c, kAccountTable, l.account) || !AddMissingName(c, kSubjectTable, l.subject)) {
                error = QStringLiteral("无法添加资金库或科目。");
                return false;
            }
        }
        if (!AddMissingName(c, kPersonTable, person.trimmed())) {
            error = QStringLiteral("无法添加人员。");
            return false;
        }
        return true;
    });
    if (!ok && reason)
        *reason = error.isEmpty() ? QStringLiteral("无法写入数据库。") : error;
    // written is the number of lines on success, and 0 otherwise.
    if (written)
        *written = ok ? lines.size() : 0;
    return ok;
}

} // namespace finance
