#include "hub/clocksync.h"

#include "platform/registry.h"
#include "platform/sysactions.h"
#include "platform/webfetch.h"

#include <QRegularExpression>
#include <QTimer>

namespace mosvel::hub {

QDateTime ParseDaytimeReply(const QString &reply)
{
    static const QRegularExpression nist(QStringLiteral(
        "^\\s*(\\d{5}) (\\d\\d)-(\\d\\d)-(\\d\\d) (\\d\\d):(\\d\\d):(\\d\\d) \\d\\d \\d \\d +\\d+(?:\\.\\d+)? "
        "UTC\\([A-Za-z0-9]+\\) [*#]\\s*$"));
    const auto m = nist.match(reply);
    if (!m.hasMatch())
        return {};
    // MJD 0 is 1858-11-17; its date carries the century the YY field lacks.
    const QDate day = QDate::fromJulianDay(m.captured(1).toLongLong() + 2400001);
    if (day.year() % 100 != m.captured(2).toInt() || day.month() != m.captured(3).toInt()
        || day.day() != m.captured(4).toInt())
        return {};
    const QTime time(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt());
    // No server in service answers with a date of the last century.
    if (!time.isValid() || day.year() < 2000)
        return {};
    return QDateTime(day, time, Qt::UTC);
}

QDateTime ApplyDaytimeReply(const QString &reply)
{
    const QDateTime utc = ParseDaytimeReply(reply);
    if (!utc.isValid())
        return {};
    // A refusal (no rights, automatic time on) is not reported.
    if (!platform::clockSetter().setUtc(utc))
        return {};
    return utc;
}

DateDown::DateDown(const QString &host, quint16 port, int timeoutMs) : m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DateDown::finish);
    m_timer->start(timeoutMs);
    // The connection is a child of this object and ends with it.
    const QObject *connection = platform::readFromHost(
        host, port, this, [this](const QByteArray &piece) { onData(piece); },
        [this](bool closedByHost) { onEnd(closedByHost); });
    // Without the network side there is nothing to wait for.
    if (!connection)
        QTimer::singleShot(0, this, &DateDown::finish);
}

DateDown::~DateDown() = default;

void DateDown::onData(const QByteArray &piece)
{
    if (m_finished)
        return;
    m_reply += piece;
    if (m_reply.size() > 4096) { // no DAYTIME reply is that long
        finish();
        return;
    }
    // A whole reply may come before the server closes.
    if (ParseDaytimeReply(QString::fromLatin1(m_reply)).isValid()) {
        m_applied = ApplyDaytimeReply(QString::fromLatin1(m_reply));
        finish();
    }
}

void DateDown::onEnd(bool closedByHost)
{
    if (m_finished)
        return;
    // The server's close ends a reply that never stood whole before.
    if (closedByHost)
        m_applied = ApplyDaytimeReply(QString::fromLatin1(m_reply));
    finish();
}

void DateDown::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_timer->stop();
    // Its connection ends with it.
    emit done(m_applied);
    deleteLater();
}

DateDown *SynchroniseClock()
{
    static QPointer<DateDown> running;
    if (running)
        return running;
    const QString setting = platform::suiteSetting(kDaytimeHostSetting, kDaytimeHostDefault).toString().trimmed();
    QString host = setting;
    quint16 port = 13;
    const int colon = setting.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && !setting.contains(QLatin1Char(']')) && setting.count(QLatin1Char(':')) == 1) {
        bool ok = false;
        const int p = setting.mid(colon + 1).toInt(&ok);
        if (ok && p > 0 && p < 65536) {
            host = setting.left(colon);
            port = quint16(p);
        }
    }
    if (host.isEmpty())
        return nullptr;
    running = new DateDown(host, port);
    return running;
}

} // namespace mosvel::hub
