#pragma once
#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace mosvel {

// What the timer editor writes into one row of 定时器.
struct TimerRecord {
    QString tit;
    QDateTime sTim;
    QDateTime nTim;
    bool cyc = false;
    double cTim = 0;
    QString cUnit;
    QString meth;
    QString mem;
};

// The editor's first/next time text: "yyyy-MM-dd H:M:00" with the hour and
// minute as the boxes show them (2024-03-05 at 9:05 gives "2024-03-05 9:5:00").
QString ComposeTimerTimeText(const QDate &day, const QString &hourText, const QString &minuteText);
// Reads such a text back (date plus time of day); invalid when it is not one.
QDateTime TimerTimeFromText(const QString &text);

// The message that refuses a periodic timer without its count or unit, or ""
// when the timer may be saved.
QString TimerSaveRefusal(bool periodic, const QString &countText, const QString &unitText);

// The fields of the timer with this ID that hold a value (by field name);
// false when there is no such timer.
bool LoadTimerRow(qint64 id, QVariantMap *fields);
// Writes every field into the timer with this ID, adding a row when there is
// none. False, with the engine's reason, when nothing was written.
bool SaveTimerRow(qint64 id, const TimerRecord &record, QString *error = nullptr);

} // namespace mosvel
