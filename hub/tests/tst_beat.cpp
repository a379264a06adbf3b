// The hub's shared beat: where its beats fall on the wall clock (one in the
// first seconds of every hour, so the chime plays once on the hour), timers
// that share it tick on the same wake-ups, and a timer keeps QTimer's ways
// (no tick before its interval, no second tick while one still runs).
#include "hub/beat.h"
#include "hub/chime.h"

#include "common/settings.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "testing/testsupport.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimeZone>
#include <QtTest>

using namespace mosvel;
using namespace mosvel::hub;

namespace {
qint64 utcMs(const char *text)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    t.setTimeZone(QTimeZone::utc());
    return t.toMSecsSinceEpoch();
}
} // namespace

class TstBeat : public QObject {
    Q_OBJECT
private slots:
    void nextBeat_data()
    {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<int>("wait");
        QTest::newRow("two seconds before the hour") << utcMs("2026-03-05 10:59:58.000") << 3030;
        QTest::newRow("just before the hour") << utcMs("2026-03-05 10:59:59.990") << 1040;
        QTest::newRow("on the hour, its beat to come") << utcMs("2026-03-05 11:00:00.010") << 1020;
        QTest::newRow("on the hour's beat: the next one") << utcMs("2026-03-05 11:00:01.030") << 5000;
        QTest::newRow("past the hour's beat") << utcMs("2026-03-05 11:00:01.031") << 4999;
        QTest::newRow("last second of the chime") << utcMs("2026-03-05 11:00:04.999") << 1031;
        QTest::newRow("odd second") << utcMs("2026-03-05 11:17:33.500") << 2530;
    }
    void nextBeat()
    {
        QFETCH(qint64, now);
        QFETCH(int, wait);
        QCOMPARE(MsToNextBeat(now), wait);
        // Every beat falls 1.03 s past a whole multiple of the beat.
        QCOMPARE((now + wait) % kBeatMs, qint64(1030));
    }

    // Beat by beat from an odd moment through three hours (the clock seam
    // set to each beat's time): the chime plays once in each hour, on its
    // first beat, and never at any other time (never started again a beat
    // later, inside its six seconds).
    void chimeOncePerHourOnTheBeats()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QTemporaryDir sounds;
        const QString chime = sounds.filePath(QStringLiteral("chime.wav"));
        QFile(chime).open(QIODevice::WriteOnly);
        QVERIFY(SaveSettingValue(QStringLiteral("整点铃声"), chime));
        platform::FakeClock clock(QDateTime(QDate(2026, 3, 5), QTime(9, 58, 13, 417)));
        platform::ScopedClock useClock(&clock);
        platform::FakeSoundDevice sound;
        platform::setSoundDevice(&sound);
        const auto restore = qScopeGuard([] { platform::setSoundDevice(nullptr); });
        QList<QTime> chimes;
        qint64 t = clock.now().toMSecsSinceEpoch();
        t += MsToNextBeat(t);
        const qint64 end = QDateTime(QDate(2026, 3, 5), QTime(12, 0, 30)).toMSecsSinceEpoch();
        while (t < end) {
            clock.set(QDateTime::fromMSecsSinceEpoch(t));
            const int before = int(sound.played.size());
            TimeBroad_Timer();
            if (sound.played.size() > before)
                chimes << clock.now().time();
            // The tick took a few milliseconds; the next beat is armed after it.
            t += 3;
            t += MsToNextBeat(t);
        }
        QCOMPARE(chimes.size(), 3);
        for (int i = 0; i < chimes.size(); ++i) {
            QCOMPARE(chimes.at(i).hour(), 10 + i);
            QCOMPARE(chimes.at(i).minute(), 0);
            QCOMPARE(chimes.at(i).second(), 1);
        }
    }

    // Timers whose intervals are whole beats tick on the beat's wake-ups;
    // one of another interval keeps its own timer; stopping them all stops
    // the beat.
    void timersShareTheBeat()
    {
        ScopedBeatPeriod period(100);
        BeatTimer every(nullptr), second(nullptr), own(nullptr);
        every.setInterval(100);
        second.setInterval(200);
        own.setInterval(30);
        QVERIFY(every.onBeat());
        QVERIFY(second.onBeat());
        QVERIFY(!own.onBeat());
        QList<qint64> everyBeats, secondBeats;
        int ownTicks = 0;
        connect(&every, &BeatTimer::timeout, this, [&] { everyBeats << BeatTimer::beatsSoFar(); });
        connect(&second, &BeatTimer::timeout, this, [&] { secondBeats << BeatTimer::beatsSoFar(); });
        connect(&own, &BeatTimer::timeout, this, [&] { ++ownTicks; });
        const qint64 beatsBefore = BeatTimer::beatsSoFar();
        every.start();
        second.start();
        own.start();
        QTRY_VERIFY_WITH_TIMEOUT(everyBeats.size() >= 8, 20000);
        every.stop();
        second.stop();
        own.stop();
        const qint64 beats = BeatTimer::beatsSoFar() - beatsBefore;
        // One tick of the every-beat timer per beat (its first beat waits for
        // its interval), and the two-beat one only on those same wake-ups.
        QVERIFY2(beats <= everyBeats.size() + 1, qPrintable(QStringLiteral("%1 beats").arg(beats)));
        QVERIFY(secondBeats.size() >= 3);
        for (qint64 b : secondBeats)
            QVERIFY(everyBeats.contains(b));
        for (int i = 1; i < secondBeats.size(); ++i)
            QVERIFY(secondBeats.at(i) - secondBeats.at(i - 1) >= 2);
        QVERIFY(ownTicks > everyBeats.size());
        // Nothing runs on the beat now: it wakes no more.
        const qint64 stopped = BeatTimer::beatsSoFar();
        QTest::qWait(400);
        QCOMPARE(BeatTimer::beatsSoFar(), stopped);
    }

    // A timer started between beats does not tick on the very next one when
    // that comes before its interval has passed.
    void firstTickWaitsForTheInterval()
    {
        ScopedBeatPeriod period(100);
        BeatTimer t;
        t.setInterval(300);
        QElapsedTimer clock;
        bool ticked = false;
        qint64 firstAfter = -1;
        connect(&t, &BeatTimer::timeout, this, [&] {
            if (!ticked)
                firstAfter = clock.elapsed();
            ticked = true;
        });
        clock.start();
        t.start();
        QTRY_VERIFY_WITH_TIMEOUT(ticked, 20000);
        // A beat may come a quarter beat early to a due tick, never more; the
        // timer and this clock each count whole milliseconds, so their
        // readings may differ by one.
        QVERIFY2(firstAfter >= 300 - 25 - 1, qPrintable(QString::number(firstAfter)));
    }

    // A tick that waits in a nested event loop (a question on screen) is not
    // started again meanwhile; the other timers on the beat go on ticking.
    void busyTickIsNotStartedAgain()
    {
        ScopedBeatPeriod period(100);
        BeatTimer busy, other;
        busy.setInterval(100);
        other.setInterval(100);
        int busyTicks = 0, reentered = 0, otherDuringWait = 0;
        bool waiting = false;
        connect(&other, &BeatTimer::timeout, this, [&] { otherDuringWait += waiting; });
        connect(&busy, &BeatTimer::timeout, this, [&] {
            if (waiting) {
                ++reentered;
                return;
            }
            ++busyTicks;
            if (busyTicks > 1)
                return;
            waiting = true;
            QEventLoop loop;
            QTimer::singleShot(600, &loop, &QEventLoop::quit);
            loop.exec();
            waiting = false;
        });
        busy.start();
        other.start();
        QTRY_VERIFY_WITH_TIMEOUT(busyTicks >= 2, 20000);
        QCOMPARE(reentered, 0);
        QVERIFY(otherDuringWait >= 2);
    }
};

QTEST_GUILESS_MAIN(TstBeat)
#include "tst_beat.moc"
