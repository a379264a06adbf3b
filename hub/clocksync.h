#pragma once
// Clock synchronisation from a DAYTIME server (RFC 867, NIST format) on TCP,
// host setting "Hub/DaytimeHost" ("host" or "host:port", port 13 by default).
// Silent: neither success nor failure is reported.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;

namespace mosvel::hub {

inline const QString kDaytimeHostSetting = QStringLiteral("Hub/DaytimeHost");
inline const QString kDaytimeHostDefault = QStringLiteral("time.nist.gov");

// The UTC instant of a well-formed NIST reply ("JJJJJ YY-MM-DD HH:MM:SS TT L
// H msADV UTC(NIST) *"), the century taken from the modified Julian day,
// which must agree with the date field; invalid for anything else (and for
// dates before 2000).
QDateTime ParseDaytimeReply(const QString &reply);
// Sets the system clock to the reply's instant; the instant set, or an
// invalid one when nothing was set.
QDateTime ApplyDaytimeReply(const QString &reply);

// One synchronisation: connects, reads the reply until the server closes or a
// whole reply stands, sets the clock, and deletes itself. Nothing is set
// after the time-out.
class DateDown : public QObject {
    Q_OBJECT
public:
    DateDown(const QString &host, quint16 port, int timeoutMs = 10000);
    ~DateDown() override;
    // The instant set (invalid when none).
    QDateTime applied() const { return m_applied; }
signals:
    void done(const QDateTime &applied);
private:
    void finish();
    void onData(const QByteArray &piece);
    void onEnd(bool closedByHost);
    QTimer *m_timer;
    QByteArray m_reply;
    QDateTime m_applied;
    bool m_finished = false;
};

// Starts a synchronisation with the configured server unless one runs;
// returns the running one.
DateDown *SynchroniseClock();

} // namespace mosvel::hub
