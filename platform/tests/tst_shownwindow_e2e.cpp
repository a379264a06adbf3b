// The search for a shown window by its title, on a display of its own with
// a window manager framing the windows: what the placement of every window
// asks for the hub's card as the window opens.
#include "platform/screencapture.h"
#include "testing/e2e.h"

#include <QApplication>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <vector>

class TestShownWindow : public QObject {
    Q_OBJECT
private slots:
    // Each row opens windows (title, shown or not) in order and looks for a
    // title: the first shown window with it is found at its place on the
    // screen, a window not shown never is.
    void findsTheShownWindowWithTheTitle_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<bool>>("shown");
        QTest::addColumn<QString>("sought");
        QTest::addColumn<int>("expected");   // index of the window found, -1 for none
        QTest::newRow("shown") << QStringList{"名片"} << QList<bool>{true} << "名片" << 0;
        QTest::newRow("never shown") << QStringList{"名片"} << QList<bool>{false} << "名片" << -1;
        QTest::newRow("hidden one before a shown one")
            << QStringList{"名片", "名片"} << QList<bool>{false, true} << "名片" << 1;
        QTest::newRow("among others") << QStringList{"甲", "名片", "乙"} << QList<bool>{true, true, true} << "名片"
                                      << 1;
        QTest::newRow("title of no window") << QStringList{"甲", "乙"} << QList<bool>{true, true} << "名片" << -1;
    }
    void findsTheShownWindowWithTheTitle()
    {
        QFETCH(QStringList, titles);
        QFETCH(QList<bool>, shown);
        QFETCH(QString, sought);
        QFETCH(int, expected);
        std::vector<std::unique_ptr<QWidget>> windows;
        for (int i = 0; i < titles.size(); ++i) {
            auto w = std::make_unique<QWidget>();
            w->setWindowTitle(titles.at(i));
            w->setGeometry(100 + 150 * i, 120 + 40 * i, 200, 120);
            w->winId();
            if (shown.at(i)) {
                w->show();
                QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            }
            windows.push_back(std::move(w));
        }
        // The window manager frames a window a moment after it shows.
        QTest::qWait(300);
        const QRect found = platform::shownWindowWithTitle(sought);
        if (expected < 0) {
            QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("found %1,%2").arg(found.x()).arg(found.y())));
            return;
        }
        const QRect place = platform::windowOnScreen(windows.at(expected)->winId());
        QVERIFY(!place.isEmpty());
        QCOMPARE(found, place);
    }
};

int main(int argc, char *argv[])
{
    testing::PrivateDisplay display;
    if (!display.start(QStringLiteral("openbox"))) {
        std::printf("no display with a window manager: %s\n", qPrintable(display.problem()));
        return 77;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestShownWindow t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_shownwindow_e2e.moc"
