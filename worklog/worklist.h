#pragma once
#include <QDateTime>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace mosvel {

inline const QString kWorkTable = QStringLiteral("工作记录");

// Status of each tab of the work list, "" for the last tab (all records).
QString WorkStatusOfTab(int tab);
inline constexpr int kWorkTabCount = 5;
QString WorkTabCaption(int tab);

// A WHERE text with its bound values.
struct WorkFilter {
    QString where;
    QVariantList params;
};

// The range of the list: the start text's day at 00:00:00 and the end text's
// day at 23:59:59. False (range untouched) when a text is not a date.
bool WorkRangeFromTexts(const QString &startText, const QString &endText, QDateTime *from, QDateTime *to);

// The list filter: records whose span SD..ED touches [from, to] (the bounds
// are put in order first), of one status unless it is empty. A record with
// an empty start or deadline never matches.
WorkFilter WorkLogFilter(const QString &status, QDateTime from, QDateTime to);

// The two texts ("YYYY-MM-DD") that a date preset puts into the range boxes:
// 0 today, 1 this week, 2 this month, 3 everything.
QPair<QString, QString> DatePresetTexts(int preset, const QDate &today);
inline const QString kFirstListDate = QStringLiteral("1900-01-01");
inline const QString kLastListDate = QStringLiteral("2100-01-01");

// The items of a range box: each distinct start (or deadline, latest first)
// of the table as "YYYY-MM-DD", then "1900-01-01" (or "2100-01-01").
// Records without that date are passed over.
QStringList DateComboItems(bool isStart, const QString &table);

// Reads a date typed or chosen in a range box (the day only).
QDate DateFromText(const QString &text);

} // namespace mosvel
