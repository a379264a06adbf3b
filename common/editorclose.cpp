#include "editorclose.h"

#include "messages.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace mosvel {

bool MayCloseEditor(bool changed, const QString &question, const std::function<bool()> &save, const QString &title)
{
    if (!changed)
        return true;
    switch (MsgBox(question, MsgButtons::YesNoCancel, MsgIcon::Question, title)) {
    case MsgResult::Yes:
        return save();
    case MsgResult::No:
        return true;
    default:
        return false;
    }
}

bool CloseWithList(QWidget *editor, bool &listClosing)
{
    const QPointer<QWidget> alive(editor);
    listClosing = true;
    const bool closed = editor->close();
    if (alive && !closed)
        listClosing = false;
    return closed;
}

bool CloseOwnedWindows(QWidget *owner)
{
    QList<QPointer<QWidget>> owned;
    for (QWidget *w : owner->findChildren<QWidget *>()) {
        if (w->isWindow() && w->isVisible())
            owned << w;
    }
    for (const QPointer<QWidget> &w : owned) {
        if (w && w->isVisible() && !w->close() && w && w->isVisible())
            return false;
    }
    return true;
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

// Closes one window through its own close handling; false when it stays
// open. Whatever close() says, a window still on screen has not closed.
bool closeWindow(const QPointer<QWidget> &w)
{
    if (!w)
        return true;
    w->close();
    return !w || !w->isVisible();
}

void closeTurn(const std::shared_ptr<TurnClosing> &c);

void nextTurn(const std::shared_ptr<TurnClosing> &c, int delayMs)
{
    QTimer::singleShot(delayMs, qApp, [c] { closeTurn(c); });
}

void closeTurn(const std::shared_ptr<TurnClosing> &c)
{
    if (const QPointer<QWidget> modal = QApplication::activeModalWidget()) {
        if (closeWindow(modal))
            return nextTurn(c, 0);
        // A box with no way out but its answers (是/否), or a dialog that asked
        // and was kept: the closing goes on once the user has dealt with it.
        return nextTurn(c, 250);
    }
    for (const QPointer<QWidget> &w : c->windows()) {
        if (!closeWindow(w))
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
