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

private:
    testing::TempHome *m_home = nullptr;
};

void TestCalendarNotes::init()
{
    m_home = new testing::TempHome;
    QVERIFY(m_home->makeSharedDatabase());
}

void TestCalendarNotes::cleanup()
{
    if (DayNoteEditor *e = CurrentDayNoteEditor())
        delete e;
    delete m_home;
}

void TestCalendarNotes::save_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("rows");
    QTest::newRow("replace") << "10-24" << "旧" << "新" << "新" << 1;
    QTest::newRow("same text twice") << "10-24" << "同" << "同" << "同" << 1;
    QTest::newRow("blank removes") << "八月十五" << "赏月" << "   " << "" << 0;
    QTest::newRow("trimmed") << "01-01" << "" << "  新年快乐 " << "新年快乐" << 1;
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
    QSignalSpy changed(DayNoteEvents::instance(), &DayNoteEvents::notesChanged);
    QVERIFY(SaveDayNote(key, first));
    QVERIFY(SaveDayNote(key, second));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(LoadDayNote(key), stored);
    QCOMPARE(rowsFor(key), rows);
    QVERIFY(mosvel::TableExists(QStringLiteral("日历备注")));
}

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
    DayNoteEditor *e = OpenDayNoteEditor(QStringLiteral("10-01"), QStringLiteral("八月十五"));
    QVERIFY(QTest::qWaitForWindowExposed(e));
    QCOMPARE(e->windowTitle(), QStringLiteral("编辑日历备注"));
    QCOMPARE(e->findChild<QRadioButton *>(QStringLiteral("Op0"))->text(), QStringLiteral("按公历："));
    QCOMPARE(e->findChild<QRadioButton *>(QStringLiteral("Op1"))->text(), QStringLiteral("按农历："));
    QCOMPARE(e->noteText(), QStringLiteral("升旗"));
    const QString shots = qEnvironmentVariable("MOSVEL_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        e->grab().save(QDir(shots).filePath(QStringLiteral("day-note-editor.png")));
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
    DayNoteEditor *e = OpenDayNoteEditor(QStringLiteral("01-29"), QStringLiteral("超出农历表"));
    QVERIFY(!e->findChild<QRadioButton *>(QStringLiteral("Op1"))->isEnabled());
    QVERIFY(!e->lunarChosen());
    QCOMPARE(e->currentKey(), QStringLiteral("01-29"));
}

QTEST_MAIN(TestCalendarNotes)
#include "tst_calendarnotes.moc"
