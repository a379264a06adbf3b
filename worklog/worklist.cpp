/*
 * Turns the work list's tabs, date-range boxes and presets into a parameterised SQL filter, and
 * fills the range boxes from the dates stored in a table. Typed texts pass through DateFromText,
 * WorkRangeFromTexts widens them to whole days, and WorkLogFilter binds the bounds as parameters.
 * DatePresetTexts and DateComboItems only supply texts for the boxes.
 */
#include "worklist.h"


#include "common/database.h"
#include "common/helpers.h"
#include "common/workdates.h"

namespace mosvel {

QString WorkStatusOfTab(int tab)
{
    // QStringList::value gives an empty string for any index outside 0..3, so the all-records tab
    // (4) means no status condition.
    static const QStringList statuses = {QStringLiteral("尚未完成"), QStringLiteral("部分完成"),
                                         QStringLiteral("已经完成"), QStringLiteral("因故取消")};
    return statuses.value(tab);
}

QString WorkTabCaption(int tab)
{
    static const QStringList captions = {QStringLiteral("待实施工作"), QStringLiteral("进行中工作"),
                                         QStringLiteral("已完成工作"), QStringLiteral("已取消工作"),
                                         QStringLiteral("所有工作记录")};
    return captions.value(tab);
}

QDate DateFromText(const QString &text)
{
    const QString s = text.trimmed();
    // The boxes hold "YYYY-MM-DD"; a typed end date may use other separators
    // or carry a time, of which only the day counts.
    static const char *formats[] = {"yyyy-MM-dd", "yyyy-M-d", "yyyy/M/d", "yyyy.M.d"};
    // Only the text before the first space is parsed, so "2024-05-31 18:00" reads as 31 May; an
    // empty or unmatched text gives an invalid QDate.
    const QString day = s.section(QLatin1Char(' '), 0, 0);
    for (const char *f : formats) {
        const QDate d = QDate::fromString(day, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    return {};
}

bool WorkRangeFromTexts(const QString &startText, const QString &endText, QDateTime *from, QDateTime *to)
{
    const QDate s = DateFromText(startText);
    const QDate e = DateFromText(endText);
    // Both texts are checked before either output is written, so a failed call leaves the caller's
    // range unchanged.
    if (!s.isValid() || !e.isValid())
        return false;
    *from = QDateTime(s, QTime(0, 0));
    *to = EndOfDay(QDateTime(e, QTime(0, 0)));
    return true;
}

WorkFilter WorkLogFilter(const QString &status, QDateTime from, QDateTime to)
{
    OrderPair(to, from);
    WorkFilter f;
    // NULL dates make the NOT(...) unknown, so such records stay out.
    f.where = QStringLiteral("NOT (ED<? OR SD>?)");
    f.params = {from, to};
    if (!status.isEmpty()) {
        f.where += QStringLiteral(" AND Sta=?");
        f.params << status;
    }
    return f;
}

QPair<QString, QString> DatePresetTexts(int preset, const QDate &today)
{
    const QDateTime t(today, QTime(0, 0));
    auto text = [](const QDateTime &d) { return d.date().toString(QStringLiteral("yyyy-MM-dd")); };
    switch (preset) {
    case 0:
        return {text(t), text(t)};
    case 1:
        return {text(WeekStart(t)), text(WeekEnd(t))};
    case 2:
        return {text(MonthStart(t)), text(MonthEnd(t))};
    // Any other preset, including a negative one, gives the whole list range.
    default:
        return {kFirstListDate, kLastListDate};
    }
}

QStringList DateComboItems(bool isStart, const QString &table)
{
    QStringList items;
    const QString field = isStart ? QStringLiteral("SD") : QStringLiteral("ED");
    // A missing table yields only the fixed last item. GROUP BY leaves one row per date, listed
    // ascending for starts and descending for deadlines.
    if (TableExists(table)) {
        const QString sql = QStringLiteral("SELECT %1 FROM %2 GROUP BY %1 ORDER BY %1%3")
                                .arg(field, QuoteIdentifier(table), isStart ? QString() : QStringLiteral(" DESC"));
        Recordset rs = OpenRecordset(sql);
        for (; !rs.EOF_(); rs.MoveNext()) {
            const QVariant v = rs.Field(0);
            // Null dates do not come back as QDateTime, so records without that date add no item.
            if (v.metaType().id() == QMetaType::QDateTime)
                items << v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
        }
        CloseRecordset(rs);
    }
    items << (isStart ? kFirstListDate : kLastListDate);
    return items;
}

} // namespace mosvel
