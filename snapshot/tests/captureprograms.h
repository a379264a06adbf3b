#pragma once
// The two capture programs' windows as the capture tests drive them, in this
// test's own process: the snapshot window and imaging's capture card.
#include "imaging/mainwindow.h"
#include "snapshot/cutscreen.h"

#include "common/captureframe.h"
#include "testing/colourpattern.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include <memory>

namespace {

const QRgb kLeftColour = qRgb(200, 30, 40);
const QRgb kRightColour = qRgb(20, 160, 60);
// A window of two known colours: its left half one, its right half the other.
class TwoColourWindow : public QWidget {
public:
    TwoColourWindow() { setWindowTitle(QStringLiteral("two colours")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const int half = width() / 2;
        p.fillRect(0, 0, half, height(), QColor(kLeftColour));
        p.fillRect(half, 0, width() - half, height(), QColor(kRightColour));
    }
};

inline QString idOf(const QWidget *w)
{
    return QString::number(w->winId());
}

inline QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// "" when the picture holds the colour at each of the points; else which
// point holds what.
inline QString colourFault(const QImage &picture, const QList<QPoint> &points, QRgb colour)
{
    for (const QPoint &p : points) {
        if (!picture.rect().contains(p))
            return QStringLiteral("(%1,%2) lies outside the %3x%4 picture")
                .arg(p.x()).arg(p.y()).arg(picture.width()).arg(picture.height());
        const QRgb got = picture.pixel(p) & 0xffffff;
        if (got != (colour & 0xffffff))
            return QStringLiteral("(%1,%2) is #%3, not #%4")
                .arg(p.x()).arg(p.y()).arg(got, 6, 16, QLatin1Char('0')).arg(colour & 0xffffff, 6, 16, QLatin1Char('0'));
    }
    return QString();
}

// One of the two capture programs' windows, driven as its user drives it.
class CaptureProgram {
public:
    virtual ~CaptureProgram() = default;
    virtual QWidget *window() = 0;
    // 0 the window in front, 1 an area, 2 the whole screen.
    virtual void press(int mode) = 0;
    virtual void setDelaySeconds(int seconds) = 0;
    virtual imaging::CaptureFrame *frame() = 0;
    virtual QImage picture() = 0;
    virtual void save(const QString &path) = 0;
    // The name the frame keeps its place under.
    virtual QString framePlacement() = 0;
};

class Snapshot : public CaptureProgram {
public:
    Snapshot() { m_window.Form_Load(); }
    QWidget *window() override { return &m_window; }
    void press(int mode) override { m_window.COM(mode)->click(); }
    void setDelaySeconds(int seconds) override { m_window.HSC()->setValue(seconds); }
    imaging::CaptureFrame *frame() override { return m_window.captureFrame(); }
    QImage picture() override { return m_window.picture(); }
    void save(const QString &path) override
    {
        m_window.askSaveName = [path] { return path; };
        m_window.COM(3)->click();
    }
    QString framePlacement() override { return QStringLiteral("屏幕区域"); }

private:
    snapshot::CutScreen m_window;
};

class Imaging : public CaptureProgram {
public:
    Imaging() { m_window.Form_Load(); }
    QWidget *window() override { return &m_window; }
    void press(int mode) override { m_window.Com_Click(20 + mode); }
    void setDelaySeconds(int seconds) override { m_window.HS(3)->setValue(seconds); }
    imaging::CaptureFrame *frame() override { return m_window.captureFrame(); }
    QImage picture() override { return m_window.capturedPicture(); }
    void save(const QString &path) override
    {
        m_window.askSaveName = [path] { return path; };
        m_window.Com_Click(23);
    }
    QString framePlacement() override { return QStringLiteral("屏幕指定区域"); }

private:
    imaging::MainWindow m_window;
};

// Opens the capture frame, drags it by its face onto the area as a user
// does, and double-clicks it.
inline QImage takeArea(CaptureProgram &program, const QRect &area)
{
    program.press(1);
    imaging::CaptureFrame *frame = program.frame();
    if (!frame || !QTest::qWaitForWindowExposed(frame))
        return QImage();
    QTest::qWait(300);
    const QPoint grab(frame->width() / 4, frame->height() / 4); // the face, clear of the grips
    const QPoint from = frame->geometry().topLeft() + grab;
    const QPoint to = area.topLeft() + grab;
    testing::xdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())});
    testing::xdotool({"mousedown", "1"});
    // In steps, as a hand moves it.
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = from + (to - from) * step / 4;
        testing::xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
        QTest::qWait(60);
    }
    testing::xdotool({"mouseup", "1"});
    if (!QTest::qWaitFor([&] { return frame->geometry() == area; }, 3000)) {
        qWarning() << "the frame stands at" << describe(frame->geometry()) << "not" << describe(area);
        return QImage();
    }
    testing::xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    if (!QTest::qWaitFor([&] { return !program.picture().isNull(); }, 5000))
        qWarning("the double-click took no picture");
    return program.picture();
}

// Another program's window showing the pattern of colourpattern.h, drawn
// `drawDelayMs` after each time it is uncovered (not the first time it shows).
class HelperWindow {
public:
    ~HelperWindow()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    bool show(const QRect &window, int drawDelayMs)
    {
        m_process.start(QStringLiteral(COLOURWINDOW_PATH),
                        {QString::number(window.x()), QString::number(window.y()), QString::number(window.width()),
                         QString::number(window.height()), QStringLiteral("slow to draw"), QString::number(drawDelayMs)});
        if (!QTest::qWaitFor([&] { return m_process.canReadLine(); }, 20000))
            return false;
        id = QString::fromLatin1(m_process.readLine()).trimmed();
        QTest::qWait(300);
        inside = testing::readWindowFrame(id).client;
        return inside.size() == window.size();
    }
    // "" when `part` of the picture (taken at `taken` on the screen) shows
    // this window's pattern; else the first pixel that does not.
    QString patternFault(const QImage &picture, const QRect &taken, const QRect &part) const
    {
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x) {
                const QPoint inPicture = QPoint(x, y) - taken.topLeft();
                if (!rgb.rect().contains(inPicture))
                    return QStringLiteral("%1,%2 lies outside the picture").arg(x).arg(y);
                const QRgb got = rgb.pixel(inPicture) & 0xffffff;
                const QRgb want = testing::patternPixel(x - inside.x(), y - inside.y());
                if (got != want)
                    return QStringLiteral("the screen's pixel %1,%2 is #%3 in the picture, the window there shows #%4")
                        .arg(x).arg(y).arg(got, 6, 16, QLatin1Char('0')).arg(want, 6, 16, QLatin1Char('0'));
            }
        return QString();
    }
    QString id;
    QRect inside;

private:
    QProcess m_process;
};

} // namespace
