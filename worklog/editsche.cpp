/*
 * Edits one work record in a single top-level window reached through instance(). Six boxes,
 * indexed like kWorkRecordFields, hold the texts: 0 and 1 are start and end times composed from a
 * date picker and hour and minute lists, 2 and 3 are memos, 4 mirrors the chosen status option,
 * and 5 mirrors the reminder check as "1" or "0". Form_Load fills in defaults and then the stored
 * record; only after that do edits turn a box red and set WorkRecordChanged. Button presses act
 * through a short timer, and closing goes through CloseRecordEditor with save and cleanup
 * callbacks.
 */
#include "editsche.h"

#include "schedule.h"
#include "common/csv.h"
#include "common/editorclose.h"
#include "common/startup.h"
#include "workrecord.h"

#include "button/zbutton.h"
#include "common/helpers.h"
#include "common/messages.h"
#include "common/waits.h"
#include "platform/clock.h"
#include "platform/sqldb.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace mosvel {

namespace {

// The editor now open; set by the constructor and cleared by the destructor or the close cleanup,
// whichever runs first.
EditSche *g_editor = nullptr;
const QString kListCaption = QStringLiteral("工作安排");
const QString kSaveQuestion = QStringLiteral("工作记录已经被修改，是否需要保存？");
const QStringList kStatusCaptions = {QStringLiteral("尚未完成"), QStringLiteral("部分完成"),
                                     QStringLiteral("因故取消"), QStringLiteral("已经完成")};

// Both ends are included, counting up or down: (0, 3) gives 00 01 02 03, (23, 0) gives 23 down to
// 00, and equal ends give one item.
QStringList numberItems(int from, int to)
{
    QStringList items;
    const int step = from <= to ? 1 : -1;
    for (int i = from;; i += step) {
        items << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        if (i == to)
            break;
    }
    return items;
}

QComboBox *timeBox(const QStringList &items, const QString &text, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    // Editable with a read-only line, so setEditText can show a value missing from the list while
    // typing stays impossible.
    box->lineEdit()->setReadOnly(true);
    box->addItems(items);
    box->setEditText(text);
    box->setMaxVisibleItems(12);
    box->setMinimumWidth(58);
    return box;
}

QLineEdit *flatBox(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setReadOnly(true);
    e->setFrame(false);
    e->setFocusPolicy(Qt::NoFocus);
    QPalette p = e->palette();
    // A frameless read-only box painted in the window colour, so it reads like a label yet still
    // emits textChanged.
    p.setColor(QPalette::Base, parent->palette().color(QPalette::Window));
    e->setPalette(p);
    return e;
}

} // namespace

EditSche::EditSche(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    g_editor = this;
    // Closing deletes the editor, which runs the destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("EditSche"));
    buildControls();
    resize(560, 480);
}

EditSche::~EditSche()
{
    if (g_editor == this)
        g_editor = nullptr;
}

EditSche *EditSche::instance()
{
    return g_editor;
}

void EditSche::buildControls()
{
    auto *timeFrame = new QGroupBox(QStringLiteral("时间安排"), this);
    auto *tg = new QGridLayout(timeFrame);
    const QStringList labels = {QStringLiteral("起始时间："), QStringLiteral("截止时间：")};
    // Start defaults to 09:00 and end to 17:30; the end lists run downward.
    Cmb[0] = timeBox(numberItems(0, 23), QStringLiteral("09"), timeFrame);
    Cmb[1] = timeBox(numberItems(0, 59), QStringLiteral("00"), timeFrame);
    Cmb[2] = timeBox(numberItems(23, 0), QStringLiteral("17"), timeFrame);
    Cmb[3] = timeBox(numberItems(59, 0), QStringLiteral("30"), timeFrame);
    for (int i = 0; i < 2; ++i) {
        DTP[i] = new QDateEdit(timeFrame);
        DTP[i]->setCalendarPopup(true);
        DTP[i]->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        DTP[i]->setMinimumWidth(112);
        m_line[i] = flatBox(timeFrame);
        m_line[i]->setMinimumWidth(150);
        tg->addWidget(new QLabel(labels[i], timeFrame), i, 0);
        tg->addWidget(DTP[i], i, 1);
        tg->addWidget(Cmb[2 * i], i, 2);
        tg->addWidget(new QLabel(QStringLiteral("时"), timeFrame), i, 3);
        tg->addWidget(Cmb[2 * i + 1], i, 4);
        tg->addWidget(new QLabel(QStringLiteral("分"), timeFrame), i, 5);
        tg->addWidget(m_line[i], i, 6);
        connect(DTP[i], &QDateEdit::dateChanged, this, [this] {
            // Skipped while dates are set by code, so loading a record does not overwrite its
            // stored times.
            if (!m_composing)
                ComposeWorkTimes();
        });
    }
    tg->setColumnStretch(6, 1);
    for (QComboBox *box : Cmb) {
        box->installEventFilter(this);
        // Key events reach the line edit rather than the combo, so both are filtered.
        box->lineEdit()->installEventFilter(this);
        // activated fires only on a user's choice, not on setEditText, so loading never recomposes
        // the times.
        connect(box, &QComboBox::activated, this, [this](int) { ComposeWorkTimes(); });
    }

    auto *statusFrame = new QGroupBox(QStringLiteral("完成情况"), this);
    auto *sv = new QVBoxLayout(statusFrame);
    for (int i = 0; i < 4; ++i) {
        Opn[i] = new QRadioButton(kStatusCaptions[i], statusFrame);
        sv->addWidget(Opn[i]);
        connect(Opn[i], &QRadioButton::clicked, this, [this, i] { Opn_Click(i); });
    }
    m_line[4] = flatBox(this);

    auto *remindFrame = new QGroupBox(QStringLiteral("提醒"), this);
    auto *rv = new QVBoxLayout(remindFrame);
    CHK = new QCheckBox(QStringLiteral("自动提醒"), remindFrame);
    QPalette cp = CHK->palette();
    cp.setColor(QPalette::WindowText, QColor(255, 0, 0));
    CHK->setPalette(cp);
    rv->addWidget(CHK);
    rv->addStretch(1);
    connect(CHK, &QCheckBox::clicked, this, [this] { CHK_Click(); });
    m_line[5] = flatBox(this);

    auto *side = new QVBoxLayout;
    side->addWidget(statusFrame);
    side->addWidget(m_line[4]);
    side->addWidget(remindFrame);
    side->addWidget(m_line[5]);
    side->addStretch(1);

    auto *texts = new QVBoxLayout;
    const QStringList memoLabels = {QStringLiteral("工作内容描述："), QStringLiteral("备注：")};
    for (int i = 2; i <= 3; ++i) {
        m_memo[i] = new QPlainTextEdit(this);
        m_memo[i]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_memo[i]->setTabChangesFocus(true);
        texts->addWidget(new QLabel(memoLabels[i - 2], this));
        texts->addWidget(m_memo[i], i == 2 ? 3 : 2);
        connect(m_memo[i], &QPlainTextEdit::textChanged, this, [this, i] { Txt_Change(i); });
    }
    // Time, status and reminder changes reach boxes 0, 1, 4 and 5 through setText, so watching
    // those boxes marks them changed too.
    for (int i : {0, 1, 4, 5})
        connect(m_line[i], &QLineEdit::textChanged, this, [this, i] { Txt_Change(i); });

    auto *middle = new QHBoxLayout;
    middle->addLayout(texts, 1);
    middle->addLayout(side);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const QStringList captions = {QStringLiteral("确    定"), QStringLiteral("取    消"), QStringLiteral("保    存")};
    for (int i = 0; i < 3; ++i) {
        Pic[i] = new ZButton(this);
        Pic[i]->setCaption(captions[i]);
        Pic[i]->setMinimumSize(100, 30);
        buttons->addWidget(Pic[i]);
        connect(Pic[i], &ZButton::MouseDown, this, [this, i](int, int, int, int) {
            // Act once the press has been drawn.
            m_pressed = i;
            // A later press before the timeout restarts the timer and replaces the index, so the
            // last press wins.
            TCom->start();
        });
    }

    TCom = new QTimer(this);
    TCom->setSingleShot(true);
    TCom->setInterval(10);
    connect(TCom, &QTimer::timeout, this, [this] { TCom_Timer(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(timeFrame);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);
}

bool EditSche::eventFilter(QObject *watched, QEvent *event)
{
    // Hours and minutes are chosen from their lists only.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        // Returning true drops the key press or release before the box sees it.
        for (QComboBox *box : Cmb)
            if (watched == box || watched == box->lineEdit())
                return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString EditSche::boxText(int index) const
{
    // A memo takes precedence; an index with neither kind of box reads as empty.
    if (m_memo[index])
        return m_memo[index]->toPlainText();
    return m_line[index] ? m_line[index]->text() : QString();
}

void EditSche::setBoxText(int index, const QString &text)
{
    if (m_memo[index])
        m_memo[index]->setPlainText(text);
    else if (m_line[index])
        m_line[index]->setText(text);
}

void EditSche::setBoxColor(int index, const QColor &color)
{
    QWidget *w = m_memo[index] ? static_cast<QWidget *>(m_memo[index]) : m_line[index];
    QPalette p = w->palette();
    p.setColor(QPalette::Text, color);
    w->setPalette(p);
}

bool EditSche::boxIsRed(int index) const
{
    const QWidget *w = m_memo[index] ? static_cast<QWidget *>(m_memo[index]) : m_line[index];
    // Only exact pure red, the colour Txt_Change sets, counts as marked.
    return w->palette().color(QPalette::Text) == QColor(255, 0, 0);
}

void EditSche::Form_Load()
{
    // The schedule list is hidden while editing; the close callback shows it again.
    if (auto *list = Schedule::instance())
        list->hide();
    const QDate today = platform::now().date();
    {
        m_composing = true;
        for (QDateEdit *d : DTP)
            d->setDate(today);
        m_composing = false;
    }
    // Both flags are cleared before any box is filled, so Txt_Change ignores the texts set during
    // loading.
    WorkEditorLoaded = false;
    WorkRecordChanged = false;
    // A negative ID opens the record read-only, zero adds a new one, and a positive ID modifies
    // that record.
    if (EditWorkID < 0) {
        setWindowTitle(QStringLiteral("查看工作记录"));
        SetViewOnly();
    } else if (EditWorkID == 0) {
        setWindowTitle(QStringLiteral("添加工作记录"));
    } else {
        setWindowTitle(QStringLiteral("修改工作记录"));
    }
    // Defaults are written first, then LoadWorkRecord overwrites each field the stored record
    // holds.
    ComposeWorkTimes();
    Opn[0]->setChecked(true);
    Opn_Click(0);
    CHK_Click();
    LoadWorkRecord(EditWorkID);
    m_memo[2]->setFocus();
    WorkEditorLoaded = true;
}

void EditSche::ComposeWorkTimes()
{
    for (int i = 0; i < 2; ++i) {
        const QDateTime t = ComposeWorkTime(DTP[i]->date(), Cmb[2 * i]->currentText(), Cmb[2 * i + 1]->currentText());
        // Boxes 0 and 1 take the composed date and time of picker rows 0 and 1.
        setBoxText(i, DateTimeText(t));
    }
}

void EditSche::LoadWorkRecord(qint64 id)
{
    WorkRecordTexts texts;
    // When nothing loads, the defaults from Form_Load stay in place.
    if (!LoadWorkRecordTexts(id, &texts))
        return;
    for (int i = 0; i < kWorkRecordFields.size(); ++i) {
        const auto it = texts.constFind(kWorkRecordFields[i]);
        if (it != texts.constEnd())
            setBoxText(i, *it);
    }
    // The status options: exactly the one whose caption is the stored text.
    const QString status = boxText(4);
    // Exclusivity is lifted so that a stored status matching no caption leaves every option
    // unchecked; with it on, the group would keep one checked.
    for (QRadioButton *o : Opn)
        o->setAutoExclusive(false);
    for (QRadioButton *o : Opn)
        o->setChecked(o->text() == status);
    for (QRadioButton *o : Opn)
        o->setAutoExclusive(true);
    // The box is ticked when LeadingNumber of the stored text is 1; CHK_Click then rewrites box 5
    // as exactly "1" or "0".
    CHK->setChecked(LeadingNumber(boxText(5)) == 1);
    CHK_Click();
    // The pickers and time boxes follow the loaded texts without rewriting them.
    m_composing = true;
    for (int i = 0; i < 2; ++i) {
        const QDateTime t = platform::sql::dateTimeFromText(boxText(i));
        if (!t.isValid())
            continue;
        DTP[i]->setDate(t.date());
        // Hours and minutes are shown unpadded, so 9:05 appears as "9" and "5" rather than as list
        // items.
        Cmb[2 * i]->setEditText(QString::number(t.time().hour()));
        Cmb[2 * i + 1]->setEditText(QString::number(t.time().minute()));
    }
    m_composing = false;
}

void EditSche::Txt_Change(int index)
{
    if (!WorkEditorLoaded)
        return;
    // Red marks a box edited since loading; a successful save resets the colour.
    setBoxColor(index, QColor(255, 0, 0));
    WorkRecordChanged = true;
}

void EditSche::Opn_Click(int index)
{
    setBoxText(4, Opn[index]->text());
}

void EditSche::CHK_Click()
{
    setBoxText(5, CHK->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

bool EditSche::SaveWorkRecord(qint64 id)
{
    // Nothing changed counts as success without touching the database.
    if (!WorkRecordChanged)
        return true;
    WorkRecordTexts texts;
    for (int i = 0; i < kWorkRecordFields.size(); ++i)
        texts.insert(kWorkRecordFields[i], boxText(i));
    qint64 saved = 0;
    QString reason;
    if (!SaveWorkRecordTexts(id, texts, &saved, &reason)) {
        // What was typed stays in the boxes, still marked, for another try.
        MsgBox(QStringLiteral("工作记录保存失败，请稍后再试！"), MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    for (int i = 0; i < kWorkRecordFields.size(); ++i)
        setBoxColor(i, palette().color(QPalette::Text));
    WorkRecordChanged = false;
    // Later saves and closes use the ID this save returned.
    EditWorkID = saved;
    // The list is refreshed only when a window with its caption is open.
    if (IsFormOpen(kListCaption))
        if (auto *list = Schedule::instance())
            list->RefreshWorkList();
    StampSchLastDay(platform::now());
    return true;
}

void EditSche::SetViewOnly()
{
    // Each of the six indexes has either a memo or a line box; all become read-only.
    for (int i = 0; i < 6; ++i) {
        if (m_memo[i])
            m_memo[i]->setReadOnly(true);
        else
            m_line[i]->setReadOnly(true);
    }
    for (QComboBox *box : Cmb)
        box->setEnabled(false);
    for (QRadioButton *o : Opn)
        o->setEnabled(false);
    for (QDateEdit *d : DTP)
        d->setEnabled(false);
    CHK->setEnabled(false);
}

void EditSche::TCom_Timer()
{
    TCom->stop();
    const int b = m_pressed;
    // Index 1 drops the changes and closes; 0 saves and then closes; 2 saves and stays open.
    if (b == 1) {
        discard();
        return;
    }
    bool saved = true;
    // A view-only record (negative ID) is never saved; a failed save keeps the window open.
    if (EditWorkID >= 0)
        saved = SaveWorkRecord(EditWorkID);
    if (b != 2 && saved)
        close();
}

void EditSche::discard()
{
    // Set before close() so that closeEvent hands CloseRecordEditor the drop flag.
    m_dropChanges = true;
    close();
}

bool EditSche::hasUnsavedChanges() const
{
    // A view-only editor never reports unsaved changes.
    return EditWorkID >= 0 && WorkRecordChanged;
}

void EditSche::closeEvent(QCloseEvent *event)
{
    // The callbacks given here save through SaveWorkRecord, clear g_editor, and show the schedule
    // list hidden by Form_Load.
    CloseRecordEditor(this, event,
                      {m_dropChanges, hasUnsavedChanges(), kSaveQuestion, [this] { return SaveWorkRecord(EditWorkID); },
                       [this] {
                           if (g_editor == this)
                               g_editor = nullptr;
                       },
                       [] {
                           if (auto *list = Schedule::instance())
                               list->show();
                       }});
}

} // namespace mosvel
