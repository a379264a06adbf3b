// The snapshot window on the offscreen platform against a fake screen: a
// capture that takes nothing leaves no picture to see or to save.
#include "snapshot/cutscreen.h"

#include "common/captureframe.h"
#include "platform/screencapture.h"
#include "platform/sqldb.h"
#include "testing/testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One monitor of 64 x 48 pixels with a known pattern and a window in front.
struct FakeScreen : platform::ScreenSource {
    QImage screen;
    QRect front{10, 5, 20, 12};
    FakeScreen()
    {
        // Each pixel gets its own colour, qRgb(x * 3, y * 5, 77). The far corner (63, 47) gives
        // 189 and 235, both within a byte.
        screen = QImage(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                screen.setPixel(x, y, qRgb(x * 3, y * 5, 77));
    }
    bool available(QString *) const override { return true; }
    QRect screenRect() const override { return screen.rect(); }
    QRect desktop() const override { return screen.rect(); }
    // Every capture is cut from the one pattern image, so a whole-screen capture equals screen
    // itself.
    QImage grab(const QRect &r) override { return screen.copy(r); }
    // The window in front is whatever front holds at the time; the test moves it off the screen.
    QRect foregroundWindow() override { return front; }
    QPoint cursorPosition() override { return {}; }
    QImage cursorImage(QPoint *) override { return QImage(); }
};

} // namespace

class TestCutScreen : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void failedCaptureLeavesNoPicture_data();
    void failedCaptureLeavesNoPicture();

private:
    std::unique_ptr<testing::TempHome> m_home;
    std::unique_ptr<testing::MessageRecorder> m_messages;
    // Lives as long as the test object. init installs it as the screen source, and cleanup removes
    // it first.
    FakeScreen m_screen;
};

void TestCutScreen::init()
{
    m_home = std::make_unique<testing::TempHome>();
    QVERIFY(m_home->makeSharedDatabase());
    m_messages = std::make_unique<testing::MessageRecorder>();
    platform::setScreenSource(&m_screen);
}

void TestCutScreen::cleanup()
{
    platform::setScreenSource(nullptr);
    m_messages.reset();
    platform::sql::closeAllConnections();
    m_home.reset();
}

void TestCutScreen::failedCaptureLeavesNoPicture_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("message");
    // button 0 captures the window in front and button 1 the area. message is the single notice
    // each must show.
    QTest::newRow("window beyond the screen") << 0 << "当前窗口不在屏幕上，无法截取。";
    QTest::newRow("area off the screen") << 1 << "截取的区域是空的，或者不在屏幕上。";
}

// After "当前窗口不在屏幕上" or "截取的区域是空的" the preview is empty
// and 保存图片 says there is nothing to save, asking for no file name.
void TestCutScreen::failedCaptureLeavesNoPicture()
{
    QFETCH(int, button);
    QFETCH(QString, message);
    snapshot::CutScreen window;
    window.Form_Load();
    window.show();
    // A whole-screen capture comes first, so the failing capture has a picture to clear.
    window.COM(2)->click();
    QTRY_VERIFY(!window.picture().isNull());
    QCOMPARE(window.picture(), m_screen.screen);
    QVERIFY(!window.Pic()->pixmap().isNull());

    // Beyond the 64-pixel-wide screen, so capturing the window in front finds nothing on screen.
    m_screen.front = QRect(100, 5, 20, 12);
    window.COM(button)->click();
    if (button == 1) {
        // The frame stands beyond the small screen.
        imaging::CaptureFrame *frame = window.captureFrame();
        QVERIFY(frame);
        QTRY_VERIFY(frame->isVisible());
        // (200, 200) is wholly outside the 64 x 48 screen. The double-click near the middle then
        // takes an area with nothing in it.
        frame->move(200, 200);
        QTest::mouseDClick(frame, Qt::LeftButton, {}, QPoint(frame->width() / 2 + 10, frame->height() / 2 + 10));
    }
    // Exactly one message, and no other.
    QTRY_COMPARE(m_messages->texts, QStringList{message});
    QVERIFY(window.isVisible());
    QVERIFY(window.picture().isNull());
    QVERIFY(window.Pic()->pixmap().isNull());
    // With no picture left, the preview has nothing to scroll.
    QCOMPARE(window.CON()->horizontalScrollBar()->maximum(), 0);

    m_messages->clear();
    QTemporaryDir dir;
    bool asked = false;
    // Stands in for the save dialog. asked shows whether saving ever asked for a name.
    window.askSaveName = [&] {
        asked = true;
        return dir.filePath("shot.bmp");
    };
    window.COM(3)->click();
    QCOMPARE(m_messages->texts, QStringList{QStringLiteral("没有可保存的图片，请先截图！")});
    // With no picture, saving stops at the notice, before any file name is asked for or written.
    QVERIFY(!asked);
    QVERIFY(!QFileInfo::exists(dir.filePath("shot.bmp")));
}

QTEST_MAIN(TestCutScreen)
#include "tst_cutscreen.moc"
