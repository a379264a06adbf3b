/*
 * Tests the hourly chime. TimeBroad_Timer plays the chosen sound file, or the program's
 * wav/Broad.wav, only while the fake clock is in the first seconds of an hour, and returns whether
 * it played. Each test gets a fresh temporary home with a shared database, plus a fake clock and a
 * fake sound device installed as platform globals in init and removed in cleanup. The last test
 * runs the chime through the tray menu's timer and its on/off setting.
 */
#include "hub/chime.h"
#include "hub/popmenu.h"
#include "hub/traymenuservices.h"

#include "common/settings.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/sound.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace mosvel;

namespace {
// Parses only the "yyyy-MM-dd HH:mm:ss" form; any other text gives an invalid QDateTime.
QDateTime at(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd HH:mm:ss"); }
QString defaultChime() { return QDir(platform::programFolder()).filePath(QStringLiteral("wav/Broad.wav")); }
}

class TstChime : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testing::TempHome> m_home;
    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<platform::FakeSoundDevice> m_sound;

private slots:
    void init()
    {
        m_home = std::make_unique<testing::TempHome>();
        QVERIFY(m_home->makeSharedDatabase());
        // 10:00:03 lies inside the chime window, so tests that never move the clock expect a
        // chime.
        m_clock = std::make_unique<platform::FakeClock>(at("2026-03-05 10:00:03"));
        platform::setClock(m_clock.get());
        m_sound = std::make_unique<platform::FakeSoundDevice>();
        platform::setSoundDevice(m_sound.get());
    }
    void cleanup()
    {
        // The globals are cleared before the next init replaces and destroys the fakes they point
        // to.
        platform::setSoundDevice(nullptr);
        platform::setClock(nullptr);
        m_home.reset();
    }

    void playsInTheFirstSecondsOfTheHour_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("plays");
        // The rows bound the window to seconds 0 through 5 of any hour: 10:00:05 plays, 10:00:06
        // does not, 09:59:59 does not, and 00:00:02 on the next day does.
        QTest::newRow("10:00:00") << at("2026-03-05 10:00:00") << true;
        QTest::newRow("10:00:03") << at("2026-03-05 10:00:03") << true;
        QTest::newRow("10:00:05") << at("2026-03-05 10:00:05") << true;
        QTest::newRow("10:00:06") << at("2026-03-05 10:00:06") << false;
        QTest::newRow("10:00:07") << at("2026-03-05 10:00:07") << false;
        QTest::newRow("10:30:00") << at("2026-03-05 10:30:00") << false;
        QTest::newRow("09:59:59") << at("2026-03-05 09:59:59") << false;
        QTest::newRow("midnight") << at("2026-03-06 00:00:02") << true;
    }
    void playsInTheFirstSecondsOfTheHour()
    {
        QFETCH(QDateTime, now);
        QFETCH(bool, plays);
        m_clock->set(now);
        QCOMPARE(TimeBroad_Timer(), plays);
        // played lists every file started on the fake device, so it stays empty when the chime is
        // silent.
        QCOMPARE(m_sound->played, plays ? QStringList({defaultChime()}) : QStringList());
    }

    void chosenFileInAFolderWithBlanksPlays()
    {
        QDir(m_home->home()).mkpath(QStringLiteral("my sounds"));
        // The path holds a blank and non-Latin characters, so the stored setting must reach the
        // device unchanged.
        const QString file = m_home->home() + QStringLiteral("/my sounds/钟 声.wav");
        QVERIFY(QFile::copy(defaultChime(), file));
        QVERIFY(SaveSettingValue(QStringLiteral("整点铃声"), file));
        QVERIFY(TimeBroad_Timer());
        QCOMPARE(m_sound->played, QStringList({file}));
    }

    void missingFileIsSilent()
    {
        // A chosen file that does not exist gives silence and a false result, with no fallback to
        // the default chime.
        QVERIFY(SaveSettingValue(QStringLiteral("整点铃声"), m_home->file(QStringLiteral("没有.wav"))));
        QVERIFY(!TimeBroad_Timer());
        QVERIFY(m_sound->played.isEmpty());
    }

    void chimeCutsOffWhatPlays()
    {
        // The alarm is the first entry in played; after the chime and a second tick at 10:00:05,
        // played holds three entries.
        QVERIFY(m_sound->play(QDir(platform::programFolder()).filePath(QStringLiteral("wav/闹铃1.wav"))));
        QVERIFY(TimeBroad_Timer());
        QCOMPARE(m_sound->stops, 1);
        QCOMPARE(m_sound->current, defaultChime());
        // A second tick inside the six seconds starts it again from the beginning.
        m_clock->advanceSecs(2);
        QVERIFY(TimeBroad_Timer());
        QCOMPARE(m_sound->played.size(), 3);
    }

    void runsOnlyWhileSwitchedOn_data()
    {
        QTest::addColumn<QVariant>("stored");   // invalid: no row at all
        QTest::addColumn<bool>("on");
        // A missing row or an empty value counts as on; only "False" or "0" switch the chime off.
        QTest::newRow("no row") << QVariant() << true;
        QTest::newRow("empty") << QVariant(QString()) << true;
        QTest::newRow("False") << QVariant(QStringLiteral("False")) << false;
        QTest::newRow("zero") << QVariant(QStringLiteral("0")) << false;
    }
    void runsOnlyWhileSwitchedOn()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, on);
        if (stored.isValid())
            QVERIFY(SaveSettingValue(hub::kSettingTimeBroad, stored.toString()));
        // The tray menu's frame with this part's services, as the hub runs it.
        InstallTrayMenuServices();
        hub::PopMenu menu;
        // Form_Load reads the setting, checks the menu item and starts the 5000 ms timer only when
        // on.
        menu.Form_Load();
        QCOMPARE(menu.mTimeBroad->isChecked(), on);
        QCOMPARE(menu.TimeBroad.isActive(), on);
        QCOMPARE(menu.TimeBroad.interval(), 5000);
        // Let the clock's ticks come quickly: at the full hour it plays only when on.
        menu.TimeBroad.setInterval(20);
        // The clock stays at 10:00:03, so every tick falls inside the window; silence is judged
        // after 200 ms, which is about ten 20 ms ticks.
        auto expectChime = [this](bool plays) {
            if (plays) {
                QTRY_VERIFY(!m_sound->played.isEmpty());
            } else {
                QTest::qWait(200);
                QVERIFY(m_sound->played.isEmpty());
            }
        };
        expectChime(on);

        // The menu item switches it and stores the choice.
        m_sound->played.clear();
        menu.mTimeBroad->trigger();
        QCOMPARE(menu.TimeBroad.isActive(), !on);
        // Switching off stores "False", and switching on stores an empty value.
        QCOMPARE(SettingValue(hub::kSettingTimeBroad), on ? QStringLiteral("False") : QString());
        // After switching on, the interval is set to 20 ms again so ticks come quickly before the
        // wait.
        if (!on)
            menu.TimeBroad.setInterval(20);
        expectChime(!on);

        menu.Form_Unload();
        // After Form_Unload the timer must no longer be running.
        QVERIFY(!menu.TimeBroad.isActive());
    }
};

QTEST_MAIN(TstChime)
#include "tst_chime.moc"
