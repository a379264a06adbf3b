// Under X: the hub's tray entry starts MosvelSnapshot; a whole-screen capture
// shows in its window and saves as files an outside reader opens.
#include "../../imaging/tests/traystart.h"

#include "snapshot/cutscreen.h"

#include "platform/sqldb.h"
#include "testing/e2e.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>

// Each case runs against a fresh temporary home that holds a shared database. init builds the home
// before the case, and cleanup closes every SQL connection and then drops the home. initTestCase
// is the gate for the whole class.
class TestSnapshotE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void trayStartsSnapshot();
    void captureShowsAndSaves();
private:
    std::unique_ptr<testing::TempHome> m_home;
};

void TestSnapshotE2E::initTestCase()
{
    // hasXDisplay also answers false when this QGuiApplication runs on a platform other than xcb,
    // so an offscreen run stops here as well as one with no DISPLAY.
    MOSVEL_E2E_REQUIRE(testing::hasXDisplay(), "needs an X display (scripts/test provides Xvfb with trayer)");
}

void TestSnapshotE2E::init()
{
    m_home = std::make_unique<testing::TempHome>();
    // The shared database is made anew for every case, so no case sees what an earlier case wrote.
    QVERIFY(m_home->makeSharedDatabase());
}

void TestSnapshotE2E::cleanup()
{
    // Connections are closed before the home is reset, so nothing still points into the temporary
    // directory when it goes.
    platform::sql::closeAllConnections();
    m_home.reset();
}

void TestSnapshotE2E::trayStartsSnapshot()
{
    QVERIFY2(QSystemTrayIcon::isSystemTrayAvailable(), "no notification area (trayer) on this display");
    platform::sql::closeAllConnections();
    QProcess hub;
    const qint64 pid = imagingtest::startFromTrayMenu(hub, QStringLiteral("屏幕快照"), QStringLiteral("MosvelSnapshot"));
    // The guard ends both the snapshot program and the hub on every way out of the case, including
    // an early return from a failed QVERIFY below.
    auto stop = qScopeGuard([&] {
        imagingtest::endProcess(pid);
        hub.terminate();
        hub.waitForFinished(5000);
    });
    // A zero pid means the tray menu started no MosvelSnapshot; the guard above still stops the
    // hub.
    QVERIFY2(pid, "the tray entry started no MosvelSnapshot");
    const testing::XWindow w = imagingtest::waitForWindow(
        pid, [](const testing::XWindow &x) { return x.name == QStringLiteral("屏幕快照"); }, 10000);
    QVERIFY2(w.viewable, "MosvelSnapshot showed no window");
    QTest::qWait(300);
    // Waiting 300 ms lets the window draw. More than four distinct colours tells a drawn window
    // from an empty one.
    QVERIFY(imagingtest::colourCount(imagingtest::windowPicture(w.id, QStringLiteral("snapshot-start"))) > 4);
}

void TestSnapshotE2E::captureShowsAndSaves()
{
    snapshot::CutScreen window;
    window.Form_Load();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // After the capture click, the window must hide at once and come back only once it holds a
    // picture.
    window.COM(2)->click();
    // Hidden while it captures, shown again with the picture.
    QVERIFY(window.isHidden());
    // The picture arrives later, so the check polls for up to 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(!window.picture().isNull(), 5000);
    QVERIFY(window.isVisible());
    // A whole-screen capture matches the primary screen's size.
    QCOMPARE(window.picture().size(), QGuiApplication::primaryScreen()->size());
    // A maximum above zero means the picture is wider than the scroll area's view, so it is shown
    // unscaled.
    QTRY_VERIFY(window.CON()->horizontalScrollBar()->maximum() > 0);
    QTest::qWait(300);
    imagingtest::windowPicture(QString::number(window.winId()), QStringLiteral("snapshot-after-capture"));

    QTemporaryDir dir;
    const QString jpg = dir.filePath("shot.jpg");
    const QString bmp = dir.filePath("shot.BMP");
    // The save takes its path from this lambda. The file's format follows the suffix, upper-case
    // ".BMP" included. On a 1024x768 screen, the reader must print "JPEG (1024, 768)" and then
    // "BMP (1024, 768)".
    window.askSaveName = [&] { return jpg; };
    window.COM(3)->click();
    window.askSaveName = [&] { return bmp; };
    window.COM(3)->click();
    const QByteArray out = testing::runPython(
        "import sys\nfrom PIL import Image\nfor p in sys.argv[1:]:\n    im = Image.open(p); print(im.format, im.size)\n",
        {jpg, bmp});
    const QSize s = window.picture().size();
    QCOMPARE(QString::fromUtf8(out).trimmed(), QStringLiteral("JPEG (%1, %2)\nBMP (%1, %2)").arg(s.width()).arg(s.height()));
    // "No" to the overwrite question keeps the old file.
    testing::MessageRecorder messages;
    messages.answers = {mosvel::MsgResult::No};
    const QDateTime before = QFileInfo(jpg).lastModified();
    window.askSaveName = [&] { return jpg; };
    // The short wait lets a rewrite show as a later modification time than the one kept.
    QTest::qWait(20);
    window.COM(3)->click();
    // value(0) yields an empty string when no message was recorded, so a missing question fails
    // the compare instead of reading past the list.
    QCOMPARE(messages.texts.value(0), QStringLiteral("文件“%1”已经存在，是否覆盖？").arg(jpg));
    QCOMPARE(QFileInfo(jpg).lastModified(), before);
    // A pipe, or a link to a device, at the name is refused as an open
    // refuses it, with no question, and stays as it was.
    for (const QString what : {QStringLiteral("pipe"), QStringLiteral("device")}) {
        const QString odd = testing::irregularChoice(what, dir.path(), what + QStringLiteral(".jpg"));
        // An empty path means no such node could be made in the directory, and the case fails.
        QVERIFY(!odd.isEmpty());
        const QString standing = testing::standingAt(odd);
        messages.clear();
        window.askSaveName = [&] { return odd; };
        QVERIFY(testing::returnsWithin(20000, [&] { window.COM(3)->click(); },
                                       what == QLatin1String("pipe") ? odd : dir.filePath("never")));
        QCOMPARE(messages.texts, QStringList{odd + QStringLiteral(" 不是普通文件，而是") + testing::irregularKindWord(what)
                                             + QStringLiteral("，不能读写。")});
        // The node at the name must be just as it was before the refused save.
        QCOMPARE(testing::standingAt(odd), standing);
    }
    // Clearing the view empties it; saving then says there is no picture
    // and asks for no file name.
    window.COM(4)->click();
    QVERIFY(window.Pic()->pixmap().isNull());
    messages.clear();
    bool asked = false;
    window.askSaveName = [&] {
        asked = true;
        return dir.filePath("nothing.jpg");
    };
    window.COM(3)->click();
    QCOMPARE(messages.texts, QStringList{QStringLiteral("没有可保存的图片，请先截图！")});
    QVERIFY(!asked);
    // With nothing to save, only the message appears, askSaveName is never called, and no file is
    // written.
    QVERIFY(!QFileInfo::exists(dir.filePath("nothing.jpg")));
}

QTEST_MAIN(TestSnapshotE2E)
#include "tst_snapshot_e2e.moc"
