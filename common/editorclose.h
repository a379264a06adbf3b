#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QCloseEvent;

namespace mosvel {

// The question an editor with unsaved changes asks before it goes, whatever
// closes it (its close box, Escape, its list window, a request to end the
// program): 是 saves, 否 drops the changes, 取消 keeps the editor open.
// True when the editor may close: nothing changed, 否, or 是 with a save that
// went through. A save that is refused (save() told the user why and returned
// false) keeps the editor open with what was typed.
bool MayCloseEditor(bool changed, const QString &question, const std::function<bool()> &save,
                    const QString &title = QString());

// While one with on == true lives, MayCloseEditor asks nothing and saves as
// 是 would: a session that ends with no room for questions keeps the work.
class SaveWithoutAsking {
public:
    explicit SaveWithoutAsking(bool on);
    ~SaveWithoutAsking();
    SaveWithoutAsking(const SaveWithoutAsking &) = delete;
    SaveWithoutAsking &operator=(const SaveWithoutAsking &) = delete;
private:
    bool m_was;
};

// How a record editor with a list window behind it (timers, work log) takes
// a close, whatever brings it (its close box, the list, the end of the
// program): typed work is not dropped without the user's word, and once the
// editor goes its list comes back, unless the program is ending (the list
// goes next then).
struct RecordEditorClose {
    bool dropChanges = false; // its user already chose to drop them
    bool changed = false;
    QString question;
    std::function<bool()> save;
    std::function<void()> forget;     // the program's pointer to its open editor
    std::function<void()> backToList; // only while the program goes on
};
void CloseRecordEditor(QWidget *editor, QCloseEvent *event, const RecordEditorClose &rule);

// The windows a user can see and close, apart from those in except: editors,
// settings windows, pickers, message boxes. Menus, tool tips and windows
// that are never on screen close by themselves or not at all.
QList<QPointer<QWidget>> ClosableWindows(const QList<const QWidget *> &except);

// Closes windows as their user would, one step per turn of the event loop,
// and then calls done with the window its user kept open (取消), or with
// nullptr when all of them closed. An open question (any modal dialog) goes
// first and the next step waits for the event loop: the window that asked is
// still inside its own close handling until that question's loop has ended,
// and a close there counts for nothing. Closed again afterwards, it asks
// again. A modal window closed once that stays is never closed again: one
// that asked and was kept (取消) ends the closing there; one that stays
// without a word (a 是/否 question) is waited for until its user has
// answered. Then every window that windows() names is closed in its order,
// each through its own close handling. When no step had to wait, done runs
// before this returns.
void CloseWindowsInTurns(std::function<QList<QPointer<QWidget>>()> windows, std::function<void(QWidget *kept)> done);

} // namespace mosvel
