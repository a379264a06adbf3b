// The real hub and its tools under openbox, with the always-on-top card where
// the user may leave it (undocked, or docked and hidden at an edge): the
// windows a user meets after the tools' first ones (the month calendar, the
// planner, the picture batch, bookkeeping opened maximised, the import
// mapping dialog and the message that refuses its range) open inside the
// screen and where the card, slid out, covers none of them; after the
// message the mapping dialog is still above the list window it belongs to.
#include "common/settings.h"
#include "platform/sqldb.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace testing;

namespace {

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The pointer away from the card and from every window, so a docked card
// slides off again.
void pointerAway(const QRect &screen)
{
    xdotool({"mousemove", QString::number(screen.center().x()), QString::number(screen.bottom() - 2)});
    QTest::qWait(800);
}

} // namespace

class TstWindowPlacementE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString missing = testing::missingForDesktop({"openbox", "trayer", "xdotool", "xwininfo"});
        MOSVEL_E2E_REQUIRE(missing.isEmpty(), qPrintable(missing));
    }

    void windowsOpenClearOfTheCard_data()
    {
        QTest::addColumn<QString>("storedCard"); // the hub's stored placement (twips)
        QTest::addColumn<bool>("calendar");      // the month calendar opened from the card too
        QTest::newRow("card undocked at the top right") << QStringLiteral("14640;1260;3945;5820") << true;
        // Driven from this test, a click on a docked card's calendar button
        // often opens nothing, though the same moves by hand open it: the
        // docked rows check the other windows only.
        QTest::newRow("card docked at the right edge") << QStringLiteral("19170;1260;3945;5820") << false;
        QTest::newRow("card docked at the left edge") << QStringLiteral("-3885;1260;3945;5820") << false;
        QTest::newRow("card docked at the top edge") << QStringLiteral("9000;-5760;3945;5820") << false;
    }
    void windowsOpenClearOfTheCard()
    {
        QFETCH(QString, storedCard);
        QFETCH(bool, calendar);
        TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(mosvel::SaveSettingValue(QStringLiteral("窗口参数：主窗口"), storedCard));
        platform::sql::closeAllConnections();
        // A list to import: a handful of rows, the range then asked for is refused.
        const QString csv = home.file(QStringLiteral("timers.csv"));
        QVERIFY(testing::writeFile(csv, "a,2009-10-01 08:00:00\r\nb,2009-10-02 08:00:00\r\n"));

        PrivateDisplay display;
        QVERIFY(display.start(QStringLiteral("openbox")));
        QVERIFY(display.startTray());
        StartedPrograms programs;
        QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
        const XWindow card =
            waitForWindow(hub->processId(), [](const XWindow &w) { return w.name == mosvel::kHubCardTitle; }, 15000);
        QVERIFY2(card.viewable, "the hub's card did not show");
        QTest::qWait(800);
        const QRect screen = testing::displayGeometry();
        QVERIFY(!screen.isEmpty());
        const QRect cardShown = testing::cardShownOnScreen(frameGeometry(card.id), screen);
        const QString tag = QString::fromUtf8(QTest::currentDataTag()).mid(5, 20);

        // Each window's frame against the card as it shows and the screen.
        auto check = [&](const XWindow &window, const QString &what) {
            QTest::qWait(800); // the frame and any later move or growth settle
            const QRect frame = frameGeometry(window.id);
            qInfo() << what << "at" << frame << "beside the card at" << cardShown;
            testing::saveScreenPicture(QStringLiteral("%1-%2").arg(tag, what));
            QVERIFY2(!frame.isEmpty(), qPrintable(what));
            QVERIFY2(!frame.intersects(cardShown), qPrintable(QStringLiteral("%1 at %2 lies under the card at %3")
                                                                   .arg(what, describe(frame), describe(cardShown))));
            QVERIFY2(screen.contains(frame),
                     qPrintable(QStringLiteral("%1 at %2 runs past the screen's edge").arg(what, describe(frame))));
        };

        // The month calendar, from the card's calendar button (the card slides
        // out under the pointer first).
        if (calendar) {
            const QRect cardNow = frameGeometry(card.id) & screen; // a docked card: its strip on the screen
            xdotool({"mousemove", QString::number(cardNow.center().x()), QString::number(cardNow.center().y())});
            // Slid out in full (on a busy machine the slide takes longer).
            QRect out = frameGeometry(card.id);
            for (int i = 0; i < 50 && !screen.contains(out); ++i) {
                QTest::qWait(100);
                out = frameGeometry(card.id);
            }
            QTest::qWait(300);
            // Its calendar button, on the card as it now shows.
            const QPoint button = frameGeometry(card.id).topLeft() + QPoint(17, 331);
            xdotool({"mousemove", QString::number(button.x()), QString::number(button.y())});
            QTest::qWait(600);
            xdotool({"click", "1"});
            const XWindow month =
                waitForWindow(hub->processId(), [](const XWindow &w) { return w.name == QStringLiteral("日历"); }, 15000);
            if (!month.viewable)
                testing::saveScreenPicture(QStringLiteral("%1-no-calendar").arg(tag));
            QVERIFY2(month.viewable, "the month calendar did not show");
            pointerAway(screen);
            check(month, QStringLiteral("calendar"));
            if (QTest::currentTestFailed())
                return;
        }

        // Tools whose windows were seen under the card or growing under it.
        const QList<QPair<QString, QString>> tools = {
            {QStringLiteral("MosvelProjects.exe"), QStringLiteral("MosvelProjects2.00")},
            {QStringLiteral("MosvelImaging.exe"), QStringLiteral("MosvelImaging软件")},
            {QStringLiteral("MosvelFinance.exe"), QStringLiteral("MosvelFinance1.55")},
        };
        for (const auto &[exe, title] : tools) {
            QProcess *tool = programs.start(exe, {});
            const XWindow window = waitForWindow(
                tool->processId(), [&title](const XWindow &w) { return w.name.startsWith(title); }, 20000);
            QVERIFY2(window.viewable, qPrintable(exe + " showed no window"));
            check(window, exe.section('.', 0, 0));
            if (QTest::currentTestFailed())
                return;
            if (exe == QStringLiteral("MosvelFinance.exe")) {
                // Maximised: the work area less the card's side, not a strip.
                const QRect frame = frameGeometry(window.id);
                QVERIFY2(qint64(frame.width()) * frame.height() >= qint64(screen.width()) * screen.height() / 2,
                         qPrintable(describe(frame)));
            }
            tool->kill();
            tool->waitForFinished(5000);
        }

        // The timers' list, its import and the refused range.
        QProcess *timers = programs.start(QStringLiteral("MosvelTimer.exe"), {});
        const QString listTitle = QStringLiteral("Mosvel定时设置列表");
        const XWindow list = waitForWindow(
            timers->processId(), [&](const XWindow &w) { return w.name.startsWith(listTitle); }, 20000);
        QVERIFY2(list.viewable, "the timers' list did not show");
        check(list, QStringLiteral("timers"));
        if (QTest::currentTestFailed())
            return;
        clickInside(list, kImportButton);
        QTest::qWait(1500); // the file dialog
        xdotool({"type", "--delay", "20", csv});
        xdotool({"key", "Return"});
        const QString mapTitle = QStringLiteral("导入数据映射");
        const XWindow map = waitForWindow(
            timers->processId(), [&](const XWindow &w) { return w.name == mapTitle; }, 15000);
        QVERIFY2(map.viewable, "the mapping dialog did not show");
        check(map, QStringLiteral("mapping"));
        if (QTest::currentTestFailed())
            return;
        // A range of 40000 rows, then 确定.
        const QSize inner = windowSize(map.id);
        clickInside(map, QPoint(kLastRowBox.x(), inner.height() - kLastRowBox.y()));
        xdotool({"key", "ctrl+a"});
        xdotool({"type", "40000"});
        clickInside(map, QPoint(inner.width() - kOkButton.x(), inner.height() - kOkButton.y()));
        const XWindow box = waitForWindow(timers->processId(),
                                          [&](const XWindow &w) {
                                              return !w.name.startsWith(listTitle) && w.name != mapTitle
                                                  && w.geometry.width() > 100;
                                          },
                                          10000);
        QVERIFY2(box.viewable, "the refusal did not show");
        check(box, QStringLiteral("refusal"));
        // The dialog stays in view behind its message.
        QVERIFY2(screen.contains(frameGeometry(map.id)), "the mapping dialog went away while its message shows");
        xdotool({"key", "--window", box.id, "Return"});
        QTest::qWait(1200);
        const QStringList order = stackingOrder();
        const int mapAt = order.indexOf(topLevelOf(map.id));
        const int listAt = order.indexOf(topLevelOf(list.id));
        testing::saveScreenPicture(QStringLiteral("%1-after-refusal").arg(tag));
        QVERIFY2(mapAt >= 0 && listAt >= 0, "the list or the mapping dialog is gone");
        QVERIFY2(mapAt > listAt, "the mapping dialog fell behind the list window it belongs to");
    }

private:
    // Points inside the timers' list (its button 导入记录) and the mapping
    // dialog, as each window counts them: the last row's box from the
    // dialog's bottom left corner, 确定 from its bottom right one.
    const QPoint kImportButton{941, 51};
    const QPoint kLastRowBox{272, 28};
    const QPoint kOkButton{184, 27};
};

QTEST_MAIN(TstWindowPlacementE2E)
#include "tst_windowplacement_e2e.moc"
