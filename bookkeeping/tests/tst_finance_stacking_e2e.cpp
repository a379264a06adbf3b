// The real MosvelFinance on an X display of its own, without and with a
// window manager (openbox): the record editor stays on top, the message it
// raises for an amount it refuses shows above it, where the user sees it,
// and the password prompt, framed without a resize handle, takes what is
// typed without a click.
#include "bookkeeping/financedb.h"
#include "bookkeeping/parameterfile.h"
#include "hub/tests/suite_support.h"
#include "platform/sqldb.h"

#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QtTest>

using namespace testing;

namespace {

const QString kFinanceTitle = QStringLiteral("MosvelFinance1.55");
const QString kEditorTitle = QStringLiteral("添加/修改收支记录");

// Where a window lies in the screen's stacking order (-1 when not shown).
int stackIndex(const QStringList &order, const QString &window)
{
    return order.indexOf(topLevelOf(window));
}

} // namespace

class TstFinanceStackingE2e : public QObject {
    Q_OBJECT
private slots:
    void refusedAmountShowsAboveTheEditor_data();
    void refusedAmountShowsAboveTheEditor();
    void passwordPromptTakesTheKeys_data();
    void passwordPromptTakesTheKeys();
    void questionShowsAboveTheEditorsOnTop_data();
    void questionShowsAboveTheEditorsOnTop();
};

void TstFinanceStackingE2e::refusedAmountShowsAboveTheEditor_data()
{
    QTest::addColumn<QString>("windowManager");
    QTest::addRow("no window manager") << QString();
    QTest::addRow("openbox") << QStringLiteral("openbox");
}

void TstFinanceStackingE2e::refusedAmountShowsAboveTheEditor()
{
    QFETCH(QString, windowManager);
    MOSVEL_E2E_REQUIRE(windowManager.isEmpty() || !QStandardPaths::findExecutable(windowManager).isEmpty(),
                       "needs the window manager (scripts/setup installs openbox)");
    TempHome home;
    PrivateDisplay display;
    QVERIFY(display.start(windowManager));
    StartedPrograms programs;
    QProcess *finance = programs.start(QStringLiteral("MosvelFinance.exe"), {});
    QVERIFY(finance->waitForStarted());
    const qint64 pid = finance->processId();
    const XWindow main = suite::waitForWindowNamed(pid, kFinanceTitle, 15000);
    QVERIFY2(main.viewable, "no MosvelFinance window");
    QTest::qWait(500);

    // The record page (the navigation bar's first item), then 添加记录.
    XWindow editor;
    for (int attempt = 0; attempt < 3 && !editor.viewable; ++attempt) {
        clickInside(main, QPoint(44, 56));
        QTest::qWait(500);
        clickInside(main, QPoint(482, 123));
        editor = suite::waitForWindowNamed(pid, kEditorTitle, 4000);
    }
    QVERIFY2(editor.viewable, "the record editor did not open");
    QTest::qWait(300);

    // A text the amount box cannot take, then 确定.
    clickInside(editor, QPoint(140, 112));
    suite::focusWindow(editor.id);
    suite::pressKey(QStringLiteral("ctrl+a"));
    suite::typeText(QStringLiteral("abc"));
    clickInside(editor, QPoint(114, editor.geometry.height() - 24));
    const XWindow message = suite::waitForWindow(pid, [&](const XWindow &w) {
        return w.id != editor.id && w.name == QLatin1String("MosvelFinance") && w.geometry.width() > 60;
    }, 8000);
    QVERIFY2(message.viewable, "no message for the refused amount");

    // It stays above the editor as the screen stacks them.
    QElapsedTimer watch;
    watch.start();
    int looks = 0;
    while (watch.elapsed() < 2000 || looks < 5) {
        const QStringList order = stackingOrder();
        const int editorAt = stackIndex(order, editor.id);
        const int messageAt = stackIndex(order, message.id);
        QVERIFY2(editorAt >= 0 && messageAt >= 0, qPrintable(order.join(' ')));
        QVERIFY2(messageAt > editorAt, qPrintable(QStringLiteral("the message lies below the editor: %1").arg(order.join(' '))));
        ++looks;
        QTest::qWait(150);
    }

    saveScreenPicture(QStringLiteral("finance-message-%1")
                          .arg(windowManager.isEmpty() ? QStringLiteral("nowm") : windowManager));

    // Answering it leaves the editor open with what was typed.
    xdotool({"key", "--window", message.id, "Return"});
    QTRY_VERIFY_WITH_TIMEOUT(!findWindow(pid, [&](const XWindow &w) { return w.id == message.id; }).viewable, 5000);
    QVERIFY(findWindow(pid, [&](const XWindow &w) { return w.id == editor.id; }).viewable);
    QCOMPARE(finance->state(), QProcess::Running);
}

void TstFinanceStackingE2e::passwordPromptTakesTheKeys_data()
{
    QTest::addColumn<QString>("windowManager");
    QTest::addColumn<bool>("wrongFirst"); // a wrong password first, its message answered by Enter
    for (const QString &wm : {QString(), QStringLiteral("openbox")})
        for (bool wrong : {false, true})
            QTest::addRow("%s%s", wm.isEmpty() ? "no window manager" : qPrintable(wm),
                          wrong ? ", after a wrong password" : "")
                << wm << wrong;
}

// The book asks for its password when a page is opened: the prompt has the
// keyboard as it shows, so the password typed at once and Enter open the page.
void TstFinanceStackingE2e::passwordPromptTakesTheKeys()
{
    QFETCH(QString, windowManager);
    QFETCH(bool, wrongFirst);
    MOSVEL_E2E_REQUIRE(windowManager.isEmpty() || !QStandardPaths::findExecutable(windowManager).isEmpty(),
                       "needs the window manager (scripts/setup installs openbox)");
    TempHome home;
    finance::LoadParameterFile();
    QVERIFY(finance::EnsureFinanceDatabase());
    QCOMPARE(finance::ChangeUserPassword(QString(), QStringLiteral("Mima123")), finance::PasswordChange::Done);
    QVERIFY(finance::SaveParameterFile());
    platform::sql::closeAllConnections();

    PrivateDisplay display;
    QVERIFY(display.start(windowManager));
    StartedPrograms programs;
    QProcess *finance = programs.start(QStringLiteral("MosvelFinance.exe"), {});
    QVERIFY(finance->waitForStarted());
    const qint64 pid = finance->processId();
    const XWindow main = suite::waitForWindowNamed(pid, kFinanceTitle, 15000);
    QVERIFY2(main.viewable, "no MosvelFinance window");
    QTest::qWait(500);

    // The record page (the navigation bar's first item) asks.
    const auto ask = [&] {
        XWindow prompt;
        for (int attempt = 0; attempt < 3 && !prompt.viewable; ++attempt) {
            clickInside(main, QPoint(44, 56));
            prompt = suite::waitForWindowNamed(pid, QStringLiteral("MosvelFinance输入框"), 4000);
        }
        QTest::qWait(400);
        return prompt;
    };
    const auto refusalShown = [&] {
        return findWindow(pid, [&](const XWindow &w) {
            return w.id != main.id && w.name == QLatin1String("MosvelFinance") && w.geometry.width() > 60;
        });
    };
    XWindow prompt = ask();
    QVERIFY2(prompt.viewable, "no password prompt");
    if (!windowManager.isEmpty()) {
        // A dialog of fixed size: the frame ends at its border, with no
        // resize handle hung along the bottom.
        const QRect frame = frameGeometry(prompt.id);
        QVERIFY2(frame.isValid() && frame.bottom() - prompt.geometry.bottom() <= 2,
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 around %5,%6 %7x%8")
                                .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                                .arg(prompt.geometry.x()).arg(prompt.geometry.y())
                                .arg(prompt.geometry.width()).arg(prompt.geometry.height())));
    }
    if (wrongFirst) {
        suite::typeText(QStringLiteral("mima"));
        suite::pressKey(QStringLiteral("Return"));
        XWindow refusal;
        QTRY_VERIFY_WITH_TIMEOUT((refusal = refusalShown()).viewable, 5000);
        QTest::qWait(300);
        suite::pressKey(QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(!refusalShown().viewable, 5000);
        prompt = ask();
        QVERIFY2(prompt.viewable, "no password prompt the second time");
    }

    saveScreenPicture(QStringLiteral("finance-password-%1%2")
                          .arg(windowManager.isEmpty() ? QStringLiteral("nowm") : windowManager, wrongFirst ? QStringLiteral("-again") : QString()));

    // Typed at once, no click: the keys go where the X server sends them.
    suite::typeText(QStringLiteral("Mima123"));
    suite::pressKey(QStringLiteral("Return"));
    QTRY_VERIFY2_WITH_TIMEOUT(!findWindow(pid, [&](const XWindow &w) { return w.id == prompt.id; }).viewable,
                              "the prompt did not take the typed password", 5000);
    QTest::qWait(800);
    QVERIFY2(!refusalShown().viewable, "the password was refused");
    QCOMPARE(finance->state(), QProcess::Running);
}

void TstFinanceStackingE2e::questionShowsAboveTheEditorsOnTop_data()
{
    QTest::addColumn<QString>("editor");   // the window that stays on top
    QTest::addColumn<bool>("typed");       // text typed into it first
    QTest::addColumn<QString>("button");   // pressed in the main window
    QTest::addColumn<QString>("shot");     // the screen picture's name
    // "账号信息已经被修改，是否需要保存？", then "您确定要删除…？".
    QTest::newRow("编辑账号 typed, 修改 on another row") << "编辑账号" << true << "修改" << "modify";
    QTest::newRow("编辑账号 typed, 添加") << "编辑账号" << true << "添加" << "add";
    QTest::newRow("编辑账号 open, 删除") << "编辑账号" << false << "删除" << "delete";
    QTest::newRow("资金账内转移 open, 删除记录") << "资金账内转移" << false << "删除记录" << "transfer-delete";
}

// An editor of the main window stays on top; a question the main window
// raises while it is open must show above it, where the user can answer
// it, not under it, blocking the whole program unseen.
void TstFinanceStackingE2e::questionShowsAboveTheEditorsOnTop()
{
    QFETCH(QString, editor);
    QFETCH(bool, typed);
    QFETCH(QString, button);
    QFETCH(QString, shot);
    MOSVEL_E2E_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty(),
                       "needs the window manager (scripts/setup installs openbox)");
    TempHome home;
    finance::LoadParameterFile();
    QVERIFY(finance::EnsureFinanceDatabase());
    QVERIFY(finance::RunSql(QStringLiteral("INSERT INTO 资金库列表(资金库名) VALUES('现金'), ('银行')")).ok);
    const QString today = finance::DateToStored(QDate::currentDate());
    QVERIFY(finance::RunSql(QStringLiteral("INSERT INTO 收支列表(资金库名, 收支项目, 收支金额, 收支日期) VALUES('现金', '午饭', -2850, ?)"),
                            {today}).ok);
    QVERIFY(finance::SaveParameterFile());
    platform::sql::closeAllConnections();

    PrivateDisplay display;
    QVERIFY(display.start(QStringLiteral("openbox")));
    StartedPrograms programs;
    QProcess *finance = programs.start(QStringLiteral("MosvelFinance.exe"), {});
    QVERIFY(finance->waitForStarted());
    const qint64 pid = finance->processId();
    const XWindow main = suite::waitForWindowNamed(pid, kFinanceTitle, 15000);
    QVERIFY2(main.viewable, "no MosvelFinance window");
    QTest::qWait(500);
    // Its height as it stands now, maximised by the window manager.
    const int height = findWindow(pid, [&](const XWindow &w) { return w.id == main.id; }).geometry.height();

    // Places in the main window as it shows, maximised, on this screen.
    const bool accounts = editor == QStringLiteral("编辑账号");
    const QPoint deleteButton = accounts ? QPoint(183, 25) : QPoint(676, 123);
    const QPoint modifyButton(280, 25), addButton(377, 25);
    const QPoint firstRow = accounts ? QPoint(200, 73) : QPoint(261, 185), secondRow(200, 92);
    XWindow shown;
    for (int attempt = 0; attempt < 3 && !shown.viewable; ++attempt) {
        if (accounts) {
            clickInside(main, QPoint(44, height - 45)); // 基础信息设定
            QTest::qWait(500);
            clickInside(main, QPoint(31, 89));          // 账号设置
            QTest::qWait(500);
            clickInside(main, firstRow);
            clickInside(main, modifyButton);            // the first account in the editor
        } else {
            clickInside(main, QPoint(44, 56));          // 编辑收支信息
            QTest::qWait(500);
            clickInside(main, QPoint(772, 123));        // 转账操作
        }
        shown = suite::waitForWindowNamed(pid, editor, 4000);
    }
    if (!shown.viewable)
        saveScreenPicture(QStringLiteral("finance-question-%1-no-editor").arg(shot));
    QVERIFY2(shown.viewable, qPrintable(editor + QStringLiteral(" did not open")));
    QTest::qWait(400);
    if (typed) {
        suite::focusWindow(shown.id);
        suite::typeText(QStringLiteral("x"));
        QTest::qWait(200);
    }

    // The main window's rows lie under the editor only in part: pick the
    // row and press the button there, as the user does.
    if (button == QStringLiteral("修改")) {
        clickInside(main, secondRow);
        clickInside(main, modifyButton);
    } else if (button == QStringLiteral("添加")) {
        clickInside(main, addButton);
    } else {
        clickInside(main, accounts ? secondRow : firstRow);
        clickInside(main, deleteButton);
    }
    const XWindow message = suite::waitForWindow(pid, [&](const XWindow &w) {
        return w.id != main.id && w.id != shown.id && w.geometry.width() > 60
            && (w.name == QLatin1String("MosvelFinance") || w.name == editor);
    }, 8000);
    QVERIFY2(message.viewable, qPrintable(QStringLiteral("no question (%1)").arg(shownWindowTitles(pid))));
    QTest::qWait(500);
    saveScreenPicture(QStringLiteral("finance-question-") + shot);

    // Above the editor and the main window as the screen stacks them.
    const QStringList order = stackingOrder();
    const int messageAt = stackIndex(order, message.id);
    QVERIFY2(messageAt >= 0, qPrintable(order.join(' ')));
    QVERIFY2(messageAt > stackIndex(order, shown.id),
             qPrintable(QStringLiteral("the question lies below %1: %2").arg(editor, order.join(' '))));
    QVERIFY2(messageAt > stackIndex(order, main.id), qPrintable(order.join(' ')));

    // Answered from the keyboard, 否: it goes, nothing is deleted or saved.
    suite::pressKey(QStringLiteral("alt+n"));
    QTRY_VERIFY_WITH_TIMEOUT(!findWindow(pid, [&](const XWindow &w) { return w.id == message.id; }).viewable, 5000);
    QCOMPARE(finance->state(), QProcess::Running);
    programs.endAll();
    platform::sql::closeAllConnections();
    finance::LoadParameterFile();
    QCOMPARE(finance::RunSql(QStringLiteral("SELECT group_concat(资金库名) FROM 资金库列表")).value(0, 0).toString(),
             QStringLiteral("现金,银行"));
    QCOMPARE(finance::RunSql(QStringLiteral("SELECT COUNT(*) FROM 收支列表")).value(0, 0).toInt(), 1);
}

QTEST_GUILESS_MAIN(TstFinanceStackingE2e)
#include "tst_finance_stacking_e2e.moc"
