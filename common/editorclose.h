#pragma once
#include <QString>

class QWidget;

#include <functional>

namespace mosvel {

// The question an editor with unsaved changes asks before it goes, whatever
// closes it (its close box, Escape, its list window, a request to end the
// program): 是 saves, 否 drops the changes, 取消 keeps the editor open.
// True when the editor may close: nothing changed, 否, or 是 with a save that
// went through. A save that is refused (save() told the user why and returned
// false) keeps the editor open with what was typed.
bool MayCloseEditor(bool changed, const QString &question, const std::function<bool()> &save,
                    const QString &title = QString());

// Closes an editor as part of its list window's closing: `listClosing` is
// set while its close event runs (so the editor knows the list goes too) and
// put back when the editor stays open. True when it closed.
bool CloseWithList(QWidget *editor, bool &listClosing);

// Closes the windows that belong to owner (its dialogs), each through its own
// close handling, before owner goes and takes them with it. False when one
// stays open (its user kept it, 取消), so owner should stay too.
bool CloseOwnedWindows(QWidget *owner);

} // namespace mosvel
