// Tick arithmetic of the main window's timers and the hub-wide state.
#include "hub/hubstate.h"

#include <QtTest>

using namespace mosvel;

// Each slot ending in _data fills rows that QtTest feeds to the slot of the same name, which reads
// them back with QFETCH under the column names, so a renamed column must change in both places.
class TstHubState : public QObject
{
    Q_OBJECT
private slots:
    void tagNumber_data();
    void tagNumber();
    void startupCard_data();
    void startupCard();
    void initGlobals();
    void setFrontSchedule_data();
    void setFrontSchedule();
    void setFrontCycle();
    void setFrontStepsAsSingleSteps_data();
    void setFrontStepsAsSingleSteps();
    void tsrSchedule_data();
    void tsrSchedule();
    void inSearch_data();
    void inSearch();
    void wtm_data();
    void wtm();
};

// Rows pin the integer parse of TagNumber: leading blanks and a sign are accepted, parsing stops
// at the first non-digit ("12abc" gives 12, "7.9" gives 7), and text with no leading number,
// including the empty string, gives 0.
void TstHubState::tagNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("plain") << "24001" << 24001;
    QTest::newRow("blanks and sign") << "  -3" << -3;
    QTest::newRow("digits then text") << "12abc" << 12;
    QTest::newRow("no number") << "abc" << 0;
    QTest::newRow("decimal part dropped") << "7.9" << 7;
}

void TstHubState::tagNumber()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(TagNumber(text), value);
}

// An empty stored value alone gives 3; values the rows treat as out of range ("0", "8", "-1") and
// non-numbers give 2, while "5" and "7" come back unchanged.
void TstHubState::startupCard_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("card");
    QTest::newRow("empty gives work card") << "" << 3;
    QTest::newRow("zero") << "0" << 2;
    QTest::newRow("eight") << "8" << 2;
    QTest::newRow("none pressed") << "-1" << 2;
    QTest::newRow("no number") << "abc" << 2;
    QTest::newRow("calculator") << "5" << 5;
    QTest::newRow("calendar") << "7" << 7;
}

void TstHubState::startupCard()
{
    QFETCH(QString, stored);
    QFETCH(int, card);
    QCOMPARE(StartupCardNumber(stored), card);
}

// Hub() is state shared by the whole process, so the fields are first set away from their defaults
// to prove InitGlobals resets them and calls the reset hook exactly once.
void TstHubState::initGlobals()
{
    int resets = 0;
    SetResetUpdateStateHook([&] { ++resets; });
    Hub().ExitRequested = true;
    Hub().CurrentCard = 4;
    Hub().TimersLaunched = Hub().NotesLaunched = true;
    Hub().PageWaitLimit = 5;
    InitGlobals();
    QCOMPARE(Hub().ExitRequested, false);
    QCOMPARE(Hub().CurrentCard, -1);
    QCOMPARE(Hub().TimersLaunched, false);
    QCOMPARE(Hub().NotesLaunched, false);
    QCOMPARE(Hub().PageWaitLimit, 2000);
    QCOMPARE(resets, 1);
    // The hook lambda holds a reference to the local counter, so it is cleared before this
    // function returns and the counter goes out of scope.
    SetResetUpdateStateHook(nullptr);
}

void TstHubState::setFrontSchedule_data()
{
    // Tick n (1-based) after start sees the counter n - 1.
    QTest::addColumn<int>("tick");
    QTest::addColumn<bool>("raise");
    QTest::addColumn<bool>("refresh");
    // Tick n sees counter n - 1: counter 0 both raises and refreshes, 100 only refreshes, 120 only
    // raises, and 600 again does both.
    QTest::newRow("first tick raises and refreshes") << 1 << true << true;
    QTest::newRow("second tick does neither") << 2 << false << false;
    QTest::newRow("101st refreshes") << 101 << false << true;
    QTest::newRow("121st raises") << 121 << true << false;
    QTest::newRow("601st both") << 601 << true << true;
}

void TstHubState::setFrontSchedule()
{
    QFETCH(int, tick);
    QFETCH(bool, raise);
    QFETCH(bool, refresh);
    // SetFrontStep reads the counter from this text and writes back the incremented value, so
    // after n ticks from empty the text is n.
    QString tag; // empty at load
    SetFrontActions a;
    for (int i = 0; i < tick; ++i)
        a = SetFrontStep(tag);
    QCOMPARE(a.raise, raise);
    QCOMPARE(a.refreshLines, refresh);
    QCOMPARE(a.remindWorkLog, false);
    QCOMPARE(tag, QString::number(tick));
}

void TstHubState::setFrontCycle()
{
    QString tag;
    int reminders = 0;
    int lastReminderTick = 0;
    // Counts run 0..24001, 24002 values per cycle; the reminder comes when the counter wraps to
    // "0", at ticks 24002 and 48004, so two cycles give exactly two reminders.
    for (int tick = 1; tick <= 2 * 24002; ++tick) {
        const auto a = SetFrontStep(tag);
        if (a.remindWorkLog) {
            ++reminders;
            lastReminderTick = tick;
            QCOMPARE(tag, QStringLiteral("0"));
        }
    }
    // Once per full cycle of 0..24001, the first about 20 minutes after start.
    QCOMPARE(reminders, 2);
    QCOMPARE(lastReminderTick, 2 * 24002);
    // The last count wraps straight to "0" and reminds.
    tag = "24001";
    QVERIFY(SetFrontStep(tag).remindWorkLog);
    QCOMPARE(tag, QStringLiteral("0"));
    // Unparsable text counts as 0, so the step takes the first-tick actions (raise) and writes
    // "1".
    tag = "junk";
    QVERIFY(SetFrontStep(tag).raise);
    QCOMPARE(tag, QStringLiteral("1"));
}

// Rows start the counter at load, at due ticks, across and past the cycle's end, negative,
// unparsable, and at zero steps.
void TstHubState::setFrontStepsAsSingleSteps_data()
{
    QTest::addColumn<QString>("counter");
    QTest::addColumn<int>("steps");
    QTest::newRow("at load, one tick") << QString() << 100;
    QTest::newRow("second tick") << QStringLiteral("100") << 100;
    QTest::newRow("raise only inside") << QStringLiteral("201") << 100;
    QTest::newRow("nothing due") << QStringLiteral("241") << 59;
    QTest::newRow("across the cycle's end") << QStringLiteral("23950") << 100;
    QTest::newRow("at the cycle's end") << QStringLiteral("24001") << 100;
    QTest::newRow("past the cycle") << QStringLiteral("30000") << 100;
    QTest::newRow("negative") << QStringLiteral("-130") << 100;
    QTest::newRow("junk") << QStringLiteral("junk") << 100;
    QTest::newRow("one step") << QStringLiteral("120") << 1;
    QTest::newRow("no step") << QStringLiteral("7") << 0;
}

// SetFrontSteps(tag, n) must give the OR of the actions of n single SetFrontStep calls and leave
// the counter text exactly where the single steps leave it.
void TstHubState::setFrontStepsAsSingleSteps()
{
    QFETCH(QString, counter);
    QFETCH(int, steps);
    QString single = counter;
    // The comparison starts from a default-constructed SetFrontActions, so with zero steps the
    // batched call must return those same defaults and leave "7" unchanged.
    SetFrontActions expected;
    for (int i = 0; i < steps; ++i) {
        const SetFrontActions a = SetFrontStep(single);
        expected.raise = expected.raise || a.raise;
        expected.refreshLines = expected.refreshLines || a.refreshLines;
        expected.remindWorkLog = expected.remindWorkLog || a.remindWorkLog;
    }
    QString batched = counter;
    const SetFrontActions got = SetFrontSteps(batched, steps);
    QCOMPARE(got.raise, expected.raise);
    QCOMPARE(got.refreshLines, expected.refreshLines);
    QCOMPARE(got.remindWorkLog, expected.remindWorkLog);
    QCOMPARE(batched, single);
}

// Rows expect a fetch every four ticks (1, 5, 9, ...) until one brings text; the stop then comes
// on that same tick with the tag set to "2", and without any text there is no stop within 20
// ticks.
void TstHubState::tsrSchedule_data()
{
    QTest::addColumn<int>("forecastOnFetch"); // the fetch number that brings text; 0 never
    QTest::addColumn<QList<int>>("fetchTicks");
    QTest::addColumn<int>("stopTick");
    QTest::addColumn<QString>("tagAfterStop");
    QTest::newRow("first fetch succeeds") << 1 << QList<int>{1} << 1 << "2";
    QTest::newRow("third fetch succeeds") << 3 << QList<int>{1, 5, 9} << 9 << "2";
    QTest::newRow("no network") << 0 << QList<int>{1, 5, 9, 13, 17} << 0 << "";
}

void TstHubState::tsrSchedule()
{
    QFETCH(int, forecastOnFetch);
    QFETCH(QList<int>, fetchTicks);
    QFETCH(int, stopTick);
    QFETCH(QString, tagAfterStop);
    // The tag starts at "0" rather than empty.
    QString tag = "0";
    int fetches = 0;
    int updates = 0;
    QList<int> seen;
    int stoppedAt = 0;
    // Ticks end at the first stop or after 20, so with no network five fetches are seen.
    for (int tick = 1; tick <= 20 && !stoppedAt; ++tick) {
        // The fetch stub counts its calls and returns non-empty text only on the call numbered
        // forecastOnFetch; 0 never matches, so every fetch fails.
        const auto a = TsrStep(tag, [&] {
            ++fetches;
            return fetches == forecastOnFetch ? QStringLiteral("北京\n天气:晴") : QString();
        });
        if (a.checkUpdate)
            ++updates;
        if (a.fetchWeather)
            seen << tick;
        if (a.stop) {
            stoppedAt = tick;
            QCOMPARE(tag, tagAfterStop);
        }
    }
    // Whether it stops after one tick or runs all 20, exactly one update check happens.
    QCOMPARE(updates, 1);
    QCOMPARE(seen, fetchTicks);
    QCOMPARE(stoppedAt, stopTick);
}

// A caption without the searching prefix restarts at the bare prefix; otherwise one dot is added
// per step until the text reaches 20 characters (4 + 16 dots), which restarts it.
void TstHubState::inSearch_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("next");
    QTest::newRow("other text") << "查询结果" << "正在查询";
    QTest::newRow("adds a dot") << "正在查询.." << "正在查询...";
    QTest::newRow("19 chars grow") << QString("正在查询") + QString(15, '.') << QString("正在查询") + QString(16, '.');
    QTest::newRow("20 chars restart") << QString("正在查询") + QString(16, '.') << "正在查询";
}

void TstHubState::inSearch()
{
    QFETCH(QString, caption);
    QFETCH(QString, next);
    QCOMPARE(InSearchStep(caption), next);
}

// Letters record the actions taken, in a fixed order; in these rows the due check D fires only
// when neither timers nor worklog was launched, and a launched program still running keeps its
// flag set.
void TstHubState::wtm_data()
{
    QTest::addColumn<bool>("timers");
    QTest::addColumn<bool>("worklog");
    QTest::addColumn<bool>("contacts");
    QTest::addColumn<bool>("notes");
    QTest::addColumn<QStringList>("running");
    QTest::addColumn<QString>("expected"); // letters of the actions taken
    QTest::addColumn<QString>("flagsAfter"); // T W C N still set
    QTest::newRow("nothing launched fires") << false << false << false << false << QStringList{} << "D" << "";
    QTest::newRow("timers open holds back") << true << false << false << false << QStringList{"MosvelTimer.exe"} << ""
                                            << "T";
    QTest::newRow("timers ended reloads") << true << false << false << false << QStringList{} << "R" << "";
    QTest::newRow("worklog open holds back") << false << true << false << false << QStringList{"MosvelWorklog.exe"}
                                             << "" << "W";
    QTest::newRow("worklog ended reloads") << false << true << false << false << QStringList{} << "K" << "";
    QTest::newRow("timers ended, worklog waits") << true << true << false << false << QStringList{"MosvelWorklog.exe"}
                                                 << "R" << "W";
    QTest::newRow("contacts ended and fires") << false << false << true << false << QStringList{} << "CD" << "";
    QTest::newRow("contacts open still fires") << false << false << true << false
                                               << QStringList{"MosvelContacts.exe"} << "D" << "C";
    QTest::newRow("notes ended") << false << false << false << true << QStringList{} << "ND" << "";
}

void TstHubState::wtm()
{
    QFETCH(bool, timers);
    QFETCH(bool, worklog);
    QFETCH(bool, contacts);
    QFETCH(bool, notes);
    QFETCH(QStringList, running);
    QFETCH(QString, expected);
    QFETCH(QString, flagsAfter);
    // A local HubGlobals is used rather than Hub(), so the flags WtmStep clears are read back from
    // g without touching shared state.
    HubGlobals g;
    g.TimersLaunched = timers;
    g.WorklogLaunched = worklog;
    g.ContactsLaunched = contacts;
    g.NotesLaunched = notes;
    // The running test is stubbed with the row's list of executable names, so no real process is
    // checked.
    const auto a = WtmStep(g, [&](const QString &exe) { return running.contains(exe); });
    QString got;
    if (a.reloadContacts) got += 'C';
    if (a.reloadNotes) got += 'N';
    if (a.reloadReminders) got += 'R';
    if (a.reloadWork) got += 'K';
    if (a.checkDue) got += 'D';
    QCOMPARE(got, expected);
    QString flags;
    if (g.TimersLaunched) flags += 'T';
    if (g.WorklogLaunched) flags += 'W';
    if (g.ContactsLaunched) flags += 'C';
    if (g.NotesLaunched) flags += 'N';
    QCOMPARE(flags, flagsAfter);
}

QTEST_GUILESS_MAIN(TstHubState)
#include "tst_hubstate.moc"
