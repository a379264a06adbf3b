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

QTEST_GUILESS_MAIN(TstFinanceStackingE2e)
#include "tst_finance_stacking_e2e.moc"
