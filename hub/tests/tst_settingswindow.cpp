/*
 * Tests SettingsWindow, the dialog that edits the stored alarm sound, chime sound, province and
 * city. A helper opens a window whose weather-restart hook only counts calls; another presses
 * buttons by object name. In these tests ZB0 and ZB1 browse for the alarm and the chime, ZB2 and
 * ZB5 play them, ZB3 confirms and ZB4 cancels. chooseProvince picks a province the way a user
 * does, so the city list refills. init installs a fresh home with a shared database, a message
 * recorder and a fake sound device; cleanup closes the window, waits for its deletion, then
 * unhooks the chooser and the device.
 */
#include "hub/backup.h"
#include "common/filedialog.h"
#include "hub/settingswindow.h"
#include "hub/chime.h"
#include "hub/reminderwindow.h"

#include "common/database.h"
#include "common/settings.h"
#include "platform/folders.h"
#include "platform/sound.h"
#include "testing/testsupport.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace mosvel;

namespace {
// With an empty name this gives the wav folder itself, which the browse test uses as the expected
// start folder.
QString wav(const QString &name) { return QDir(platform::programFolder()).filePath(QStringLiteral("wav/") + name); }
// Collects the item texts in order so a whole list can be compared in one step.
QStringList items(QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}
}

class TstSettingsWindow : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testing::TempHome> m_home;
    std::unique_ptr<testing::MessageRecorder> m_messages;
    // Installed as the platform's sound device in init; it records the current file and the number
    // of stops.
    std::unique_ptr<platform::FakeSoundDevice> m_sound;
    // Becomes null once the window is deleted, which is what cleanup and the closing tests wait
    // for.
    QPointer<SettingsWindow> m_window;
    // Counts calls of the weather-restart hook and is reset in init.
    int m_weatherRestarts = 0;

    SettingsWindow *open()
    {
        // The window has no parent; the tests rely on closing it to delete it.
        m_window = new SettingsWindow();
        m_window->setWeatherRestart([this] { ++m_weatherRestarts; });
        m_window->show();
        return m_window;
    }
    static void press(QWidget *w, const char *name)
    {
        auto *b = w->findChild<QWidget *>(QString::fromLatin1(name));
        QVERIFY2(b, name);
        QTest::mousePress(b, Qt::LeftButton);
        QTest::mouseRelease(b, Qt::LeftButton);
    }
    void chooseProvince(const QString &province)
    {
        QComboBox *c = m_window->provinceBox();
        const int i = c->findText(province);
        QVERIFY(i >= 0);
        c->setCurrentIndex(i);
        // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so
        // it is emitted here to run the window's refill.
        emit c->activated(i);
    }

private slots:
    void init()
    {
        m_home = std::make_unique<testing::TempHome>();
        QVERIFY(m_home->makeSharedDatabase());
        m_messages = std::make_unique<testing::MessageRecorder>();
        m_sound = std::make_unique<platform::FakeSoundDevice>();
        // Every play and stop from the window goes to this fake device.
        platform::setSoundDevice(m_sound.get());
        m_weatherRestarts = 0;
    }
    void cleanup()
    {
        if (m_window)
            m_window->close();
        QTRY_VERIFY(m_window.isNull());
        SetFileChooser(nullptr);
        // Unhooked before the device object is replaced in the next init.
        platform::setSoundDevice(nullptr);
        m_messages.reset();
        m_home.reset();
    }

    void opensWithDefaultsAndEmptyWeatherBoxes()
    {
        SettingsWindow *w = open();
        QCOMPARE(w->windowTitle(), QStringLiteral("系统设置"));
        QCOMPARE(w->alarmBox()->text(), wav(QStringLiteral("闹铃1.wav")));
        QCOMPARE(w->chimeBox()->text(), wav(QStringLiteral("Broad.wav")));
        QCOMPARE(w->provinceBox()->currentText(), QString());
        QCOMPARE(w->cityBox()->currentText(), QString());
        QCOMPARE(w->cityBox()->count(), 0);
        // The shipped table lists every province once.
        QCOMPARE(w->provinceBox()->count(), 34);
        QVERIFY(items(w->provinceBox()).contains(QStringLiteral("湖北省")));
        QVERIFY(m_messages->texts.isEmpty());
        // Nothing is written by opening.
        QCOMPARE(SettingValue(QStringLiteral("闹铃铃声")), QString());
    }

    // The default sounds are the files shipped beside the programs; where an
    // installation has none, the defaults are empty rather than a path to
    // nothing, and the window shows them empty.
    void defaultSoundsAreShippedFilesOrEmpty_data()
    {
        QTest::addColumn<bool>("shipped");
        QTest::newRow("shipped sounds") << true;
        QTest::newRow("program folder without sounds") << false;
    }
    void defaultSoundsAreShippedFilesOrEmpty()
    {
        QFETCH(bool, shipped);
        QTemporaryDir bare;
        const QByteArray saved = qgetenv("MOSVEL_PROGRAM_DIR");
        // Only the bare case points the program folder at an empty directory, so no shipped sound
        // files are found.
        if (!shipped)
            qputenv("MOSVEL_PROGRAM_DIR", bare.path().toUtf8());
        // Read while the override is active, before the window is opened under the same setting.
        const QString alarm = AlarmSoundFile(), chime = ChimeSoundFile();
        SettingsWindow *w = open();
        const QString alarmBox = w->alarmBox()->text(), chimeBox = w->chimeBox()->text();
        // Restored before the comparisons, so a failing comparison cannot leave the override in
        // place for later tests.
        qputenv("MOSVEL_PROGRAM_DIR", saved);
        QCOMPARE(alarm, shipped ? wav(QStringLiteral("闹铃1.wav")) : QString());
        QCOMPARE(chime, shipped ? wav(QStringLiteral("Broad.wav")) : QString());
        if (shipped) {
            QVERIFY(QFileInfo(alarm).isFile());
            QVERIFY(QFileInfo(chime).isFile());
        }
        // The boxes show exactly what the two default functions return, empty included.
        QCOMPARE(alarmBox, alarm);
        QCOMPARE(chimeBox, chime);
    }

    void storedSettingsAreShown()
    {
        SaveSettingValue(QStringLiteral("闹铃铃声"), QStringLiteral("/x/a.wav"));
        SaveSettingValue(QStringLiteral("整点铃声"), QStringLiteral("/x/b.mp3"));
        SaveSettingValue(QStringLiteral("省份"), QStringLiteral("湖北省"));
        SaveSettingValue(QStringLiteral("城市"), QStringLiteral("宜昌市"));
        SettingsWindow *w = open();
        QCOMPARE(w->alarmBox()->text(), QStringLiteral("/x/a.wav"));
        QCOMPARE(w->chimeBox()->text(), QStringLiteral("/x/b.mp3"));
        QCOMPARE(w->provinceBox()->currentText(), QStringLiteral("湖北省"));
        QCOMPARE(w->cityBox()->currentText(), QStringLiteral("宜昌市"));
        // The city list is filled for the stored province, not only with the stored city.
        QVERIFY(items(w->cityBox()).contains(QStringLiteral("武汉市")));
        QCOMPARE(w->loadedCity(), QStringLiteral("宜昌市"));
    }

    void choosingAProvinceRefillsTheCitiesAndKeepsTheText()
    {
        SettingsWindow *w = open();
        // Text typed before a province is chosen must survive the refill.
        w->cityBox()->setEditText(QStringLiteral("我的城"));
        chooseProvince(QStringLiteral("湖北省"));
        QCOMPARE(items(w->cityBox()).first(), QStringLiteral("武汉市"));
        QVERIFY(items(w->cityBox()).contains(QStringLiteral("神农架林区")));
        // Refilling the list keeps the edit text.
        QCOMPARE(w->cityBox()->currentText(), QStringLiteral("我的城"));
    }

    void cityList_data()
    {
        QTest::addColumn<QString>("province");
        QTest::addColumn<QStringList>("cities");
        // A province with no row gives an empty list.
        QTest::newRow("no row") << "无此省" << QStringList();
        // Only the first row of a province counts, so an empty first row gives an empty list even
        // with a second row behind it.
        QTest::newRow("empty first row") << "空省" << QStringList();
        // The row "甲、、乙" splits on the separator into three pieces, keeping the empty piece
        // between the two names.
        QTest::newRow("empty piece kept") << "测试省" << QStringList({"甲", "", "乙"});
        // A name holding a quote and SQL text still finds its own row, and the table survives.
        QTest::newRow("quote in the name") << "O'Brien省'; DROP TABLE 城市; --" << QStringList({"某城"});
    }
    void cityList()
    {
        QFETCH(QString, province);
        QFETCH(QStringList, cities);
        // Values are bound, not spliced into the statement.
        QVERIFY(ExecuteSql(QStringLiteral("INSERT INTO 城市 (省份, 城市) VALUES (?, ?)"),
                           {QStringLiteral("空省"), QString()}));
        QVERIFY(ExecuteSql(QStringLiteral("INSERT INTO 城市 (省份, 城市) VALUES (?, ?)"),
                           {QStringLiteral("空省"), QStringLiteral("后面的行不算")}));
        QVERIFY(ExecuteSql(QStringLiteral("INSERT INTO 城市 (省份, 城市) VALUES (?, ?)"),
                           {QStringLiteral("测试省"), QStringLiteral("甲、、乙")}));
        QVERIFY(ExecuteSql(QStringLiteral("INSERT INTO 城市 (省份, 城市) VALUES (?, ?)"),
                           {QStringLiteral("O'Brien省'; DROP TABLE 城市; --"), QStringLiteral("某城")}));
        // CityNames and FillCity must agree for each row.
        QCOMPARE(CityNames(province), cities);
        SettingsWindow *w = open();
        w->FillCity(province, w->cityBox());
        QCOMPARE(items(w->cityBox()), cities);
        QVERIFY(TableExists(QStringLiteral("城市")));
        QVERIFY(m_messages->texts.isEmpty());
    }

    void confirmWritesAllFourAndRestartsTheWeatherOnlyForANewCity_data()
    {
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("city");
        QTest::addColumn<int>("restarts");
        // Confirming an unchanged empty city does not restart the weather; only a city that
        // differs from the loaded one does.
        QTest::newRow("unchanged") << QString() << QString() << 0;
        QTest::newRow("province only") << "湖北省" << QString() << 0;
        QTest::newRow("new city") << "湖北省" << "武汉市" << 1;
    }
    void confirmWritesAllFourAndRestartsTheWeatherOnlyForANewCity()
    {
        QFETCH(QString, province);
        QFETCH(QString, city);
        QFETCH(int, restarts);
        SettingsWindow *w = open();
        if (!province.isEmpty())
            chooseProvince(province);
        w->cityBox()->setEditText(city);
        press(w, "ZB3");
        QTRY_VERIFY(m_window.isNull());
        // Untouched defaults are stored too, so all four values are written on each confirm.
        QCOMPARE(SettingValue(QStringLiteral("闹铃铃声")), wav(QStringLiteral("闹铃1.wav")));
        QCOMPARE(SettingValue(QStringLiteral("整点铃声")), wav(QStringLiteral("Broad.wav")));
        QCOMPARE(SettingValue(QStringLiteral("省份")), province);
        QCOMPARE(SettingValue(QStringLiteral("城市")), city);
        QCOMPARE(m_weatherRestarts, restarts);
        // The rows exist even for empty values.
        QCOMPARE(LookupValue(QStringLiteral("参数"), QStringLiteral("城市"), QStringLiteral("Var"),
                             QStringLiteral("Var")).toString(),
                 QStringLiteral("城市"));
    }

    // A value the database refuses (a trigger stands for a kill or a full
    // disk at that write) leaves every value as it was, the old ones or
    // none; the window stays with what was chosen, and the next 确定 stores
    // all four.
    void confirmStoresAllOrNone_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<bool>("storedBefore");
        QTest::newRow("second value, nothing stored yet") << QStringLiteral("整点铃声") << false;
        QTest::newRow("last value, nothing stored yet") << QStringLiteral("城市") << false;
        QTest::newRow("second value, over stored values") << QStringLiteral("整点铃声") << true;
        QTest::newRow("city, over stored values") << QStringLiteral("城市") << true;
    }
    void confirmStoresAllOrNone()
    {
        QFETCH(QString, refused);
        QFETCH(bool, storedBefore);
        const QStringList keys = {QStringLiteral("闹铃铃声"), QStringLiteral("整点铃声"), QStringLiteral("省份"),
                                  QStringLiteral("城市")};
        // Four empty strings, which is what SettingValue returns for keys never stored.
        QStringList before(4);
        if (storedBefore) {
            before = {QStringLiteral("/old/a.wav"), QStringLiteral("/old/b.wav"), QStringLiteral("湖北省"),
                      QStringLiteral("宜昌市")};
            for (int i = 0; i < 4; ++i)
                QVERIFY(SaveSettingValue(keys[i], before[i]));
        }
        // One trigger per event, so the refusal hits whether the key's row must be inserted or
        // updated.
        for (const char *event : {"INSERT", "UPDATE"})
            QVERIFY(ExecuteSql(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON 参数 WHEN NEW.Var='%2' "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                   .arg(QLatin1String(event), refused)));
        SettingsWindow *w = open();
        const QStringList chosen = {QStringLiteral("/new/alarm.wav"), QStringLiteral("/new/chime.wav"),
                                    QStringLiteral("广东省"), QStringLiteral("广州市")};
        w->alarmBox()->setText(chosen[0]);
        w->chimeBox()->setText(chosen[1]);
        chooseProvince(chosen[2]);
        w->cityBox()->setEditText(chosen[3]);
        press(w, "ZB3");
        QCOMPARE(m_messages->texts,
                 QStringList{QStringLiteral("数据库打开错误(SELECT * FROM 参数 WHERE Var='%1')！").arg(refused)});
        // If the second value is refused, the alarm value written before it must also be back as
        // it was, so the four are stored together or not at all.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(SettingValue(keys[i]), before[i]);
        QCOMPARE(m_weatherRestarts, 0);
        // The window stays open and keeps what was chosen, ready for a retry.
        QVERIFY(w->isVisible());
        QCOMPARE(w->alarmBox()->text(), chosen[0]);
        QCOMPARE(w->cityBox()->currentText(), chosen[3]);

        QVERIFY(ExecuteSql(QStringLiteral("DROP TRIGGER refuse_INSERT")));
        QVERIFY(ExecuteSql(QStringLiteral("DROP TRIGGER refuse_UPDATE")));
        m_messages->clear();
        press(w, "ZB3");
        QTRY_VERIFY(m_window.isNull());
        for (int i = 0; i < 4; ++i)
            QCOMPARE(SettingValue(keys[i]), chosen[i]);
        QCOMPARE(m_messages->texts, QStringList());
        // The retry stores all four and restarts the weather once, because the city differs from
        // the loaded one.
        QCOMPARE(m_weatherRestarts, 1);
    }

    void cancelWritesNothing()
    {
        SettingsWindow *w = open();
        w->alarmBox()->setText(QStringLiteral("/changed.wav"));
        w->cityBox()->setEditText(QStringLiteral("武汉市"));
        // Cancel closes without storing the changed alarm or city and without a restart.
        press(w, "ZB4");
        QTRY_VERIFY(m_window.isNull());
        QCOMPARE(SettingValue(QStringLiteral("闹铃铃声")), QString());
        QCOMPARE(SettingValue(QStringLiteral("城市")), QString());
        QCOMPARE(m_weatherRestarts, 0);
    }

    void closeBoxAsksAboutTypedValues_data()
    {
        QTest::addColumn<MsgResult>("answer");
        QTest::addColumn<bool>("typed");  // something was typed before the close box
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("stored"); // 闹铃铃声 afterwards
        QTest::addColumn<bool>("stays");
        const QString typed = QStringLiteral("/my/alarm.wav");
        // The answer is queued in the recorder; Yes stores the typed values and closes, No closes
        // without storing, Cancel keeps the window open.
        QTest::newRow("是 stores") << MsgResult::Yes << true << true << typed << false;
        QTest::newRow("否 drops") << MsgResult::No << true << true << QString() << false;
        QTest::newRow("取消 keeps the window") << MsgResult::Cancel << true << true << QString() << true;
        // With nothing typed no question is asked, so the queued Cancel is never used and the
        // window closes.
        QTest::newRow("nothing typed, nothing asked") << MsgResult::Cancel << false << false << QString() << false;
    }
    void closeBoxAsksAboutTypedValues()
    {
        QFETCH(MsgResult, answer);
        QFETCH(bool, typed);
        QFETCH(bool, asked);
        QFETCH(QString, stored);
        QFETCH(bool, stays);
        SettingsWindow *w = open();
        // Waiting for the window to be exposed lets the key clicks reach the box.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        if (typed) {
            // Selecting all first makes the typed path replace the default instead of adding to
            // it.
            w->alarmBox()->selectAll();
            QTest::keyClicks(w->alarmBox(), QStringLiteral("/my/alarm.wav"));
            w->cityBox()->setEditText(QStringLiteral("武汉市"));
        }
        m_messages->answers << answer;
        w->close();
        QCOMPARE(m_messages->texts.contains(QStringLiteral("系统设置已经被修改，是否需要保存？")), asked);
        QCOMPARE(SettingValue(QStringLiteral("闹铃铃声")), stored);
        // The city is stored only when the answer stored the alarm too.
        QCOMPARE(SettingValue(QStringLiteral("城市")), stored.isEmpty() ? QString() : QStringLiteral("武汉市"));
        if (stays) {
            QVERIFY(w->isVisible());
            QCOMPARE(w->alarmBox()->text(), QStringLiteral("/my/alarm.wav"));
            return;
        }
        QTRY_VERIFY(m_window.isNull());
    }

    void browseFillsTheBoxTrimmedAndCancelKeepsIt_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<bool>("alarm");
        QTest::newRow("alarm") << QByteArray("ZB0") << true;
        QTest::newRow("chime") << QByteArray("ZB1") << false;
    }
    void browseFillsTheBoxTrimmedAndCancelKeepsIt()
    {
        QFETCH(QByteArray, button);
        QFETCH(bool, alarm);
        // The first answer has surrounding spaces that the window must trim; the second, empty,
        // becomes a cancel that must leave the box as it was.
        QStringList answers = {QStringLiteral("  /音乐/my song.mp3  "), QString()};
        QString askedFilter, askedFolder;
        bool askedOpen = false;
        SetFileChooser([&](const FileDialogRequest &r) -> std::optional<QString> {
            askedFilter = r.filter;
            askedOpen = r.open;
            askedFolder = r.initialFolder;
            const QString answer = answers.takeFirst();
            if (answer.isEmpty())
                return std::nullopt;
            return answer;
        });
        SettingsWindow *w = open();
        QLineEdit *box = alarm ? w->alarmBox() : w->chimeBox();
        QLineEdit *other = alarm ? w->chimeBox() : w->alarmBox();
        const QString otherBefore = other->text();
        press(w, button.constData());
        QCOMPARE(box->text(), QStringLiteral("/音乐/my song.mp3"));
        // The filter is passed as pipe-separated pairs of label and pattern.
        QCOMPARE(askedFilter, QStringLiteral("所有文件(*.*)|*.*|音波文件(*.wav)|*.wav|MP3文件(*.mp3)|*.mp3"));
        QVERIFY(askedOpen);
        // Compared as QDir, so the two paths only need to name the same folder.
        QCOMPARE(QDir(askedFolder), QDir(wav(QString())));
        press(w, button.constData());
        QCOMPARE(box->text(), QStringLiteral("/音乐/my song.mp3"));
        // Browsing for one sound leaves the other box unchanged.
        QCOMPARE(other->text(), otherBefore);
    }

    void listenPlaysOnTheOneDeviceAndClosingStopsIt()
    {
        SettingsWindow *w = open();
        // An alarm plays; a preview cuts it off.
        QVERIFY(m_sound->play(wav(QStringLiteral("Broad.wav"))));
        press(w, "ZB2");
        QCOMPARE(m_sound->current, wav(QStringLiteral("闹铃1.wav")));
        QCOMPARE(m_sound->stops, 1);
        press(w, "ZB5");
        QCOMPARE(m_sound->current, wav(QStringLiteral("Broad.wav")));
        // A path the device cannot play gives silence, without a message.
        w->alarmBox()->setText(QStringLiteral("/没有/这个.wav"));
        press(w, "ZB2");
        QVERIFY(!m_sound->isPlaying());
        QVERIFY(m_messages->texts.isEmpty());
        press(w, "ZB5");
        QVERIFY(m_sound->isPlaying());
        // Closing the window stops whatever preview is playing.
        w->close();
        QTRY_VERIFY(m_window.isNull());
        QVERIFY(!m_sound->isPlaying());
    }
};

QTEST_MAIN(TstSettingsWindow)
#include "tst_settingswindow.moc"
