// The real hub under openbox with a notification area: a day note typed into
// the editor that the month calendar opens (right click on a day, 设日历备注)
// and then closed by the editor's close box, by the tray menu's 退出 or by
// SIGTERM to the hub (a logout), also while the close box's question is on
// screen, is asked about first, and the table 日历备注
// of the database file holds what the user answered: 是 stores it, 否 drops
// it, 取消 keeps the editor open with the text (and the hub running).
#include "suite_support.h"

#include "hub/daynoteeditor.h"
#include "hub/monthcalendar.h"

#include "common/database.h"
#include "common/hubwindows.h"
#include "common/settings.h"
#include "platform/sqldb.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <memory>

using suite::XWindow;
using testing::xdotool;

namespace {

const QString kNote = QStringLiteral("grandma birthday");

void activate(const XWindow &w)
{
    xdotool({"windowactivate", "--sync", w.id});
    QTest::qWait(400);
}

qint64 storedNotes()
{
    platform::sql::closeAllConnections();
    const qint64 n = mosvel::RunSql(mosvel::CurrentDb(), QStringLiteral("SELECT count(*) FROM 日历备注 WHERE MEM=?"),
                                    {kNote})
                         .value(0, 0)
                         .toLongLong();
    platform::sql::closeAllConnections();
    return n;
}

} // namespace

class TstDayNoteE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void typedNoteIsKeptUnlessDropped_data();
    void typedNoteIsKeptUnlessDropped();

private:
    XWindow openEditorAndType();
    // Notes which step of opening the editor failed; returns an empty window.
    XWindow failedStep(const char *what);

    testing::PrivateDisplay m_display;
    std::unique_ptr<testing::TempHome> m_home;
    std::unique_ptr<testing::StartedPrograms> m_programs;
    QProcess *m_hub = nullptr;
    QString m_failedStep;
};

void TstDayNoteE2E::initTestCase()
{
    const QString missing = testing::missingForDesktop({"openbox", "trayer", "xdotool", "xwininfo"});
    MOSVEL_E2E_REQUIRE(missing.isEmpty(), qPrintable(missing));
    QVERIFY(m_display.start(QStringLiteral("openbox")));
    QVERIFY(m_display.startTray());
}

void TstDayNoteE2E::init()
{
    m_home = std::make_unique<testing::TempHome>();
    QVERIFY(m_home->makeSharedDatabase());
    // The card undocked at the top right, where its calendar button is in reach.
    QVERIFY(mosvel::SaveSettingValue(QStringLiteral("窗口参数：主窗口"), QStringLiteral("14640;1260;3945;5820")));
    platform::sql::closeAllConnections();
    m_programs = std::make_unique<testing::StartedPrograms>();
    m_hub = nullptr;
}

void TstDayNoteE2E::cleanup()
{
    m_programs.reset();
    platform::sql::closeAllConnections();
    m_home.reset();
}

XWindow TstDayNoteE2E::openEditorAndType()
{
    const qint64 pid = m_hub->processId();
    const XWindow card = suite::waitForWindowNamed(pid, mosvel::kHubCardTitle, 15000);
    if (!card.viewable)
        return failedStep("the hub's card did not show");
    // The card's calendar button opens the month calendar; the button is read
    // where the card rests, also after the pointer came in over it.
    const QPoint fromCard(17, 331);
    suite::pointAt(testing::settledFrameGeometry(card.id).topLeft() + fromCard);
    const QPoint button = testing::settledFrameGeometry(card.id).topLeft() + fromCard;
    suite::clickAt(button);
    XWindow month = suite::waitForWindowNamed(pid, QStringLiteral("日历"), 15000);
    if (!month.viewable)
        return failedStep("the month calendar did not open");
    month = suite::settledWindow(pid, month);
    // The 15th of the month shown (today's month), where the running window has it.
    mosvel::hub::MonthCalendarWindow layout;
    layout.openAtToday();
    suite::layOutLike(layout, month.geometry.size());
    mosvel::hub::DayCell *day = nullptr;
    for (int i = 0; i < 42 && !day; ++i) {
        mosvel::hub::DayCell *cell = layout.cell(i);
        if (cell && cell->isEnabled() && cell->text().section('\n', 0, 0) == QStringLiteral("15"))
            day = cell;
    }
    if (!day)
        return failedStep("the month calendar has no 15th");
    activate(month);
    const QStringList known = suite::viewableWindowIds(pid);
    suite::clickAt(suite::placeOf(month, layout, day), 3);
    // Keys pressed before the day's menu shows would go to the calendar.
    if (!suite::waitForNewWindow(pid, known, 15000).viewable)
        return failedStep("the day's menu did not show");
    suite::pressKey("Down"); // 设日历备注(如亲友生日), the menu's one item
    suite::pressKey("Return");
    XWindow editor = suite::waitForWindowNamed(pid, QStringLiteral("编辑日历备注"), 15000);
    if (!editor.viewable)
        return failedStep("the editor did not show");
    editor = suite::settledWindow(pid, editor);
    mosvel::hub::DayNoteEditor editorLayout;
    suite::layOutLike(editorLayout, editor.geometry.size());
    activate(editor);
    suite::clickAt(suite::placeOf(editor, editorLayout, editorLayout.findChild<QPlainTextEdit *>(QStringLiteral("MEM"))));
    suite::typeText(kNote);
    QTest::qWait(300);
    return editor;
}

XWindow TstDayNoteE2E::failedStep(const char *what)
{
    m_failedStep = QString::fromUtf8(what);
    return {};
}

void TstDayNoteE2E::typedNoteIsKeptUnlessDropped_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<qint64>("rows"); // notes with the typed text in the file afterwards
    QTest::addColumn<bool>("stays");  // the editor is still open with the text, the hub runs
    // "close box, SIGTERM": the logout comes while the close box's question
    // is on screen; that question goes and is asked again.
    const char *const ways[] = {"close box", "hub 退出", "SIGTERM", "close box, SIGTERM"};
    const struct {
        const char *name;
        qint64 rows;
        bool stays;
    } answers[] = {{"是", 1, false}, {"否", 0, false}, {"取消", 0, true}};
    for (const char *way : ways)
        for (const auto &a : answers)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QString::fromUtf8(way), QString::fromUtf8(a.name))))
                << QString::fromUtf8(way) << QString::fromUtf8(a.name) << a.rows << a.stays;
}

void TstDayNoteE2E::typedNoteIsKeptUnlessDropped()
{
    QFETCH(QString, way);
    QFETCH(QString, answer);
    QFETCH(qint64, rows);
    QFETCH(bool, stays);
    m_hub = m_programs->start(QStringLiteral("MosvelAssistant.exe"), {});
    const qint64 pid = m_hub->processId();
    m_failedStep.clear();
    const XWindow editor = openEditorAndType();
    if (!editor.viewable)
        testing::saveScreenPicture(QStringLiteral("daynote-no-editor"));
    QVERIFY2(editor.viewable, qPrintable(QStringLiteral("the day-note editor did not open: ") + m_failedStep));
    QCOMPARE(storedNotes(), 0LL);

    // Every window the hub shows now; the question is the one that comes.
    QStringList known;
    for (const XWindow &w : testing::windowsOf(pid))
        known << w.id;
    auto waitForQuestion = [&] {
        return testing::waitForWindow(pid, [&](const XWindow &w) {
            return !known.contains(w.id) && w.geometry.width() > 100 && w.geometry.height() > 60;
        }, 15000);
    };
    auto answerIt = [&](const QString &key) {
        const XWindow box = waitForQuestion();
        QVERIFY2(box.viewable, "nothing was asked");
        testing::saveScreenPicture(QStringLiteral("daynote-question"));
        QTest::qWait(500);
        QCOMPARE(m_hub->state(), QProcess::Running); // nothing ends while it asks
        activate(box);
        suite::pressKey(key);
    };

    if (way == "close box, SIGTERM") {
        QVERIFY(suite::requestClose(editor.id));
        const XWindow first = waitForQuestion();
        QVERIFY2(first.viewable, "the close box asked nothing");
        QTest::qWait(500);
        ::kill(pid_t(pid), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!testing::findWindow(pid, [&](const XWindow &w) { return w.id == first.id; }).viewable,
                                 10000);
        known << first.id;
    }
    if (way == "close box")
        QVERIFY(suite::requestClose(editor.id));
    else if (way == "SIGTERM")
        ::kill(pid_t(pid), SIGTERM);
    else if (way == "hub 退出")
        QVERIFY2(suite::chooseExitInTrayMenu(pid), "no tray icon");
    answerIt(answer == "是" ? "alt+y" : answer == "否" ? "alt+n" : "Escape");
    if (QTest::currentTestFailed())
        return;

    if (stays) {
        QTest::qWait(3000); // the exit, had it gone on, would have ended the hub by now
        QCOMPARE(m_hub->state(), QProcess::Running);
        QVERIFY(testing::findWindow(pid, [&](const XWindow &w) { return w.id == editor.id; }).viewable);
        // A hub that stays keeps its icon in the notification area.
        QVERIFY2(testing::findWindow(pid, suite::isHubTrayIcon).viewable, "the tray icon went");
        QCOMPARE(storedNotes(), 0LL);
        // The text is still there: closing once more and answering 是 stores it.
        for (const XWindow &w : testing::windowsOf(pid))
            known << w.id;
        QVERIFY(suite::requestClose(editor.id));
        answerIt("alt+y");
        QTRY_COMPARE_WITH_TIMEOUT(storedNotes(), 1LL, 10000);
        QCOMPARE(m_hub->state(), QProcess::Running);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!testing::findWindow(pid, [&](const XWindow &w) { return w.id == editor.id; }).viewable,
                             10000);
    if (way != "close box") {
        QVERIFY(testing::waitForEnd(m_hub, 20000));
        QCOMPARE(m_hub->exitStatus(), QProcess::NormalExit);
    } else {
        QCOMPARE(m_hub->state(), QProcess::Running);
    }
    QTRY_COMPARE_WITH_TIMEOUT(storedNotes(), rows, 5000);
}

MOSVEL_E2E_WIDGETS_MAIN(TstDayNoteE2E)
#include "tst_daynote_e2e.moc"
