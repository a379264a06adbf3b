// Under X: the hub's tray entry starts MosvelImaging and its four cards draw;
// every setting shows at the window's opening size.
#include "traystart.h"

#include "imaging/mainwindow.h"
#include "imaging/preview.h"

#include "platform/sqldb.h"
#include "testing/e2e.h"

#include <QGuiApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QWidget>

// Two end-to-end checks of MosvelImaging. Each test gets a fresh temporary home with a shared
// database, made in init and removed in cleanup.
class TestImagingE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void trayStartsImaging();
    void settingsFitOpeningSize();
private:
    std::unique_ptr<testing::TempHome> m_home;
};

void TestImagingE2E::initTestCase()
{
    MOSVEL_E2E_REQUIRE(testing::hasXDisplay(), "needs an X display (scripts/test provides Xvfb with trayer)");
}

void TestImagingE2E::init()
{
    m_home = std::make_unique<testing::TempHome>();
    QVERIFY(m_home->makeSharedDatabase());
}

void TestImagingE2E::cleanup()
{
    // Connections are closed first, while the home their database lives in still exists.
    platform::sql::closeAllConnections();
    m_home.reset();
}

void TestImagingE2E::trayStartsImaging()
{
    QVERIFY2(QSystemTrayIcon::isSystemTrayAvailable(), "no notification area (trayer) on this display");
    platform::sql::closeAllConnections();
    QProcess hub;
    const qint64 pid = imagingtest::startFromTrayMenu(hub, QStringLiteral("图像批量处理"), QStringLiteral("MosvelImaging"));
    // The guard runs on every return, including a failed check, so the imaging process and the hub
    // are always ended. It waits up to 5000 ms for the hub.
    auto stop = qScopeGuard([&] {
        imagingtest::endProcess(pid);
        hub.terminate();
        hub.waitForFinished(5000);
    });
    // A pid of 0 means the tray entry started nothing.
    QVERIFY2(pid, "the tray entry started no MosvelImaging");
    // Waits up to 10000 ms for a window of that process bearing this exact title.
    const testing::XWindow w = imagingtest::waitForWindow(
        pid, [](const testing::XWindow &x) { return x.name == QStringLiteral("MosvelImaging软件"); }, 10000);
    QVERIFY2(w.viewable, "MosvelImaging showed no window");
    // The window is raised and focused so that the ctrl+Tab keystrokes below reach it.
    testing::xdotool({"windowraise", w.id});
    testing::xdotool({"windowfocus", w.id});
    QTest::qWait(300);
    // Card 0 is shot as opened; each later card is reached by one ctrl+Tab and 600 ms of drawing.
    // A shot of eight colours or fewer counts as empty.
    for (int tab = 0; tab < 4; ++tab) {
        if (tab > 0) {
            testing::xdotool({"key", "--window", w.id, "ctrl+Tab"});
            QTest::qWait(600);
        }
        const QImage shot = imagingtest::windowPicture(w.id, QStringLiteral("imaging-tab%1").arg(tab));
        QVERIFY2(!shot.isNull(), "no picture of the window");
        QVERIFY2(imagingtest::colourCount(shot) > 8, qPrintable(QStringLiteral("card %1 looks empty").arg(tab)));
    }
}

void TestImagingE2E::settingsFitOpeningSize()
{
    // On a 1280 x 1024 screen every batch and watermark setting shows at the
    // window's opening size, without scrolling.
    imaging::MainWindow window;
    window.Form_Load();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.SST()->setCurrentIndex(1);
    QTest::qWait(300);
    QScrollArea *settings = nullptr;
    // Every scroll area other than a PreviewView is a candidate; the last one found is kept.
    for (QScrollArea *a : window.findChildren<QScrollArea *>())
        if (!qobject_cast<imaging::PreviewView *>(a))
            settings = a;
    QVERIFY(settings);
    // A maximum of 0 means nothing to scroll. On failure the text reads, for example, "700 of 820
    // pixels shown".
    QVERIFY2(settings->verticalScrollBar()->maximum() == 0,
             qPrintable(QStringLiteral("%1 of %2 pixels shown")
                            .arg(settings->viewport()->height())
                            .arg(settings->widget()->sizeHint().height())));
    QVERIFY(window.frameGeometry().bottom() < QGuiApplication::primaryScreen()->geometry().bottom());
    imagingtest::windowPicture(QString::number(window.winId()), QStringLiteral("imaging-settings-opening-size"));
}

QTEST_MAIN(TestImagingE2E)
#include "tst_imaging_e2e.moc"
