// The real MosvelContacts under X: the start guard, the contact named on
// the command line, and the editor's "save?" question under a window manager.
#include "contacts/editaddr.h"

#include "button/zbutton.h"
#include "common/database.h"
#include "common/helpers.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QLayout>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

// Runs the built MosvelContacts.exe as a separate process under X against a temporary home with a
// shared database, so every check goes through real windows, keystrokes and database rows.
class TestContactsE2E : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void endsWithoutHub_data();
    void endsWithoutHub();
    void secondCopyEnds();
    void idOpensEditor_data();
    void idOpensEditor();
    void saveQuestionIgnoresEscapeAndCloseBox_data();
    void saveQuestionIgnoresEscapeAndCloseBox();

private:
    QProcess *startContacts(const QStringList &args);
    // Made anew in each init and dropped in cleanup, after every program that used it has ended.
    std::unique_ptr<testing::TempHome> m_home;
    testing::StandInHub m_hub;
    testing::StartedPrograms m_programs;
};

namespace {
// Patterns anchored at both ends, so only a window whose whole title is this text matches.
const QString kList = QStringLiteral("^Mosvel通讯录编辑$");
const QString kEditor = QStringLiteral("^编辑通讯录$");

using testing::clickAt;
using testing::visibleWindow;
using testing::windowSize;
using testing::xdotool;
} // namespace

void TestContactsE2E::init()
{
    MOSVEL_E2E_REQUIRE(testing::hasXDisplay(), "needs an X display (scripts/test provides Xvfb with trayer)");
    m_home = std::make_unique<testing::TempHome>();
    QVERIFY(m_home->makeSharedDatabase());
}

void TestContactsE2E::cleanup()
{
    m_programs.endAll();
    m_hub.stop();
    m_home.reset();
}

QProcess *TestContactsE2E::startContacts(const QStringList &args)
{
    return m_programs.start(QStringLiteral("MosvelContacts.exe"), args);
}

void TestContactsE2E::endsWithoutHub_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("plain") << QStringList{};
    // An ID on the command line must not get past the check for a missing hub.
    QTest::newRow("with an ID") << QStringList{"1"};
}

void TestContactsE2E::endsWithoutHub()
{
    QFETCH(QStringList, args);
    // Its own process view when it can have one, so hubs that other sessions of this user run stay out of sight.
    QProcess *p = m_programs.startWithoutHub(QStringLiteral("MosvelContacts.exe"), args);
    MOSVEL_E2E_REQUIRE(p, "a hub of this user is running and no private process view (unshare --user --pid) can be made");
    // A missing hub ends the program normally with code 0, within five seconds.
    QVERIFY(testing::waitForEnd(p, 5000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
}

void TestContactsE2E::secondCopyEnds()
{
    m_hub.start(QStringLiteral(PROBE_PATH));
    QProcess *first = startContacts({});
    // The first copy's list window must be showing before the second starts, so the second finds a
    // copy already running.
    QVERIFY(!visibleWindow(first, kList, 10000).isEmpty());
    QProcess *second = startContacts({});
    QVERIFY(testing::waitForEnd(second, 5000));
    QCOMPARE(second->exitCode(), 0);
    // The second copy ends without taking the first one down.
    QCOMPARE(first->state(), QProcess::Running);
}

void TestContactsE2E::idOpensEditor_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("existing contact") << true;
    QTest::newRow("unknown ID") << false;
}

void TestContactsE2E::idOpensEditor()
{
    QFETCH(bool, existing);
    // An earlier row means the edited contact is not the only one, and the counts below tell an
    // edit from a new row: two rows exist, an edit keeps 2 and a new contact makes 3.
    mosvel::RunSql(QStringLiteral("INSERT INTO 通讯录(Name, WORD, DAT) VALUES('甲', 'J', '2026-01-01 08:00:00')"));
    const qint64 id = mosvel::RunSql(QStringLiteral(
        "INSERT INTO 通讯录(Name, WORD, DAT) VALUES('赵六', 'Z', '2026-02-01 08:00:00')")).lastInsertId;
    m_hub.start(QStringLiteral(PROBE_PATH));
    QProcess *p = startContacts({existing ? QString::number(id) : QStringLiteral("999")});

    const QString editor = visibleWindow(p, kEditor, 10000);
    QVERIFY(!editor.isEmpty());
    // A short 300 ms look is enough: the list must not be showing while the editor is.
    QVERIFY(visibleWindow(p, kList, 300).isEmpty()); // the list waits for the editor

    // Where the name box and the OK button lie in a window of that size.
    contacts::EditAddr layout(nullptr);
    // An EditAddr of the same size as the real window has the same child geometry, so its centres
    // are the points to click; activate lays out the children now, without waiting for the event
    // loop.
    layout.resize(windowSize(editor));
    layout.layout()->activate();
    // Give the window the keyboard and let it settle between the steps, as
    // a user's pace would.
    xdotool({"windowfocus", "--sync", editor});
    QTest::qWait(300);
    clickAt(editor, layout.box(0)->geometry().center());
    QTest::qWait(300);
    // End puts the cursor after any text, so "赵六" becomes "赵六X", and an empty box for an unknown
    // ID gives just "X".
    xdotool({"key", "--delay", "50", "End"});
    testing::typeText(QStringLiteral("X"), 50);
    QTest::qWait(300);
    clickAt(editor, layout.button(0)->geometry().center());

    if (existing) {
        // Polled for up to 10 s, because the save happens in the other process.
        QTRY_COMPARE_WITH_TIMEOUT(
            mosvel::RunSql(QStringLiteral("SELECT Name FROM 通讯录 WHERE ID=?"), {id}).value(0, 0).toString(),
            QStringLiteral("赵六X"), 10000);
        // Still two rows: the edit changed the row in place.
        QCOMPARE(mosvel::RunSql(QStringLiteral("SELECT count(*) FROM 通讯录")).value(0, 0).toInt(), 2);
    } else {
        // The unknown ID is saved as a new, third row.
        QTRY_COMPARE_WITH_TIMEOUT(mosvel::RunSql(QStringLiteral("SELECT count(*) FROM 通讯录")).value(0, 0).toInt(), 3,
                                  10000);
        // The highest ID is the row just added; column 0 is its Name.
        QCOMPARE(mosvel::RunSql(QStringLiteral("SELECT Name, WORD FROM 通讯录 ORDER BY ID DESC LIMIT 1")).value(0, 0),
                 QVariant(QStringLiteral("X")));
        // The existing contact is left as it was.
        QCOMPARE(mosvel::RunSql(QStringLiteral("SELECT Name FROM 通讯录 WHERE ID=?"), {id}).value(0, 0).toString(),
                 QStringLiteral("赵六"));
    }
    // The editor gone, the list shows.
    QVERIFY(!visibleWindow(p, kList, 10000).isEmpty());
    QVERIFY(visibleWindow(p, kEditor, 300).isEmpty());
    // Closing the editor brings back the list and does not end the program.
    QCOMPARE(p->state(), QProcess::Running);
}

void TestContactsE2E::saveQuestionIgnoresEscapeAndCloseBox_data()
{
    QTest::addColumn<QString>("leave");   // how the user leaves the editor
    QTest::addColumn<QString>("dismiss"); // what the user does to the question
    QTest::newRow("editor's close box, then Escape") << "close box" << "Escape";
    // Under openbox, alt+F4 closes the active window, which at this point is the question.
    QTest::newRow("editor's close box, then the question's close box") << "close box" << "alt+F4";
    QTest::newRow("取消 button, then Escape") << "取消" << "Escape";
}

// "通讯录已经被修改，是否需要保存？" has no way out but 是 or 否: Escape or its
// close box leave the question, the editor and the typed contact where they
// are, and 是 then saves it.
void TestContactsE2E::saveQuestionIgnoresEscapeAndCloseBox()
{
    QFETCH(QString, leave);
    QFETCH(QString, dismiss);
    // The close box and alt+F4 only work through a window manager.
    MOSVEL_E2E_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty(),
                       "needs openbox (scripts/setup installs it)");
    testing::PrivateDisplay display;
    QVERIFY(display.start(QStringLiteral("openbox")));
    m_hub.start(QStringLiteral(PROBE_PATH));
    // ID 0 opens the editor on its own, as the wait below for the editor window shows.
    QProcess *p = startContacts({QStringLiteral("0")});
    const qint64 pid = p->processId();
    // The window is found by process and exact title; the question has the same title, so from
    // here on it is told apart by its window id.
    const testing::XWindow editor =
        testing::waitForWindow(pid, [](const testing::XWindow &w) { return w.name == QStringLiteral("编辑通讯录"); }, 10000);
    QVERIFY2(editor.viewable, "the editor did not show");

    contacts::EditAddr layout(nullptr);
    layout.resize(windowSize(editor.id));
    layout.layout()->activate();
    xdotool({"windowactivate", "--sync", editor.id});
    QTest::qWait(300);
    clickAt(editor.id, layout.box(0)->geometry().center());
    QTest::qWait(300);
    testing::typeText(QStringLiteral("Wang"), 50);
    QTest::qWait(300);
    if (leave == QLatin1String("close box"))
        xdotool({"key", "alt+F4"});
    else
        clickAt(editor.id, layout.button(1)->geometry().center());

    const testing::XWindow question = testing::waitForWindow(
        pid, [&](const testing::XWindow &w) { return w.id != editor.id && w.name == QStringLiteral("编辑通讯录"); },
        8000);
    QVERIFY2(question.viewable, "leaving the editor asked nothing");
    xdotool({"windowactivate", "--sync", question.id});
    QTest::qWait(300);
    xdotool({"key", dismiss});
    // One second for any close to take effect before the checks below.
    QTest::qWait(1000);

    const auto stillShown = [&](const QString &id) {
        return testing::findWindow(pid, [&](const testing::XWindow &w) { return w.id == id; }).viewable;
    };
    QVERIFY2(stillShown(question.id), "the question went away without an answer");
    QVERIFY(stillShown(editor.id));
    const QString countWang = QStringLiteral("SELECT count(*) FROM 通讯录 WHERE Name='Wang'");
    // Nothing has been saved yet.
    QCOMPARE(mosvel::RunSql(countWang).value(0, 0).toInt(), 0);

    // Nothing was lost: 是 saves the contact as typed.
    xdotool({"windowactivate", "--sync", question.id});
    QTest::qWait(300);
    // alt+y answers 是.
    xdotool({"key", "alt+y"});
    QTRY_COMPARE_WITH_TIMEOUT(mosvel::RunSql(countWang).value(0, 0).toInt(), 1, 10000);
    QCOMPARE(p->state(), QProcess::Running);
    // Ended here, while the private display still exists; the display is destroyed when this
    // function returns, before cleanup runs.
    m_programs.endAll();
    m_hub.stop();
}

QTEST_MAIN(TestContactsE2E)
#include "tst_contacts_e2e.moc"
