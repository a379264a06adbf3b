/*
 * The contact editor window: eleven line edits and one memo box, one per EditorFields entry, laid
 * out under labels in a grid form, with OK, cancel and save buttons. Form_Load hides the address
 * book's list and loads EditContactID; each later edit sets the modified flag and turns that box
 * red. SaveRec writes through SaveContact, updates the list's row, turns the boxes black and sets
 * the shared ContactSaved flag. Closing offers to save unsaved changes, refills the list when
 * anything was saved, and shows the list again. Each save replaces EditContactID with the ID
 * SaveRec returns, so a new contact goes on as its stored ID.
 */
#include "editaddr.h"

#include "addredit.h"
#include "contactbook.h"

#include "button/zbutton.h"
#include "common/grid.h"
#include "common/messages.h"
#include "common/startup.h"
#include "common/waits.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace contacts {

using namespace mosvel;

// Cleared by Form_Load and set by each successful save; closeEvent reads it to decide whether the
// list must be refilled.
bool ContactSaved = false;

namespace {
const QString kCaption = QStringLiteral("编辑通讯录");
const QString kQuestion = QStringLiteral("通讯录已经被修改，是否需要保存？");

// Label of each box, in field order (Name … Mem).
const char *const kLabels[12] = {"姓    名：", "公    司：", "职 位：",  "电    话：", "传 真：",     "网络寻呼：",
                                 "手 机：",   "电子邮箱：", "地    址：", "邮 编：",   "家庭电话：", "备    注："};
} // namespace

EditAddr::EditAddr(AddrEdit *book, QWidget *parent)
    : QWidget(parent), m_book(book)
{
    setWindowTitle(kCaption);
    setObjectName(QStringLiteral("EditAddr"));
    buildControls();
}

EditAddr::~EditAddr() = default;

void EditAddr::buildControls()
{
    auto *form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(8);
    form->setColumnStretch(1, 3);
    form->setColumnStretch(3, 2);

    // Boxes 0 to 10 are line edits; box 11, the memo field, is built below.
    for (int i = 0; i < 11; ++i) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("TXT%1").arg(i));
        e->setProperty("DataField", EditorFields().at(i));
        if (i != 8) // the address has no length limit
            e->setMaxLength(255);
        // The lambda captures the box index so onBoxChanged knows which box to mark.
        connect(e, &QLineEdit::textChanged, this, [this, i] { onBoxChanged(i); });
        m_lines[size_t(i)] = e;
    }
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("TXT11"));
    m_memo->setProperty("DataField", EditorFields().at(11));
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setMinimumHeight(130);
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] { onBoxChanged(11); });

    auto label = [this](int i) {
        auto *l = new QLabel(QString::fromUtf8(kLabels[i]), this);
        l->setBuddy(box(i));
        return l;
    };
    // Rows: name; company and position; telephone and fax; paging and
    // mobile; e-mail; address and postcode; home telephone; memo.
    struct Place { int box, row, col, span; };
    // Each entry gives box, form row, label column and box span; the box sits one column right of
    // its label. A span of 3 runs across columns 1 to 3, the full width, while box 2 has its label
    // in column 2 and its box in column 3.
    const Place places[] = {{0, 0, 0, 3}, {1, 1, 0, 1}, {2, 1, 2, 1}, {3, 2, 0, 1},  {4, 2, 2, 1}, {5, 3, 0, 1},
                            {6, 3, 2, 1}, {7, 4, 0, 3}, {8, 5, 0, 1}, {9, 5, 2, 1},  {10, 6, 0, 1}, {11, 7, 0, 3}};
    for (const Place &p : places) {
        form->addWidget(label(p.box), p.row, p.col, p.box == 11 ? Qt::AlignTop | Qt::AlignLeft : Qt::AlignLeft);
        form->addWidget(box(p.box), p.row, p.col + 1, 1, p.span);
    }
    // Only the memo's row grows with the window.
    form->setRowStretch(7, 1);

    const char *const captions[3] = {"确      定", "取      消", "保      存"};
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (int i = 0; i < 3; ++i) {
        auto *b = new ZButton(this);
        b->setObjectName(QStringLiteral("ZB%1").arg(i));
        b->setCaption(QString::fromUtf8(captions[i]));
        b->setForeColor(QColor(0, 0, 192));
        b->setFixedSize(110, 30);
        connect(b, &ZButton::MouseDown, this, [this, i](int, int, int, int) { RunButton(i); });
        m_zb[size_t(i)] = b;
        buttons->addWidget(b);
        // 24 pixels follow each of the first two buttons, none the last.
        buttons->addSpacing(i < 2 ? 24 : 0);
    }
    buttons->addStretch(1);

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(16, 16, 16, 14);
    top->setSpacing(14);
    top->addLayout(form, 1);
    top->addLayout(buttons);
    resize(600, 470);
}

QWidget *EditAddr::box(int index) const
{
    if (index == 11)
        return m_memo;
    return m_lines.at(size_t(index));
}

QString EditAddr::boxText(int index) const
{
    // Index 11 reads the memo; any other index must be 0 to 10, as std::array::at throws
    // otherwise.
    return index == 11 ? m_memo->toPlainText() : m_lines.at(size_t(index))->text();
}

void EditAddr::setBoxText(int index, const QString &text)
{
    if (index == 11)
        m_memo->setPlainText(text);
    else
        m_lines.at(size_t(index))->setText(text);
}

void EditAddr::setBoxColour(int index, const QColor &colour)
{
    QWidget *w = box(index);
    // The colour is set through this box's own palette, so only this box changes.
    QPalette p = w->palette();
    p.setColor(QPalette::Text, colour);
    w->setPalette(p);
}

void EditAddr::blackenBoxes()
{
    for (int i = 0; i < 12; ++i)
        setBoxColour(i, Qt::black);
}

void EditAddr::Form_Load()
{
    if (m_book)
        m_book->hide();
    // Loading fires textChanged, but m_loading stops those changes from marking boxes; the flags
    // are reset only after the load.
    LoadRec(EditContactID);
    blackenBoxes();
    m_modified = false;
    ContactSaved = false;
}

void EditAddr::LoadRec(qint64 id)
{
    // values.value gives "" for any missing entry, so every box is overwritten.
    m_loading = true;
    const QStringList values = LoadContact(id);
    for (int i = 0; i < 12; ++i)
        setBoxText(i, values.value(i));
    m_loading = false;
}

void EditAddr::onBoxChanged(int index)
{
    if (m_loading)
        return;
    m_modified = true;
    setBoxColour(index, QColor(255, 0, 0));
}

qint64 EditAddr::SaveRec(qint64 id)
{
    // With no change nothing is written and the same ID comes back.
    if (!m_modified)
        return id;
    QStringList values;
    for (int i = 0; i < 12; ++i)
        values << boxText(i);
    const ContactSave s = SaveContact(id, values);
    if (!s.ok) {
        // The typing stays in the boxes, still marked, for another try.
        m_saveFailed = true;
        MsgBox(ContactSaveFailedMessage(), MsgButtons::Ok, MsgIcon::Critical, kCaption);
        return id;
    }
    m_saveFailed = false;
    // The list row is updated only while IsFormOpen reports that form open.
    if (m_book && IsFormOpen(QStringLiteral("Mosvel通讯录编辑")))
        UpdateMSF(m_book->grid(), s.workingId);
    blackenBoxes();
    m_modified = false;
    ContactSaved = true;
    // The ID is returned positive: a new contact handed back as -57 returns 57, so the next save
    // updates that record instead of adding another.
    return s.workingId < 0 ? -s.workingId : s.workingId;
}

void EditAddr::UpdateMSF(RecordGrid *grid, qint64 workingId)
{
    int row = -1;
    if (workingId < 0) {
        // A new contact gets a row at the end with its ID in column 0, then is filled by
        // RefreshGridRow. An existing one is found by its ID text in column 0 from the first data
        // row; if none matches, nothing is refreshed.
        grid->setRows(grid->Rows() + 1);
        row = grid->Rows() - 1;
        grid->setTextMatrix(row, 0, QString::number(-workingId));
    } else {
        row = FindGridRow(grid, 0, grid->FixedRows(), QString::number(workingId));
    }
    if (row >= 0)
        RefreshGridRow(grid, row);
}

void EditAddr::RunButton(int index)
{
    switch (index) {
    case 0:
        // After a good save m_modified is false, so closeEvent does not ask again.
        EditContactID = SaveRec(EditContactID);
        if (!m_saveFailed)
            close();
        break;
    case 1:
        // Cancel still goes through closeEvent, which asks when anything is unsaved.
        close();
        break;
    case 2:
        EditContactID = SaveRec(EditContactID);
        break;
    default:
        break;
    }
}

void EditAddr::closeEvent(QCloseEvent *event)
{
    // Answering No closes without saving, and the typing is dropped.
    if (m_modified
        && MsgBox(kQuestion, MsgButtons::YesNo, MsgIcon::Question, kCaption) == MsgResult::Yes) {
        EditContactID = SaveRec(EditContactID);
        if (m_saveFailed) {
            // Closing now would lose what was typed.
            event->ignore();
            return;
        }
    }
    if (m_book) {
        if (ContactSaved)
            m_book->DispAddrMSF(m_book->grid(), m_book->CurrentTabCaption());
        // At the program's end the list goes next: it is not brought back.
        if (!mosvel::ProgramClosing())
            m_book->show();
    }
    event->accept();
}

} // namespace contacts
