#pragma once
#include <QDate>
#include <QObject>
#include <QString>

namespace mosvel::hub {

// Calendar day notes (table 日历备注): a note belongs to a Gregorian "MM-DD"
// or to a lunar month-and-day text ("八月十五", "闰四月初一") and comes back
// every year on that day.

// Creates the table in a database from before the notes existed.
void EnsureDayNoteTable();
// The note under exactly this key ("" when none).
QString LoadDayNote(const QString &key);
// The note a day shows: the Gregorian one when the day has notes under both
// keys, else the lunar one, else "".
QString DayNoteFor(const QString &gregorianKey, const QString &lunarKey);
// Replaces the note under the key by the trimmed text in one transaction;
// an empty text removes it. On failure the old note stays and false comes
// back.
bool SaveDayNote(const QString &key, const QString &text);

// "MM-DD" of a date.
QString GregorianNoteKey(const QDate &date);
// True for a lunar month-and-day text a note can be kept under.
bool IsLunarNoteKey(const QString &key);

// Tells the calendar views that a note was saved, so they refill.
class DayNoteEvents : public QObject {
    Q_OBJECT
public:
    static DayNoteEvents *instance();
signals:
    void notesChanged();
};

} // namespace mosvel::hub
