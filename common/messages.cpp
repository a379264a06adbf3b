#include "messages.h"
#include "settings.h"

#include <QApplication>
#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QShowEvent>
#include <QWindow>

#include <cstdio>

namespace mosvel {
namespace {

MessageHandler &handler()
{
    static MessageHandler h;
    return h;
}

bool hasNo(MsgButtons b)
{
    return b == MsgButtons::YesNo || b == MsgButtons::YesNoCancel;
}

MsgResult defaultAnswer(MsgButtons b, MsgDefault d)
{
    if (d == MsgDefault::No && hasNo(b))
        return MsgResult::No;
    switch (b) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel:
        return MsgResult::Ok;
    default:
        return MsgResult::Yes;
    }
}

QMessageBox::Icon iconOf(MsgIcon i)
{
    switch (i) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Critical: return QMessageBox::Critical;
    default: return QMessageBox::NoIcon;
    }
}

bool canOwnMessages(const QWidget *w)
{
    if (!w || !w->isWindow() || !w->isVisible())
        return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

} // namespace

QWidget *MessageOwner()
{
    // The window the user works in raised the message.
    for (QWidget *w : {QApplication::activeModalWidget(), QApplication::activeWindow()})
        if (canOwnMessages(w))
            return w;
    if (QWidget *f = QApplication::focusWidget(); f && canOwnMessages(f->window()))
        return f->window();
    // Without a window manager no window may be active: a window that stays
    // on top is the one a message could end up behind.
    QWidget *shown = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!canOwnMessages(w))
            continue;
        if (w->windowFlags() & Qt::WindowStaysOnTopHint)
            return w;
        if (!shown)
            shown = w;
    }
    return shown;
}

namespace {

// A 是/否 question has no way out but its answers: Escape and the close box
// (also a close asked for by the program's own closing) leave it on screen.
// Qt would take them as 否, which for a "save?" throws the typed text away.
class QuestionBox : public QMessageBox {
public:
    bool answersOnly = false;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (answersOnly && e->matches(QKeySequence::Cancel)) {
            e->accept();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent *e) override
    {
        if (answersOnly) {
            e->ignore();
            return;
        }
        QMessageBox::closeEvent(e);
    }
};

// Whether a shown window of the program other than the box stays on top:
// one that could lie over a box that does not, wherever the box opens.
bool anyShownWindowStaysOnTop(const QWidget *box)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != box && canOwnMessages(w) && (w->windowFlags() & Qt::WindowStaysOnTopHint))
            return true;
    return false;
}

// Keeps a box on top exactly while another window of its program is, for as
// long as the box shows: made while such a window showed, it would float
// above every other program after that window has gone. The box's flags
// change on its window as it stands (setWindowFlags would hide it, ending
// the question).
class KeptOnTopWithProgram : public QObject {
public:
    explicit KeptOnTopWithProgram(QMessageBox &box)
        : m_box(box)
    {
        qApp->installEventFilter(this);
    }
    ~KeptOnTopWithProgram() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide: // a window's flags changed while it shows also hide and show it
            break;
        default:
            return false;
        }
        if (watched != &m_box && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            // Looked at once the change is done (a window being hidden is still visible now).
            QMetaObject::invokeMethod(this, &KeptOnTopWithProgram::follow, Qt::QueuedConnection);
        return false;
    }

private:
    void follow()
    {
        const bool onTop = anyShownWindowStaysOnTop(&m_box);
        Qt::WindowFlags flags = m_box.windowFlags();
        if (flags.testFlag(Qt::WindowStaysOnTopHint) == onTop)
            return;
        flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
        m_box.overrideWindowFlags(flags);
        if (QWindow *handle = m_box.windowHandle())
            handle->setFlags(flags);
        if (onTop && m_box.isVisible())
            m_box.raise();
    }

    QMessageBox &m_box;
};

// The box belongs to its owner's window: a window manager keeps it above
// that window. It stays on top itself while any other window of the program
// does (its owner, or an editor beside the main window that raised it), so
// no window of ours covers a question that blocks them all. It is not the
// owner's child, so an owner that goes away while the question is open does
// not take the box with it.
void attachToOwner(QMessageBox &box, QWidget *owner)
{
    if (anyShownWindowStaysOnTop(&box))
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (!owner)
        return;
    box.winId(); // makes the box's window, so it can be told its owner
    if (QWindow *handle = box.windowHandle(); handle && owner->windowHandle())
        handle->setTransientParent(owner->windowHandle());
}

MsgResult showBox(const QString &text, MsgButtons buttons, MsgIcon icon, const QString &title,
                  MsgDefault defaultButton)
{
    QWidget *owner = MessageOwner();
    QuestionBox box;
    attachToOwner(box, owner);
    const KeptOnTopWithProgram keptOnTop(box);
    box.setIcon(iconOf(icon));
    box.setWindowTitle(title.isEmpty() ? QApplication::applicationDisplayName() : title);
    // A message quotes names and texts the user gave as they stand: "<b>" in
    // a search or a file name is never taken for markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (buttons) {
    case MsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    if (auto *b = box.button(QMessageBox::Ok)) b->setText(QStringLiteral("确定"));
    if (auto *b = box.button(QMessageBox::Cancel)) b->setText(QStringLiteral("取消"));
    if (auto *b = box.button(QMessageBox::Yes)) b->setText(QStringLiteral("是(&Y)"));
    if (auto *b = box.button(QMessageBox::No)) b->setText(QStringLiteral("否(&N)"));
    box.answersOnly = buttons == MsgButtons::YesNo;
    if (auto *cancel = box.button(QMessageBox::Cancel))
        box.setEscapeButton(cancel); // Escape and the close box answer 取消
    // The default button also takes the focus, so Space gives the same answer as Enter.
    if (defaultButton == MsgDefault::No && hasNo(buttons))
        box.setDefaultButton(QMessageBox::No);
    else
        box.setDefaultButton(hasNo(buttons) ? QMessageBox::Yes : QMessageBox::Ok);
    switch (box.exec()) {
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::Cancel: return MsgResult::Cancel;
    default: return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
    }
}

} // namespace

MsgResult MsgBox(const QString &text, MsgButtons buttons, MsgIcon icon, const QString &title,
                 MsgDefault defaultButton)
{
    if (handler())
        return handler()(text, buttons, title);
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        return showBox(text, buttons, icon, title, defaultButton);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return defaultAnswer(buttons, defaultButton);
}

MsgResult AskBeforeOverwrite(const QString &text, const QString &title)
{
    return MsgBox(text, MsgButtons::YesNo, MsgIcon::Question, title, MsgDefault::No);
}

MessageHandler SetMessageHandler(MessageHandler h)
{
    MessageHandler old = handler();
    handler() = std::move(h);
    return old;
}

} // namespace mosvel
