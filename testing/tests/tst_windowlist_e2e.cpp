// The window listing the end-to-end tests read everything through: a window
// of one program is listed however busily other windows of the display come
// and go meanwhile (a dialog closing while a test notes the windows it knows).
#include "testing/e2e.h"

#include <QProcess>
#include <QtTest>

#include <xcb/xcb.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace testing;

namespace {

// Windows made and destroyed in a tight loop on the display until told to stop.
class WindowChurn {
public:
    explicit WindowChurn(const QByteArray &display)
        : m_thread([this, display] { churn(display); })
    {
    }
    ~WindowChurn()
    {
        stop();
    }
    // Stops the loop; how many windows it made and destroyed.
    int stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_made;
    }

private:
    void churn(const QByteArray &display)
    {
        xcb_connection_t *c = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return;
        }
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        // A ring of windows, the oldest replaced by a new one at each step:
        // a listing finds many, and some of them go while it looks.
        std::vector<xcb_window_t> ring(200, XCB_WINDOW_NONE);
        for (size_t next = 0; !m_stop; next = (next + 1) % ring.size()) {
            if (ring[next] != XCB_WINDOW_NONE)
                xcb_destroy_window(c, ring[next]);
            ring[next] = xcb_generate_id(c);
            ++m_made;
            xcb_create_window(c, XCB_COPY_FROM_PARENT, ring[next], screen->root, 0, 0, 50, 50, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            xcb_map_window(c, ring[next]);
            if (next % 10 == 0)
                waitForServer(c);
        }
        xcb_disconnect(c);
    }
    // Returns once the server has carried out what was sent before.
    static void waitForServer(xcb_connection_t *c)
    {
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_made{0};
    std::thread m_thread;
};

} // namespace

class TestWindowListE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString missing = missingForDesktop({"xdotool", "xwininfo"});
        MOSVEL_E2E_REQUIRE(missing.isEmpty(), qPrintable(missing));
    }

    void windowListedWhileOthersComeAndGo()
    {
        PrivateDisplay display;
        QVERIFY(display.start(QString()));
        QProcess program;
        program.start(QStringLiteral(COLOURWINDOW_PATH), {"40", "40", "200", "120", "kept"});
        QVERIFY(program.waitForStarted());
        QVERIFY(program.waitForReadyRead(20000)); // its id, once it has drawn itself
        const QString id = QString::number(QString::fromLatin1(program.readLine().trimmed()).toUInt(nullptr, 16));
        const auto listed = [&] {
            for (const XWindow &w : windowsOf(program.processId()))
                if (w.id == id && w.viewable)
                    return true;
            return false;
        };
        QVERIFY(listed());

        WindowChurn churn(display.name().toLocal8Bit());
        int missed = 0;
        for (int i = 0; i < 200; ++i)
            missed += !listed();
        QVERIFY2(churn.stop() > 1000, "no windows came and went meanwhile");
        QCOMPARE(missed, 0);
        program.kill();
        program.waitForFinished();
    }
};

QTEST_MAIN(TestWindowListE2E)
#include "tst_windowlist_e2e.moc"
