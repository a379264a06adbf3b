#pragma once
#include "platform/clock.h"
#include "testing/testsupport.h"

#include <QDateTime>

#include <optional>

namespace testing {

// One test's private home with the shared database, seen at a fake time:
// the clock is installed once the database is made and taken away before
// the home goes.
class HomeAtTime {
public:
    explicit HomeAtTime(const QDateTime &now) : m_clock(now) {}
    // Makes the shared database and installs the clock; false when the
    // database cannot be made.
    bool start()
    {
        if (!m_home.makeSharedDatabase())
            return false;
        m_scoped.emplace(&m_clock);
        return true;
    }
    TempHome &home() { return m_home; }
    platform::FakeClock &clock() { return m_clock; }

private:
    TempHome m_home;
    platform::FakeClock m_clock;
    std::optional<platform::ScopedClock> m_scoped;
};

} // namespace testing
