#include "editorclose.h"

#include "messages.h"

#include <QPointer>
#include <QWidget>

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

} // namespace mosvel
