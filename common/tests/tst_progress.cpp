// The progress window: percentages, page counts and times, closing.
#include "common/helpers.h"
#include "common/progress.h"
#include "platform/clock.h"
#include "testing/testsupport.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace mosvel;

class TstProgress : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { CloseProgress(); }

    void percentageIsTruncatedToATenth_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<double>("bar");
        QTest::newRow("one of three") << 3 << 1 << "33.3%" << 1.0 / 3.0;
        QTest::newRow("three of three") << 3 << 3 << "100%" << 1.0;
        QTest::newRow("two of three") << 3 << 2 << "66.6%" << 2.0 / 3.0;
        QTest::newRow("one of 2000") << 2000 << 1 << "0%" << 1.0 / 2000.0;
        QTest::newRow("zero total counts as one") << 0 << 1 << "100%" << 1.0;
    }
    void percentageIsTruncatedToATenth()
    {
        QFETCH(int, total);
        QFETCH(int, steps);
        QFETCH(QString, percent);
        QFETCH(double, bar);
        ShowProgress("正在读取记录……", total, 0);
        QCOMPARE(ProgressText("Percent"), QString("0%"));
        for (int i = 0; i < steps; ++i)
            StepProgress(1, QString());
        QCOMPARE(ProgressText("Percent"), percent);
        QCOMPARE(ProgressText("L1"), QString());
        QVERIFY(qAbs(ProgressBarFraction() - bar) < 1e-9);
        QCOMPARE(CurrentProgress().count, steps);
    }

    void pagesModeShowsCountsAndTimes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("lower") << "pages";
        QTest::newRow("capital") << "Pages";
        QTest::newRow("upper") << "PAGES";
    }
    void pagesModeShowsCountsAndTimes()
    {
        QFETCH(QString, mode);
        platform::FakeClock clock(QDateTime(QDate(2011, 4, 2), QTime(9, 0)));
        platform::ScopedClock scoped(&clock);
        ShowProgress("正在删除记录……", 2000, 0);
        clock.advanceSecs(4);
        StepProgress(1, mode); // 0.05 %: no counts or times yet
        QCOMPARE(ProgressText("L1"), QString());
        QCOMPARE(ProgressText("L2"), QString());
        clock.advanceSecs(6);
        StepProgress(1, mode); // 0.1 %: 10 s so far, 10000 s in all
        QCOMPARE(ProgressText("L1"), QString("(2/2000)"));
        QCOMPARE(ProgressText("L2"),
                 SecondsText(10) + "/" + SecondsText(9990) + "/" + SecondsText(10000));
        QCOMPARE(ProgressText("L2"), QString("0:10/2:46:30/2:46:40"));
        QCOMPARE(ProgressText("Percent"), QString("0.1%"));
        QCOMPARE(ProgressText("LBL"), QString("正在删除记录……"));
    }

    void otherModeReplacesTheTaskText()
    {
        ShowProgress("第一步", 10, 0);
        StepProgress(2, "正在写入文件……");
        QCOMPARE(ProgressText("LBL"), QString("正在写入文件……"));
        QCOMPARE(ProgressText("L1"), QString());
        QCOMPARE(ProgressText("L2"), QString());
        QCOMPARE(ProgressText("Percent"), QString("20%"));
    }

    void windowLooksAndCloses()
    {
        QVERIFY(!ProgressShown());
        ShowProgress("正在读取记录……", 100, 0);
        QVERIFY(ProgressShown());
        QWidget *w = ProgressWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("进度指示器"));
        QVERIFY(w->isVisible());
        QCOMPARE(ProgressText("LBL"), QString("正在读取记录……"));
        QVERIFY(w->findChild<QWidget *>("Pic"));
        // The user closes it: the waits watching it give up.
        w->close();
        QVERIFY(!ProgressShown());
        QTRY_VERIFY(!ProgressWindow());
        // Stepping a closed window is harmless and does not bring it back.
        StepProgress(1, "pages");
        QVERIFY(!ProgressShown());
        CloseProgress();
        CloseProgress();
        QVERIFY(!ProgressShown());
    }

    void negativeStartTakesOverTheCount()
    {
        ShowProgress("一", 100, 0);
        for (int i = 0; i < 40; ++i)
            StepProgress(1, "pages");
        CloseProgress();
        QCOMPARE(CurrentProgress().count, 40);
        ShowProgress("二", 100, -1);
        QCOMPARE(CurrentProgress().count, 40);
        QVERIFY(qAbs(ProgressBarFraction() - 0.4) < 1e-9);
        // A new task in the open window starts its bar afresh.
        ShowProgress("三", 100, 10);
        QVERIFY(qAbs(ProgressBarFraction() - 0.1) < 1e-9);
        QCOMPARE(ProgressText("LBL"), QString("三"));
    }

    // Events that run while a task opens its window may close that window:
    // a task they start (and close), or the user. The opening task goes on
    // with no window, and nothing of the closed one is touched.
    void windowClosedWhileATaskOpensIt_data()
    {
        QTest::addColumn<bool>("byTheUser");
        QTest::newRow("a task the events start") << false;
        QTest::newRow("the user") << true;
    }
    void windowClosedWhileATaskOpensIt()
    {
        QFETCH(bool, byTheUser);
        ShowProgress("第一个任务", 10, 0);
        QTimer::singleShot(0, qApp, [byTheUser] {
            if (byTheUser) {
                ProgressWindow()->close();
                return;
            }
            ShowProgress("第二个任务", 5, 0);
            StepProgress(5, "pages");
            CloseProgress();
        });
        ShowProgress("第三个任务", 500, 0);
        QVERIFY(!ProgressShown());
        for (int i = 0; i < 500; ++i)
            StepProgress(1, "pages");
        QCOMPARE(CurrentProgress().count, 500);
        CloseProgress();
        QVERIFY(!ProgressWindow());
    }

    // Refreshes that events ask for while a task lets them run wait for the
    // task: each runs once after it, in the order of its last request, with
    // nothing left for an owner that is gone.
    void refreshesAskedDuringATaskRunOnceAfterIt_data()
    {
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<bool>("ownerGone");
        QTest::addColumn<QStringList>("ran");
        QTest::newRow("asked three times") << QStringList{"records", "records", "records"} << false
                                           << QStringList{"records"};
        QTest::newRow("two refreshes") << QStringList{"records", "chart", "records"} << false
                                       << QStringList{"chart", "records"};
        QTest::newRow("owner gone") << QStringList{"records", "chart"} << true << QStringList{};
    }
    void refreshesAskedDuringATaskRunOnceAfterIt()
    {
        QFETCH(QStringList, requests);
        QFETCH(bool, ownerGone);
        QFETCH(QStringList, ran);
        auto owner = std::make_unique<QObject>();
        QStringList done;
        int task = 0; // the task the refreshes see when they run
        std::function<void(const QString &)> refresh = [&](const QString &key) {
            const RefreshTurn turn(owner.get(), key.toUtf8(), [&refresh, key] { refresh(key); });
            if (turn.putOff())
                return;
            done << QStringLiteral("%1@%2").arg(key).arg(task);
        };
        for (const QString &key : requests)
            QTimer::singleShot(0, qApp, [&refresh, key] { refresh(key); });
        task = 1;
        ShowProgress("正在读取记录……", 300, 0); // the requests arrive here
        for (int i = 0; i < 300; ++i)
            StepProgress(1, "pages");
        QVERIFY(done.isEmpty());
        if (ownerGone)
            owner.reset();
        CloseProgress();
        task = 2;
        QVERIFY(!RefreshesPutOff());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QStringList expected;
        for (const QString &key : ran)
            expected << key + "@2";
        QCOMPARE(done, expected);
        // Nothing is left to run a second time.
        QCoreApplication::processEvents();
        QCOMPARE(done, expected);
    }

    // With no task letting events run, a refresh runs at once, also when
    // another refresh calls it; a message box inside a refresh puts off
    // the refreshes its events ask for until that refresh is over.
    void refreshesRunAtOnceWhenNothingWaits()
    {
        QObject owner;
        QStringList done;
        std::function<void(const QString &)> refresh = [&](const QString &key) {
            const RefreshTurn turn(&owner, key.toUtf8(), [&refresh, key] { refresh(key); });
            if (turn.putOff())
                return;
            done << key + "+";
            if (key == "outer") {
                refresh("inner"); // called, not asked for by an event
                QEventLoop box;   // a message box of the refresh
                QTimer::singleShot(0, &box, [&] { refresh("asked while the box shows"); });
                QTimer::singleShot(0, &box, &QEventLoop::quit);
                box.exec();
            }
            done << key + "-";
        };
        refresh("outer");
        QCOMPARE(done, (QStringList{"outer+", "inner+", "inner-", "outer-"}));
        QTRY_COMPARE(done.size(), 6);
        QCOMPARE(done.mid(4), (QStringList{"asked while the box shows+", "asked while the box shows-"}));
    }

    void barOnlyGrowsWithinATask()
    {
        ShowProgress("一", 10, 5);
        DrawProgressBar(2);
        QVERIFY(qAbs(ProgressBarFraction() - 0.5) < 1e-9);
        QCOMPARE(CurrentProgress().count, 2);
    }
};

QTEST_MAIN(TstProgress)
#include "tst_progress.moc"
