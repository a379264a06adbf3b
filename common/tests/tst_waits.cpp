// Waiting with the events running: a few passes of them, or until a window
// of a title has gone.

#include "common/waits.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <ctime>

using namespace mosvel;

class TstWaits : public QObject
{
    Q_OBJECT
private slots:
    void delayPasses_data()
    {
        QTest::addColumn<int>("passes");
        QTest::addColumn<bool>("exitSet");
        QTest::addColumn<bool>("eventRan");
        QTest::newRow("zero runs one pass") << 0 << false << true;
        QTest::newRow("negative runs none") << -1 << false << false;
        QTest::newRow("exit flag gives up") << 2000 << true << false;
    }

    void delayPasses()
    {
        QFETCH(int, passes);
        QFETCH(bool, exitSet);
        QFETCH(bool, eventRan);
        bool exitFlag = exitSet;
        SetDelayExitFlag(&exitFlag);
        bool ran = false;
        QMetaObject::invokeMethod(this, [&] { ran = true; }, Qt::QueuedConnection);
        Delay(passes);
        QCOMPARE(ran, eventRan);
        QCoreApplication::processEvents();
        SetDelayExitFlag(nullptr);
    }

    void isFormOpenComparesExactly()
    {
        QWidget w;
        w.setWindowTitle("便笺");
        QVERIFY(IsFormOpen("便笺"));
        QWidget hidden;
        hidden.setWindowTitle("Mosvel通讯录编辑");
        QVERIFY(IsFormOpen("Mosvel通讯录编辑")); // loaded, not shown
        QVERIFY(!IsFormOpen("mosvel通讯录编辑"));
        QVERIFY(!IsFormOpen("便"));
    }

    void waitWhileFormOpenReturnsWhenItCloses()
    {
        auto *w = new QWidget;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowTitle("导入数据映射");
        w->show();
        QTimer::singleShot(50, w, &QWidget::close);
        WaitWhileFormOpen("导入数据映射");
        QVERIFY(!IsFormOpen("导入数据映射"));
    }

    // The wait sleeps in the event loop: over a second with the window
    // open the process uses a small share of one second of processor time
    // (a wait that polls uses all of it), and it still ends with the window.
    void waitWhileFormOpenSleeps()
    {
        auto *w = new QWidget;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowTitle("选择要导入数据所在的工作表");
        w->show();
        QTimer::singleShot(1000, w, &QWidget::close);
        const auto cpuMs = [] {
            timespec t{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
            return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
        };
        QElapsedTimer wall;
        wall.start();
        const qint64 cpuBefore = cpuMs();
        WaitWhileFormOpen("选择要导入数据所在的工作表");
        const qint64 cpu = cpuMs() - cpuBefore;
        QVERIFY(!IsFormOpen("选择要导入数据所在的工作表"));
        QVERIFY(wall.elapsed() >= 900);   // it did wait for the window
        QVERIFY2(cpu < 250, qPrintable(QStringLiteral("%1 ms of processor time in a 1 s wait").arg(cpu)));
    }
};

QTEST_MAIN(TstWaits)
#include "tst_waits.moc"
