/*
 * Holds the single HubGlobals instance and the per-tick arithmetic of the main window's timers.
 * Each step function reads a counter kept as text through TagNumber, decides what the tick asks
 * for and writes the counter back, so callers only act on the returned flags. InitGlobals resets
 * the globals and then calls the hook installed by SetResetUpdateStateHook, if one is set.
 */
#include "hubstate.h"

namespace mosvel {

namespace {
// A function-local static, so the hook exists at first use whatever the order of static
// initialisation.
std::function<void()> &resetUpdateHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

HubGlobals &Hub()
{
    static HubGlobals g;
    return g;
}

void SetResetUpdateStateHook(std::function<void()> hook)
{
    resetUpdateHook() = std::move(hook);
}

void InitGlobals()
{
    Hub() = HubGlobals{};
    if (resetUpdateHook())
        resetUpdateHook()();
}

int TagNumber(const QString &text)
{
    int i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    qint64 value = 0;
    int digits = 0;
    // Only ASCII digits are read, ten at most, and larger values are clamped. So "99999999999"
    // gives 2147483647, "-5x" gives -5 and "abc" gives 0.
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128 && digits < 10) {
        value = value * 10 + (text[i].unicode() - '0');
        ++i;
        ++digits;
    }
    if (value > 2147483647)
        value = 2147483647;
    return int(negative ? -value : value);
}

int StartupCardNumber(const QString &stored)
{
    if (stored.isEmpty())
        return 3;
    const int n = TagNumber(stored);
    // "9" and "0" both give 2, and "5" gives 5.
    return (n < 1 || n > 7) ? 2 : n;
}

namespace {
// One 50 ms step of the counter: what it asks for, and the counter after it.
SetFrontActions stepCounter(int &c)
{
    SetFrontActions a;
    // The flags come from the value before it is stepped, so c = 0 both raises and refreshes. At
    // 24001 the counter wraps to 0 and fires the work-log reminder, so one cycle is 24002 steps.
    a.raise = c % 120 == 0;
    a.refreshLines = c % 100 == 0;
    if (c < kSetFrontCycle) {
        ++c;
    } else {
        c = 0;
        a.remindWorkLog = true;
    }
    return a;
}
} // namespace

SetFrontActions SetFrontStep(QString &counterTag)
{
    return SetFrontSteps(counterTag, 1);
}

SetFrontActions SetFrontSteps(QString &counterTag, int steps)
{
    // The counter is read and written as text once, not once a step: the
    // front tick takes a hundred steps every few seconds all day.
    int c = TagNumber(counterTag);
    SetFrontActions all;
    for (int i = 0; i < steps; ++i) {
        const SetFrontActions a = stepCounter(c);
        all.raise = all.raise || a.raise;
        all.refreshLines = all.refreshLines || a.refreshLines;
        all.remindWorkLog = all.remindWorkLog || a.remindWorkLog;
    }
    // With steps of 0 or fewer the text is left untouched, even when it is not a number.
    if (steps > 0)
        counterTag = QString::number(c);
    return all;
}

TsrActions TsrStep(QString &tag, const std::function<QString()> &fetchWeather)
{
    TsrActions a;
    const int t = TagNumber(tag);
    // The tag is incremented every time, so "" fetches, checks for an update and becomes "2". "4"
    // becomes "5", and "5" fetches again and becomes "2". The timer stops only once the fetch
    // returns non-empty text.
    if (t == 0 || t > 4) {
        a.checkUpdate = t == 0;
        tag = QStringLiteral("1");
        a.fetchWeather = true;
        const QString text = fetchWeather ? fetchWeather() : QString();
        a.stop = !text.isEmpty();
    }
    tag = QString::number(TagNumber(tag) + 1);
    return a;
}

QString InSearchStep(const QString &caption)
{
    static const QString searching = QStringLiteral("正在查询");
    // Each call adds one dot until the caption reaches 20 characters, then the bare label returns.
    // Any other caption is replaced by the bare label.
    if (caption.left(4) == searching) {
        if (caption.size() < 20)
            return caption + '.';
        return searching;
    }
    return searching;
}

WtmActions WtmStep(HubGlobals &g, const std::function<bool(const QString &)> &running)
{
    WtmActions a;
    if (g.ContactsLaunched && !running(QStringLiteral("MosvelContacts.exe"))) {
        a.reloadContacts = true;
        g.ContactsLaunched = false;
    }
    if (g.NotesLaunched && !running(QStringLiteral("MosvelNotes.exe"))) {
        a.reloadNotes = true;
        g.NotesLaunched = false;
    }
    // The work-log flag is looked at only when the timers flag is clear, and checkDue only when
    // both are clear. Contacts and notes are checked independently, and running is asked only
    // about flagged tools.
    if (g.TimersLaunched) {
        if (!running(QStringLiteral("MosvelTimer.exe"))) {
            a.reloadReminders = true;
            g.TimersLaunched = false;
        }
    } else if (g.WorklogLaunched) {
        if (!running(QStringLiteral("MosvelWorklog.exe"))) {
            a.reloadWork = true;
            g.WorklogLaunched = false;
        }
    } else {
        a.checkDue = true;
    }
    return a;
}

} // namespace mosvel
