#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace mosvel {

// The fields the record editor's six boxes carry, in box order.
inline const QStringList kWorkRecordFields = {QStringLiteral("SD"),  QStringLiteral("ED"),
                                              QStringLiteral("Con"), QStringLiteral("Mem"),
                                              QStringLiteral("Sta"), QStringLiteral("Rem")};

// Box texts by field name.
using WorkRecordTexts = QHash<QString, QString>;

// The texts of the record with this ID (its absolute value), one entry per
// field that holds a value: dates "YYYY-MM-DD HH:MM:SS", numbers plain.
// False when there is no such record (or it could not be read).
bool LoadWorkRecordTexts(qint64 id, WorkRecordTexts *texts);

// Writes the texts into the record with this ID, or into a new record when
// there is none; dates are read from their texts and Rem by its leading
// number. A text that does not read as a date leaves its field alone.
// savedId receives the record's ID. False, with the engine's reason, when
// nothing was written.
bool SaveWorkRecordTexts(qint64 id, const WorkRecordTexts &texts, qint64 *savedId, QString *error = nullptr);

// A start or deadline from the editor's date and its hour and minute texts.
QDateTime ComposeWorkTime(const QDate &day, const QString &hourText, const QString &minuteText);

// Records the day of a save (at 00:00:00) for the hub's keeping reminder.
bool StampSchLastDay(const QDateTime &now);

} // namespace mosvel
