#include "hub/traymenuservices.h"

#include "common/settings.h"
#include "platform/processes.h"
#include "testing/testsupport.h"

#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using namespace mosvel;

// Catches the links the services hand to the desktop.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> links;
public slots:
    void open(const QUrl &url) { links << url; }
};

class TstReminderTrayMenu : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testing::TempHome> m_home;
    std::unique_ptr<testing::MessageRecorder> m_messages;
    LinkCatcher m_catcher;

private slots:
    void initTestCase()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("tencent"), &m_catcher, "open");
    }
    void init()
    {
        m_home = std::make_unique<testing::TempHome>();
        QVERIFY(m_home->makeSharedDatabase());
        m_messages = std::make_unique<testing::MessageRecorder>();
        m_catcher.links.clear();
    }
    void cleanup()
    {
        SetChatNumberAsker(nullptr);
        m_messages.reset();
        m_home.reset();
    }

    void checkMarksFollowTheStoredSwitches_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("on");
        for (const QString &key : {kSwitchSynTime, kSwitchTimeBroad, kSwitchDispTime, kSwitchDispCPU, kSwitchDispFore}) {
            QTest::addRow("%s missing", qPrintable(key)) << key << QVariant() << true;
            QTest::addRow("%s empty", qPrintable(key)) << key << QVariant(QString()) << true;
            QTest::addRow("%s False", qPrintable(key)) << key << QVariant(QStringLiteral("False")) << false;
            QTest::addRow("%s 0", qPrintable(key)) << key << QVariant(QStringLiteral("0")) << false;
        }
    }
    void checkMarksFollowTheStoredSwitches()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(bool, on);
        if (stored.isValid())
            QVERIFY(SaveSettingValue(key, stored.toString()));
        TrayMenuServices services;
        const TrayMenuServices::Switches s = services.Form_Load();
        const QMap<QString, bool> marks = {{kSwitchSynTime, s.synTime},   {kSwitchTimeBroad, s.timeBroad},
                                           {kSwitchDispTime, s.dispTime}, {kSwitchDispCPU, s.dispCPU},
                                           {kSwitchDispFore, s.dispFore}};
        for (auto it = marks.begin(); it != marks.end(); ++it)
            QCOMPARE(it.value(), it.key() == key ? on : true);
    }

    void togglesStoreTheirStateAndTakeTheirStep()
    {
        TrayMenuServices services;
        int syncs = 0;
        QList<bool> weather;
        TrayMenuHooks hooks;
        hooks.startClockSync = [&] { ++syncs; };
        hooks.showWeather = [&](bool v) { weather << v; };
        services.setHooks(hooks);
        services.Form_Load();

        services.mSynTime_Click(false);
        QCOMPARE(SettingValue(kSwitchSynTime), QStringLiteral("False"));
        QCOMPARE(syncs, 0);
        services.mSynTime_Click(true);
        QCOMPARE(SettingValue(kSwitchSynTime), QString());
        QCOMPARE(syncs, 1);

        services.mDispFore_Click(false);
        services.mDispFore_Click(true);
        QCOMPARE(weather, QList<bool>({false, true}));
        QCOMPARE(SettingValue(kSwitchDispFore), QString());

        services.mDispTime_Click(false);
        services.mDispCPU_Click(false);
        QCOMPARE(SettingValue(kSwitchDispTime), QStringLiteral("False"));
        QCOMPARE(SettingValue(kSwitchDispCPU), QStringLiteral("False"));
        TrayMenuServices again;
        const TrayMenuServices::Switches s = again.Form_Load();
        QVERIFY(!s.dispTime && !s.dispCPU && s.dispFore && s.synTime && s.timeBroad);
    }

    void temporaryChat_data()
    {
        QTest::addColumn<QVariant>("answer");   // invalid: cancelled
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("messages");
        QTest::newRow("cancel") << QVariant() << "10001" << "" << 0;
        QTest::newRow("empty") << QVariant(QString()) << "10001" << "" << 0;
        QTest::newRow("number") << QVariant(QStringLiteral("123456789")) << "123456789"
                                << "tencent://message/?uin=123456789&Site=&Menu=yes" << 0;
        QTest::newRow("blanks around") << QVariant(QStringLiteral(" 8888 ")) << "8888"
                                       << "tencent://message/?uin=8888&Site=&Menu=yes" << 0;
        QTest::newRow("not digits") << QVariant(QStringLiteral("123&Menu=no")) << "10001" << "" << 1;
        QTest::newRow("a path") << QVariant(QStringLiteral("../../etc/passwd")) << "10001" << "" << 1;
    }
    void temporaryChat()
    {
        QFETCH(QVariant, answer);
        QFETCH(QString, stored);
        QFETCH(QString, link);
        QFETCH(int, messages);
        QVERIFY(SaveSettingValue(QStringLiteral("临时会话QQ号"), QStringLiteral("10001")));
        QString askedPrompt, askedDefault;
        SetChatNumberAsker([&](const QString &prompt, const QString &def) -> std::optional<QString> {
            askedPrompt = prompt;
            askedDefault = def;
            if (!answer.isValid())
                return std::nullopt;
            return answer.toString();
        });
        QList<bool> pauses;
        TrayMenuServices services;
        TrayMenuHooks hooks;
        hooks.setFrontTimer = [&](bool on) { pauses << on; };
        services.setHooks(hooks);

        services.mQQDialog_Click();
        QCOMPARE(askedPrompt, QStringLiteral("请输入要临时会话的QQ号码："));
        QCOMPARE(askedDefault, QStringLiteral("10001"));
        QCOMPARE(pauses, QList<bool>({false, true}));
        QCOMPARE(SettingValue(QStringLiteral("临时会话QQ号")), stored);
        QCOMPARE(m_catcher.links.size(), link.isEmpty() ? 0 : 1);
        if (!link.isEmpty())
            QCOMPARE(m_catcher.links.first(), QUrl(link));
        QCOMPARE(m_messages->texts.size(), messages);
    }

    void toolsStartByAbsolutePathAndMissingOnesQuietly()
    {
        QTemporaryDir programs;
        const QByteArray before = qgetenv("MOSVEL_PROGRAM_DIR");
        qputenv("MOSVEL_PROGRAM_DIR", programs.path().toUtf8());
        const QString fake = programs.filePath(QStringLiteral("MosvelRename"));
        QVERIFY(QFile::copy(QStringLiteral(PROBE_PATH), fake));
        QFile::setPermissions(fake, QFile::permissions(fake) | QFileDevice::ExeOwner);

        const qint64 pid = StartTool(QStringLiteral("MosvelRename.exe"));
        QVERIFY(pid > 0);
        QTRY_VERIFY(!platform::processAlive(pid));
        QCOMPARE(StartTool(QStringLiteral("MosvelFinance.exe")), 0);
        TrayMenuServices services;
        services.m_Finance_Click();   // missing: nothing happens, nothing is said
        QVERIFY(m_messages->texts.isEmpty());
        qputenv("MOSVEL_PROGRAM_DIR", before);
    }

    void windowsAndExitGoThroughTheHooks()
    {
        TrayMenuServices services;
        QStringList called;
        TrayMenuHooks hooks;
        hooks.showShutdownSettings = [&] { called << "shutdown"; };
        hooks.showTextReplace = [&] { called << "replace"; };
        hooks.showAbout = [&] { called << "about"; };
        hooks.exitHub = [&] { called << "exit"; };
        services.setHooks(hooks);
        services.mShutDown_Click();
        services.mTxtEdit_Click();
        services.mReg_Click();
        services.m_Exit_Click();
        QCOMPARE(called, QStringList({"shutdown", "replace", "about", "exit"}));

        // One settings window at a time.
        services.mSet_Click();
        QPointer<SettingsWindow> first = services.settingsWindow();
        QVERIFY(first);
        services.mSet_Click();
        QCOMPARE(services.settingsWindow(), first.data());
        first->close();
        QTRY_VERIFY(first.isNull());
        services.mSet_Click();
        QVERIFY(services.settingsWindow());
    }
};

QTEST_MAIN(TstReminderTrayMenu)
#include "tst_remindertraymenu.moc"
