/*
 * Builds and runs the window that edits one timer row: a title, a first date with hour and minute,
 * a choice between one-time and periodic with a count and unit, a reminder method and a memo.
 * Form_Load sets defaults from the clock and then applies whatever LoadTimerRow returns for
 * EditTimerID. It then composes the first and next time texts and snapshots the control values,
 * which hasUnsavedChanges compares against. 确定 hides the window, checks the period with
 * TimerSaveRefusal, writes a TimerRecord through SaveTimerRow and closes. 取消 and every other close
 * pass through closeEvent into CloseRecordEditor.
 */
#include "edittimer.h"

#include "timerrecord.h"
#include "timerwindow.h"

#include "button/zbutton.h"
#include "common/helpers.h"
#include "common/messages.h"
#include "common/waits.h"
#include "platform/clock.h"
#include "common/csv.h"
#include "common/editorclose.h"
#include "common/startup.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

namespace mosvel {

namespace {

// The editor that instance() reports. Each constructor sets it. The destructor and the close path
// clear it only while it still points at that editor, so an older editor never unregisters a newer
// one.
EditTimer *g_editor = nullptr;
// Caption given to IsFormOpen, both after a save and on close, before MF::instance() is used.
const QString kListCaption = QStringLiteral("Mosvel定时设置列表");
// Question handed to CloseRecordEditor when a close finds unsaved changes; the window tests
// compare recorded message texts against this exact string.
const QString kSaveQuestion = QStringLiteral("定时记录已经被修改，是否需要保存？");

// Makes a combo whose line edit is read-only and which never inserts entries. Its text can come
// only from the list or from setEditText, which may show text that is in no item, such as an empty
// string or a loaded value.
QComboBox *listBox(const QStringList &items, const QString &text, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    box->lineEdit()->setReadOnly(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    box->setEditText(text);
    box->setMaxVisibleItems(12);
    return box;
}

// Gives zero-padded decimal strings from `from` to `to`, both included; the width is a minimum.
// numbers(0, 23, 1) gives "0".."23", and numbers(1, 365, 2) gives "01".."09", then "10".."365".
QStringList numbers(int from, int to, int width)
{
    QStringList items;
    for (int i = from; i <= to; ++i)
        items << QStringLiteral("%1").arg(i, width, 10, QLatin1Char('0'));
    return items;
}

} // namespace

// Registers itself as the current editor before building its controls. WA_DeleteOnClose deletes
// the widget after a close, so a pointer taken from instance() must not be used past a close; the
// tests hold it in a QPointer.
EditTimer::EditTimer(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    g_editor = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("EditTimer"));
    setWindowTitle(QStringLiteral("编辑定时记录"));
    buildControls();
    resize(500, 470);
}

EditTimer::~EditTimer()
{
    if (g_editor == this)
        g_editor = nullptr;
}

EditTimer *EditTimer::instance()
{
    return g_editor;
}

void EditTimer::buildControls()
{
    // TXT[2] stays null because the memo is a QPlainTextEdit. txtText, setTxtText and setTxtColor
    // route index 2 to Memo.
    TXT[0] = new QLineEdit(this);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(QStringLiteral("主题"), this));
    titleRow->addWidget(TXT[0], 1);

    auto *settings = new QGroupBox(QStringLiteral("提醒设置"), this);

    auto *firstFrame = new QGroupBox(QStringLiteral("初次提醒日期"), settings);
    DTP = new QDateEdit(firstFrame);
    DTP->setCalendarPopup(true);
    DTP->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DTP->setMinimumWidth(112);
    // The hour and minute lists start with no text. Form_Load writes the clock's hour and minute
    // into them unpadded, for example "9" and "5".
    Com[0] = listBox(numbers(0, 23, 1), QString(), firstFrame);
    Com[1] = listBox(numbers(0, 59, 1), QString(), firstFrame);
    for (int i : {0, 1})
        Com[i]->setMinimumWidth(56);
    auto *fr = new QHBoxLayout(firstFrame);
    fr->addWidget(new QLabel(QStringLiteral("日期"), firstFrame));
    fr->addWidget(DTP);
    fr->addSpacing(6);
    fr->addWidget(Com[0]);
    fr->addWidget(new QLabel(QStringLiteral("时"), firstFrame));
    fr->addWidget(Com[1]);
    fr->addWidget(new QLabel(QStringLiteral("分"), firstFrame));
    fr->addStretch(1);
    // TXT[3] is hidden and disabled and holds the first-time text. ComposeTimes and LoadTimer
    // write it, and SaveTimer parses it into sTim.
    TXT[3] = new QLineEdit(firstFrame);
    TXT[3]->setEnabled(false);
    TXT[3]->hide();

    auto *cycleFrame = new QGroupBox(QStringLiteral("周期设置"), settings);
    Op[0] = new QRadioButton(QStringLiteral("只提醒一次"), cycleFrame);
    Op[1] = new QRadioButton(QStringLiteral("周期性提醒"), cycleFrame);
    Op[0]->setChecked(true);
    // The list items are padded ("01"), but the default and loaded texts are not ("1"). SaveTimer
    // reads the count through LeadingNumber either way.
    Com[3] = listBox(numbers(1, 365, 2), QStringLiteral("1"), cycleFrame);
    Com[4] = listBox({QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("周"), QStringLiteral("天"),
                      QStringLiteral("时"), QStringLiteral("分")},
                     QStringLiteral("天"), cycleFrame);
    Com[3]->setMinimumWidth(64);
    Com[4]->setMinimumWidth(56);
    // The period controls start disabled to match the checked 只提醒一次; Op_Click sets their state
    // after every change of choice.
    Com[3]->setEnabled(false);
    Com[4]->setEnabled(false);
    auto *cg = new QGridLayout(cycleFrame);
    cg->addWidget(Op[0], 0, 0);
    cg->addWidget(Op[1], 1, 0);
    cg->addWidget(new QLabel(QStringLiteral("周期"), cycleFrame), 1, 1);
    cg->addWidget(Com[3], 1, 2);
    cg->addWidget(new QLabel(QStringLiteral("单位"), cycleFrame), 1, 3);
    cg->addWidget(Com[4], 1, 4);
    cg->setColumnStretch(5, 1);

    auto *methodFrame = new QGroupBox(QStringLiteral("提醒方法"), settings);
    Com[5] = listBox({QStringLiteral("声音&窗口"), QStringLiteral("只弹出窗口")}, QStringLiteral("声音&窗口"),
                     methodFrame);
    Com[5]->setMinimumWidth(120);
    auto *mr = new QHBoxLayout(methodFrame);
    mr->addWidget(new QLabel(QStringLiteral("方法"), methodFrame));
    mr->addWidget(Com[5]);
    mr->addStretch(1);

    auto *nextFrame = new QGroupBox(QStringLiteral("下次提醒时间"), settings);
    // TXT[1] is disabled, so only ComposeTimes and LoadTimer write it; SaveTimer parses it into
    // nTim.
    TXT[1] = new QLineEdit(nextFrame);
    TXT[1]->setEnabled(false);
    auto *nr = new QHBoxLayout(nextFrame);
    nr->addWidget(TXT[1]);

    auto *memoFrame = new QGroupBox(QStringLiteral("附注内容"), settings);
    Memo = new QPlainTextEdit(memoFrame);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setTabChangesFocus(true);
    auto *memoLayout = new QVBoxLayout(memoFrame);
    memoLayout->addWidget(Memo);

    auto *methodNext = new QHBoxLayout;
    methodNext->addWidget(methodFrame);
    methodNext->addWidget(nextFrame, 1);
    auto *sv = new QVBoxLayout(settings);
    sv->addWidget(firstFrame);
    sv->addWidget(cycleFrame);
    sv->addLayout(methodNext);
    sv->addWidget(memoFrame, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const QStringList captions = {QStringLiteral("确    定"), QStringLiteral("取    消")};
    // The index captured by each lambda lets ZB_MouseDown tell 确定 (0) from 取消 (1); the four
    // MouseDown arguments are ignored.
    for (int i = 0; i < 2; ++i) {
        ZB[i] = new ZButton(this);
        ZB[i]->setCaption(captions[i]);
        ZB[i]->setMinimumSize(100, 30);
        buttons->addWidget(ZB[i]);
        connect(ZB[i], &ZButton::MouseDown, this, [this, i](int, int, int, int) { ZB_MouseDown(i); });
    }
    buttons->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(titleRow);
    layout->addWidget(settings, 1);
    layout->addLayout(buttons);

    // Com[2] is never created, so the null check skips it. Both the combo and its line edit get
    // the filter because key events go to whichever one has focus.
    for (QComboBox *box : Com) {
        if (!box)
            continue;
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
    }
    // Date changes made while Loaded is false, whether defaults or loaded values, do not
    // recompose; Form_Load composes once on its own afterwards.
    connect(DTP, &QDateEdit::dateChanged, this, [this] {
        if (Loaded)
            ComposeTimes();
    });
    // activated fires only when the user picks an item, not on setEditText, so loading values does
    // not recompose through this connection.
    for (int i : {0, 1})
        connect(Com[i], &QComboBox::activated, this, [this](int) { ComposeTimes(); });
    for (int i : {0, 1})
        connect(Op[i], &QRadioButton::clicked, this, [this] { Op_Click(); });
    // Indices 0, 1 and 3 are the line edits and 2 is the memo. Once Loaded is true, any change
    // turns that field red, which txtIsRed then reports.
    for (int i : {0, 1, 3})
        connect(TXT[i], &QLineEdit::textChanged, this, [this, i] { TXT_Change(i); });
    connect(Memo, &QPlainTextEdit::textChanged, this, [this] { TXT_Change(2); });
}

bool EditTimer::eventFilter(QObject *watched, QEvent *event)
{
    // Every combo value comes from its list: typed keys are dropped.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        for (QComboBox *box : Com)
            if (box && (watched == box || watched == box->lineEdit()))
                return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Index 2 reads the memo; a null line-edit slot gives an empty string.
QString EditTimer::txtText(int index) const
{
    if (index == 2)
        return Memo->toPlainText();
    return TXT[index] ? TXT[index]->text() : QString();
}

void EditTimer::setTxtText(int index, const QString &text)
{
    if (index == 2)
        Memo->setPlainText(text);
    else if (TXT[index])
        TXT[index]->setText(text);
}

// Sets the color in all three palette groups, so the disabled TXT[1] and TXT[3] show it as well.
void EditTimer::setTxtColor(int index, const QColor &color)
{
    QWidget *w = index == 2 ? static_cast<QWidget *>(Memo) : TXT[index];
    QPalette p = w->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Text, color);
    w->setPalette(p);
}

// Compares against exactly pure red, the color TXT_Change sets. The default color and any other
// color count as not red.
bool EditTimer::txtIsRed(int index) const
{
    const QWidget *w = index == 2 ? static_cast<const QWidget *>(Memo) : TXT[index];
    return w->palette().color(QPalette::Text) == QColor(255, 0, 0);
}

// Loaded stays false while defaults and the record are written, so TXT_Change marks nothing red
// and dateChanged does not recompose. When LoadTimerRow finds no row, the clock's date, hour and
// minute remain.
void EditTimer::Form_Load()
{
    Loaded = false;
    // The id is copied once here, so later changes to EditTimerID do not change which row
    // SaveChecked writes.
    m_id = EditTimerID;
    const QDateTime now = platform::now();
    Com[0]->setEditText(QString::number(now.time().hour()));
    Com[1]->setEditText(QString::number(now.time().minute()));
    DTP->setDate(now.date());
    Com[5]->setEditText(QStringLiteral("声音&窗口"));
    LoadTimer(m_id);
    ComposeTimes();
    // The snapshot is taken after every control is set, so an editor nobody has touched reports no
    // unsaved changes.
    m_savedValues = values();
    Loaded = true;
}

// Nine strings in a fixed order: title, memo, ISO date, hour, minute, "1" or "0" for periodic,
// count, unit, method. TXT[1] and TXT[3] are left out because they follow from the date, hour and
// minute.
QStringList EditTimer::values() const
{
    return {txtText(0),
            txtText(2),
            DTP->date().toString(Qt::ISODate),
            Com[0]->currentText(),
            Com[1]->currentText(),
            Op[1]->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
            Com[3]->currentText(),
            Com[4]->currentText(),
            Com[5]->currentText()};
}

// An order-sensitive list comparison: changing a field and then changing it back gives equal
// lists, so no question is asked.
bool EditTimer::hasUnsavedChanges() const
{
    return values() != m_savedValues;
}

// If LoadTimerRow fails, every control keeps what Form_Load set. Each field is applied only when
// the row contains it.
void EditTimer::LoadTimer(qint64 id)
{
    QVariantMap row;
    if (!LoadTimerRow(id, &row))
        return;
    auto text = [&](const QString &field, int index) {
        if (row.contains(field)) {
            const QVariant v = row.value(field);
            // A QDateTime value is shown through DateTimeText; any other type is shown as its
            // string form.
            setTxtText(index, v.metaType().id() == QMetaType::QDateTime ? DateTimeText(v.toDateTime()) : v.toString());
        }
    };
    text(QStringLiteral("Tit"), 0);
    text(QStringLiteral("Mem"), 2);
    text(QStringLiteral("sTim"), 3);
    // A QDateTime sTim also sets the date and the unpadded hour and minute; 2024-01-01 08:00 gives
    // "8" and "0". If sTim has any other type, the clock's defaults stay.
    const QVariant first = row.value(QStringLiteral("sTim"));
    if (first.metaType().id() == QMetaType::QDateTime) {
        const QDateTime t = first.toDateTime();
        DTP->setDate(t.date());
        Com[0]->setEditText(QString::number(t.time().hour()));
        Com[1]->setEditText(QString::number(t.time().minute()));
    }
    if (row.contains(QStringLiteral("cTim"))) {
        const QVariant c = row.value(QStringLiteral("cTim"));
        // A double count prints without trailing zeros, so 1.0 becomes "1".
        Com[3]->setEditText(c.metaType().id() == QMetaType::Double ? QString::number(c.toDouble()) : c.toString());
    }
    if (row.contains(QStringLiteral("cUnit")))
        Com[4]->setEditText(row.value(QStringLiteral("cUnit")).toString());
    if (row.contains(QStringLiteral("Meth")))
        Com[5]->setEditText(row.value(QStringLiteral("Meth")).toString());
    // A missing Cyc converts to false and selects 只提醒一次. Op_Click is called directly because
    // setChecked does not emit clicked.
    const bool periodic = row.value(QStringLiteral("Cyc")).toBool();
    Op[periodic ? 1 : 0]->setChecked(true);
    Op_Click();
}

// The first and next times get the same text. 2024-03-05 with "9" and "5" gives "2024-03-05
// 9:5:00", per the tests, so a save sets nTim back to the first time.
void EditTimer::ComposeTimes()
{
    const QString text = ComposeTimerTimeText(DTP->date(), Com[0]->currentText(), Com[1]->currentText());
    setTxtText(1, text);
    setTxtText(3, text);
}

// For a one-time timer the period controls are only disabled, not cleared, so their texts are
// still saved.
void EditTimer::Op_Click()
{
    const bool periodic = Op[1]->isChecked();
    Com[3]->setEnabled(periodic);
    Com[4]->setEnabled(periodic);
}

void EditTimer::TXT_Change(int index)
{
    if (Loaded)
        setTxtColor(index, QColor(255, 0, 0));
}

// Builds the record straight from the controls. sTim and nTim are parsed from the composed texts,
// and cTim is the leading number of the count text.
bool EditTimer::SaveTimer(qint64 id)
{
    TimerRecord r;
    r.tit = txtText(0);
    r.sTim = TimerTimeFromText(txtText(3));
    r.nTim = TimerTimeFromText(txtText(1));
    r.cyc = Op[1]->isChecked();
    r.cTim = LeadingNumber(Com[3]->currentText());
    r.cUnit = Com[4]->currentText();
    r.meth = Com[5]->currentText();
    r.mem = txtText(2);
    // On failure the snapshot stays as it was, so the editor still reports unsaved changes.
    if (!SaveTimerRow(id, r)) {
        MsgBox(QStringLiteral("定时记录保存失败，请稍后再试！"), MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    m_savedValues = values();
    // Only when the caption's window is open and MF::instance() is non-null is SST_Click(0) called
    // on it; the window tests see the list's rows refreshed after a save.
    if (IsFormOpen(kListCaption))
        if (auto *list = MF::instance())
            list->SST_Click(0);
    return true;
}

// Per the tests, TimerSaveRefusal returns empty for a one-time timer whatever its count and unit,
// and a message for a periodic timer missing either. A non-empty text stops the save before any
// write.
bool EditTimer::SaveChecked()
{
    const QString refusal = TimerSaveRefusal(Op[1]->isChecked(), Com[3]->currentText(), Com[4]->currentText());
    if (!refusal.isEmpty()) {
        MsgBox(refusal, MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    return SaveTimer(m_id);
}

void EditTimer::ZB_MouseDown(int index)
{
    if (index != 0 && index != 1)
        return;
    // Hidden before either path; only a refused or failed save shows it again.
    hide();
    if (index == 1) {
        discard();
        return;
    }
    // A refused or failed save keeps the editor open with what was entered.
    if (!SaveChecked()) {
        show();
        return;
    }
    // After a successful save the snapshot equals the controls, so closeEvent finds nothing
    // unsaved and asks nothing.
    close();
}

void EditTimer::discard()
{
    // This flag lets closeEvent skip the question even when there are unsaved changes.
    m_dropChanges = true;
    close();
}

void EditTimer::closeEvent(QCloseEvent *event)
{
    // Hands CloseRecordEditor the drop flag, the unsaved state, the question, a save callback that
    // may refuse, a callback that unregisters this editor, and a final callback that shows the
    // list window if it is open and otherwise quits the application.
    CloseRecordEditor(this, event,
                      {m_dropChanges, hasUnsavedChanges(), kSaveQuestion, [this] { return SaveChecked(); },
                       [this] {
                           if (g_editor == this)
                               g_editor = nullptr;
                       },
                       [] {
                           // Started for one record, the program ends with its editor.
                           if (IsFormOpen(kListCaption) && MF::instance())
                               MF::instance()->show();
                           else
                               QCoreApplication::quit();
                       }});
}

} // namespace mosvel
