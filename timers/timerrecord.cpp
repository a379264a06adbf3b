/*
 * Converts the editor's time texts to and from QDateTime, checks that a periodic timer has its
 * count and unit, and reads or writes one 定时器 row through the database helpers. Loading hands back
 * only the fields that hold a value, by name; saving builds parallel field and value lists.
 */
#include "timerrecord.h"

#include "common/startup.h"

#include "common/database.h"
#include "platform/sqldb.h"

#include <QRegularExpression>

namespace mosvel {

QString ComposeTimerTimeText(const QDate &day, const QString &hourText, const QString &minuteText)
{
    // Hour and minute are passed through as typed, with no padding.
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + hourText + QLatin1Char(':') + minuteText
        + QStringLiteral(":00");
}

QDateTime TimerTimeFromText(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return {};
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Absent time groups capture empty text, which reads as 0, so "2024-03-05" gives midnight.
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // Out-of-range parts, such as month 13 or hour 24, give an invalid result rather than a
    // rolled-over one.
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t);
}

QString TimerSaveRefusal(bool periodic, const QString &countText, const QString &unitText)
{
    if (periodic && (countText.isEmpty() || unitText.isEmpty()))
        return QStringLiteral("周期及单位不能为空！");
    return {};
}

bool LoadTimerRow(qint64 id, QVariantMap *fields)
{
    Recordset rs = OpenRecordset(QStringLiteral("SELECT * FROM 定时器 WHERE ID=?"), {id});
    const bool found = !rs.EOF_();
    if (found) {
        for (int i = 0; i < rs.FieldCount(); ++i) {
            const QVariant v = rs.Field(i);
            // Invalid and NULL fields are left out, so callers test for a key rather than an empty
            // value; keys already in the map are kept or overwritten.
            if (v.isValid() && !v.isNull())
                fields->insert(rs.FieldName(i), v);
        }
    }
    CloseRecordset(rs);
    return found;
}

bool SaveTimerRow(qint64 id, const TimerRecord &r, QString *error)
{
    QStringList fields = {QStringLiteral("Tit")};
    QVariantList values = {r.tit};
    // A time that does not read leaves its field as it was.
    if (r.sTim.isValid()) {
        fields << QStringLiteral("sTim");
        values << r.sTim;
    }
    if (r.nTim.isValid()) {
        fields << QStringLiteral("nTim");
        values << r.nTim;
    }
    fields << QStringLiteral("Cyc") << QStringLiteral("cTim") << QStringLiteral("cUnit") << QStringLiteral("Meth")
           << QStringLiteral("Mem");
    values << r.cyc << r.cTim << r.cUnit << r.meth << r.mem;

    const SavedRecord saved = SaveRecordFields(QStringLiteral("定时器"), id, fields, values);
    if (!saved.ok && error)
        *error = saved.reason;
    return saved.ok;
}

} // namespace mosvel
