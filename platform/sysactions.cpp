/*
 * Sets the clock and powers off through systemd's timedate1 and login1 services on the system bus,
 * each as a blocking call that polkit may turn into a question to the user. clockSetter() and
 * powerControl() return an installed replacement when one is set, else a function-local system
 * object. The installed pointer is not owned and stays in use until nullptr is set again.
 */
#include "platform/sysactions.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace platform {

namespace {

// One call on the system bus; interactive lets polkit ask the user when its
// rules say so.
bool callSystemd(const QString &service, const QString &path, const QString &interface,
                 const QString &method, const QVariantList &args)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage msg = QDBusMessage::createMethodCall(service, path, interface, method);
    msg.setArguments(args);
    msg.setInteractiveAuthorizationAllowed(true);
    // Waits up to two minutes, since an authorization prompt may keep the user a while; an error
    // reply or a timeout gives false.
    const QDBusMessage reply = bus.call(msg, QDBus::Block, 120000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

class SystemClockSetter : public ClockSetter {
public:
    bool setUtc(const QDateTime &utc) override
    {
        if (!utc.isValid())
            return false;
        // SetTime takes microseconds since the epoch, then relative = false (an absolute time) and
        // interactive = true.
        const qint64 usec = utc.toMSecsSinceEpoch() * 1000;
        return callSystemd(QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
                           QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("SetTime"),
                           {QVariant::fromValue<qint64>(usec), false, true});
    }
};

class SystemPowerControl : public PowerControl {
public:
    bool powerOff() override
    {
        // The single argument is PowerOff's interactive flag.
        return callSystemd(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"), {true});
    }
};

ClockSetter *g_clockSetter = nullptr;
PowerControl *g_power = nullptr;

} // namespace

ClockSetter &clockSetter()
{
    static SystemClockSetter system;
    return g_clockSetter ? *g_clockSetter : system;
}

void setClockSetter(ClockSetter *setter) { g_clockSetter = setter; }

PowerControl &powerControl()
{
    static SystemPowerControl system;
    return g_power ? *g_power : system;
}

void setPowerControl(PowerControl *control) { g_power = control; }

} // namespace platform
