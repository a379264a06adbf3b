/*
 * Checks that installing the tray-menu services fills the hooks that the hub's pop menu and main
 * window call, and that the menu entries then work. Tool entries follow the programs found in the
 * program folder. The settings entry reuses one settings window. Backup and restore pause the main
 * window's SetFront timer while the file chooser is up. Confirming a new city restarts the TSR
 * timer. init builds a fresh home, database and recorder and installs the services; cleanup closes
 * any settings window and drops the chooser before tearing those down.
 */
#include "hub/backup.h"
#include "common/filedialog.h"
#include "common/popmenu.h"
#include "hub/mainwindow.h"
#include "hub/popmenu.h"
#include "hub/traymenuservices.h"

#include "common/settings.h"
#include "testing/testsupport.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace mosvel;

// This part's services behind the hub's tray menu and main window.
class TstReminderTrayMenu : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testing::TempHome> m_home;
    // Collects the message boxes shown by the code under test, so tests compare its texts.
    std::unique_ptr<testing::MessageRecorder> m_messages;

private slots:
    void init()
    {
        m_home = std::make_unique<testing::TempHome>();
        QVERIFY(m_home->makeSharedDatabase());
        m_messages = std::make_unique<testing::MessageRecorder>();
        // Runs after the database and recorder exist; the first test below checks that each hook
        // it should fill is set.
        InstallTrayMenuServices();
    }
    void cleanup()
    {
        if (SettingsWindow *w = OpenSettingsWindow())
            w->close();
        // Closing does not delete the window at once, so the event loop runs until no open window
        // is reported and the next test starts without one.
        QTRY_VERIFY(!OpenSettingsWindow());
        // The chooser lambdas capture a test's locals by reference, so they must not outlive that
        // test.
        SetFileChooser(nullptr);
        m_messages.reset();
        m_home.reset();
    }

    void servicesFillTheFramesHooks()
    {
        QVERIFY(hub::PopServices().showSettings);
        QVERIFY(hub::PopServices().chimeTick);
        QVERIFY(hub::PopServices().backup);
        QVERIFY(hub::PopServices().restore);
        QVERIFY(hub::MainServices().remindWorkLog);
        QVERIFY(hub::MainServices().showSettingsWindow);
        hub::PopMenu menu;
        menu.Form_Load();
        QVERIFY(menu.mSet->isEnabled());
        QVERIFY(menu.mBackup->isEnabled());
        QVERIFY(menu.mRestore->isEnabled());
    }

    // Entries of tools that are not installed beside the hub start nothing,
    // so they are offered greyed.
    void toolEntriesFollowTheInstalledPrograms()
    {
        QTemporaryDir programs;
        const QByteArray saved = qgetenv("MOSVEL_PROGRAM_DIR");
        // Points the hub at an empty temporary folder; the saved value is put back at the end.
        qputenv("MOSVEL_PROGRAM_DIR", programs.path().toUtf8());
        // Only MosvelRename is created, so its entry is enabled while the project and finance
        // entries stay greyed.
        QFile rename(programs.filePath("MosvelRename"));
        QVERIFY(rename.open(QIODevice::WriteOnly));
        rename.write("#!/bin/sh\n");
        rename.close();
        rename.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        {
            hub::PopMenu menu;
            menu.Form_Load();
            QVERIFY(menu.mRenameFile->isEnabled());
            QVERIFY(!menu.mProject->isEnabled());
            QVERIFY(!menu.m_Finance->isEnabled());
        }
        qputenv("MOSVEL_PROGRAM_DIR", saved);
    }

    void settingsEntryKeepsOneWindow()
    {
        hub::PopMenu menu;
        menu.Form_Load();
        menu.mSet->trigger();
        QPointer<SettingsWindow> first = OpenSettingsWindow();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        // A second request from the main window returns the same window instead of opening
        // another.
        hub::MainServices().showSettingsWindow();   // the CPU line's double click
        QCOMPARE(OpenSettingsWindow(), first.data());
        first->close();
        QTRY_VERIFY(first.isNull());
        // After the first window is gone, the entry opens a new one.
        menu.mSet->trigger();
        QVERIFY(OpenSettingsWindow());
    }

    void backupEntriesPauseTheMainWindowsTimer()
    {
        hub::MainWindow mf;
        mf.SetFront.start();
        bool runningDuringDialog = true;
        // takeFirst hands out the answers in order: the path for the backup, then an empty string
        // that the chooser turns into a cancel for the restore.
        QStringList answers = {m_home->path() + QStringLiteral("/菜单备份"), QString()};
        SetFileChooser([&](const FileDialogRequest &) -> std::optional<QString> {
            // Records whether the timer was still running while the dialog was up.
            runningDuringDialog = mf.SetFront.isActive();
            const QString answer = answers.takeFirst();
            if (answer.isEmpty())
                return std::nullopt;
            return answer;
        });
        hub::PopMenu menu;
        menu.Form_Load();
        menu.mBackup->trigger();
        QVERIFY(!runningDuringDialog);
        QVERIFY(mf.SetFront.isActive());
        QCOMPARE(m_messages->texts, QStringList({QStringLiteral("数据备份成功！")}));
        // The backup is written under the chosen name with .DVT appended.
        QVERIFY(QFile::exists(m_home->path() + QStringLiteral("/菜单备份.DVT")));
        runningDuringDialog = true;
        menu.mRestore->trigger();   // cancelled
        QVERIFY(!runningDuringDialog);
        QVERIFY(mf.SetFront.isActive());
        // The cancelled restore adds no message to the one from the backup.
        QCOMPARE(m_messages->texts.size(), 1);
    }

    void newWeatherCityRestartsTheWeatherTimer()
    {
        hub::MainWindow mf;
        // Stopped first, so only a restart can make it active again.
        mf.TSR.stop();
        SettingsWindow *w = ShowSettingsWindow();
        w->cityBox()->setEditText(QStringLiteral("武汉市"));
        QMetaObject::invokeMethod(w, "confirm");
        QTRY_VERIFY(!OpenSettingsWindow());
        QVERIFY(mf.TSR.isActive());
        QCOMPARE(SettingValue(QStringLiteral("城市")), QStringLiteral("武汉市"));
    }
};

QTEST_MAIN(TstReminderTrayMenu)
#include "tst_remindertraymenu.moc"
