#include "editorclose.h"

#include "messages.h"
#include "startup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace mosvel {

namespace {
bool g_saveWithoutAsking = false;
}

SaveWithoutAsking::SaveWithoutAsking(bool on) : m_was(g_saveWithoutAsking)
{
    g_saveWithoutAsking = g_saveWithoutAsking || on;
}

SaveWithoutAsking::~SaveWithoutAsking()
{
    g_saveWithoutAsking = m_was;
}

bool MayCloseEditor(bool changed, const QString &question, const std::function<bool()> &save, const QString &title)
{
    if (!changed)
        return true;
    if (g_saveWithoutAsking)
        return save();
    switch (MsgBox(question, MsgButtons::YesNoCancel, MsgIcon::Question, title)) {
    case MsgResult::Yes:
        return save();
    case MsgResult::No:
        return true;
    default:
        return false;
    }
}

void CloseRecordEditor(QWidget *editor, QCloseEvent *event, const RecordEditorClose &rule)
{
    if (!rule.dropChanges && !MayCloseEditor(rule.changed, rule.question, rule.save, editor->windowTitle())) {
        event->ignore();
        return;
    }
    event->accept();
    editor->setProperty("mosvelUnloaded", true);
    rule.forget();
    if (!ProgramClosing())
        rule.backToList();
}

QList<QPointer<QWidget>> ClosableWindows(const QList<const QWidget *> &except)
{
    QList<QPointer<QWidget>> out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (except.contains(w) || !w->isVisible() || w->testAttribute(Qt::WA_DontShowOnScreen))
            continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop)
            continue;
        out << w;
    }
    return out;
}

namespace {

struct TurnClosing {
    std::function<QList<QPointer<QWidget>>()> windows;
    std::function<void(QWidget *)> done;
};

// How a window met a close: gone, kept (its user chose 取消 to its question,
// or it stays for a reason of its own), or a question box still waiting for
// its answer (a 是/否 box takes no close).
enum class CloseOutcome { Closed, Kept, Unanswered };

// Closes one window through its own close handling. Whatever close() says,
// a window still on screen has not closed; a hidden one (a list behind its
// editor) has closed when its close handling accepted.
CloseOutcome closeWindow(const QPointer<QWidget> &w)
{
    if (!w)
        return CloseOutcome::Closed;
    const bool wasVisible = w->isVisible();
    const bool accepted = w->close();
    if (!w || (wasVisible ? !w->isVisible() : accepted))
        return CloseOutcome::Closed;
    return qobject_cast<QMessageBox *>(w.data()) ? CloseOutcome::Unanswered : CloseOutcome::Kept;
}

void closeTurn(const std::shared_ptr<TurnClosing> &c);

void nextTurn(const std::shared_ptr<TurnClosing> &c, int delayMs)
{
    QTimer::singleShot(delayMs, qApp, [c] { closeTurn(c); });
}

// A question that takes no close (a 是/否 box) is left to its user: never
// closed again, only looked at until it has been answered.
void waitForModal(const std::shared_ptr<TurnClosing> &c, const QPointer<QWidget> &modal)
{
    QTimer::singleShot(250, qApp, [c, modal] {
        if (modal && modal->isVisible())
            return waitForModal(c, modal);
        closeTurn(c);
    });
}

void closeTurn(const std::shared_ptr<TurnClosing> &c)
{
    if (const QPointer<QWidget> modal = QApplication::activeModalWidget()) {
        switch (closeWindow(modal)) {
        case CloseOutcome::Closed:
            return nextTurn(c, 0);
        case CloseOutcome::Kept:
            return c->done(modal);
        case CloseOutcome::Unanswered:
            return waitForModal(c, modal);
        }
    }
    for (const QPointer<QWidget> &w : c->windows()) {
        if (closeWindow(w) != CloseOutcome::Closed)
            return c->done(w); // kept open by its own answer
    }
    c->done(nullptr);
}

} // namespace

void CloseWindowsInTurns(std::function<QList<QPointer<QWidget>>()> windows, std::function<void(QWidget *kept)> done)
{
    auto c = std::make_shared<TurnClosing>();
    c->windows = std::move(windows);
    c->done = std::move(done);
    closeTurn(c);
}

} // namespace mosvel
