/*
 * Builds the bookkeeping program's three dialogs (the record editor, the password-change window
 * and the password prompt) and the helpers that size, place and equip them with a two-button row.
 * RecordEditor hides the main window while it is open and fills its combo boxes from the name
 * tables. It keeps the amount's sign and the 收入/支出 buttons in step, and compares a snapshot of its
 * box values to decide whether closing must ask about saving. Every way out passes through done(),
 * which shows the main window again. PassPasswordGate shows an InputForm, waits in a local event
 * loop until the form is destroyed, then reads the unlock flag the form may have set.
 */
#include "dialogs.h"
#include "mainwindow.h"
#include "qqbutton.h"
#include "textfuncs.h"

#include "common/editorclose.h"
#include "common/messages.h"
#include "common/placement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>

namespace finance {

using mosvel::MsgBox;
using mosvel::MsgButtons;
using mosvel::MsgIcon;

// A widget with no layout is left as it is.
void KeepDialogSize(QWidget *dialog)
{
    // The dialogs are laid out to their contents and not meant to be
    // resized: a size fixed to the layout also keeps a window manager from
    // hanging its resize handle along the bottom edge.
    if (QLayout *layout = dialog->layout())
        layout->setSizeConstraint(QLayout::SetFixedSize);
}

void PlaceDialog(QWidget *dialog)
{
    // The size is fixed first so that adjustSize() takes the layout's own size, and the centring
    // below uses that final size.
    KeepDialogSize(dialog);
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    dialog->adjustSize();
    // Centred by the suite's rule: on the monitor it opens on, above the
    // taskbar, clear of the hub's card.
    mosvel::CenterForm(dialog);
    // Larger than that screen's work area: its layout may shrink down to its
    // minimum, and the rule makes it as small as the screen needs as it
    // shows, its title bar's buttons on the screen.
    const QScreen *s = QGuiApplication::screenAt(dialog->geometry().center());
    // screenAt() gives null when the centre lies on no screen, for example in a gap between
    // monitors, so the primary screen is used instead.
    if (!s)
        s = QGuiApplication::primaryScreen();
    QLayout *layout = dialog->layout();
    if (s && layout) {
        const QSize room = s->availableGeometry().size();
        // Only a dialog wider or taller than the work area gives up its fixed size; one that fits
        // keeps SetFixedSize from KeepDialogSize.
        if (dialog->width() > room.width() || dialog->height() > room.height()) {
            layout->setSizeConstraint(QLayout::SetMinimumSize);
            layout->activate(); // its minimum now, before the rule reads it
        }
    }
}

// Fills buttons[0] and buttons[1] for the caller. Each lambda captures its own index by value, so
// the first button always reports 0 and the second 1. The owner is the connection's context, so
// the calls stop when the owner is destroyed.
QHBoxLayout *ButtonPair(QWidget *owner, QQButton *buttons[2], const QString &first, const QString &second,
                        const std::function<void(int)> &onClick)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    const QString captions[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        buttons[i] = new QQButton(captions[i], owner);
        row->addWidget(buttons[i]);
        QObject::connect(buttons[i], &QQButton::Click, owner, [onClick, i] { onClick(i); });
    }
    return row;
}

// Record editor ----------------------------------------------------------------

RecordEditor::RecordEditor(MF *main)
    : QDialog(nullptr), m_main(main)
{
    setObjectName(QStringLiteral("添加收支记录"));
    setWindowTitle(QStringLiteral("添加/修改收支记录"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *grid = new QGridLayout(this);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    const QStringList labels = {QStringLiteral("收支项目"), QStringLiteral("资金库名"), QStringLiteral("收支科目"),
                                QStringLiteral("收支金额"), QStringLiteral("收支日期"), QStringLiteral("经 手 人"),
                                QStringLiteral("备    注")};
    for (int i = 0; i < labels.size(); ++i) {
        auto *l = new QLabel(labels[i], this);
        // Row 6 holds the tall remark box, so its label sits at the top rather than in the middle.
        grid->addWidget(l, i, 0, Qt::AlignRight | (i == 6 ? Qt::AlignTop : Qt::AlignVCenter));
    }
    // This loop makes TXT[0], TXT[1] and all three combo boxes; TXT[2] is made below as the remark
    // mirror.
    for (int i = 0; i < 3; ++i) {
        if (i < 2) {
            TXT[i] = new QLineEdit(this);
            TXT[i]->setObjectName(QStringLiteral("TXT%1").arg(i));
        }
        CMB[i] = new QComboBox(this);
        CMB[i]->setEditable(true);
        CMB[i]->setObjectName(QStringLiteral("CMB%1").arg(i));
        CMB[i]->setMinimumWidth(260);
    }
    // The grid rows do not follow the array indices: row 1 is the account (CMB[2]), row 2 the
    // subject (CMB[0]) and row 5 the person (CMB[1]).
    grid->addWidget(TXT[0], 0, 1, 1, 3);
    grid->addWidget(CMB[2], 1, 1, 1, 3);
    grid->addWidget(CMB[0], 2, 1, 1, 3);
    grid->addWidget(TXT[1], 3, 1);
    OP[0] = new QRadioButton(QStringLiteral("收入"), this);
    OP[1] = new QRadioButton(QStringLiteral("支出"), this);
    grid->addWidget(OP[0], 3, 2);
    grid->addWidget(OP[1], 3, 3);
    DTP = new QDateEdit(this);
    DTP->setCalendarPopup(true);
    DTP->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    grid->addWidget(DTP, 4, 1, 1, 3);
    grid->addWidget(CMB[1], 5, 1, 1, 3);
    auto *remark = new QPlainTextEdit(this);
    remark->setObjectName(QStringLiteral("TXT2"));
    remark->setFixedHeight(90);
    grid->addWidget(remark, 6, 1, 1, 3);
    // The remark box is a multi-line edit; TXT[2] mirrors it for one code path.
    TXT[2] = new QLineEdit(this);
    TXT[2]->hide();
    connect(remark, &QPlainTextEdit::textChanged, this, [this, remark] { TXT[2]->setText(remark->toPlainText()); });
    connect(TXT[2], &QLineEdit::textChanged, this, [remark](const QString &t) {
        // The check stops setPlainText when the text already matches. Without it, every keystroke
        // in the remark box would come back through TXT[2] and reset the box's text and cursor.
        if (remark->toPlainText() != t)
            remark->setPlainText(t);
    });
    auto *buttons = new QHBoxLayout;
    QQ[0] = new QQButton(QStringLiteral("确     定"), this);
    QQ[1] = new QQButton(QStringLiteral("取     消"), this);
    buttons->addStretch();
    buttons->addWidget(QQ[0]);
    buttons->addSpacing(20);
    buttons->addWidget(QQ[1]);
    buttons->addStretch();
    grid->addLayout(buttons, 7, 0, 1, 4);

    // Tab goes down the boxes as they stand on screen.
    const QList<QWidget *> tabOrder = {TXT[0], CMB[2], CMB[0], TXT[1], OP[0], OP[1], DTP, CMB[1], remark, QQ[0], QQ[1]};
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    connect(OP[0], &QRadioButton::clicked, this, [this] { OP_Click(0); });
    connect(OP[1], &QRadioButton::clicked, this, [this] { OP_Click(1); });
    connect(TXT[1], &QLineEdit::textChanged, this, [this] { TXT_Change(1); });
    // The editor closes only after a successful save; a refused or failed save leaves it open with
    // the boxes as typed.
    connect(QQ[0], &QQButton::Click, this, [this] {
        if (saveAndRefresh())
            close();
    });
    connect(QQ[1], &QQButton::Click, this, [this] {
        // Set before close() so that reject() skips the unsaved-changes question.
        m_dropChanges = true;
        close();
    });

    // Opening: the lists, today, and 收入 with amount 0.
    FillComboFromTable(CMB[0], kSubjectTable, QStringLiteral("科目名称"));
    FillComboFromTable(CMB[1], kPersonTable, QStringLiteral("人员名称"));
    FillComboFromTable(CMB[2], kAccountTable, QStringLiteral("资金库名"));
    // The lists keep their items, but a new record starts with every combo box empty.
    for (QComboBox *c : CMB)
        c->setCurrentText(QString());
    DTP->setDate(QDate::currentDate());
    OP[0]->setChecked(true);
    // Turns the empty amount box into 0 under 收入.
    OP_Click(0);
    // The snapshot is taken after the defaults are set, so an untouched new editor counts as
    // unchanged.
    m_savedValues = values();
    PlaceDialog(this);
    // m_main is a QPointer, so a destroyed main window reads as null here and in done().
    if (m_main)
        m_main->hide();
}

QStringList RecordEditor::values() const
{
    // Values come in a fixed order: the three text boxes, the three combo texts, then the date in
    // ISO form. The radio buttons are left out because the sign they choose is already part of the
    // amount text.
    QStringList v;
    for (const QLineEdit *t : TXT)
        v << t->text();
    for (const QComboBox *c : CMB)
        v << c->currentText();
    v << DTP->date().toString(Qt::ISODate);
    return v;
}

bool RecordEditor::hasUnsavedChanges() const
{
    return values() != m_savedValues;
}

bool RecordEditor::saveAndRefresh()
{
    // Disabling 确定 while the save and any message box it opens are running keeps the button from
    // starting a second save.
    QQ[0]->setEnabledState(false);
    const bool saved = SaveRecord();
    QQ[0]->setEnabledState(true);
    if (!saved)
        return false;
    if (m_main)
        m_main->List_ItemClick(1, 1);
    return true;
}

void RecordEditor::reject()
{
    // When 取消 set m_dropChanges, or nothing differs, or MayCloseEditor agrees, the dialog closes;
    // otherwise it returns and stays open. saveAndRefresh is the save MayCloseEditor may run.
    if (!m_dropChanges
        && !mosvel::MayCloseEditor(hasUnsavedChanges(), QStringLiteral("收支记录已经被修改，是否需要保存？"),
                                   [this] { return saveAndRefresh(); }, windowTitle()))
        return;
    QDialog::reject();
}

void RecordEditor::OP_Click(int i)
{
    // The buttons are disabled only while TXT_Change is setting them, so this call does nothing
    // then.
    if (!OP[i]->isEnabled())
        return;
    bool ok = false;
    const qint64 cents = ParseCents(TXT[1]->text(), &ok);
    // A typo such as 3o5.5 stays as typed for the user to mend; the save
    // refuses it. Only an empty box becomes 0.
    if (!ok && !TXT[1]->text().trimmed().isEmpty())
        return;
    // With the box disabled, TXT_Change ignores the textChanged that setText sends, so rewriting
    // the amount does not pick a radio button again.
    TXT[1]->setEnabled(false);
    QString text = CentsText(cents < 0 ? -cents : cents);
    if (text.endsWith(QLatin1String(".00")))
        text.chop(3);
    // Only a nonzero amount under 支出 gets a minus sign; 0 stays 0 under either button.
    if (i == 1 && cents != 0)
        text.prepend(QLatin1Char('-'));
    TXT[1]->setText(text);
    TXT[1]->setEnabled(true);
}

void RecordEditor::TXT_Change(int i)
{
    if (i != 1 || !TXT[1]->isEnabled())
        return;
    // Disabling both buttons makes OP_Click return at once while the check changes.
    OP[0]->setEnabled(false);
    OP[1]->setEnabled(false);
    bool ok = false;
    const qint64 cents = ParseCents(TXT[1]->text(), &ok);
    (ok && cents > 0 ? OP[0] : OP[1])->setChecked(true);
    OP[0]->setEnabled(true);
    OP[1]->setEnabled(true);
}

void RecordEditor::setRecordId(qint64 id)
{
    m_id = id;
    LoadRecord();
}

void RecordEditor::LoadRecord()
{
    Record r;
    // A record that no longer exists leaves the boxes as they are and sets m_id to 0, so the next
    // save inserts a new row.
    if (!finance::LoadRecord(m_id, &r)) {
        MsgBox(QStringLiteral("该记录已不存在，将作为新记录保存。"), MsgButtons::Ok, MsgIcon::Warning);
        m_id = 0;
        m_savedValues = values();
        return;
    }
    TXT[0]->setText(r.item);
    CMB[2]->setCurrentText(r.account);
    CMB[0]->setCurrentText(r.subject);
    CMB[1]->setCurrentText(r.person);
    // Setting the hidden mirror also fills the remark box through the textChanged connection.
    TXT[2]->setText(r.remark);
    TXT[1]->setEnabled(false);
    QString amount = CentsText(r.cents);
    if (amount.endsWith(QLatin1String(".00")))
        amount.chop(3);
    TXT[1]->setText(amount);
    TXT[1]->setEnabled(true);
    (r.cents >= 0 ? OP[0] : OP[1])->setChecked(true);
    // An invalid stored date leaves the date box as it was.
    if (r.date.isValid())
        DTP->setDate(r.date);
    m_savedValues = values();
}

bool RecordEditor::SaveRecord()
{
    bool ok = false;
    Record r;
    r.id = m_id;
    r.cents = ParseCents(TXT[1]->text(), &ok);
    // The amount is checked first and the date second; the first failure stops the save with a
    // message.
    if (!ok) {
        MsgBox(QStringLiteral("收支金额必须是数字，最多两位小数，例如 128.50 或 -30。"), MsgButtons::Ok, MsgIcon::Warning);
        TXT[1]->setFocus();
        return false;
    }
    r.date = DTP->date();
    if (!r.date.isValid()) {
        MsgBox(QStringLiteral("请选择有效的收支日期。"), MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    r.item = TXT[0]->text();
    r.account = CMB[2]->currentText();
    r.subject = CMB[0]->currentText();
    r.person = CMB[1]->currentText();
    r.remark = TXT[2]->text();
    QString reason;
    if (!finance::SaveRecord(r, &reason)) {
        MsgBox(QStringLiteral("保存记录失败：") + reason, MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    // After an insert, m_id holds the new row's ID, so a later save updates that row instead of
    // inserting it again.
    m_id = r.id;
    m_savedValues = values();
    return true;
}

void RecordEditor::done(int result)
{
    // The list comes back before the editor goes: were the editor the last
    // window shown when it closes, its closing would end the program.
    if (m_main)
        m_main->show();
    // QDialog::done finishes the close; with WA_DeleteOnClose set, the editor is deleted
    // afterwards.
    QDialog::done(result);
}

// Password window ---------------------------------------------------------------

PasswordDialog::PasswordDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PSSWD"));
    setWindowTitle(QStringLiteral("修改用户密码"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The title bar has a title but no close box, so the dialog is left through its buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *grid = new QGridLayout(this);
    const QStringList labels = {QStringLiteral("旧密码："), QStringLiteral("新密码："), QStringLiteral("重复新密码：")};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(labels[i], this), i, 0, Qt::AlignRight);
        T[i] = new QLineEdit(this);
        T[i]->setObjectName(QStringLiteral("T%1").arg(i));
        T[i]->setEchoMode(QLineEdit::Password);
        T[i]->setMinimumWidth(200);
        grid->addWidget(T[i], i, 1);
    }
    grid->addLayout(ButtonPair(this, QQ, QStringLiteral("修改"), QStringLiteral("取消"), [this](int i) { QQ_Click(i); }),
                    3, 0, 1, 2);
    // Enter in the repeat box acts like 修改.
    connect(T[2], &QLineEdit::returnPressed, this, [this] { QQ_Click(0); });
    PlaceDialog(this);
}

void PasswordDialog::QQ_Click(int index)
{
    if (index == 1) {
        close();
        return;
    }
    // The two new entries must match before the old password is checked; two empty entries match.
    if (T[1]->text() != T[2]->text()) {
        MsgBox(QStringLiteral("两次输入的密码不相同，请重新输入！"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    switch (ChangeUserPassword(T[0]->text(), T[1]->text())) {
    case PasswordChange::WrongOld:
        MsgBox(QStringLiteral("旧密码输入错误，请重新输入，并注意大小写。"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    case PasswordChange::WriteFailed:
        MsgBox(QStringLiteral("无法保存密码，密码未修改！"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    case PasswordChange::Done:
        break;
    }
    // The password just set or checked counts as proven, so the current book is unlocked.
    UnlockDatabase();
    // The dialog is hidden before the message so that the message box stands alone.
    hide();
    MsgBox(QStringLiteral("密码修改/设置成功！"), MsgButtons::Ok, MsgIcon::Information);
    close();
}

// Input box ---------------------------------------------------------------------

InputForm::InputForm(const QString &prompt, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("InputForm"));
    setWindowTitle(QStringLiteral("MosvelFinance输入框"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *v = new QVBoxLayout(this);
    LBL = new QLabel(prompt, this);
    LBL->setWordWrap(true);
    LBL->setMinimumHeight(40);
    v->addWidget(LBL);
    T = new QLineEdit(this);
    T->setEchoMode(QLineEdit::Password);
    T->setMinimumWidth(260);
    v->addWidget(T);
    v->addLayout(ButtonPair(this, QQ, QStringLiteral("确定"), QStringLiteral("取消"), [this](int i) { QQ_Click(i); }));
    connect(T, &QLineEdit::returnPressed, this, [this] { QQ_Click(0); });
    PlaceDialog(this);
    T->setFocus();
}

void InputForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Whenever the prompt becomes the active window the typing goes to the box.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        T->setFocus(Qt::ActiveWindowFocusReason);
}

void InputForm::QQ_Click(int index)
{
    // The typed text is checked against the stored hash, never kept.
    if (index == 0 && CheckUserPassword(T->text()))
        UnlockDatabase();
    close();
}

bool PassPasswordGate(QWidget *parent)
{
    if (DatabaseUnlocked())
        return true;
    QString reason;
    switch (UserPasswordState(&reason)) {
    case PasswordState::None:
        return true;
    case PasswordState::Unreadable:
        // Without the stored password nobody can prove it: the book stays closed.
        MsgBox(QStringLiteral("无法读取用户密码，不能打开数据库！\n") + reason, MsgButtons::Ok, MsgIcon::Critical);
        return false;
    case PasswordState::Set:
        break;
    }
    // A QPointer is used because WA_DeleteOnClose deletes the form when it closes.
    QPointer<InputForm> form = new InputForm(QStringLiteral("数据库已经被加密，请输入密码！"), parent);
    form->show();
    form->activateWindow();
    QEventLoop loop;
    // The connection is made before the check, and the loop runs only if the form still exists, so
    // the wait cannot start after the destroyed signal has already been sent.
    QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (form)
        loop.exec();
    // The outcome is read from the unlock state that InputForm::QQ_Click sets, not from the form.
    if (DatabaseUnlocked())
        return true;
    MsgBox(QStringLiteral("密码错误，无法打开数据库！"), MsgButtons::Ok, MsgIcon::Critical);
    return false;
}

} // namespace finance
