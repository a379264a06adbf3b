#include "clock.h"

namespace platform {
namespace {
const Clock *g_clock = nullptr;
}

QDateTime now()
{
    return g_clock ? g_clock->now() : QDateTime::currentDateTime();
}

QDateTime SecondClock::now()
{
    if (g_clock)
        return g_clock->now();
    // The whole seconds since the epoch need no time zone.
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    if (!m_local.isValid() || second != m_second) {
        m_second = second;
        m_local = QDateTime::fromSecsSinceEpoch(second);
    }
    return m_local;
}

void setClock(const Clock *clock)
{
    g_clock = clock;
}

} // namespace platform
