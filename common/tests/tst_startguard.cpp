// A second start beside a copy that shows no window (still starting, or
// ending): it waits for that copy, takes its place once it has ended, and
// says nothing about a copy that never shows a window.
#include "common/startup.h"
#include "testing/testsupport.h"

#include <QtTest>

#include <chrono>
#include <memory>
#include <thread>

using mosvel::StartGuard;

class TstStartGuard : public QObject {
    Q_OBJECT
private slots:
    void waitsForACopyWithoutAWindow_data()
    {
        QTest::addColumn<int>("endsAfterMs"); // when the running copy lets its lock go; -1: never
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<int>("outcome");      // StartGuard::AnotherCopy
        QTest::newRow("the copy ends while it is waited for") << 300 << 60000 << int(StartGuard::AnotherCopy::Gone);
        QTest::newRow("the copy never shows a window") << -1 << 500 << int(StartGuard::AnotherCopy::Windowless);
    }
    void waitsForACopyWithoutAWindow()
    {
        QFETCH(int, endsAfterMs);
        QFETCH(int, waitMs);
        QFETCH(int, outcome);
        testing::TempHome home;
        auto running = std::make_unique<StartGuard>(QStringLiteral("MosvelTest"), false);
        QVERIFY(running->acquire());
        StartGuard second(QStringLiteral("MosvelTest"), false);
        QVERIFY(!second.acquire());
        QVERIFY(second.anotherCopyRuns());

        std::thread ending;
        if (endsAfterMs >= 0)
            ending = std::thread([&running, endsAfterMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(endsAfterMs));
                running.reset();
            });
        const StartGuard::AnotherCopy got = second.waitForAnotherCopy(waitMs);
        if (ending.joinable())
            ending.join();
        QCOMPARE(int(got), outcome);
        // Once the copy has gone, this start holds the lock; otherwise it
        // took nothing and the lock is free when that copy ends.
        running.reset();
        StartGuard third(QStringLiteral("MosvelTest"), false);
        QCOMPARE(third.acquire(), got != StartGuard::AnotherCopy::Gone);
    }
};

QTEST_GUILESS_MAIN(TstStartGuard)
#include "tst_startguard.moc"
