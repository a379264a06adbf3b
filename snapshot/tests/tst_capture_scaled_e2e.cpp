// The real MosvelSnapshot and MosvelImaging on scaled desktops under openbox:
// the whole desktop at 125, 150 and 200 % (Xft.dpi) and two monitors with
// factors of their own, 1 and 2 or 1.25 and 1.5 (QT_SCREEN_SCALE_FACTORS).
// The window in front, an area chosen with the capture frame and the whole
// screen each come out as the X server shows them, at the monitors' own
// pixels: another program's window shows a known colour at every pixel, and
// the picture the program saves holds those colours pixel for pixel. That
// window draws only when it is uncovered, and slowly, as a busy program does
// without a compositor: an area taken at no delay holds its colours, not the
// frame that stood there.
#include "imaging/mainwindow.h"
#include "snapshot/cutscreen.h"

#include "common/settings.h"
#include "platform/sqldb.h"
#include "testing/colourpattern.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace testing;

namespace {

// A desktop as a row sets it up: its monitors in the X server's pixels (the
// first one primary) and how Qt programs scale on it.
struct Desktop {
    QList<QRect> monitors;
    int dpi = 0;              // Xft.dpi, 0 for none (96)
    QString factors;          // QT_SCREEN_SCALE_FACTORS, by monitor name
    QList<double> scales;     // what each monitor's windows are scaled by

    double scaleAt(const QPoint &p) const
    {
        for (int i = 0; i < monitors.size(); ++i)
            if (monitors[i].contains(p))
                return scales.value(i, 1);
        return 1;
    }
    // A rectangle of the X server's pixels in Qt's units, as a program
    // placing its window there counts it (wholly on one monitor).
    QRect inQtUnits(const QRect &pixels) const
    {
        for (int i = 0; i < monitors.size(); ++i) {
            if (!monitors[i].contains(pixels.topLeft()))
                continue;
            const QPoint o = monitors[i].topLeft();
            const double f = scales.value(i, 1);
            return QRect(o + (pixels.topLeft() - o) / f, pixels.size() / f);
        }
        return pixels;
    }
};

const QList<QRect> kOneMonitor{QRect(0, 0, 1920, 1080)};
const QList<QRect> kTwoMonitors{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};

Desktop uniform(int percent)
{
    Desktop d;
    d.monitors = kOneMonitor;
    d.dpi = percent == 100 ? 0 : 96 * percent / 100;
    d.scales = {percent / 100.0};
    return d;
}

Desktop factorsOfTheirOwn(double a, double b)
{
    Desktop d;
    d.monitors = kTwoMonitors;
    d.factors = QStringLiteral("M0=%1;M1=%2").arg(a).arg(b);
    d.scales = {a, b};
    return d;
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// "" when `part` of the picture shows the helper window's pattern from
// `from` (a point of its inside) on; else the first pixel that does not.
QString patternFault(const QImage &picture, const QRect &part, const QPoint &from)
{
    if (!picture.rect().contains(part))
        return QStringLiteral("the %1x%2 picture does not hold %3").arg(picture.width()).arg(picture.height()).arg(describe(part));
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x) {
            const QRgb got = picture.pixel(part.x() + x, part.y() + y) & 0xffffff;
            const QRgb want = patternPixel(from.x() + x, from.y() + y);
            if (got != want)
                return QStringLiteral("pixel %1,%2 of the picture is #%3, the window there shows #%4")
                    .arg(part.x() + x).arg(part.y() + y)
                    .arg(got, 6, 16, QLatin1Char('0')).arg(want, 6, 16, QLatin1Char('0'));
        }
    return QString();
}

// The helper window of another program, drawn in the X server's pixels.
class ColourWindow {
public:
    ~ColourWindow()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    bool show(const QRect &pixels, int drawDelayMs)
    {
        // On a busy machine a window mapped while the window manager is
        // still settling in now and then never hears it was uncovered; it
        // is then started once more.
        for (int attempt = 0; attempt < 2 && id.isEmpty(); ++attempt) {
            if (m_process.state() != QProcess::NotRunning) {
                m_process.kill();
                m_process.waitForFinished(3000);
            }
            m_process.start(QStringLiteral(COLOURWINDOW_PATH),
                            {QString::number(pixels.x()), QString::number(pixels.y()), QString::number(pixels.width()),
                             QString::number(pixels.height()), QStringLiteral("colours"), QString::number(drawDelayMs)});
            m_process.waitForStarted(10000);
            QElapsedTimer t;
            t.start();
            while (!m_process.canReadLine() && m_process.state() == QProcess::Running && t.elapsed() < 15000)
                m_process.waitForReadyRead(200);
            id = QString::fromLatin1(m_process.readLine()).trimmed();
        }
        if (id.isEmpty()) {
            qWarning() << "the helper window did not show:" << m_process.state() << m_process.exitCode()
                       << m_process.readAllStandardError();
            return false;
        }
        // Where the window manager put its inside and its frame.
        QTest::qWait(300);
        const WindowFrame f = readWindowFrame(id);
        inside = f.client;
        frame = f.frame;
        return inside.size() == pixels.size();
    }
    QString id;
    QRect inside;
    QRect frame;

private:
    QProcess m_process;
};

enum Mode { WindowInFront = 0, Area = 1, WholeScreen = 2 };

} // namespace

Q_DECLARE_METATYPE(Desktop)

class TestCaptureScaledE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void capturesHoldTheScreensPixels_data();
    void capturesHoldTheScreensPixels();

private:
    bool startDesktop(const Desktop &desktop);
    QProcess *startProgram(const QString &program, const Desktop &desktop);
    // The program's main window, as the X server shows it.
    XWindow mainWindow(const QString &program);
    void clickControl(const QString &program, const Desktop &desktop, QWidget *control, QPoint at = QPoint(-1, -1));
    void pickCaptureMenu(const Desktop &desktop, int entry);
    void press(const QString &program, const Desktop &desktop, int button);
    QString saveShown(const QString &program, const Desktop &desktop);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<PrivateDisplay> m_display;
    std::unique_ptr<StandInHub> m_hub;
    std::unique_ptr<StartedPrograms> m_programs;
    QProcess *m_program = nullptr;
    QTemporaryDir m_dir;
    // Built here as the programs build them, to find where their controls lie.
    std::unique_ptr<snapshot::CutScreen> m_snapshotLayout;
    std::unique_ptr<imaging::MainWindow> m_imagingLayout;
};

void TestCaptureScaledE2E::initTestCase()
{
    const QString missing = missingForDesktop({"Xvfb", "openbox", "xrandr", "xrdb", "xdotool", "xwininfo"});
    MOSVEL_E2E_REQUIRE(missing.isEmpty(), qPrintable(missing));
}

void TestCaptureScaledE2E::init()
{
    m_home = std::make_unique<TempHome>();
    QVERIFY(m_home->makeSharedDatabase());
}

void TestCaptureScaledE2E::cleanup()
{
    m_snapshotLayout.reset();
    m_imagingLayout.reset();
    m_programs.reset();
    m_hub.reset();
    m_display.reset();
    m_program = nullptr;
    platform::sql::closeAllConnections();
    m_home.reset();
}

bool TestCaptureScaledE2E::startDesktop(const Desktop &desktop)
{
    QRect all;
    for (const QRect &m : desktop.monitors)
        all |= m;
    m_display = std::make_unique<PrivateDisplay>();
    if (!m_display->start(QStringLiteral("openbox"), all.size()) || !m_display->setMonitors(desktop.monitors)) {
        qWarning() << "no desktop:" << m_display->problem();
        return false;
    }
    return desktop.dpi == 0 || mergeResources(QStringLiteral("Xft.dpi: %1").arg(desktop.dpi));
}

QProcess *TestCaptureScaledE2E::startProgram(const QString &program, const Desktop &desktop)
{
    platform::sql::closeAllConnections();
    m_hub = std::make_unique<StandInHub>();
    m_hub->start(QStringLiteral(PROBE_PATH));
    m_programs = std::make_unique<StartedPrograms>();
    if (!desktop.factors.isEmpty())
        qputenv("QT_SCREEN_SCALE_FACTORS", desktop.factors.toUtf8());
    m_program = m_programs->start(program == QLatin1String("snapshot") ? QStringLiteral("MosvelSnapshot.exe")
                                                                       : QStringLiteral("MosvelImaging.exe"),
                                  {});
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    return m_program;
}

XWindow TestCaptureScaledE2E::mainWindow(const QString &program)
{
    const QString title = program == QLatin1String("snapshot") ? QStringLiteral("屏幕快照") : QStringLiteral("MosvelImaging软件");
    return waitForWindow(m_program->processId(), [&](const XWindow &w) { return w.name == title; }, 30000);
}

// A click on a control of the program's main window, where the same window
// built here lays it out, at the scale of the monitor it stands on.
void TestCaptureScaledE2E::clickControl(const QString &program, const Desktop &desktop, QWidget *control, QPoint at)
{
    const XWindow window = mainWindow(program);
    const QRect inside = readWindowFrame(window.id).client;
    const double f = desktop.scaleAt(inside.center());
    if (at.x() < 0)
        at = control->rect().center();
    const QPoint logical = control->mapTo(control->window(), at);
    const QPoint p(inside.x() + int(std::lround(logical.x() * f)), inside.y() + int(std::lround(logical.y() * f)));
    xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
    xdotool({"click", "1"});
    QTest::qWait(300);
}

// Picks an entry of imaging's menu 屏幕截图 (1 the window in front … 4 save).
void TestCaptureScaledE2E::pickCaptureMenu(const Desktop &desktop, int entry)
{
    const XWindow window = mainWindow(QStringLiteral("imaging"));
    const QRect inside = readWindowFrame(window.id).client;
    const double f = desktop.scaleAt(inside.center());
    QMenuBar *bar = m_imagingLayout->menuBar();
    QAction *menu = nullptr;
    for (QAction *a : bar->actions())
        if (a->text() == QStringLiteral("屏幕截图"))
            menu = a;
    QVERIFY(menu);
    const QRect title = bar->actionGeometry(menu);
    const QPoint at = bar->mapTo(m_imagingLayout.get(), title.center());
    xdotool({"mousemove", "--sync", QString::number(inside.x() + int(at.x() * f)),
             QString::number(inside.y() + int(at.y() * f))});
    xdotool({"click", "1"});
    QTest::qWait(600);
    for (int i = 0; i < entry; ++i) {
        xdotool({"key", "Down"});
        QTest::qWait(150);
    }
    xdotool({"key", "Return"});
    QTest::qWait(300);
}

// Presses a capture button: 0 the window in front, 1 the area, 2 the screen.
void TestCaptureScaledE2E::press(const QString &program, const Desktop &desktop, int button)
{
    if (program == QLatin1String("snapshot"))
        clickControl(program, desktop, m_snapshotLayout->COM(button));
    else
        pickCaptureMenu(desktop, button + 1);
}

// Saves what the program shows through its 保存图片 and the save dialog, as
// the user does; the file's path, or "" when no file came.
QString TestCaptureScaledE2E::saveShown(const QString &program, const Desktop &desktop)
{
    const QString path = m_dir.filePath(QStringLiteral("%1-%2.bmp").arg(program).arg(QDateTime::currentMSecsSinceEpoch()));
    const qint64 pid = m_program->processId();
    const XWindow main = mainWindow(program);
    if (!main.viewable)
        return QString();
    // Not waited for: with a message over it the window manager activates
    // the message instead.
    xdotool({"windowactivate", main.id});
    QTest::qWait(500);
    if (program == QLatin1String("snapshot"))
        clickControl(program, desktop, m_snapshotLayout->COM(3));
    else
        pickCaptureMenu(desktop, 4);
    const XWindow dialog = waitForWindow(pid, [&](const XWindow &w) { return w.id != main.id && w.geometry.width() > 300; }, 10000);
    if (!dialog.viewable) {
        qWarning() << "no save dialog; the program shows:" << shownWindowTitles(pid);
        return QString();
    }
    QTest::qWait(500);
    typeText(path);
    // The first Return may only close the name completer's list.
    for (int i = 0; i < 3 && !QFileInfo::exists(path); ++i) {
        QTest::qWait(400);
        xdotool({"key", "Return"});
        (void)QTest::qWaitFor([&] { return QFileInfo::exists(path); }, 2000);
    }
    if (!QTest::qWaitFor([&] { return QFileInfo(path).size() > 0; }, 10000)) {
        saveScreenPicture(QStringLiteral("scaled-%1-unsaved").arg(QString::fromUtf8(QTest::currentDataTag())));
        qWarning() << "nothing saved; the program shows:" << shownWindowTitles(pid);
        return QString();
    }
    QTest::qWait(300);
    return path;
}

void TestCaptureScaledE2E::capturesHoldTheScreensPixels_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<Desktop>("desktop");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QRect>("window"); // the helper window's inside, X pixels
    QTest::addColumn<QRect>("area");   // the frame, X pixels (an area capture)

    // Clear of where the snapshot window stands: the window it uncovers as
    // it hides needs time to draw itself again.
    const QRect onFirst(40, 40, 500, 340);
    const QRect frameOnFirst(90, 120, 300, 210);
    for (int percent : {100, 125, 150, 200}) {
        const Desktop d = uniform(percent);
        QTest::addRow("snapshot %d %%, window in front", percent) << "snapshot" << d << int(WindowInFront) << onFirst << QRect();
        QTest::addRow("snapshot %d %%, area at no delay", percent) << "snapshot" << d << int(Area) << onFirst << frameOnFirst;
        QTest::addRow("snapshot %d %%, whole screen", percent) << "snapshot" << d << int(WholeScreen) << onFirst << QRect();
    }
    const Desktop ab = factorsOfTheirOwn(1, 2);
    const QRect onSecond(2400, 300, 600, 400);
    const QRect across(1400, 100, 1000, 900);
    QTest::newRow("snapshot A 1 B 2, window in front on B") << "snapshot" << ab << int(WindowInFront) << onSecond << QRect();
    QTest::newRow("snapshot A 1 B 2, window in front across A and B") << "snapshot" << ab << int(WindowInFront) << across << QRect();
    const QRect frameOnSecond(2460, 420, 300, 210);
    QTest::newRow("snapshot A 1 B 2, area on B") << "snapshot" << ab << int(Area) << onSecond << frameOnSecond;
    QTest::newRow("snapshot A 1 B 2, area across A and B") << "snapshot" << ab << int(Area) << across << QRect(1800, 250, 300, 200);
    QTest::newRow("snapshot A 1 B 2, whole screen") << "snapshot" << ab << int(WholeScreen) << across << QRect();
    const Desktop ab125 = factorsOfTheirOwn(1.25, 1.5);
    QTest::newRow("snapshot A 1.25 B 1.5, window in front across A and B") << "snapshot" << ab125 << int(WindowInFront) << across << QRect();
    QTest::newRow("snapshot A 1.25 B 1.5, area on B") << "snapshot" << ab125 << int(Area) << onSecond << frameOnSecond;
    QTest::newRow("snapshot A 1.25 B 1.5, whole screen") << "snapshot" << ab125 << int(WholeScreen) << across << QRect();

    const Desktop d150 = uniform(150);
    QTest::newRow("imaging 150 %, window in front") << "imaging" << d150 << int(WindowInFront) << onFirst << QRect();
    QTest::newRow("imaging 150 %, area") << "imaging" << d150 << int(Area) << onFirst << frameOnFirst;
    QTest::newRow("imaging 150 %, whole screen") << "imaging" << d150 << int(WholeScreen) << onFirst << QRect();
    QTest::newRow("imaging A 1 B 2, window in front across A and B") << "imaging" << ab << int(WindowInFront) << across << QRect();
    QTest::newRow("imaging A 1 B 2, area across A and B") << "imaging" << ab << int(Area) << across << QRect(1800, 250, 300, 200);
}

void TestCaptureScaledE2E::capturesHoldTheScreensPixels()
{
    QFETCH(QString, program);
    QFETCH(Desktop, desktop);
    QFETCH(int, mode);
    QFETCH(QRect, window);
    QFETCH(QRect, area);
    const bool snapshot = program == QLatin1String("snapshot");
    if (mode == Area) {
        // The frame opens where it was left, there in the program's units.
        const QRect kept = desktop.inQtUnits(area);
        QVERIFY(mosvel::SaveSettingValue(QStringLiteral("窗口参数：") + (snapshot ? QStringLiteral("屏幕区域") : QStringLiteral("屏幕指定区域")),
                                         QStringLiteral("%1;%2;%3;%4").arg(kept.x() * 15).arg(kept.y() * 15)
                                             .arg(kept.width() * 15).arg(kept.height() * 15)));
    }
    if (snapshot) {
        // The window stands clear of the helper window, 600 x 420 in its
        // own units.
        const QPoint at = desktop.monitors.size() == 1 ? QPoint(600, 200) : QPoint(60, 560);
        const QRect place(desktop.inQtUnits(QRect(at, QSize(60, 60))).topLeft(), QSize(600, 420));
        QVERIFY(mosvel::SaveSettingValue(QStringLiteral("窗口参数：屏幕快照"),
                                         QStringLiteral("%1;%2;%3;%4").arg(place.x() * 15).arg(place.y() * 15)
                                             .arg(place.width() * 15).arg(place.height() * 15)));
        m_snapshotLayout = std::make_unique<snapshot::CutScreen>();
        m_snapshotLayout->setAttribute(Qt::WA_DontShowOnScreen);
        m_snapshotLayout->show();
    } else {
        m_imagingLayout = std::make_unique<imaging::MainWindow>();
        m_imagingLayout->setAttribute(Qt::WA_DontShowOnScreen);
        m_imagingLayout->show();
    }
    QVERIFY2(startDesktop(desktop), "the desktop could not be set up");
    ColourWindow colours;
    QVERIFY2(colours.show(window, 150), qPrintable(QStringLiteral("the helper window stands at %1").arg(describe(colours.inside))));
    QVERIFY(startProgram(program, desktop));
    const XWindow main = mainWindow(program);
    QVERIFY2(main.viewable, "the program showed no window");
    QTest::qWait(800);
    saveScreenPicture(QStringLiteral("scaled-%1-start").arg(QString::fromUtf8(QTest::currentDataTag())));

    QRect taken; // what the picture must be, on the screen
    if (mode == WindowInFront) {
        // A second of delay to bring the window forward (imaging waits three).
        if (snapshot) {
            QScrollBar *delay = m_snapshotLayout->HSC();
            clickControl(program, desktop, delay, QPoint(delay->width() - 5, delay->height() / 2));
        }
        press(program, desktop, 0);
        xdotool({"windowactivate", "--sync", colours.id});
        taken = frameGeometry(colours.id);
    } else if (mode == Area) {
        press(program, desktop, 1);
        const XWindow frame = waitForWindow(m_program->processId(), [](const XWindow &w) {
            return w.name == QStringLiteral("屏幕指定区域");
        }, 10000);
        QVERIFY2(frame.viewable, "the capture frame did not show");
        QTest::qWait(500);
        saveScreenPicture(QStringLiteral("scaled-%1-frame").arg(QString::fromUtf8(QTest::currentDataTag())));
        taken = readWindowFrame(frame.id).client;
        QVERIFY2(colours.inside.contains(taken), qPrintable(QStringLiteral("the frame stands at %1, off the window at %2")
                                                                  .arg(describe(taken), describe(colours.inside))));
        const QPoint middle = taken.center();
        xdotool({"mousemove", "--sync", QString::number(middle.x()), QString::number(middle.y())});
        xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    } else {
        press(program, desktop, 2);
        taken = desktop.monitors.first();
    }
    // The capture done, the program shows itself again.
    QTest::qWait(snapshot ? 1500 : 3500);
    QVERIFY(QTest::qWaitFor([&] { return mainWindow(program).viewable; }, 10000));
    QTest::qWait(500);
    saveScreenPicture(QStringLiteral("scaled-%1-taken").arg(QString::fromUtf8(QTest::currentDataTag())));
    const QString saved = saveShown(program, desktop);
    QVERIFY2(!saved.isEmpty(), "the capture could not be saved (see the warnings)");
    const QImage picture = QImage(saved).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(picture.size(), taken.size());
    // The helper window's inside where it stands in the picture.
    const QRect shown = colours.inside & taken;
    const QString fault = patternFault(picture, shown.translated(-taken.topLeft()), shown.topLeft() - colours.inside.topLeft());
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// This process only builds the programs' windows, unshown, to measure them;
// the programs run on each row's display of its own.
MOSVEL_E2E_WIDGETS_MAIN(TestCaptureScaledE2E)

#include "tst_capture_scaled_e2e.moc"
