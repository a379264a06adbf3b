// The real hub and its tools under openbox: the hub's card stands where the
// hub places it on every start, and each tool's first window opens where the
// always-on-top card does not cover it, with the card where the hub first
// puts it and with the card docked (hidden) at a screen edge, where it slides
// out when the pointer touches it.
#include "common/settings.h"
#include "platform/sqldb.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace testing;

namespace {

// Each tool's program and the start of its main window's title.
const QMap<QString, QString> &toolTitles()
{
    static const QMap<QString, QString> titles{
        {QStringLiteral("MosvelWorklog.exe"), QStringLiteral("工作安排")},
        {QStringLiteral("MosvelTimer.exe"), QStringLiteral("Mosvel定时设置列表")},
        {QStringLiteral("MosvelContacts.exe"), QStringLiteral("Mosvel通讯录编辑")},
        {QStringLiteral("MosvelNotes.exe"), QStringLiteral("便笺")},
        {QStringLiteral("MosvelProjects.exe"), QStringLiteral("MosvelProjects2.00")},
        {QStringLiteral("MosvelImaging.exe"), QStringLiteral("MosvelImaging软件")},
        {QStringLiteral("MosvelSnapshot.exe"), QStringLiteral("屏幕快照")},
        {QStringLiteral("MosvelLookup.exe"), QStringLiteral("Mosvelzev")},
        {QStringLiteral("MosvelRename.exe"), QStringLiteral("文件名批量修改")},
    };
    return titles;
}

} // namespace

class TstToolPlacementE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString missing = testing::missingForDesktop({"openbox", "trayer", "xdotool", "xwininfo"});
        MOSVEL_E2E_REQUIRE(missing.isEmpty(), qPrintable(missing));
    }

    void cardStandsWherePlacedOnEveryStart_data()
    {
        QTest::addColumn<QString>("storedCard"); // the hub's stored placement, "" for its first start
        QTest::addColumn<QPoint>("expected");    // the card's top left; x < 0 counts from the right edge
        // First start: 40 px left of the screen's last column, 60 px down.
        QTest::newRow("first start") << QString() << QPoint(-40, 60);
        QTest::newRow("stored near the top right") << QStringLiteral("14640;1260;3945;5820") << QPoint(976, 84);
        QTest::newRow("stored in the middle") << QStringLiteral("6000;4500;3945;5820") << QPoint(400, 300);
    }
    // The window manager frames the card while the hub starts; whatever
    // position the hub reads in that moment, the card must stand where it
    // was placed, not docked and hidden in the top left corner. The moment
    // varies from start to start, so the hub is started several times.
    void cardStandsWherePlacedOnEveryStart()
    {
        QFETCH(QString, storedCard);
        QFETCH(QPoint, expected);
        PrivateDisplay display;
        QVERIFY(display.start(QStringLiteral("openbox")));
        QVERIFY(display.startTray());
        const QRect screen = testing::displayGeometry();
        QVERIFY(!screen.isEmpty());

        for (int start = 1; start <= 6; ++start) {
            TempHome home;
            QVERIFY(home.makeSharedDatabase());
            if (!storedCard.isEmpty())
                QVERIFY(mosvel::SaveSettingValue(QStringLiteral("窗口参数：主窗口"), storedCard));
            platform::sql::closeAllConnections();
            StartedPrograms programs;
            QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
            const XWindow card = waitForHubCard(hub->processId(), 15000);
            QVERIFY2(card.viewable, "the hub's card did not show");
            QTest::qWait(1200); // a docking slide would be well under way
            const QRect frame = frameGeometry(card.id);
            QVERIFY(!frame.isEmpty());
            const QPoint want(expected.x() < 0 ? screen.right() - frame.width() + expected.x() : expected.x(),
                              expected.y());
            if (frame.topLeft() != want)
                testing::saveScreenPicture(QStringLiteral("card-%1-start%2").arg(QString::fromUtf8(QTest::currentDataTag())).arg(start));
            QVERIFY2(frame.topLeft() == want,
                     qPrintable(QStringLiteral("start %1: the card stands at %2,%3 instead of %4,%5")
                                    .arg(start).arg(frame.x()).arg(frame.y()).arg(want.x()).arg(want.y())));
            QVERIFY(screen.contains(frame));
        }
    }

    void toolsOpenClearOfTheCard_data()
    {
        QTest::addColumn<QString>("storedCard"); // the hub's stored placement, "" for its first start
        QTest::addColumn<QStringList>("tools");
        QTest::newRow("card at the top right, as on the hub's first start")
            << QStringLiteral("14640;1260;3945;5820") << toolTitles().keys();
        QTest::newRow("hub's first start")
            << QString() << QStringList{"MosvelContacts.exe", "MosvelTimer.exe", "MosvelImaging.exe"};
        QTest::newRow("card docked at the right edge")
            << QStringLiteral("19170;1260;3945;5820")
            << QStringList{"MosvelProjects.exe", "MosvelWorklog.exe", "MosvelSnapshot.exe"};
        QTest::newRow("card docked at the top edge")
            << QStringLiteral("9000;-5760;3945;5820")
            << QStringList{"MosvelNotes.exe", "MosvelLookup.exe", "MosvelRename.exe"};
    }
    void toolsOpenClearOfTheCard()
    {
        QFETCH(QString, storedCard);
        QFETCH(QStringList, tools);
        TempHome home;
        QVERIFY(home.makeSharedDatabase());
        if (!storedCard.isEmpty())
            QVERIFY(mosvel::SaveSettingValue(QStringLiteral("窗口参数：主窗口"), storedCard));
        platform::sql::closeAllConnections();

        PrivateDisplay display;
        QVERIFY(display.start(QStringLiteral("openbox")));
        QVERIFY(display.startTray());
        StartedPrograms programs;
        QProcess *hub = programs.start(QStringLiteral("MosvelAssistant.exe"), {});
        const XWindow card = waitForHubCard(hub->processId(), 15000);
        QVERIFY2(card.viewable, "the hub's card did not show");
        const QRect screen = testing::displayGeometry();
        QVERIFY(!screen.isEmpty());
        // Once the card has stopped sliding to its docked place.
        const QRect cardShown = testing::cardShownOnScreen(settledFrameGeometry(card.id), screen);

        for (const QString &exe : tools) {
            const QString title = toolTitles().value(exe);
            QProcess *tool = programs.start(exe, {});
            const XWindow window =
                waitForWindow(tool->processId(), [&](const XWindow &w) { return w.name.startsWith(title); }, 20000);
            QVERIFY2(window.viewable, qPrintable(exe + " showed no window"));
            QTest::qWait(800); // the window manager's frame and any later move settle
            const QRect frame = frameGeometry(window.id);
            qInfo() << exe << "opens at" << frame << "beside the card at" << cardShown;
            testing::saveScreenPicture(QStringLiteral("%1-%2").arg(QString::fromUtf8(QTest::currentDataTag()).left(24), title));
            QVERIFY2(!frame.isEmpty(), qPrintable(exe));
            QVERIFY2(!frame.intersects(cardShown),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 lies under the card at %6,%7 %8x%9")
                                    .arg(exe).arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                                    .arg(cardShown.x()).arg(cardShown.y()).arg(cardShown.width())
                                    .arg(cardShown.height())));
            QVERIFY2(screen.contains(frame), qPrintable(exe + " opens partly off the screen"));
            tool->kill();
            tool->waitForFinished(5000);
        }
    }
};

QTEST_MAIN(TstToolPlacementE2E)
#include "tst_toolplacement_e2e.moc"
