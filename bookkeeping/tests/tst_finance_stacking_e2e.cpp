// The real MosvelFinance on an X display of its own, without and with a
// window manager (openbox): the record editor stays on top, and the message
// it raises for an amount it refuses shows above it, where the user sees it.
#include "hub/tests/suite_support.h"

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

// A point of a window's inside, as the window itself counts it.
void clickInside(const XWindow &w, const QPoint &point)
{
    xdotool({"mousemove", "--window", w.id, QString::number(point.x()), QString::number(point.y())});
    QTest::qWait(150);
    xdotool({"click", "1"});
    QTest::qWait(150);
}

} // namespace

class TstFinanceStackingE2e : public QObject {
    Q_OBJECT
private slots:
    void refusedAmountShowsAboveTheEditor_data();
    void refusedAmountShowsAboveTheEditor();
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

    const QString shots = qEnvironmentVariable("MOSVEL_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        programOutput(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"),
                       QDir(shots).filePath(QStringLiteral("finance-message-%1.png")
                                                .arg(windowManager.isEmpty() ? QStringLiteral("nowm") : windowManager))});

    // Answering it leaves the editor open with what was typed.
    xdotool({"key", "--window", message.id, "Return"});
    QTRY_VERIFY_WITH_TIMEOUT(!findWindow(pid, [&](const XWindow &w) { return w.id == message.id; }).viewable, 5000);
    QVERIFY(findWindow(pid, [&](const XWindow &w) { return w.id == editor.id; }).viewable);
    QCOMPARE(finance->state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TstFinanceStackingE2e)
#include "tst_finance_stacking_e2e.moc"
