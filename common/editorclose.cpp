#include "editorclose.h"

#include "messages.h"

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

} // namespace mosvel
