/*
 * Moves a work record between its database row and a map of per-field texts for the edit boxes,
 * converting dates and the Rem number in both directions. LoadWorkRecordTexts fills the map from
 * the row. SaveWorkRecordTexts converts the texts back and hands them to SaveRecordFields.
 * ComposeWorkTime builds a date-time from a day plus hour and minute texts.
 */
#include "workrecord.h"

#include "common/csv.h"
#include "common/startup.h"
#include "worklist.h"

#include "common/database.h"
#include "common/helpers.h"
#include "platform/sqldb.h"

#include <cmath>

namespace mosvel {

namespace {

QString boxText(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDateTime)
        return DateTimeText(v.toDateTime());
    if (v.metaType().id() == QMetaType::Double)
        return QString::number(v.toDouble());
    return v.toString();
}

QVariant numberValue(const QString &text)
{
    const double n = LeadingNumber(text);
    // Whole numbers below 1e15 in magnitude are stored as qlonglong, so "3" saves as 3 while "2.5"
    // stays a double. NaN and infinities fail the test and stay double.
    if (std::floor(n) == n && std::abs(n) < 1e15)
        return qlonglong(n);
    return n;
}

} // namespace

bool LoadWorkRecordTexts(qint64 id, WorkRecordTexts *texts)
{
    // qAbs lets a negative id load the same record as its positive value.
    Recordset rs = OpenRecordset(QStringLiteral("SELECT * FROM 工作记录 WHERE ID=?"), {qAbs(id)});
    const bool found = !rs.EOF_();
    if (found) {
        for (const QString &field : kWorkRecordFields) {
            const QVariant v = rs.Field(field);
            // Null columns are not inserted, so any text already in the map for that field keeps
            // its value.
            if (v.isValid() && !v.isNull())
                texts->insert(field, boxText(v));
        }
    }
    CloseRecordset(rs);
    return found;
}

bool SaveWorkRecordTexts(qint64 id, const WorkRecordTexts &texts, qint64 *savedId, QString *error)
{
    QStringList fields;
    QVariantList values;
    for (const QString &field : kWorkRecordFields) {
        if (!texts.contains(field))
            continue;
        const QString text = texts.value(field);
        QVariant value;
        if (field == QLatin1String("SD") || field == QLatin1String("ED")) {
            const QDateTime dt = platform::sql::dateTimeFromText(text);
            // A start or deadline text that does not parse is left out of the save rather than
            // written as empty.
            if (!dt.isValid())
                continue;
            value = dt;
        } else if (field == QLatin1String("Rem")) {
            value = numberValue(text);
        } else {
            value = text;
        }
        fields << field;
        values << value;
    }

    const SavedRecord saved = SaveRecordFields(QStringLiteral("工作记录"), id, fields, values);
    if (!saved.ok) {
        if (error)
            *error = saved.reason;
        return false;
    }
    if (savedId)
        *savedId = saved.id;
    return true;
}

QDateTime ComposeWorkTime(const QDate &day, const QString &hourText, const QString &minuteText)
{
    // The clock time on that date, not midnight plus seconds, which is an
    // hour off on a daylight-saving change day. Hours or minutes beyond the
    // clock carry over into the next unit as before.
    const qint64 minutes = qint64(LeadingNumber(hourText)) * 60 + qint64(LeadingNumber(minuteText));
    // Floor division keeps the time of day non-negative. "25" and "30" give 1530 minutes, which is
    // 01:30 the next day. A total of -30 minutes gives day -1 and 23:30 the day before.
    const qint64 days = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
    const qint64 inDay = minutes - days * 1440;
    return QDateTime(day.addDays(days), QTime(int(inDay / 60), int(inDay % 60)));
}

bool StampSchLastDay(const QDateTime &now)
{
    return SaveRegString(QStringLiteral("DovettaDesktop"), QStringLiteral("SInfo"), QStringLiteral("SchLastDay"),
                         DateTimeText(QDateTime(now.date(), QTime(0, 0))));
}

} // namespace mosvel
