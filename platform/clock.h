#pragma once
#include <QDateTime>

namespace platform {

// Every "now" of the suite goes through here, so schedules can be tested
// without waiting for the wall clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// The current local time of the active clock (the system clock unless a test
// or tool installed another one).
QDateTime now();
// Installs a clock; nullptr restores the system clock. Not owned.
void setClock(const Clock *clock);

// now() to the whole second, for work that reads the clock for each of
// many rows (an import stamping every row with the time it was read): the
// local time is worked out once a second instead of at every read, each
// working-out reading the system's time zone anew. An installed clock (a
// test's) is read as it is, at every call.
class SecondClock {
public:
    QDateTime now();
private:
    qint64 m_second = 0;
    QDateTime m_local;
};

// A clock that stands still until told to move.
class FakeClock : public Clock {
public:
    explicit FakeClock(const QDateTime &start = QDateTime(QDate(2011, 4, 2), QTime(9, 0)))
        : m_now(start) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &t) { m_now = t; }
    void advanceSecs(qint64 secs) { m_now = m_now.addSecs(secs); }
private:
    QDateTime m_now;
};

// Installs a fake clock for the lifetime of the guard.
class ScopedClock {
public:
    explicit ScopedClock(const Clock *c) { setClock(c); }
    ~ScopedClock() { setClock(nullptr); }
};

} // namespace platform
