#pragma once
// System actions that need the system's consent: setting the clock and
// powering off. The real ones ask systemd over the system bus (timedate1,
// login1), where polkit decides; tests install fakes.
#include <QDateTime>
#include <QList>

namespace platform {

class ClockSetter {
public:
    virtual ~ClockSetter() = default;
    // Sets the system clock to this instant (taken as UTC). False when the
    // system refused or could not be asked.
    virtual bool setUtc(const QDateTime &utc) = 0;
};
ClockSetter &clockSetter();
// Installs a setter (not owned); nullptr restores the system's.
void setClockSetter(ClockSetter *setter);

class PowerControl {
public:
    virtual ~PowerControl() = default;
    // Asks the system to power off. False when it refused.
    virtual bool powerOff() = 0;
};
PowerControl &powerControl();
void setPowerControl(PowerControl *control);

class FakeClockSetter : public ClockSetter {
public:
    bool setUtc(const QDateTime &utc) override
    {
        set.append(utc.toUTC());
        return !refuse;
    }
    QList<QDateTime> set;
    bool refuse = false;
};

class FakePowerControl : public PowerControl {
public:
    bool powerOff() override
    {
        ++calls;
        return !refuse;
    }
    int calls = 0;
    bool refuse = false;
};

// Installs fakes for the lifetime of the guard.
class ScopedSystemActions {
public:
    ScopedSystemActions(ClockSetter *c, PowerControl *p)
    {
        setClockSetter(c);
        setPowerControl(p);
    }
    ~ScopedSystemActions()
    {
        setClockSetter(nullptr);
        setPowerControl(nullptr);
    }
};

} // namespace platform
