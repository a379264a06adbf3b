// The real hub on an X display of its own, without and with a window manager
// (openbox): its exit question and its settings menu stay above the docked
// main window, which raises itself every 6 s; on top already, it leaves the
// window manager's stacking alone. The question 系统设置 asks when it is
// closed with changes stays above the card, the card's raising included.
#include "hub/tests/suite_support.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QtTest>

#include <algorithm>

using namespace testing;

namespace {

// Where a window lies in the screen's stacking order (-1 when not shown).
int stackIndex(const QStringList &order, const QString &window)
{
    return order.indexOf(topLevelOf(window));
}

// A window's number, written in decimal or, after "0x", in hex.
quint64 windowNumber(const QString &id)
{
    return id.toULongLong(nullptr, 0);
}

// The top window of a stacking list as xprop prints it ("… # 0x…, 0x…"),
// 0 for an empty list.
quint64 topOfList(const QString &xpropLine)
{
    const QStringList ids = xpropLine.section('#', 1).split(',', Qt::SkipEmptyParts);
    return ids.isEmpty() ? 0 : windowNumber(ids.last().trimmed());
}

// Whether a window is the top of the window manager's stacking list.
bool topOfManagedStacking(const QString &window)
{
    return topOfList(programOutput(QStringLiteral("xprop"), {"-root", "_NET_CLIENT_LIST_STACKING"}))
        == windowNumber(window);
}

// Each change of the window manager's stacking list while it is watched
// (xprop prints the list once at the start, then at each change).
class StackingSpy {
public:
    StackingSpy()
    {
        m_xprop.start(QStringLiteral("xprop"), {"-root", "-spy", "_NET_CLIENT_LIST_STACKING"});
        m_xprop.waitForStarted();
        QTRY_VERIFY_WITH_TIMEOUT(lines() >= 1, 5000);
    }
    ~StackingSpy()
    {
        m_xprop.kill();
        m_xprop.waitForFinished();
    }
    int changes() { return lines() - 1; }
    // Whether a window was on top in any list seen so far.
    bool sawOnTop(const QString &window)
    {
        lines();
        const QStringList seen = QString::fromLatin1(m_seen).split('\n', Qt::SkipEmptyParts);
        return std::any_of(seen.cbegin(), seen.cend(),
                           [&](const QString &l) { return topOfList(l) == windowNumber(window); });
    }

private:
    int lines()
    {
        m_seen += m_xprop.readAllStandardOutput();
        return int(m_seen.count('\n'));
    }
    QProcess m_xprop;
    QByteArray m_seen;
};

} // namespace

class TstStackingE2e : public QObject
{
    Q_OBJECT
private slots:
    void ownWindowsStayAboveMainWindow_data();
    void ownWindowsStayAboveMainWindow();
    void mainWindowRestacksOnlyWhenCovered();
    void settingsQuestionAboveCard();
};

void TstStackingE2e::ownWindowsStayAboveMainWindow_data()
{
    QTest::addColumn<QString>("windowManager");
    QTest::addColumn<QString>("what");
    for (const char *wm : {"", "openbox"}) {
        const QString name = *wm ? QString::fromLatin1(wm) : QStringLiteral("no window manager");
        QTest::addRow("%s, exit question", qPrintable(name)) << QString::fromLatin1(wm) << "question";
        QTest::addRow("%s, settings menu", qPrintable(name)) << QString::fromLatin1(wm) << "menu";
    }
}

void TstStackingE2e::ownWindowsStayAboveMainWindow()
{
    QFETCH(QString, windowManager);
    QFETCH(QString, what);
    MOSVEL_E2E_REQUIRE(windowManager.isEmpty() || !QStandardPaths::findExecutable(windowManager).isEmpty(),
                       "needs the window manager (scripts/setup installs openbox)");
    TempHome home;
    QVERIFY(home.makeSharedDatabase());
    PrivateDisplay display;
    QVERIFY(display.start(windowManager));
    StartedPrograms programs;
    QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
    QVERIFY(hub->waitForStarted());

    XWindow mf;
    QTRY_VERIFY_WITH_TIMEOUT((mf = findWindow(hub->processId(),
                                              [](const XWindow &w) { return w.name == "MosvelAssistant1.13"; }))
                                 .viewable,
                             15000);

    // The close button (its top left at 243,7) asks the exit question; the
    // settings button (at 6,24) opens the settings menu below itself.
    const bool question = what == QLatin1String("question");
    XWindow own;
    // A busy machine may let the first click only activate the window.
    for (int attempt = 0; attempt < 3 && !own.viewable; ++attempt) {
        clickAt(mf.id, question ? QPoint(248, 12) : QPoint(17, 35));
        QElapsedTimer wait;
        wait.start();
        while (!own.viewable && wait.elapsed() < 8000) {
            own = findWindow(hub->processId(), [&](const XWindow &w) {
                if (w.id == mf.id || w.geometry.width() < 40)
                    return false;
                return question ? w.name == "MosvelAssistant" : w.geometry.height() > 150;
            });
            QTest::qWait(100);
        }
    }
    QVERIFY(own.viewable);

    // Watch through a whole cycle of the main window's raising (every 6 s).
    QElapsedTimer watch;
    watch.start();
    int looks = 0;
    while (watch.elapsed() < 6800) {
        const QStringList order = stackingOrder();
        const int mainAt = stackIndex(order, mf.id);
        const int ownAt = stackIndex(order, own.id);
        QVERIFY2(mainAt >= 0 && ownAt >= 0, qPrintable(order.join(' ')));
        QVERIFY2(ownAt > mainAt, qPrintable(QStringLiteral("%1 below the main window after %2 ms")
                                                .arg(what)
                                                .arg(watch.elapsed())));
        ++looks;
        QTest::qWait(150);
    }
    QVERIFY(looks > 10);

    saveScreenPicture(QStringLiteral("stacking-%1-%2")
                          .arg(windowManager.isEmpty() ? QStringLiteral("nowm") : windowManager, what));

    // The hub still answers: the question's No (or Escape on the menu) closes it.
    xdotool({"key", "--window", own.id, question ? "alt+n" : "Escape"});
    QTRY_VERIFY_WITH_TIMEOUT(!findWindow(hub->processId(), [&](const XWindow &w) { return w.id == own.id; }).viewable,
                             5000);
    QCOMPARE(hub->state(), QProcess::Running);
}

void TstStackingE2e::mainWindowRestacksOnlyWhenCovered()
{
    MOSVEL_E2E_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty(),
                       "needs the window manager (scripts/setup installs openbox)");
    TempHome home;
    QVERIFY(home.makeSharedDatabase());
    PrivateDisplay display;
    QVERIFY(display.start(QStringLiteral("openbox")));
    StartedPrograms programs;
    QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
    QVERIFY(hub->waitForStarted());
    const XWindow mf = waitForWindow(
        hub->processId(), [](const XWindow &w) { return w.name == "MosvelAssistant1.13"; }, 15000);
    QVERIFY(mf.viewable);
    QTRY_VERIFY_WITH_TIMEOUT(topOfManagedStacking(mf.id), 15000);

    // Settled on top, it raises itself no more: two whole rounds of its
    // 6-second raising leave the window manager's stacking as it was.
    QTest::qWait(7000);
    {
        StackingSpy spy;
        QTest::qWait(13000);
        QCOMPARE(spy.changes(), 0);
    }

    // Another program's window kept above others opens over it: within a
    // round the card is back on top of it, then the stacking rests again.
    // The card's next round may come at once, so the cover's moment on top
    // is caught by watching.
    StackingSpy covering;
    QProcess above;
    above.start(QStringLiteral(PROBE_PATH),
                {"above-window", QString::number(mf.geometry.x() - 20), QString::number(mf.geometry.y() + 20),
                 "200", "200"});
    QVERIFY(above.waitForStarted());
    const XWindow cover = waitForWindow(
        above.processId(), [](const XWindow &w) { return w.name == "probe-above"; }, 10000);
    QVERIFY(cover.viewable);
    // It opens on top.
    QTRY_VERIFY_WITH_TIMEOUT(covering.sawOnTop(cover.id), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(topOfManagedStacking(mf.id), 14000);
    // Stacked so on the screen too: the card's frame above the other window's.
    const QStringList onScreen = stackingOrder();
    QVERIFY(stackIndex(onScreen, cover.id) < stackIndex(onScreen, mf.id));
    saveScreenPicture(QStringLiteral("stacking-card-over-above-window"));
    {
        QTest::qWait(6500);
        StackingSpy spy;
        QTest::qWait(13000);
        QCOMPARE(spy.changes(), 0);
    }
    above.kill();
    above.waitForFinished();
    QCOMPARE(hub->state(), QProcess::Running);
}

// Tray menu → 软件选项设置, a change, then 系统设置's close box: its question
// "系统设置已经被修改，是否需要保存？" stands above the card for as long as it
// shows, through the card's raising, also with the card moved over it and
// clicked.
void TstStackingE2e::settingsQuestionAboveCard()
{
    const QString missing = missingForDesktop({"openbox", "trayer", "xdotool", "xwininfo"});
    MOSVEL_E2E_REQUIRE(missing.isEmpty(), qPrintable(missing));
    TempHome home;
    QVERIFY(home.makeSharedDatabase());
    PrivateDisplay display;
    QVERIFY2(display.start(QStringLiteral("openbox"), QSize(1280, 1024)), qPrintable(display.problem()));
    QVERIFY(display.startTray());
    StartedPrograms programs;
    QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
    const qint64 hubPid = hub->processId();
    const XWindow card = waitForHubCard(hubPid, 20000);
    QVERIFY2(card.viewable, "the hub's card did not show");
    const XWindow icon = waitForWindow(hubPid, suite::isHubTrayIcon, 15000);
    QVERIFY2(icon.viewable, "the hub's tray icon did not show");

    // 软件选项设置, the tray menu's first entry, and a change in 系统设置.
    suite::clickAt(icon.geometry.center(), 3);
    QTest::qWait(600);
    suite::pressKey(QStringLiteral("Down"));
    suite::pressKey(QStringLiteral("Return"));
    const XWindow settings = suite::waitForWindowNamed(hubPid, QStringLiteral("系统设置"), 10000);
    QVERIFY2(settings.viewable, "系统设置 did not open");
    suite::focusWindow(settings.id);
    suite::pressKey(QStringLiteral("x"));
    QTest::qWait(300);
    QVERIFY(clickCloseBox(settings));
    const XWindow question = waitForWindow(hubPid, [&](const XWindow &w) {
        return w.id != settings.id && w.id != card.id && w.geometry.width() > 100 && w.geometry.height() > 60
            && !suite::isHubTrayIcon(w);
    }, 10000);
    QVERIFY2(question.viewable, qPrintable("no question; windows: " + shownWindowTitles(hubPid)));

    // The card moved over the question, then through two rounds of its raising.
    const QRect asked = frameGeometry(question.id);
    xdotool({"windowmove", "--sync", topLevelOf(card.id), QString::number(asked.x() + 20),
             QString::number(asked.y() + 10)});
    QElapsedTimer watch;
    watch.start();
    int looks = 0;
    while (watch.elapsed() < 13000) {
        const QStringList order = stackingOrder();
        const int cardAt = stackIndex(order, card.id);
        const int questionAt = stackIndex(order, question.id);
        QVERIFY2(cardAt >= 0 && questionAt >= 0, qPrintable(order.join(' ')));
        if (questionAt < cardAt)
            saveScreenPicture(QStringLiteral("stacking-settings-question-under-card"));
        QVERIFY2(questionAt > cardAt,
                 qPrintable(QStringLiteral("the question under the card after %1 ms").arg(watch.elapsed())));
        ++looks;
        QTest::qWait(200);
    }
    QVERIFY(looks > 10);
    saveScreenPicture(QStringLiteral("stacking-settings-question"));
    // A click on the card: the window manager raises it (the hub does not
    // see the click, the question blocks it), and the hub puts it back
    // below the question.
    clickAt(card.id, QPoint(150, 300));
    QTest::qWait(1000);
    watch.restart();
    while (watch.elapsed() < 7000) {
        const QStringList order = stackingOrder();
        QVERIFY2(stackIndex(order, question.id) > stackIndex(order, card.id),
                 qPrintable(QStringLiteral("the question under the card %1 ms after a click on the card")
                                .arg(watch.elapsed() + 1000)));
        QTest::qWait(200);
    }

    // Still answered from the keyboard: 取消 keeps 系统设置 open.
    suite::focusWindow(question.id);
    suite::pressKey(QStringLiteral("Escape"));
    QTRY_VERIFY_WITH_TIMEOUT(!findWindow(hubPid, [&](const XWindow &w) { return w.id == question.id; }).viewable,
                             5000);
    QVERIFY(suite::hasWindowNamed(hubPid, QStringLiteral("系统设置")));
    QCOMPARE(hub->state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TstStackingE2e)
#include "tst_stacking_e2e.moc"
