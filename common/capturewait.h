#pragma once
// Hides windows of this program before a capture and tells when the screen
// no longer shows them. The window manager takes a hidden window and its
// frame away a moment later, and without a compositor the windows that lay
// under it draw themselves again only when they get to it, some slowly;
// until then the screen still shows the hidden window's pixels. A capture
// waits for this, whatever it takes and whatever its delay, so that it
// never holds a window the user asked to hide, nor the capture frame.
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace imaging {

// What a capture says when the screen still shows a hidden window of this
// program after the longest wait (a program under it that never draws).
inline const QString kHiddenWindowStillShown = QStringLiteral("屏幕上仍显示着截屏时隐藏的窗口，没有截取，请稍后再试。");
inline const QString kFrameStillShown = QStringLiteral("截取的区域仍显示着截取框，没有截取，请稍后再试。");

class HiddenWindowsWatch : public QObject {
    Q_OBJECT
public:
    // A window whose face is a colour of its own (the capture frame): a
    // plain stretch of it still on the screen is the window, never what lay
    // beneath. Other windows have plain stretches (a white preview) that
    // what lies beneath may show as well.
    enum class Face { Ordinary, OwnColour };

    explicit HiddenWindowsWatch(QObject *parent = nullptr);
    // Hides the windows that show, having noted what the screen shows where
    // each stands (its frame included) within `part` of the desktop (the X
    // server's pixels), and watches from then on. Windows hidden by an
    // earlier call that are still watched stay watched.
    void hideAndWatch(const QList<QWidget *> &windows, const QRect &part, Face face = Face::Ordinary);
    // Runs `take` once every hidden window is off the screen and gone from
    // it (at once when none is watched), or `refuse` when the screen still
    // showed one after the longest wait. A later call replaces both.
    void whenGone(std::function<void()> take, std::function<void()> refuse);
    // Forgets the windows and any pending call.
    void stop();

private:
    struct Spot {
        WId window = 0;
        QRect area;      // where it stood, within the part
        QRegion lookedAt; // where in that area the screen showed it
        QImage shown;    // that area while the window showed
        QImage lastLook; // that area at the last look since it went
        bool plainTilesCount = false;
        bool gone = false;
    };
    void look();
    void finish(bool gone);
    QList<Spot> m_spots;
    QTimer m_timer;
    QElapsedTimer m_since;
    bool m_stuck = false; // the last watch ended with a window still shown
    std::function<void()> m_take;
    std::function<void()> m_refuse;
};

} // namespace imaging
