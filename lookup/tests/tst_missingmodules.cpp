// The suite's modules missing from the program folder. The program folder of
// this test is a copy of the real one with libmosvel_sound.so and
// libmosvel_web.so deleted (the test's own folder, searched first, holds no
// module), and the real sound device and web functions load from it. Each
// user of a module says once, in Chinese and naming the file, what it cannot
// do: the alarm and the chime (the reminder still pops up), the look-ups of
// the hub's card and of the look-up program.
#include "hub/chime.h"
#include "hub/lookupcard.h"
#include "hub/lookups.h"
#include "hub/reminderwindow.h"
#include "hub/settingswindow.h"

#include "lookup/lookupdb.h"
#include "lookup/lookupwindow.h"

#include "common/database.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/sound.h"
#include "platform/sqldb.h"
#include "testing/loopserver.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace mosvel;

namespace {

const QString kSoundModule = QStringLiteral(MOSVEL_SOUND_MODULE);
const QString kWebModule = QStringLiteral(MOSVEL_WEB_MODULE);

} // namespace

class TstMissingModules : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void alarmAndChimeSayOnceThatNothingSounds();
    void hubCardNamesTheWebModule();
    void lookUpProgramNamesTheWebModule();

private:
    QString inCopy(const QString &name) const { return QDir::toNativeSeparators(QDir(m_folder.path()).filePath(name)); }
    QTemporaryDir m_folder;
    std::unique_ptr<testing::TempHome> m_home;
    std::unique_ptr<testing::MessageRecorder> m_messages;
};

void TstMissingModules::initTestCase()
{
    const QString real = testing::programFolder();
    QVERIFY2(QFileInfo(QDir(real).filePath(kSoundModule)).isFile(), qPrintable(real));
    QVERIFY(m_folder.isValid());
    QVERIFY(testing::copyProgramFolder(m_folder.path(), {kSoundModule, kWebModule}));
    QVERIFY(QFileInfo(QDir(m_folder.path()).filePath(QStringLiteral("wav/闹铃1.wav"))).isFile());
    // Where the programs look first: it must not hold a module either.
    for (const QString &module : {kSoundModule, kWebModule})
        QVERIFY2(!QFileInfo::exists(QDir(QCoreApplication::applicationDirPath()).filePath(module)),
                 qPrintable(module));
    qputenv("MOSVEL_PROGRAM_DIR", QFile::encodeName(m_folder.path()));
    QCOMPARE(platform::programFolder(), QDir(m_folder.path()).absolutePath());
}

void TstMissingModules::init()
{
    m_home = std::make_unique<testing::TempHome>();
    QVERIFY(m_home->makeSharedDatabase());
    m_messages = std::make_unique<testing::MessageRecorder>();
}

void TstMissingModules::cleanup()
{
    m_messages.reset();
    platform::sql::closeAllConnections();
    SetCurrentDb(SharedDb());
    m_home.reset();
}

// A due reminder still pops up and stays while its alarm cannot sound; the
// user is told once why, and neither the alarm's next tries nor the chime
// nor the settings window's preview say it again.
void TstMissingModules::alarmAndChimeSayOnceThatNothingSounds()
{
    const QString told = QStringLiteral("无法播放声音：找不到文件“%1”，闹铃和整点报时都不会有声音。").arg(inCopy(kSoundModule));
    // The alarm's own file is there: the module alone is missing.
    QVERIFY(QFileInfo(AlarmSoundFile()).isFile());
    QPointer<ReminderWindow> reminder = new ReminderWindow;
    const auto closing = qScopeGuard([&reminder] {
        if (reminder)
            reminder->close();
    });
    reminder->setReminder(QStringLiteral("交报告"), QStringLiteral("声音&窗口"));
    reminder->show();
    QTRY_COMPARE_WITH_TIMEOUT(m_messages->texts.size(), 1, 5000);
    QCOMPARE(m_messages->texts.first(), told);
    // The alarm goes on trying every 500 ms, silently now.
    QTest::qWait(1600);
    QVERIFY(reminder->isVisible());
    QVERIFY(reminder->soundTimerActive());
    QCOMPARE(reminder->text(), QStringLiteral("交报告"));
    QCOMPARE(platform::soundDevice().isPlaying(), false);

    platform::FakeClock clock(QDateTime(QDate(2026, 3, 5), QTime(10, 0, 3)));
    platform::setClock(&clock);
    QCOMPARE(TimeBroad_Timer(), false);
    platform::setClock(nullptr);
    SettingsWindow settings;
    settings.listenAlarm();
    QCOMPARE(m_messages->texts, QStringList{told});
}

// The hub's look-up card says why no page can come, instead of an empty
// result or a network fault.
void TstMissingModules::hubCardNamesTheWebModule()
{
    testing::LoopbackHttpServer server;
    QVERIFY(server.listen());
    server.serve("/tools/getipregion.asp", QByteArray("<body>北京 电信 复制查询结果</body>"));
    platform::setSuiteSetting(hub::kLookupHostSetting, server.base());
    hub::LookupCard card;
    card.Op[4]->setChecked(true);
    card.SKey->setText(QStringLiteral("1.2.3.4"));
    card.RunLookup();
    QCOMPARE(card.SRes->toPlainText(), QStringLiteral("无法打开网页：找不到文件“%1”。").arg(inCopy(kWebModule)));
    QCOMPARE(server.requests.size(), 0);
    QVERIFY(m_messages->texts.isEmpty());
}

// So does every look-up of the look-up program, in its status line.
void TstMissingModules::lookUpProgramNamesTheWebModule()
{
    testing::LoopbackHttpServer server;
    QVERIFY(server.listen());
    server.serve("/carlist.htm", QByteArray("<html><body><p>全国各地车牌查询表</p></body></html>"));
    for (const char *key : {"TrainSite", "FlightSite", "CurrencySite", "InputCodeSite", "VehicleSite", "TranslateSite"})
        platform::setSuiteSetting(QStringLiteral("Lookup/") + QLatin1String(key), server.base());
    QVERIFY(lookup::OpenLookupDatabase());
    lookup::LookupWindow window;
    const QString told = QStringLiteral("无法打开网页：找不到文件“%1”。").arg(inCopy(kWebModule));
    for (int button : {0, 6}) { // a train by its station, the vehicle plates
        window.text(0)->setText(QStringLiteral("北京西"));
        window.Com_Click(button);
        QCOMPARE(window.statusText(), told);
    }
    QCOMPARE(server.requests.size(), 0);
    QVERIFY(m_messages->texts.isEmpty());
}

QTEST_MAIN(TstMissingModules)
#include "tst_missingmodules.moc"
