/*
 * Turns a timer list tab and kind option into a SQL condition with its bound parameters, and gives
 * the tab captions and the far date that marks spent timers. The kind adds a Cyc test; the tab
 * adds a test on nTim against a day-end bound taken from now.
 */
#include "timerlist.h"

#include "common/workdates.h"

#include <QStringList>

namespace mosvel {

QString TimerTabCaption(int tab)
{
    static const QStringList captions = {QStringLiteral("今天提醒记录"), QStringLiteral("本周提醒记录"),
                                         QStringLiteral("本月提醒记录"), QStringLiteral("本月以后提醒记录"),
                                         QStringLiteral("失效记录"),     QStringLiteral("所有记录")};
    // An index outside 0 to 5 yields an empty caption.
    return captions.value(tab);
}

QDateTime SpentTimerTime()
{
    return QDateTime(QDate(2100, 1, 1), QTime(0, 0));
}

TimerFilter TimerListFilter(int tab, TimerKind kind, const QDateTime &now)
{
    TimerFilter f;
    QString k;
    if (kind == TimerKind::Once)
        k = QStringLiteral("Cyc=0");
    else if (kind == TimerKind::Periodic)
        k = QStringLiteral("Cyc=1");
    // With kind All this stays empty, so no dangling AND is written.
    const QString kAnd = k.isEmpty() ? QString() : k + QStringLiteral(" AND ");

    QDateTime bound;
    switch (tab) {
    case 0:
        bound = EndOfDay(now);
        break;
    case 1:
        bound = EndOfDay(WeekEnd(now));
        break;
    case 2:
    case 3:
        bound = EndOfDay(MonthEnd(now));
        break;
    default:
        break;
    }

    switch (tab) {
    case 0:
    case 1:
    case 2:
        // Only an upper bound, so overdue timers show too, while spent ones, at the far date,
        // exceed it.
        f.where = kAnd + QStringLiteral("nTim<=?");
        f.params = {bound};
        break;
    case 3:
        f.where = kAnd + QStringLiteral("nTim>? AND nTim<?");
        f.params = {bound, SpentTimerTime()};
        break;
    case 4:
        f.where = kAnd + QStringLiteral("nTim=?");
        f.params = {SpentTimerTime()};
        break;
    default:
        f.where = k;
        break;
    }
    return f;
}

} // namespace mosvel
