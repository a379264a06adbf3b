// Work run aside: the caller's events keep running, and a stop ends the wait
// at once while the work is still going.
#include "platform/offthread.h"

#include <QSemaphore>
#include <QTimer>
#include <QtTest>

#include <atomic>

using namespace platform;

class TstOffThread : public QObject {
    Q_OBJECT
private slots:
    void wait_data();
    void wait();
};

void TstOffThread::wait_data()
{
    QTest::addColumn<bool>("stopMidway");
    QTest::newRow("work ends, result taken") << false;
    QTest::newRow("stopped while the work runs") << true;
}

void TstOffThread::wait()
{
    QFETCH(bool, stopMidway);
    // The work holds until the caller's own timer has fired a few times:
    // that can only happen while the caller's events keep running.
    auto release = std::make_shared<QSemaphore>();
    auto workEnded = std::make_shared<std::atomic<bool>>(false);
    int ticks = 0;
    bool stop = false;
    QTimer tick;
    tick.setInterval(10);
    connect(&tick, &QTimer::timeout, this, [&] {
        if (++ticks == 5) {
            if (stopMidway)
                stop = true;
            else
                release->release();
        }
    });
    tick.start();
    const std::optional<QString> r = ComputeOffThread<QString>(
        [release, workEnded] {
            release->acquire();
            workEnded->store(true);
            return QStringLiteral("切好了");
        },
        [&] { return stop; });
    QVERIFY(ticks >= 5);
    if (stopMidway) {
        QVERIFY(!r.has_value());
        QVERIFY(!workEnded->load());
        release->release(); // let the abandoned work end
    } else {
        QCOMPARE(r.value_or(QString()), QStringLiteral("切好了"));
    }
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(workEnded->load());
}

QTEST_GUILESS_MAIN(TstOffThread)
#include "tst_offthread.moc"
