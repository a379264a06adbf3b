#include "daynoteeditor.h"
#include "daynote.h"
#include "calculatorkey.h"

#include "common/editorclose.h"
#include "common/messages.h"
#include "common/settings.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

namespace mosvel::hub {

namespace {
QPointer<DayNoteEditor> g_editor;
const QString kSaveQuestion = QStringLiteral("日历备注已经被修改，是否需要保存？");
}

DayNoteEditor::DayNoteEditor(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("EditCalMem"));
    setWindowTitle(QStringLiteral("编辑日历备注"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *frame = new QGroupBox(QStringLiteral("备注日期"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    m_byGregorian = new QRadioButton(QStringLiteral("按公历："), frame);
    m_byGregorian->setObjectName(QStringLiteral("Op0"));
    m_gregorianKey = new QLabel(QStringLiteral("10-24"), frame);
    m_gregorianKey->setObjectName(QStringLiteral("LBL0"));
    m_byLunar = new QRadioButton(QStringLiteral("按农历："), frame);
    m_byLunar->setObjectName(QStringLiteral("Op1"));
    m_lunarKey = new QLabel(QStringLiteral("七月七日"), frame);
    m_lunarKey->setObjectName(QStringLiteral("LBL1"));
    m_byGregorian->setChecked(true);
    auto *keys = new QHBoxLayout(frame);
    keys->addWidget(m_byGregorian);
    keys->addWidget(m_gregorianKey);
    keys->addSpacing(16);
    keys->addWidget(m_byLunar);
    keys->addWidget(m_lunarKey);
    keys->addStretch();

    auto *caption = new QLabel(QStringLiteral("备注："), this);
    caption->setObjectName(QStringLiteral("Label1"));
    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(QStringLiteral("MEM"));
    m_note->setTabChangesFocus(true);

    QWidget *ok = CreateKeyButton(QStringLiteral("确  定"), this, [this] { save(); });
    ok->setObjectName(QStringLiteral("ZB0"));
    QWidget *no = CreateKeyButton(QStringLiteral("取  消"), this, [this] { cancel(); });
    no->setObjectName(QStringLiteral("ZB1"));
    ok->setFixedSize(80, 26);
    no->setFixedSize(80, 26);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addSpacing(12);
    buttons->addWidget(no);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(caption);
    layout->addWidget(m_note, 1);
    layout->addLayout(buttons);
    resize(380, 230);

    connect(m_byGregorian, &QRadioButton::toggled, this, [this] { switchKeyForm(); });
}

void DayNoteEditor::setKeys(const QString &gregorianKey, const QString &lunarKey)
{
    m_gregorianKey->setText(gregorianKey);
    m_lunarKey->setText(lunarKey);
    // A day the lunar table does not cover has no lunar key to keep a note under.
    const bool lunarUsable = IsLunarNoteKey(lunarKey);
    m_byLunar->setEnabled(lunarUsable);
    if (!lunarUsable) {
        // The opener has settled the typed text already: no second question.
        const QSignalBlocker quiet(m_byGregorian);
        m_byGregorian->setChecked(true);
    }
    reloadNote();
}

bool DayNoteEditor::showsDay(const QString &gregorianKey, const QString &lunarKey) const
{
    return m_gregorianKey->text() == gregorianKey && m_lunarKey->text() == lunarKey;
}

QString DayNoteEditor::currentKey() const
{
    return m_byGregorian->isChecked() ? m_gregorianKey->text() : m_lunarKey->text();
}

bool DayNoteEditor::lunarChosen() const
{
    return m_byLunar->isChecked();
}

void DayNoteEditor::chooseLunar(bool lunar)
{
    (lunar ? m_byLunar : m_byGregorian)->setChecked(true);
}

QString DayNoteEditor::noteText() const
{
    return m_note->toPlainText();
}

void DayNoteEditor::setNoteText(const QString &text)
{
    m_note->setPlainText(text);
}

void DayNoteEditor::reloadNote()
{
    m_noteKey = currentKey();
    m_storedNote = LoadDayNote(m_noteKey);
    m_note->setPlainText(m_storedNote);
}

void DayNoteEditor::switchKeyForm()
{
    if (currentKey() == m_noteKey)
        return;
    // The typed text belongs to the key it was typed under: the other key's
    // note replaces it only after the question, as opening another day does.
    if (mayDropTypedText()) {
        reloadNote();
        return;
    }
    // Kept (取消, or a save that failed): back to the key the text is for.
    const QSignalBlocker quiet(m_byGregorian);
    const bool gregorian = m_noteKey == m_gregorianKey->text();
    (gregorian ? m_byGregorian : m_byLunar)->setChecked(true);
}

bool DayNoteEditor::hasUnsavedChanges() const
{
    // A save trims the text, so blanks around it change nothing.
    return m_note->toPlainText().trimmed() != m_storedNote.trimmed();
}

bool DayNoteEditor::storeNote()
{
    const QString text = m_note->toPlainText().trimmed();
    m_note->setPlainText(text);
    if (!SaveDayNote(m_noteKey, text)) {
        // The old note is still there; keep the window so nothing typed is lost.
        MsgBox(QStringLiteral("日历备注保存失败，原有备注未改动，请稍后再试！"), MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    m_storedNote = text;
    return true;
}

bool DayNoteEditor::save()
{
    if (!storeNote())
        return false;
    close();
    return true;
}

void DayNoteEditor::cancel()
{
    // "取  消" is the user's own word that the typed text goes.
    m_dropChanges = true;
    close();
}

bool DayNoteEditor::mayDropTypedText()
{
    // A second close request while the question is open (the hub's exit or a
    // logout behind a close box) waits for the answer already asked for.
    if (m_asking)
        return false;
    m_asking = true;
    const QPointer<DayNoteEditor> alive(this);
    const bool may = MayCloseEditor(hasUnsavedChanges(), kSaveQuestion, [this] { return storeNote(); }, windowTitle());
    if (alive)
        m_asking = false;
    return may;
}

void DayNoteEditor::closeEvent(QCloseEvent *event)
{
    // However it is closed (its close box, the hub's exit, a logout), typed
    // text is not dropped without the user's word.
    if (!m_dropChanges && !mayDropTypedText()) {
        event->ignore();
        return;
    }
    event->accept();
}

DayNoteEditor *CurrentDayNoteEditor()
{
    return g_editor.data();
}

DayNoteEditor *OpenDayNoteEditor(const QString &gregorianKey, const QString &lunarKey)
{
    if (!g_editor) {
        g_editor = new DayNoteEditor;
        g_editor->setKeys(gregorianKey, lunarKey);
    } else if (!g_editor->showsDay(gregorianKey, lunarKey)) {
        // Another day replaces the note in the box: typed text is asked about
        // first, and a kept editor stays on its own day.
        if (g_editor->mayDropTypedText())
            g_editor->setKeys(gregorianKey, lunarKey);
    }
    g_editor->show();
    g_editor->raise();
    g_editor->activateWindow();
    return g_editor.data();
}

} // namespace mosvel::hub
