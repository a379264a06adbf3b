#include "mem.h"

#include "notebook.h"

#include "button/zbutton.h"
#include "common/grid.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/settings.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace notes {

using namespace mosvel;

namespace {
const QString kCaption = QStringLiteral("便笺");
const QString kWidthKey = QStringLiteral("列宽：便笺");
constexpr int kTitleColumnTwips = 6450;

// Prevents the grid's row-change handler from acting while the window moves
// the current row itself (a save appending its row, a failed save going back).
class QuietGrid {
public:
    explicit QuietGrid(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~QuietGrid() { m_flag = m_old; }
private:
    bool &m_flag;
    bool m_old;
};
} // namespace

Mem::Mem(qint64 startNoteId, QWidget *parent)
    : QWidget(parent), m_startNoteId(startNoteId)
{
    setWindowTitle(kCaption);
    setObjectName(QStringLiteral("Mem"));
    buildControls();
}

Mem::~Mem() = default;

void Mem::buildControls()
{
    resize(960, 600);

    m_keyLabel = new QLabel(QStringLiteral("关键词："), this);
    m_key = new QLineEdit(this);
    m_key->setObjectName(QStringLiteral("SKey"));
    m_key->setFixedWidth(200);
    connect(m_key, &QLineEdit::returnPressed, this, [this] { pressButton(0); });

    const QStringList captions = {QStringLiteral("查找下一个"), QStringLiteral("新增便笺"), QStringLiteral("保存便笺"),
                                  QStringLiteral("删除便笺"), QStringLiteral("清空全部")};
    const QList<QColor> colours = {QColor(0, 128, 128), QColor(0, 0, 192), QColor(0, 0, 192), QColor(255, 128, 0),
                                   QColor(255, 128, 0)};
    auto *bar = new QHBoxLayout;
    bar->setSpacing(6);
    bar->addWidget(m_keyLabel);
    bar->addWidget(m_key);
    for (int i = 0; i < 5; ++i) {
        auto *b = new ZButton(this);
        b->setObjectName(QStringLiteral("ZB%1").arg(i));
        b->setCaption(captions.at(i));
        b->setForeColor(colours.at(i));
        b->setFixedSize(96, 28);
        connect(b, &ZButton::MouseDown, this, [this, i](int, int, int, int) { pressButton(i); });
        m_zb[size_t(i)] = b;
        bar->addWidget(b);
    }
    bar->addStretch(1);

    m_msf = new RecordGrid(this);
    m_msf->setObjectName(QStringLiteral("MSF"));
    m_msf->setGridSelection(RecordGrid::Selection::ByRow);
    m_msf->setFixedWidth(490); // the title column (6450 twips) and the running number
    connect(m_msf, &RecordGrid::RowColChange, this, &Mem::onRowColChange);

    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("Txt0"));
    m_title->setToolTip(QStringLiteral("填入便笺主题"));
    m_title->setMaxLength(255);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    connect(m_title, &QLineEdit::textChanged, this, [this] { onBoxChanged(0); });

    m_content = new QPlainTextEdit(this);
    m_content->setObjectName(QStringLiteral("Txt1"));
    m_content->setToolTip(QStringLiteral("填入便笺内容"));
    m_content->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(m_content, &QPlainTextEdit::textChanged, this, [this] { onBoxChanged(1); });

    auto *right = new QVBoxLayout;
    right->setSpacing(6);
    right->addWidget(new QLabel(QStringLiteral("主题："), this));
    right->addWidget(m_title);
    right->addWidget(new QLabel(QStringLiteral("内容："), this));
    right->addWidget(m_content, 1);

    auto *body = new QHBoxLayout;
    body->setSpacing(10);
    body->addWidget(m_msf);
    body->addLayout(right, 1);

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(10, 10, 10, 10);
    top->setSpacing(8);
    top->addLayout(bar);
    top->addLayout(body, 1);

    m_tcom = new QTimer(this);
    m_tcom->setObjectName(QStringLiteral("TCom"));
    m_tcom->setSingleShot(true);
    m_tcom->setInterval(10);
    connect(m_tcom, &QTimer::timeout, this, [this] { RunButton(m_tcomTag); });
}

void Mem::Form_Load()
{
    RestoreWindowPlacement(this, kCaption);
    // The list fits its columns to the grid's width: lay the window out first.
    layout()->activate();
    m_changedNoteBox = -1;
    m_shownNoteRow = -1;
    DispMemMSF(m_msf);
    if (m_startNoteId == 0)
        return;
    for (int r = m_msf->FixedRows(); r < m_msf->Rows(); ++r) {
        if (m_msf->TextMatrix(r, 0) == QString::number(m_startNoteId)) {
            selectAndShow(r);
            break;
        }
    }
}

bool Mem::hasDataRows() const
{
    return m_msf->Rows() > m_msf->FixedRows();
}

bool Mem::isDataRow(int row) const
{
    return row >= m_msf->FixedRows() && row < m_msf->Rows();
}

void Mem::DispMemMSF(RecordGrid *grid)
{
    const mosvel::RefreshTurn turn(this, "DispMemMSF", [this, grid] { DispMemMSF(grid); });
    if (turn.putOff())
        return;
    SetGridHeaders(grid, {QStringLiteral("ID"), QString(), QStringLiteral("Tit"), QStringLiteral("Con")},
                   {QStringLiteral("ID"), QStringLiteral("序号"), QStringLiteral("主题"), QStringLiteral("内容")});
    grid->setTag(kNotesTable);
    {
        QuietGrid quiet(m_gridQuiet);
        FillGrid(grid, GridFilter(), QStringLiteral("MTime DESC"), true, -1);
        if (!RestoreColumnWidths(grid, kWidthKey))
            AutoFormatGrid(this, grid, 1);
        grid->setColWidth(2, kTitleColumnTwips);
        grid->setColWidth(3, 0);
        // The newest note is the current row after a fill, so the boxes
        // always show the note that a save would write.
        if (grid->Rows() > grid->FixedRows())
            SelectGridRow(grid, grid->FixedRows());
    }
    onRowColChange();
}

void Mem::selectAndShow(int row)
{
    {
        QuietGrid quiet(m_gridQuiet);
        SelectGridRow(m_msf, row);
    }
    onRowColChange();
}

void Mem::onRowColChange()
{
    if (m_gridQuiet)
        return;
    if (!AskSaveMem()) {
        // The typing could not be stored: stay on the note it belongs to.
        QuietGrid quiet(m_gridQuiet);
        if (isDataRow(m_shownNoteRow))
            SelectGridRow(m_msf, m_shownNoteRow);
        return;
    }
    const int row = m_msf->Row();
    if (!isDataRow(row))
        return;
    m_loading = true;
    m_shownNoteRow = row;
    m_title->setText(m_msf->TextMatrix(row, 2));
    m_content->setPlainText(m_msf->TextMatrix(row, 3));
    m_loading = false;
}

void Mem::onBoxChanged(int index)
{
    m_changedNoteBox = m_loading ? -1 : index;
}

bool Mem::AskSaveMem()
{
    if (m_changedNoteBox == -1)
        return true;
    if (MsgBox(kChangedQuestion, MsgButtons::YesNo, MsgIcon::Question, kCaption) != MsgResult::Yes)
        return true;
    // Typing with no note shown yet goes into a new note rather than nowhere.
    const qint64 saved = m_shownNoteRow > 0 ? SaveMem(false, m_shownNoteRow) : SaveMem(true, -1);
    if (saved == 0)
        return false;
    m_changedNoteBox = -1;
    return true;
}

qint64 Mem::SaveMem(bool isNew, int row)
{
    QuietGrid quiet(m_gridQuiet);
    if (row < 0)
        row = m_msf->Row();
    qint64 id = 0;
    // Boxes left by a new note that was never stored belong to no row: they
    // go into a new note, never over the note whose row is still current.
    if (!isNew && m_shownNoteRow >= 0 && hasDataRows() && isDataRow(row))
        id = m_msf->TextMatrix(row, 0).toLongLong();

    const QString title = m_title->text();
    const QString content = m_content->toPlainText();
    const NoteSave s = SaveNote(id, title, content);
    if (!s.ok) {
        // The list keeps what is stored; the boxes keep the typing.
        MsgBox(kSaveFailedMessage, MsgButtons::Ok, MsgIcon::Critical, kCaption);
        if (id == 0)
            m_shownNoteRow = -1;
        return 0;
    }
    if (id == 0) {
        m_msf->setRows(m_msf->Rows() + 1);
        row = m_msf->Rows() - 1;
        SelectGridRow(m_msf, row);
    }
    m_msf->setTextMatrix(row, 0, QString::number(s.id));
    m_msf->setTextMatrix(row, 1, QString::number(row - m_msf->FixedRows() + 1));
    m_msf->setTextMatrix(row, 2, title);
    m_msf->setTextMatrix(row, 3, content);
    m_shownNoteRow = m_msf->Row();
    m_changedNoteBox = -1;
    return s.id;
}

void Mem::emptyBoxes()
{
    m_title->clear();
    m_content->clear();
}

void Mem::pressButton(int index)
{
    m_tcomTag = index;
    m_tcom->start();
}

void Mem::RunButton(int index)
{
    m_tcom->stop();
    switch (index) {
    case 0: {
        bool found = false;
        {
            // One question about pending typing, asked below, not also
            // while the search moves the current row.
            QuietGrid quiet(m_gridQuiet);
            found = FindNextInGrid(m_msf, m_key->text());
        }
        if (found)
            onRowColChange(); // the found row is shown, as a click on it would
        break;
    }
    case 1:
        if (!AskSaveMem())
            return;
        emptyBoxes();
        SaveMem(true, -1);
        m_title->setFocus();
        break;
    case 2:
        SaveMem(false, -1);
        break;
    case 3: {
        if (!isDataRow(m_msf->Row()))
            return;
        bool deleted = false;
        {
            // Rows going away move the current row; that is no choice of the user's.
            QuietGrid quiet(m_gridQuiet);
            deleted = DeleteGridRows(m_msf, m_msf->Row(), m_msf->RowSel(), true, QString(), true);
        }
        if (deleted)
            emptyBoxes();
        m_changedNoteBox = -1;
        onRowColChange();
        break;
    }
    case 4: {
        if (!hasDataRows())
            return;
        bool deleted = false;
        {
            QuietGrid quiet(m_gridQuiet);
            deleted = DeleteGridRows(m_msf, m_msf->FixedRows(), m_msf->Rows() - 1, true, QString(), true);
        }
        if (deleted)
            emptyBoxes();
        m_changedNoteBox = -1;
        break;
    }
    default:
        break;
    }
}

void Mem::closeEvent(QCloseEvent *event)
{
    if (!AskSaveMem()) {
        event->ignore();
        return;
    }
    SaveWindowPlacement(this, kCaption);
    SaveColumnWidths(m_msf, kWidthKey);
    event->accept();
}

} // namespace notes
