#include "clock.h"

namespace platform {
namespace {
const Clock *g_clock = nullptr;
}

QDateTime now()
{
    return g_clock ? g_clock->now() : QDateTime::currentDateTime();
}

void setClock(const Clock *clock)
{
    g_clock = clock;
}

} // namespace platform
