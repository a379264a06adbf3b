// Day notes: one row per key, saved atomically with bound values, and the
// editor window that writes them.
#include "hub/daynote.h"
#include "hub/daynoteeditor.h"

#include "common/database.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

using namespace mosvel::hub;

namespace {

// Counts the rows stored under key, using a bound parameter; the recordset is closed before the
// count is returned.
int rowsFor(const QString &key)
{
    mosvel::Recordset rs = mosvel::OpenRecordset(QStringLiteral("SELECT COUNT(*) AS N FROM 日历备注 WHERE DAT=?"),
                                                 {key});
    const int n = rs.Field(QStringLiteral("N")).toInt();
    mosvel::CloseRecordset(rs);
    return n;
}

// Makes every insert of this note text fail, as a full disk or a broken
// file would.
void failInsertsOf(const QString &text)
{
    // A BEFORE INSERT trigger aborts only the inserts whose MEM equals text; inserts of other
    // texts still succeed.
    QVERIFY(mosvel::ExecuteSql(QStringLiteral("CREATE TRIGGER refuse_note BEFORE INSERT ON 日历备注 WHEN NEW.MEM='")
                               + text + QStringLiteral("' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
}

} // namespace

class TestCalendarNotes : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void save_data();
    void save();
    void failedInsertKeepsTheOldNote();
    void lunarKeys_data();
    void lunarKeys();
    void editorShowsTheNoteOfTheKeyInUse();
    void editorSavesTrimmedAndCloses();
    void editorKeepsTextWhenSaveFails();
    void editorWithoutLunarKey();
    void typedNoteIsAskedAbout_data();
    void typedNoteIsAskedAbout();
    void keyFormSwitchAsksAboutTypedNote_data();
    void keyFormSwitchAsksAboutTypedNote();

private:
    // Created in init and deleted in cleanup, so each test gets a fresh shared database.
    testing::TempHome *m_home = nullptr;
};

void TestCalendarNotes::init()
{
    m_home = new testing::TempHome;
    QVERIFY(m_home->makeSharedDatabase());
}

void TestCalendarNotes::cleanup()
{
    // The editor is deleted before the home it writes to.
    if (DayNoteEditor *e = CurrentDayNoteEditor())
        delete e;
    delete m_home;
}

// Each row saves `first` and then `second` under one key. `stored` is what LoadDayNote returns
// afterwards, and `rows` is the number of rows left for the key.
void TestCalendarNotes::save_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("rows");
    QTest::newRow("replace") << "10-24" << "旧" << "新" << "新" << 1;
    QTest::newRow("same text twice") << "10-24" << "同" << "同" << "同" << 1;
    // Text that is blank after trimming removes the row, so no row is left and the loaded note is
    // empty.
    QTest::newRow("blank removes") << "八月十五" << "赏月" << "   " << "" << 0;
    QTest::newRow("trimmed") << "01-01" << "" << "  新年快乐 " << "新年快乐" << 1;
    // The quotes and SQL text are stored as typed, and the table is still there afterwards, which
    // is checked after the saves.
    QTest::newRow("quotes kept as typed") << "02-14" << "x" << "it's 'ok'; DROP TABLE 日历备注;--"
                                          << "it's 'ok'; DROP TABLE 日历备注;--" << 1;
    QTest::newRow("quote in the key") << "八月'十五" << "a" << "b" << "b" << 1;
}

void TestCalendarNotes::save()
{
    QFETCH(QString, key);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, stored);
    QFETCH(int, rows);
    // notesChanged is expected once for each successful save, including the save of identical text
    // and the one that removes the note.
    QSignalSpy changed(DayNoteEvents::instance(), &DayNoteEvents::notesChanged);
    QVERIFY(SaveDayNote(key, first));
    QVERIFY(SaveDayNote(key, second));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(LoadDayNote(key), stored);
    QCOMPARE(rowsFor(key), rows);
    QVERIFY(mosvel::TableExists(QStringLiteral("日历备注")));
}

// A refused insert makes SaveDayNote return false and emit nothing. The old note stays as the
// key's only row, so the failed replace leaves no partial change.
void TestCalendarNotes::failedInsertKeepsTheOldNote()
{
    QVERIFY(SaveDayNote(QStringLiteral("10-01"), QStringLiteral("升旗")));
    failInsertsOf(QStringLiteral("坏"));
    QSignalSpy changed(DayNoteEvents::instance(), &DayNoteEvents::notesChanged);
    QVERIFY(!SaveDayNote(QStringLiteral("10-01"), QStringLiteral("坏")));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(LoadDayNote(QStringLiteral("10-01")), QStringLiteral("升旗"));
    QCOMPARE(rowsFor(QStringLiteral("10-01")), 1);
}

// A leap-month key is usable. The out-of-range mark, an empty key, a "*" month and the Gregorian
// form are not.
void TestCalendarNotes::lunarKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("usable");
    QTest::newRow("plain") << "八月十五" << true;
    QTest::newRow("leap") << "闰四月初一" << true;
    QTest::newRow("out of range mark") << "超出农历表" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("star month") << "*月初一" << false;
    QTest::newRow("gregorian") << "10-01" << false;
}

void TestCalendarNotes::lunarKeys()
{
    QFETCH(QString, key);
    QFETCH(bool, usable);
    QCOMPARE(IsLunarNoteKey(key), usable);
}

void TestCalendarNotes::editorShowsTheNoteOfTheKeyInUse()
{
    QVERIFY(SaveDayNote(QStringLiteral("10-01"), QStringLiteral("升旗")));
    QVERIFY(SaveDayNote(QStringLiteral("八月十五"), QStringLiteral("赏月")));
    // The editor opens on the Gregorian key, radio Op0, and shows that key's note.
    DayNoteEditor *e = OpenDayNoteEditor(QStringLiteral("10-01"), QStringLiteral("八月十五"));
    QVERIFY(QTest::qWaitForWindowExposed(e));
    QCOMPARE(e->windowTitle(), QStringLiteral("编辑日历备注"));
    QCOMPARE(e->findChild<QRadioButton *>(QStringLiteral("Op0"))->text(), QStringLiteral("按公历："));
    QCOMPARE(e->findChild<QRadioButton *>(QStringLiteral("Op1"))->text(), QStringLiteral("按农历："));
    QCOMPARE(e->noteText(), QStringLiteral("升旗"));
    const QString shots = qEnvironmentVariable("MOSVEL_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        e->grab().save(QDir(shots).filePath(QStringLiteral("day-note-editor.png")));
    // Nothing has been typed, so switching between the radio buttons only swaps the shown note and
    // asks nothing.
    QTest::mouseClick(e->findChild<QRadioButton *>(QStringLiteral("Op1")), Qt::LeftButton);
    QCOMPARE(e->noteText(), QStringLiteral("赏月"));
    QTest::mouseClick(e->findChild<QRadioButton *>(QStringLiteral("Op0")), Qt::LeftButton);
    QCOMPARE(e->noteText(), QStringLiteral("升旗"));
    // Opening again for another day reuses the window with the new keys.
    QCOMPARE(OpenDayNoteEditor(QStringLiteral("10-02"), QStringLiteral("八月十六")), e);
    QCOMPARE(e->currentKey(), QStringLiteral("10-02"));
    QCOMPARE(e->noteText(), QString());
}

void TestCalendarNotes::editorSavesTrimmedAndCloses()
{
    QVERIFY(SaveDayNote(QStringLiteral("八月十五"), QStringLiteral("lunar stays")));
    DayNoteEditor *e = OpenDayNoteEditor(QStringLiteral("10-01"), QStringLiteral("八月十五"));
    QVERIFY(QTest::qWaitForWindowExposed(e));
    e->findChild<QPlainTextEdit *>(QStringLiteral("MEM"))->setPlainText(QStringLiteral("  外婆's 生日 "));
    QWidget *ok = e->findChild<QWidget *>(QStringLiteral("ZB0"));
    QVERIFY(ok);
    // A press on ZB0 is enough to save and close. The close is checked with QTRY, and only the
    // Gregorian key is written.
    QTest::mousePress(ok, Qt::LeftButton);
    QTRY_VERIFY(!CurrentDayNoteEditor());
    QCOMPARE(LoadDayNote(QStringLiteral("10-01")), QStringLiteral("外婆's 生日"));
    QCOMPARE(LoadDayNote(QStringLiteral("八月十五")), QStringLiteral("lunar stays"));
}

void TestCalendarNotes::editorKeepsTextWhenSaveFails()
{
    testing::MessageRecorder messages;
    QVERIFY(SaveDayNote(QStringLiteral("05-05"), QStringLiteral("旧备注")));
    failInsertsOf(QStringLiteral("新备注"));
    DayNoteEditor *e = OpenDayNoteEditor(QStringLiteral("05-05"), QStringLiteral("三月廿九"));
    QVERIFY(QTest::qWaitForWindowExposed(e));
    e->setNoteText(QStringLiteral("新备注"));
    // The failed save shows one message containing "保存失败", keeps the window open with the typed
    // text and leaves the stored note as it was.
    QVERIFY(!e->save());
    QCOMPARE(messages.texts.size(), 1);
    QVERIFY(messages.texts.first().contains(QStringLiteral("保存失败")));
    QCOMPARE(CurrentDayNoteEditor(), e);
    QVERIFY(e->isVisible());
    QCOMPARE(e->noteText(), QStringLiteral("新备注"));
    QCOMPARE(LoadDayNote(QStringLiteral("05-05")), QStringLiteral("旧备注"));
}

void TestCalendarNotes::editorWithoutLunarKey()
{
    // With the out-of-range mark as the lunar key, Op1 is disabled and the Gregorian key is in
    // use.
    DayNoteEditor *e = OpenDayNoteEditor(QStringLiteral("01-29"), QStringLiteral("超出农历表"));
    QVERIFY(!e->findChild<QRadioButton *>(QStringLiteral("Op1"))->isEnabled());
    QVERIFY(!e->lunarChosen());
    QCOMPARE(e->currentKey(), QStringLiteral("01-29"));
}

// For the close box and for opening another day, every answer asks first. Yes stores the text, No
// discards it, and Cancel or a refused write keeps the editor on 10-24 with the text. The ZB1
// button and Escape ask nothing.
void TestCalendarNotes::typedNoteIsAskedAbout_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<mosvel::MsgResult>("answer");
    QTest::addColumn<bool>("refused"); // the database refuses the write
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("stored"); // the note of 10-24 afterwards
    QTest::addColumn<bool>("stays");     // the editor still open on 10-24, with the typed text
    using mosvel::MsgResult;
    const QString typed = QStringLiteral("grandma birthday");
    const QString old = QStringLiteral("旧备注");
    const struct {
        const char *way;
        bool asks;
    } ways[] = {{"close box", true}, {"another day", true}};
    for (const auto &w : ways) {
        const QString way = QString::fromLatin1(w.way);
        QTest::newRow(qPrintable(way + ", 是")) << way << MsgResult::Yes << false << true << typed << false;
        QTest::newRow(qPrintable(way + ", 否")) << way << MsgResult::No << false << true << old << false;
        QTest::newRow(qPrintable(way + ", 取消")) << way << MsgResult::Cancel << false << true << old << true;
        QTest::newRow(qPrintable(way + ", 是, write refused")) << way << MsgResult::Yes << true << true << old << true;
    }
    // "取  消" is the user's word that the text goes; Escape does not close
    // this window, so the text stays where it was typed.
    QTest::newRow("取  消 button") << "cancel button" << MsgResult::Yes << false << false << old << false;
    QTest::newRow("Escape") << "Escape" << MsgResult::Yes << false << false << old << true;
}

void TestCalendarNotes::typedNoteIsAskedAbout()
{
    QFETCH(QString, way);
    QFETCH(mosvel::MsgResult, answer);
    QFETCH(bool, refused);
    QFETCH(bool, asked);
    QFETCH(QString, stored);
    QFETCH(bool, stays);
    const QString typed = QStringLiteral("grandma birthday");
    QVERIFY(SaveDayNote(QStringLiteral("10-24"), QStringLiteral("旧备注")));
    if (refused)
        failInsertsOf(typed);
    testing::MessageRecorder messages;
    // The recorder gives this answer to the save question when it comes.
    messages.answers << answer;
    DayNoteEditor *e = OpenDayNoteEditor(QStringLiteral("10-24"), QStringLiteral("九月初九"));
    QVERIFY(QTest::qWaitForWindowExposed(e));
    auto *box = e->findChild<QPlainTextEdit *>(QStringLiteral("MEM"));
    box->setFocus();
    // Selecting all first makes the typed text replace the old note instead of adding to it.
    box->selectAll();
    QTest::keyClicks(box, typed);
    QCOMPARE(e->noteText(), typed);

    // Leaves the typed note in the way the row names.
    if (way == "close box")
        e->close();
    else if (way == "another day")
        OpenDayNoteEditor(QStringLiteral("10-25"), QStringLiteral("九月初十"));
    else if (way == "cancel button")
        QTest::mousePress(e->findChild<QWidget *>(QStringLiteral("ZB1")), Qt::LeftButton);
    else if (way == "Escape")
        QTest::keyClick(box, Qt::Key_Escape);

    const QString question = QStringLiteral("日历备注已经被修改，是否需要保存？");
    QCOMPARE(messages.texts.contains(question), asked);
    QCOMPARE(LoadDayNote(QStringLiteral("10-24")), stored);
    // Whatever the path, 10-24 keeps exactly one row; neither a discard nor a refused write
    // removes it.
    QCOMPARE(rowsFor(QStringLiteral("10-24")), 1);
    if (stays) {
        QCOMPARE(CurrentDayNoteEditor(), e);
        QVERIFY(e->isVisible());
        QCOMPARE(e->currentKey(), QStringLiteral("10-24"));
        QCOMPARE(e->noteText(), typed);
        return;
    }
    // After Yes or No, opening another day moves the editor to 10-25 with an empty note and no
    // unsaved changes.
    if (way == "another day") {
        // The editor goes on with the other day's (empty) note.
        QCOMPARE(CurrentDayNoteEditor(), e);
        QCOMPARE(e->currentKey(), QStringLiteral("10-25"));
        QCOMPARE(e->noteText(), QString());
        QVERIFY(!e->hasUnsavedChanges());
        return;
    }
    // The remaining paths close the editor; QTRY waits for it to go.
    QTRY_VERIFY(!CurrentDayNoteEditor());
}

// fromLunar true means typing under the lunar key and then choosing Gregorian. Yes stores the text
// and switches, No switches without storing, and Cancel or a refused write stays.
void TestCalendarNotes::keyFormSwitchAsksAboutTypedNote_data()
{
    QTest::addColumn<bool>("fromLunar"); // typed under the lunar key, then 按公历
    QTest::addColumn<mosvel::MsgResult>("answer");
    QTest::addColumn<bool>("refused"); // the database refuses the write
    QTest::addColumn<bool>("storesTyped");
    QTest::addColumn<bool>("stays"); // still on the typed key, with the text
    using mosvel::MsgResult;
    for (bool fromLunar : {false, true}) {
        const QString click = fromLunar ? QStringLiteral("按公历") : QStringLiteral("按农历");
        QTest::newRow(qPrintable(click + ", 是")) << fromLunar << MsgResult::Yes << false << true << false;
        QTest::newRow(qPrintable(click + ", 否")) << fromLunar << MsgResult::No << false << false << false;
        QTest::newRow(qPrintable(click + ", 取消")) << fromLunar << MsgResult::Cancel << false << false << true;
        QTest::newRow(qPrintable(click + ", 是, write refused")) << fromLunar << MsgResult::Yes << true << false << true;
    }
}

// Choosing the other key form with typed text asks as opening another day
// does; the text is stored under the key it was typed for, or kept there.
void TestCalendarNotes::keyFormSwitchAsksAboutTypedNote()
{
    QFETCH(bool, fromLunar);
    QFETCH(mosvel::MsgResult, answer);
    QFETCH(bool, refused);
    QFETCH(bool, storesTyped);
    QFETCH(bool, stays);
    const QString typed = QStringLiteral("grandma birthday");
    const QString gregorian = QStringLiteral("10-24"), lunar = QStringLiteral("九月初九");
    const QString typedKey = fromLunar ? lunar : gregorian;
    const QString otherKey = fromLunar ? gregorian : lunar;
    QVERIFY(SaveDayNote(gregorian, QStringLiteral("公历旧")));
    QVERIFY(SaveDayNote(lunar, QStringLiteral("农历旧")));
    const QString typedKeyOld = LoadDayNote(typedKey), otherOld = LoadDayNote(otherKey);
    if (refused)
        failInsertsOf(typed);
    testing::MessageRecorder messages;
    messages.answers << answer;
    DayNoteEditor *e = OpenDayNoteEditor(gregorian, lunar);
    QVERIFY(QTest::qWaitForWindowExposed(e));
    // Choosing the lunar key before anything is typed must ask nothing.
    if (fromLunar)
        QTest::mouseClick(e->findChild<QRadioButton *>(QStringLiteral("Op1")), Qt::LeftButton);
    QCOMPARE(e->currentKey(), typedKey);
    QCOMPARE(e->noteText(), typedKeyOld);
    QVERIFY(messages.texts.isEmpty()); // nothing typed yet: nothing to ask
    auto *box = e->findChild<QPlainTextEdit *>(QStringLiteral("MEM"));
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, typed);

    QTest::mouseClick(e->findChild<QRadioButton *>(fromLunar ? QStringLiteral("Op0") : QStringLiteral("Op1")),
                      Qt::LeftButton);

    QVERIFY(messages.texts.contains(QStringLiteral("日历备注已经被修改，是否需要保存？")));
    // Only the key the text was typed under can change; the other key's note stays as it was.
    QCOMPARE(LoadDayNote(typedKey), storesTyped ? typed : typedKeyOld);
    QCOMPARE(LoadDayNote(otherKey), otherOld);
    QCOMPARE(rowsFor(typedKey), 1);
    // The editor stays open in every case; only its key and text differ.
    QCOMPARE(CurrentDayNoteEditor(), e);
    QVERIFY(e->isVisible());
    if (stays) {
        QCOMPARE(e->currentKey(), typedKey);
        QCOMPARE(e->lunarChosen(), fromLunar);
        QCOMPARE(e->noteText(), typed);
        QVERIFY(e->hasUnsavedChanges());
        return;
    }
    // After switching, the editor shows the other key's stored note with no unsaved changes.
    QCOMPARE(e->currentKey(), otherKey);
    QCOMPARE(e->lunarChosen(), !fromLunar);
    QCOMPARE(e->noteText(), otherOld);
    QVERIFY(!e->hasUnsavedChanges());
}

QTEST_MAIN(TestCalendarNotes)
#include "tst_calendarnotes.moc"
