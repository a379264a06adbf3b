#pragma once
// The hub's shared wake-up. Its periodic work (the front tick, the weather
// tries, the reminder checks, the hourly chime, the shutdown check) runs
// every few seconds; on a timer each, the idle hub woke several times in
// every beat for work that fits in one. A BeatTimer whose interval is a
// whole number of beats ticks on the one beat instead: one wake-up every
// kBeatMs while any such timer runs, at a fixed place on the wall clock
// (1.03 s past each whole multiple of kBeatMs), so exactly one beat falls
// into the first six seconds of every hour, where the chime plays.
// A BeatTimer of any other interval (a test's quick ticks) keeps a timer of
// its own.
//
// A BeatTimer behaves as a QTimer would: after start() its first tick comes
// no sooner than its interval (on the first beat from then on), then one per
// interval; a tick whose handler still runs (waiting in a nested event loop)
// is not started again meanwhile, while the other timers go on ticking.
#include <QObject>
#include <QTimer>

namespace mosvel::hub {

inline constexpr int kBeatMs = 5000;

// The beat's period: kBeatMs, unless a test has set a shorter one for its
// scope (ScopedBeatPeriod), so it sees beats without waiting seconds.
int BeatPeriodMs();
class ScopedBeatPeriod {
public:
    explicit ScopedBeatPeriod(int ms);
    ~ScopedBeatPeriod();
    ScopedBeatPeriod(const ScopedBeatPeriod &) = delete;
    ScopedBeatPeriod &operator=(const ScopedBeatPeriod &) = delete;

private:
    int m_saved;
};

// Milliseconds from a moment (milliseconds since the epoch) to the next
// beat: 1.03 s past a whole multiple of the period since the epoch.
int MsToNextBeat(qint64 msSinceEpoch, int periodMs = kBeatMs);

class BeatTimer : public QObject {
    Q_OBJECT
public:
    explicit BeatTimer(QObject *parent = nullptr);
    ~BeatTimer() override;

    void setInterval(int ms);
    int interval() const { return m_interval; }
    void start();
    void start(int ms)
    {
        setInterval(ms);
        start();
    }
    void stop();
    bool isActive() const { return m_active; }
    // Whether it ticks on the shared beat (its interval is a whole number of beats).
    bool onBeat() const { return m_interval > 0 && m_interval % BeatPeriodMs() == 0; }

    // The beats so far in this process (what the shared wake-up cost).
    static qint64 beatsSoFar();

signals:
    void timeout();

private:
    friend class Beat;
    // A beat at `nowMs` (a monotonic clock): ticks when the interval has passed.
    void onBeatAt(qint64 nowMs);
    void fire();

    int m_interval = 0;
    bool m_active = false;
    bool m_firing = false;
    qint64 m_dueMs = 0;
    QTimer m_own;
};

} // namespace mosvel::hub
