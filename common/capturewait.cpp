#include "common/capturewait.h"

#include "common/capture.h"
#include "platform/screencapture.h"

namespace imaging {

namespace {
// How often the screen is looked at while a hidden window may still show.
const int kLookEveryMs = 15;
// Until then the screen must also have kept still between two looks, so a
// window beneath that is half drawn is not taken; after it what keeps
// changing (a film, a busy terminal) is taken as it is.
const int kSettleMs = 2000;
// A window beneath that has not drawn itself again by then does not draw.
const int kLongestMs = 10000;
} // namespace

HiddenWindowsWatch::HiddenWindowsWatch(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(kLookEveryMs);
    connect(&m_timer, &QTimer::timeout, this, &HiddenWindowsWatch::look);
}

void HiddenWindowsWatch::hideAndWatch(const QList<QWidget *> &windows, const QRect &part, Face face)
{
    if (!m_timer.isActive()) {
        m_spots.clear();
        m_stuck = false;
    }
    platform::ScreenSource &screen = platform::screenSource();
    const bool readable = screen.available(nullptr);
    QList<QWidget *> hiding;
    for (QWidget *w : windows) {
        if (!w || !w->isVisible())
            continue;
        Spot spot;
        spot.window = w->internalWinId();
        spot.plainTilesCount = face == Face::OwnColour;
        // Only a window that an X server shows can linger on its screen.
        spot.area = platform::windowFrameOnScreen(spot.window) & part & screen.desktop();
        if (readable && !spot.area.isEmpty()) {
            spot.shown = screen.grab(spot.area);
            // Where another window stands above it, the screen does not
            // show it and keeps showing that window.
            spot.lookedAt = (platform::windowFrameShownPart(spot.window) & spot.area).translated(-spot.area.topLeft());
            if (spot.lookedAt.isEmpty())
                spot.shown = QImage();
        }
        m_spots << spot;
        hiding << w;
    }
    if (hiding.isEmpty())
        return;
    for (QWidget *w : hiding)
        w->hide();
    platform::sendWindowSystemRequests();
    m_since.start();
    m_timer.start();
}

void HiddenWindowsWatch::whenGone(std::function<void()> take, std::function<void()> refuse)
{
    if (m_timer.isActive()) {
        m_take = std::move(take);
        m_refuse = std::move(refuse);
        return;
    }
    const bool stuck = m_stuck;
    m_stuck = false;
    if (stuck)
        refuse();
    else
        take();
}

void HiddenWindowsWatch::stop()
{
    m_timer.stop();
    m_spots.clear();
    m_stuck = false;
    m_take = nullptr;
    m_refuse = nullptr;
}

void HiddenWindowsWatch::look()
{
    const bool late = m_since.elapsed() >= kSettleMs;
    bool allGone = true;
    for (Spot &spot : m_spots) {
        if (spot.gone)
            continue;
        if (!platform::windowOffScreen(spot.window)) {
            allGone = false;
            continue;
        }
        if (spot.shown.isNull()) {
            spot.gone = true;
            continue;
        }
        const QImage now = platform::screenSource().grab(spot.area);
        spot.gone = WindowGoneFromArea(spot.shown, spot.lastLook, now, late, spot.plainTilesCount, spot.lookedAt);
        spot.lastLook = now;
        allGone = allGone && spot.gone;
    }
    if (allGone)
        finish(true);
    else if (m_since.elapsed() >= kLongestMs)
        finish(false);
}

void HiddenWindowsWatch::finish(bool gone)
{
    m_timer.stop();
    m_spots.clear();
    const auto take = std::move(m_take);
    const auto refuse = std::move(m_refuse);
    m_take = nullptr;
    m_refuse = nullptr;
    m_stuck = !gone;
    if (gone && take) {
        take();
    } else if (!gone && refuse) {
        m_stuck = false;
        refuse();
    }
}

} // namespace imaging
