/*
 * On a weekday, compares two registry values of the app's SInfo section: SchRemin (day of the last
 * reminder) and SchLastDay (day of the last work record). When the record is more than a day old
 * and no reminder came today, it shows the message. SchRemin is saved as MM-dd-yyyy before the box
 * opens, so later calls that day return early.
 */
#include "hub/worklogreminder.h"

#include "common/helpers.h"
#include "common/messages.h"
#include "platform/clock.h"

namespace mosvel {

namespace {
const QString kApp = QStringLiteral("DovettaDesktop");
const QString kSection = QStringLiteral("SInfo");
}

QDate WorklogRegistryDate(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "MM-dd-yyyy", "yyyy-MM-dd HH:mm"}) {
        const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(format));
        if (d.isValid())
            return d.date();
    }
    return {};
}

void RemindWorkLog()
{
    const QDate today = platform::now().date();
    // Qt numbers Monday 1 to Sunday 7, so Saturday and Sunday return.
    if (today.dayOfWeek() >= 6)
        return;

    const QString remindedText = GetRegString(kApp, kSection, QStringLiteral("SchRemin"), QString());
    // With no reminder saved, a day two back is used; it never equals today, so the check goes on.
    const QDate reminded = remindedText.isEmpty() ? today.addDays(-2) : WorklogRegistryDate(remindedText);
    // A value that is no date stops here, without a message.
    if (!reminded.isValid() || reminded == today)
        return;

    const QString lastText = GetRegString(kApp, kSection, QStringLiteral("SchLastDay"), QString());
    if (lastText.isEmpty()) {
        // The count starts today.
        SaveRegString(kApp, kSection, QStringLiteral("SchLastDay"), DateTimeText(QDateTime(today, QTime(0, 0))));
        return;
    }
    const QDate last = WorklogRegistryDate(lastText);
    // Record on Monday: on Tuesday, Tuesday < Tuesday fails and nothing shows; on Wednesday,
    // Tuesday < Wednesday reminds.
    if (!last.isValid() || !(last.addDays(1) < today))
        return;
    SaveRegString(kApp, kSection, QStringLiteral("SchRemin"), today.toString(QStringLiteral("MM-dd-yyyy")));
    MsgBox(QStringLiteral("\n温馨提示：\n\n您已经超过一个工作日没有记工作记录了，请保持记工作记录的好习惯！\n"));
}

} // namespace mosvel
