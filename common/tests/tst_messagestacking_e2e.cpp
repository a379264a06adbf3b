// A question of a program under openbox: made while a window of its
// program is kept on top, it is kept on top too (no window of its program
// covers it); once that window has gone it is an ordinary window again,
// kept above the window it belongs to and below another program's window
// that comes to the front.
#include "testing/e2e.h"

#include <QtTest>

using namespace testing;

namespace {

QString netWmState(const QString &window)
{
    return programOutput(QStringLiteral("xprop"), {"-id", window, "_NET_WM_STATE"});
}

bool keptOnTop(const QString &window)
{
    return netWmState(window).contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
}

XWindow named(const QProcess &p, const QString &name, int timeoutMs)
{
    return waitForWindow(p.processId(), [&](const XWindow &w) { return w.name == name; }, timeoutMs);
}

} // namespace

class TstMessageStackingE2e : public QObject
{
    Q_OBJECT
private slots:
    void questionFollowsWindowsKeptOnTop()
    {
        const QString missing = missingForDesktop({"openbox", "xdotool", "xwininfo", "xprop"});
        MOSVEL_E2E_REQUIRE(missing.isEmpty(), qPrintable(missing));
        PrivateDisplay display;
        QVERIFY2(display.start(QStringLiteral("openbox"), QSize(1280, 1024)), qPrintable(display.problem()));
        QProcess asking;
        asking.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        asking.start(QStringLiteral(PROBE_PATH), {"question-beside-top", "3000"});
        QVERIFY(asking.waitForStarted());
        const XWindow main = named(asking, QStringLiteral("probe-main"), 10000);
        const XWindow top = named(asking, QStringLiteral("probe-top"), 10000);
        const XWindow question = named(asking, QStringLiteral("probe-question"), 10000);
        QVERIFY(main.viewable && top.viewable && question.viewable);

        // While the window kept on top shows, the question is kept on top too.
        QVERIFY2(keptOnTop(question.id), qPrintable(netWmState(question.id)));
        QVERIFY(stackingOrder().indexOf(topLevelOf(question.id)) > stackingOrder().indexOf(topLevelOf(top.id)));

        // That window goes: the question is an ordinary window again.
        QTRY_VERIFY_WITH_TIMEOUT(!findWindow(asking.processId(), [&](const XWindow &w) { return w.id == top.id; })
                                      .viewable,
                                 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(!keptOnTop(question.id), qPrintable(netWmState(question.id)), 5000);

        // Another program's window that comes to the front covers it; the
        // question stays above its own program's window.
        QProcess other;
        other.start(QStringLiteral(PROBE_PATH), {"plain-window", "150", "150", "600", "500"});
        QVERIFY(other.waitForStarted());
        const XWindow plain = named(other, QStringLiteral("probe-plain"), 10000);
        QVERIFY(plain.viewable);
        xdotool({"windowactivate", "--sync", plain.id});
        QTest::qWait(500);
        const QStringList order = stackingOrder();
        saveScreenPicture(QStringLiteral("question-after-top-window-went"));
        const int questionAt = order.indexOf(topLevelOf(question.id));
        QVERIFY2(order.indexOf(topLevelOf(plain.id)) > questionAt,
                 "the question floats above another program's window");
        QVERIFY2(questionAt > order.indexOf(topLevelOf(main.id)), "the question went under its own window");

        // Still answered: 否 ends the probe.
        xdotool({"windowactivate", "--sync", question.id});
        xdotool({"key", "alt+n"});
        QVERIFY(waitForEnd(&asking, 10000));
        other.kill();
        other.waitForFinished();
    }
};

MOSVEL_E2E_WIDGETS_MAIN(TstMessageStackingE2e)
#include "tst_messagestacking_e2e.moc"
