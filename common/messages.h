#pragma once
#include <QString>

#include <functional>

class QWidget;

namespace mosvel {

// What a look-up says when a page came but holds no part of an answer.
inline const QString kNoLookupResult = QStringLiteral("网页中没有查询结果。");

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgIcon { None, Information, Question, Warning, Critical };
enum class MsgResult { Ok, Cancel, Yes, No };
// The button that Enter (and Space, which presses the focused button) gives.
enum class MsgDefault { First, No };

// Every fixed message box of the suite goes through here, so tests can read
// and answer them. The text shows as plain text, as written (no markup). Without a handler it shows a QMessageBox (or prints to
// stderr when there is no GUI and returns the default button's answer). The
// box belongs to the window that raised it (MessageOwner) and shows above
// it, and above every shown window of the program that stays on top: it
// stays on top itself exactly while another window of its program does,
// for as long as it shows.
// Escape and the close box: a 是/否 question ignores both (only an answer
// ends it, so a "save?" is never answered 否 by a stray key); a question with
// 取消 takes them as 取消; a box with only 确定 as 确定.
MsgResult MsgBox(const QString &text, MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None,
                 const QString &title = QString(), MsgDefault defaultButton = MsgDefault::First);

// The suite's question before a file or a newer save is written over
// ("…是否覆盖？"): 是/否 with 否 as the default, so Enter never overwrites.
MsgResult AskBeforeOverwrite(const QString &text, const QString &title = QString());

// The window a message raised now belongs to: the active (or modal) window,
// else the window holding the focus, else a visible window that stays on
// top, else any visible window; null when none is shown.
QWidget *MessageOwner();

using MessageHandler = std::function<MsgResult(const QString &text, MsgButtons buttons, const QString &title)>;
// Installs a handler and returns the previous one.
MessageHandler SetMessageHandler(MessageHandler handler);

} // namespace mosvel
