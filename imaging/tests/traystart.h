#pragma once
// End-to-end helpers for the capture programs: start the real hub, pick an
// entry of its tray menu, find the tool it started, take window pictures.
#include "hub/popmenu.h"

#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QtTest>

#include <csignal>

namespace imagingtest {

// Processes of this user running the program's file.
inline QList<qint64> processesOf(const QString &exePath)
{
    QList<qint64> pids;
    const QString target = QFileInfo(exePath).canonicalFilePath();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (ok && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == target)
            pids << pid;
    }
    return pids;
}

using testing::waitForWindow;

// Starts the hub and clicks the tray menu entry `caption`; returns the pid of
// the tool that came up (0 when none did).
inline qint64 startFromTrayMenu(QProcess &hub, const QString &caption, const QString &toolExe)
{
    hub.setProcessChannelMode(QProcess::ForwardedChannels);
    hub.start(testing::programFolder() + QStringLiteral("/MosvelAssistant"), {});
    if (!hub.waitForStarted())
        return 0;
    const testing::XWindow tray = waitForWindow(hub.processId(), [](const testing::XWindow &w) {
        return w.geometry.width() <= 32 && w.geometry.height() <= 32 && w.geometry.top() < 24;
    }, 15000);
    if (!tray.viewable)
        return 0;
    QTest::qWait(500);
    // Where the entry lies in the menu: the same menu built here measures it.
    mosvel::hub::PopMenu local;
    QAction *entry = nullptr;
    for (QAction *a : local.M_Set->actions())
        if (a->text() == caption)
            entry = a;
    if (!entry)
        return 0;
    local.M_Set->ensurePolished();
    const QRect item = local.M_Set->actionGeometry(entry);
    const QSize menuSize = local.M_Set->sizeHint();
    const QPoint at = tray.geometry.center();
    testing::xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "3"});
    const testing::XWindow menu = waitForWindow(hub.processId(), [&](const testing::XWindow &w) {
        return qAbs(w.geometry.height() - menuSize.height()) < 40 && w.geometry.height() > 100;
    }, 5000);
    if (!menu.viewable)
        return 0;
    const QPoint click = menu.geometry.topLeft() + item.center();
    const QList<qint64> before = processesOf(testing::programFolder() + '/' + toolExe);
    testing::xdotool({"mousemove", QString::number(click.x()), QString::number(click.y()), "click", "1"});
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        for (qint64 pid : processesOf(testing::programFolder() + '/' + toolExe))
            if (!before.contains(pid))
                return pid;
        QTest::qWait(100);
    }
    return 0;
}

inline void endProcess(qint64 pid)
{
    if (pid > 0)
        ::kill(pid_t(pid), SIGTERM);
}

// A picture of one window, kept in the build's screenshots folder for review.
inline QImage windowPicture(const QString &windowId, const QString &name)
{
    const QString dir = QDir::current().absoluteFilePath(QStringLiteral("screenshots"));
    QDir().mkpath(dir);
    const QString file = dir + '/' + name + QStringLiteral(".png");
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), windowId, file});
    return QImage(file);
}

// More than a handful of colours: the window drew something.
inline int colourCount(const QImage &img)
{
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            seen.insert(img.pixel(x, y));
    return int(seen.size());
}

} // namespace imagingtest
