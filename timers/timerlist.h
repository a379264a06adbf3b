#pragma once
#include <QDateTime>
#include <QString>
#include <QVariantList>

namespace mosvel {

inline const QString kTimerTable = QStringLiteral("定时器");
inline constexpr int kTimerTabCount = 6;
QString TimerTabCaption(int tab);

// The kind options of the list: all, one-time, periodic.
enum class TimerKind { All = 0, Once = 1, Periodic = 2 };

// The next time of a spent timer.
QDateTime SpentTimerTime();

struct TimerFilter {
    QString where; // "" for no condition
    QVariantList params;
};

// The list's condition for a due-period tab and a kind, as seen at `now`:
// 0 due by the end of today, 1 by this week's Sunday, 2 by the month's last
// day (overdue ones included), 3 later but not spent, 4 spent, 5 all.
TimerFilter TimerListFilter(int tab, TimerKind kind, const QDateTime &now);

} // namespace mosvel
