#include "hub/beat.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>

namespace mosvel::hub {

namespace {
// A beat comes this long after a whole multiple of the beat: a little past a
// second, so a clock read on it shows that second, and one second on, so of
// the six seconds that chime (hh:00:00 to hh:00:05) exactly one holds a beat.
constexpr int kPhaseMs = 1030;
// How early a beat may come to a tick that is due: beats wander by a few
// milliseconds, a tick must not slip a whole beat for that.
constexpr qint64 kEarlyMs = 250;

qint64 g_beats = 0;
int g_periodMs = kBeatMs;

qint64 monotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}
} // namespace

int BeatPeriodMs()
{
    return g_periodMs;
}

ScopedBeatPeriod::ScopedBeatPeriod(int ms) : m_saved(g_periodMs)
{
    g_periodMs = qMax(ms, 1);
}

ScopedBeatPeriod::~ScopedBeatPeriod()
{
    g_periodMs = m_saved;
}

int MsToNextBeat(qint64 msSinceEpoch, int periodMs)
{
    // A short period (a test's) keeps no phase.
    const qint64 after = periodMs > kPhaseMs ? kPhaseMs : 0;
    // Milliseconds since the last whole multiple of the period.
    const qint64 into = ((msSinceEpoch % periodMs) + periodMs) % periodMs;
    if (into < after)
        return int(after - into); // this multiple's beat is still to come
    return int(periodMs - into + after);
}

// The one wake-up every on-beat timer shares; it runs while any of them does.
class Beat : public QObject {
public:
    static Beat &instance()
    {
        static Beat beat;
        return beat;
    }
    void join(BeatTimer *t)
    {
        if (!m_members.contains(t))
            m_members.append(t);
        if (!m_timer.isActive())
            arm(false);
    }
    void leave(BeatTimer *t)
    {
        m_members.removeAll(t);
        if (m_members.isEmpty())
            m_timer.stop();
    }

private:
    Beat()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &Beat::onBeat);
    }
    void arm(bool justBeat)
    {
        const int period = BeatPeriodMs();
        int wait = MsToNextBeat(QDateTime::currentMSecsSinceEpoch(), period);
        // Right after a beat the next one is a whole beat away, never the
        // same one again.
        if (justBeat && wait < period / 2)
            wait += period;
        m_timer.start(wait);
    }
    void onBeat()
    {
        ++g_beats;
        // Armed before the ticks run: a tick that waits in a nested event
        // loop lets the next beat come meanwhile.
        arm(true);
        const qint64 now = monotonicMs();
        const QList<QPointer<BeatTimer>> members(m_members.cbegin(), m_members.cend());
        for (const QPointer<BeatTimer> &t : members) {
            if (t && m_members.contains(t.data()))
                t->onBeatAt(now);
        }
        if (m_members.isEmpty())
            m_timer.stop();
    }

    QList<BeatTimer *> m_members;
    QTimer m_timer;
};

BeatTimer::BeatTimer(QObject *parent) : QObject(parent)
{
    connect(&m_own, &QTimer::timeout, this, &BeatTimer::fire);
}

BeatTimer::~BeatTimer()
{
    Beat::instance().leave(this);
}

qint64 BeatTimer::beatsSoFar()
{
    return g_beats;
}

void BeatTimer::setInterval(int ms)
{
    const bool wasActive = m_active;
    if (wasActive)
        stop();
    m_interval = qMax(ms, 0);
    m_own.setInterval(m_interval);
    if (wasActive)
        start();
}

void BeatTimer::start()
{
    // As QTimer::start: a running timer starts its interval again.
    stop();
    m_active = true;
    if (onBeat()) {
        m_dueMs = monotonicMs() + m_interval;
        Beat::instance().join(this);
    } else {
        m_own.start();
    }
}

void BeatTimer::stop()
{
    m_active = false;
    m_own.stop();
    Beat::instance().leave(this);
}

void BeatTimer::onBeatAt(qint64 nowMs)
{
    const qint64 early = qMin<qint64>(kEarlyMs, BeatPeriodMs() / 4);
    if (!m_active || m_firing || nowMs + early < m_dueMs)
        return;
    m_dueMs = nowMs + m_interval;
    fire();
}

void BeatTimer::fire()
{
    // A tick still running (in a nested event loop) is not started again.
    if (m_firing)
        return;
    QPointer<BeatTimer> self(this);
    m_firing = true;
    emit timeout();
    if (self)
        m_firing = false;
}

} // namespace mosvel::hub
