/*
 * Holds the dialogs of the bookkeeping program: an editor for one record of the account, subject
 * or person table, a transfer between accounts, a spreadsheet import, the database file tools, and
 * a calculator. The editors follow one pattern: they take a snapshot of their field texts after
 * loading or saving, and on reject they compare it with the current texts, asking through
 * MayCloseEditor whether to save. A successful save asks the main window, through List_ItemClick,
 * to show the changed list again. Each change of book file in the database window calls
 * StoreBookChoice to write the settings file at once, and a failed copy or move leaves the book
 * where it was. The calculator only edits a text line and passes it to EvaluateExpression.
 */
#include "tools.h"
#include "bookfiles.h"
#include "dialogs.h"
#include "financedb.h"
#include "importer.h"
#include "mainwindow.h"
#include "parameterfile.h"
#include "qqbutton.h"
#include "stats.h"
#include "textfuncs.h"

#include "common/csv.h"
#include "common/editorclose.h"
#include "common/evaluator.h"
#include "common/incometax.h"
#include "common/messages.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QHash>
#include <QRegularExpressionValidator>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cmath>

namespace finance {

using mosvel::MsgBox;
using mosvel::MsgButtons;
using mosvel::MsgIcon;
using mosvel::MsgResult;

// List editor -------------------------------------------------------------------

ListEditor::ListEditor(MF *main, const QString &table)
    : QDialog(main), m_main(main), m_table(table)
{
    // With this attribute the dialog is deleted once closed, so a pointer kept to it is not valid
    // after close().
    setAttribute(Qt::WA_DeleteOnClose);
    QStringList labels;
    // fields holds the table's column names in the same order as labels; any table name other than
    // the account or subject table gets the person columns.
    if (table == kAccountTable) {
        setWindowTitle(QStringLiteral("编辑账号"));
        fields = {QStringLiteral("资金库名"), QStringLiteral("备注"), QStringLiteral("账户名"), QStringLiteral("账号"),
                  QStringLiteral("初始额")};
        labels = {QStringLiteral("资金库名称："), QStringLiteral("备注："), QStringLiteral("账名名称："), QStringLiteral("账号："),
                  QStringLiteral("初始额：")};
    } else if (table == kSubjectTable) {
        setWindowTitle(QStringLiteral("编辑科目"));
        fields = {QStringLiteral("科目名称"), QStringLiteral("备注")};
        labels = {QStringLiteral("科目："), QStringLiteral("备注：")};
    } else {
        setWindowTitle(QStringLiteral("编辑人员"));
        fields = {QStringLiteral("人员名称"), QStringLiteral("备注")};
        labels = {QStringLiteral("姓名："), QStringLiteral("备注：")};
    }
    setObjectName(windowTitle());
    auto *form = new QFormLayout(this);
    // Each edit box is appended to T, so T[i] always edits fields[i], and texts(), setRecordId and
    // SaveEditedRecord all rely on this index match.
    for (int i = 0; i < fields.size(); ++i) {
        auto *e = new QLineEdit(this);
        e->setMinimumWidth(240);
        T << e;
        form->addRow(labels[i], e);
    }
    // ButtonPair reports 0 for the confirm button and 1 for the cancel button, as QQB_Click reads
    // them.
    form->addRow(ButtonPair(this, QQB, QStringLiteral("确   定"), QStringLiteral("取   消"), [this](int i) { QQB_Click(i); }));
    PlaceDialog(this);
    // This baseline of empty boxes is what hasUnsavedChanges compares against until a record is
    // loaded or saved.
    m_savedTexts = texts();
}

QStringList ListEditor::texts() const
{
    QStringList out;
    for (const QLineEdit *box : T)
        out << box->text();
    return out;
}

bool ListEditor::hasUnsavedChanges() const
{
    // Only texts are compared, so typing and then restoring the same text counts as no change.
    return texts() != m_savedTexts;
}

void ListEditor::setRecordId(qint64 id)
{
    // A table name cannot be bound as a parameter, so it is quoted into the SQL while the id is
    // bound. A failed query or a missing row leaves m_id and the boxes as they were.
    const auto r = RunSql(QStringLiteral("SELECT * FROM %1 WHERE ID=?").arg(mosvel::QuoteIdentifier(m_table)), {id});
    if (!r.ok || r.count() == 0)
        return;
    m_id = id;
    // Every box shows this entry's own value: a field without one empties
    // its box, or the entry opened before would lend it its text.
    for (int i = 0; i < fields.size(); ++i) {
        const QVariant v = r.value(0, fields[i]);
        // Money columns hold whole cents and are shown through CentsText, so 12850 appears as
        // "128.50"; a NULL value empties the box.
        T[i]->setText(v.isNull() ? QString() : IsMoneyField(fields[i]) ? CentsText(v.toLongLong()) : v.toString());
    }
    // The baseline is reset so that a record that has just been loaded does not count as changed.
    m_savedTexts = texts();
}

void ListEditor::startNewEntry()
{
    // Clearing m_id means the next save passes 0, not the id of the entry that was shown before.
    m_id = 0;
    for (QLineEdit *box : T)
        box->clear();
    m_savedTexts = texts();
}

// Builds values in fields order. An empty money box becomes NULL, and money that ParseCents
// refuses stops the save with a warning before anything is written. On success m_id takes the
// saved row's id, so a second save targets the same row.
bool ListEditor::SaveEditedRecord()
{
    QVariantList values;
    for (int i = 0; i < fields.size(); ++i) {
        if (IsMoneyField(fields[i])) {
            const QString text = T[i]->text().trimmed();
            if (text.isEmpty()) {
                values << QVariant(); // no opening amount
                continue;
            }
            bool ok = false;
            const qint64 cents = ParseCents(text, &ok);
            if (!ok) {
                MsgBox(QStringLiteral("初始额必须是数字，最多两位小数！"), MsgButtons::Ok, MsgIcon::Warning);
                return false;
            }
            values << cents;
        } else {
            values << T[i]->text();
        }
    }
    // The reserved password row is no person.
    if (m_table == kPersonTable && T[0]->text() == kPasswordRowName) {
        MsgBox(QStringLiteral("“用户密码”是保留名称，请换一个姓名。"), MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    const mosvel::SavedRecord saved = mosvel::SaveRecordFields(m_table, m_id, fields, values);
    if (!saved.ok) {
        MsgBox(QStringLiteral("保存失败：") + saved.reason, MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    m_id = saved.id;
    return true;
}

bool ListEditor::saveAndRefresh()
{
    // The first column is the record's name; it is checked before the database is touched. It is
    // not trimmed, so a text of only spaces gets through.
    if (T[0]->text().isEmpty()) {
        MsgBox(QStringLiteral("内容“") + fields[0] + QStringLiteral("”不能为空！"), MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    // The finance database is made the current one before SaveEditedRecord writes to it.
    mosvel::SetCurrentDb(FinanceDb());
    if (!SaveEditedRecord())
        return false;
    // The baseline moves only after a successful save, so a failed save still counts as unsaved
    // changes.
    m_savedTexts = texts();
    if (m_main)
        m_main->List_ItemClick(2, m_table == kAccountTable ? 1 : m_table == kSubjectTable ? 2 : 3);
    return true;
}

void ListEditor::QQB_Click(int index)
{
    // QDialog's close() goes through reject(); setting m_dropChanges first lets reject close
    // without asking about unsaved changes.
    if (index == 1) {
        m_dropChanges = true;
        close();
        return;
    }
    // After a successful save the baseline equals the texts, so the reject that close() triggers
    // finds nothing to ask about.
    if (saveAndRefresh())
        close();
}

bool ListEditor::mayDropChanges()
{
    const QString what = m_table == kAccountTable ? QStringLiteral("账号")
                         : m_table == kSubjectTable ? QStringLiteral("科目")
                                                    : QStringLiteral("人员");
    // MayCloseEditor gets the changed flag, the question and a save callback; a false answer makes
    // reject return, which keeps the dialog open.
    return mosvel::MayCloseEditor(hasUnsavedChanges(), what + QStringLiteral("信息已经被修改，是否需要保存？"),
                                  [this] { return saveAndRefresh(); }, windowTitle());
}

// Escape, the title bar's close button and close() all end here, so each of them gets the same
// unsaved-changes check.
void ListEditor::reject()
{
    if (!m_dropChanges && !mayDropChanges())
        return;
    QDialog::reject();
}

// Transfer ----------------------------------------------------------------------

namespace {
// The account and subject cells are edited with the lists to choose from.
class ListCellDelegate : public QStyledItemDelegate {
public:
    // The editor copies the hidden combo's items each time a cell opens, so it shows the list as
    // it is at that moment; being editable, it also takes a name that is not in the list.
    ListCellDelegate(QComboBox *source, QObject *parent) : QStyledItemDelegate(parent), m_source(source) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *c = new QComboBox(parent);
        c->setEditable(true);
        for (int i = 0; i < m_source->count(); ++i)
            c->addItem(m_source->itemText(i));
        return c;
    }
private:
    QComboBox *m_source;
};
// A side's grid: as wide as its three columns where the screen has room,
// narrower (scrolling) where it has not, so the dialog fits a 640-pixel screen.
class SideGrid : public mosvel::RecordGrid {
public:
    using mosvel::RecordGrid::RecordGrid;
    // The preferred size is 360×180 and the floor is 230×100; a layout shrinks the grid toward the
    // floor when the screen has less room.
    QSize sizeHint() const override { return QSize(360, 180); }
    QSize minimumSizeHint() const override { return QSize(230, 100); }
};
} // namespace

TransferDialog::TransferDialog(MF *main)
    : QDialog(main), m_main(main)
{
    setObjectName(QStringLiteral("转账"));
    setWindowTitle(QStringLiteral("资金账内转移"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *v = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    // TXT[0] holds the item and TXT[2] the remark, and CMB[2] chooses the handler; CMB[0] and
    // CMB[1] are filled only to feed the cell editors.
    TXT[0] = new QLineEdit(this);
    TXT[2] = new QLineEdit(this);
    DTP = new QDateEdit(QDate::currentDate(), this);
    DTP->setCalendarPopup(true);
    DTP->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    for (int i = 0; i < 3; ++i) {
        CMB[i] = new QComboBox(this);
        CMB[i]->setEditable(true);
    }
    top->addWidget(new QLabel(QStringLiteral("收支项目"), this), 0, 0);
    top->addWidget(TXT[0], 0, 1);
    top->addWidget(new QLabel(QStringLiteral("收支日期"), this), 0, 2);
    top->addWidget(DTP, 0, 3);
    top->addWidget(new QLabel(QStringLiteral("经 手 人"), this), 1, 0);
    top->addWidget(CMB[2], 1, 1);
    top->addWidget(new QLabel(QStringLiteral("备    注"), this), 1, 2);
    top->addWidget(TXT[2], 1, 3);
    v->addLayout(top);
    FillComboFromTable(CMB[0], kAccountTable, QStringLiteral("资金库名"));
    FillComboFromTable(CMB[1], kSubjectTable, QStringLiteral("科目名称"));
    FillComboFromTable(CMB[2], kPersonTable, QStringLiteral("人员名称"));
    // The handler's text is cleared after filling, so no person is chosen beforehand.
    CMB[2]->setCurrentText(QString());
    CMB[0]->hide(); // the lists behind the in-grid editors
    CMB[1]->hide();
    auto *sides = new QHBoxLayout;
    const QStringList sideTitles = {QStringLiteral("支出项目"), QStringLiteral("收入项目")};
    // Side 0 holds the spending lines and side 1 the income lines; MSF, QB and Lbl are indexed the
    // same way, and saveTransfer passes them to SaveTransfer in that order.
    for (int g = 0; g < 2; ++g) {
        auto *box = new QGroupBox(sideTitles[g], this);
        auto *bl = new QVBoxLayout(box);
        auto *grid = new SideGrid(box);
        // Three columns with a fixed header row and one empty line to start with; row 0 is the
        // header, so every loop over lines starts at row 1.
        grid->setCols(3);
        grid->setFixedCols(0);
        grid->setRows(2);
        grid->setFixedRows(1);
        const QStringList titles = {QStringLiteral("资金库名"), QStringLiteral("收支科目"), QStringLiteral("收支金额")};
        const int widths[] = {2000, 2000, 1000};
        for (int c = 0; c < 3; ++c) {
            grid->setTextMatrix(0, c, titles[c]);
            grid->setColWidth(c, widths[c]);
        }
        grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::AnyKeyPressed);
        grid->setMinimumSize(230, 100);
        MSF[g] = grid;
        bl->addWidget(grid);
        auto *row = new QHBoxLayout;
        QB[g] = new QQButton(QStringLiteral("增加一行"), box);
        Lbl[g] = new QLabel(QStringLiteral("总计：￥0"), box);
        row->addWidget(QB[g]);
        row->addStretch();
        row->addWidget(Lbl[g]);
        bl->addLayout(row);
        sides->addWidget(box);
        // g is captured by value, so each button and each grid updates only its own side.
        connect(QB[g], &QQButton::Click, this, [this, g] { addLine(g); });
        // Only a change in the amount column, column 2, recalculates that side's total.
        connect(grid, &mosvel::RecordGrid::cellChanged, this, [this, g](int, int col) {
            if (col == 2)
                updateTotal(g);
        });
        grid->setItemDelegateForColumn(0, new ListCellDelegate(CMB[0], grid));
        grid->setItemDelegateForColumn(1, new ListCellDelegate(CMB[1], grid));
    }
    v->addLayout(sides);
    v->addLayout(ButtonPair(this, QQ, QStringLiteral("确       定"), QStringLiteral("取     消"), [this](int i) { QQ_Click(i); }));
    // The baseline includes today's date and the empty first lines, so opening and closing at once
    // does not ask a question.
    m_savedValues = values();
    PlaceDialog(this);
}

namespace {
// Typing still open in a cell goes into the cell, as leaving the cell would
// put it there, and the cell's editor closes.
void commitOpenCells(mosvel::RecordGrid *grid)
{
    // The open cell editors are the visible direct children of the viewport. commitData and
    // closeEditor are protected slots of the view, so they are called by name, and the direct
    // connection runs them now, before the caller reads the cells.
    for (QWidget *editor : grid->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!editor->isVisible())
            continue;
        QMetaObject::invokeMethod(grid, "commitData", Qt::DirectConnection, Q_ARG(QWidget *, editor));
        QMetaObject::invokeMethod(grid, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget *, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
}
} // namespace

// The header fields come first, then for each side a "|" followed by its non-blank lines. The
// separator makes a line moved from one side to the other count as a change, and the ISO date
// makes a new date count too.
QStringList TransferDialog::values() const
{
    QStringList v = {TXT[0]->text(), TXT[2]->text(), CMB[2]->currentText(), DTP->date().toString(Qt::ISODate)};
    for (const mosvel::RecordGrid *grid : MSF) {
        v << QStringLiteral("|");
        for (int r = 1; r < grid->Rows(); ++r) {
            const QStringList cells = {grid->TextMatrix(r, 0), grid->TextMatrix(r, 1), grid->TextMatrix(r, 2)};
            // A line left blank is no content: the save skips it too.
            if (!cells.join(QString()).trimmed().isEmpty())
                v << cells;
        }
    }
    return v;
}

bool TransferDialog::hasUnsavedChanges() const
{
    return values() != m_savedValues;
}

// Open cells are committed first, so typing that has not yet left its cell counts as a change and
// would be saved.
void TransferDialog::reject()
{
    for (mosvel::RecordGrid *grid : MSF)
        commitOpenCells(grid);
    if (!m_dropChanges
        && !mosvel::MayCloseEditor(hasUnsavedChanges(), QStringLiteral("转账内容已经被修改，是否需要保存？"),
                                   [this] { return saveTransfer(); }, windowTitle()))
        return;
    QDialog::reject();
}

void TransferDialog::addLine(int g)
{
    // A new line is empty, so neither the total nor values() changes until it is filled.
    MSF[g]->setRows(MSF[g]->Rows() + 1);
}

// Only amounts that ParseCents accepts are added: "12.50" and "abc" give a total of 1250 cents.
// The header row is skipped.
void TransferDialog::updateTotal(int g)
{
    qint64 total = 0;
    for (int r = 1; r < MSF[g]->Rows(); ++r) {
        bool ok = false;
        const qint64 c = ParseCents(MSF[g]->TextMatrix(r, 2), &ok);
        if (ok)
            total += c;
    }
    Lbl[g]->setText(QStringLiteral("总计：￥") + PlainCentsText(total));
}

void TransferDialog::QQ_Click(int index)
{
    if (index == 1) {
        // Answering No keeps the dialog open with its content. Answering Yes sets m_dropChanges,
        // so the reject that close() triggers does not ask again.
        if (MsgBox(QStringLiteral("您确定不保存内容？"), MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes) {
            m_dropChanges = true;
            close();
        }
        return;
    }
    if (saveTransfer())
        close();
}

bool TransferDialog::saveTransfer()
{
    for (mosvel::RecordGrid *grid : MSF)
        commitOpenCells(grid);
    // Every line goes to SaveTransfer, blank ones included; on failure it fills reason, which is
    // shown in the warning.
    QList<TransferLine> sides[2];
    for (int g = 0; g < 2; ++g)
        for (int r = 1; r < MSF[g]->Rows(); ++r)
            sides[g].append({MSF[g]->TextMatrix(r, 0), MSF[g]->TextMatrix(r, 1), MSF[g]->TextMatrix(r, 2)});
    QString reason;
    if (!SaveTransfer(sides[0], sides[1], TXT[0]->text(), DTP->date(), CMB[2]->currentText(), TXT[2]->text(), &reason)) {
        MsgBox(QStringLiteral("转账没有保存：") + reason, MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    // The baseline moves only after SaveTransfer succeeds, so a refused transfer still counts as
    // unsaved.
    m_savedValues = values();
    if (m_main)
        m_main->List_ItemClick(1, 1);
    return true;
}

// Import ------------------------------------------------------------------------

ImportDialog::ImportDialog(MF *main)
    : QDialog(main), m_main(main)
{
    // This dialog is not deleted on close; exit only hides it, so its file, range and column
    // entries stay for the next import.
    setObjectName(QStringLiteral("fOpen"));
    setWindowTitle(QStringLiteral("导入EXCEL数据"));
    auto *v = new QVBoxLayout(this);
    auto *file = new QHBoxLayout;
    // TXT[0] holds the file, TXT[1] the sheet, TXT[2] and TXT[3] the first and last row, and
    // TXT[4] to TXT[10] the seven column letters in the order of labels.
    for (int i = 0; i < 11; ++i)
        TXT[i] = new QLineEdit(this);
    file->addWidget(new QLabel(QStringLiteral("文件名及路径："), this));
    TXT[0]->setMinimumWidth(320);
    file->addWidget(TXT[0], 1);
    Command1 = new QQButton(QStringLiteral("游览"), this);
    file->addWidget(Command1);
    v->addLayout(file);
    auto *range = new QHBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("表格名称："), this));
    TXT[1]->setText(QStringLiteral("Mosvel理财"));
    TXT[1]->setMaxLength(50);
    range->addWidget(TXT[1]);
    range->addWidget(new QLabel(QStringLiteral("起始行："), this));
    TXT[2]->setText(QStringLiteral("2"));
    range->addWidget(TXT[2]);
    range->addWidget(new QLabel(QStringLiteral("终止行："), this));
    TXT[3]->setText(QStringLiteral("10"));
    range->addWidget(TXT[3]);
    // Digits only; a row number past what the import reaches is shown as
    // typed and refused with a word when the import starts, never cut short.
    for (int i : {2, 3})
        TXT[i]->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), TXT[i]));
    v->addLayout(range);
    auto *mapBox = new QGroupBox(QStringLiteral("数据项对应关系"), this);
    auto *grid = new QGridLayout(mapBox);
    const QStringList labels = {QStringLiteral("资金库列号"), QStringLiteral("项目列号"), QStringLiteral("科目  列号"),
                                QStringLiteral("金额  列号"), QStringLiteral("日期列号"), QStringLiteral("经手人列号"),
                                QStringLiteral("备注  列号")};
    const QStringList initial = {"B", "C", "D", "E", "F", "G", "H"};
    for (int i = 0; i < 7; ++i) {
        QLineEdit *e = TXT[4 + i];
        e->setText(initial[i]);
        e->setMaxLength(2);
        e->setFixedWidth(40);
        // Up to two letters are allowed. The textEdited handler uppercases them, so "ab" turns
        // into "AB"; textEdited does not fire for setText, so the handler does not run again.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z]{0,2}")), e));
        connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            if (t != t.toUpper())
                e->setText(t.toUpper());
        });
        // Four pairs to a grid row: i=5 goes to row 1, with its label in column 2 and its box in
        // column 3.
        grid->addWidget(new QLabel(labels[i], mapBox), i / 4, (i % 4) * 2);
        grid->addWidget(e, i / 4, (i % 4) * 2 + 1);
    }
    v->addWidget(mapBox);
    v->addLayout(ButtonPair(this, Command2, QStringLiteral("导   入"), QStringLiteral("退   出"),
                            [this](int i) { Command2_Click(i); }));
    connect(Command1, &QQButton::Click, this, [this] {
        mosvel::CommonDialog d;
        d.Filter = QStringLiteral("Excel 工作簿(*.xlsx;*.xls)|*.xlsx;*.xls|CSV 文件(*.csv)|*.csv");
        if (d.ShowOpen())
            TXT[0]->setText(d.FileName);
    });
    PlaceDialog(this);
}

void ImportDialog::Command2_Click(int index)
{
    // Exit only hides the dialog, keeping what was typed.
    if (index == 1) {
        hide();
        return;
    }
    const QStringList rowNames = {QStringLiteral("起始行"), QStringLiteral("终止行")};
    for (int i = 0; i < 2; ++i) {
        // An empty box reads as 0 and is refused as below 1. The validator limits a box to nine
        // digits, so toInt never goes past the range of an int.
        const int row = TXT[2 + i]->text().toInt();
        if (row < 1 || row > kLastImportRow) {
            lastMessage = QStringLiteral("%1必须是1至%2之间的数字！").arg(rowNames[i]).arg(kLastImportRow);
            MsgBox(lastMessage, MsgButtons::Ok, MsgIcon::Warning);
            TXT[2 + i]->setFocus();
            TXT[2 + i]->selectAll();
            return;
        }
    }
    // The dialog is hidden before the import runs and is shown again only when a column box is
    // left without a valid column.
    hide();
    ImportRequest req;
    for (int i = 0; i < 7; ++i) {
        QString letters = TXT[4 + i]->text();
        req.columns[i] = ColChange(letters);
        TXT[4 + i]->setText(letters);
        // ColChange gives 0 when the letters do not name a column, including an empty box.
        if (req.columns[i] == 0) {
            lastMessage = QStringLiteral("请为每个数据项填写列号（A 至 ZZ）！");
            MsgBox(lastMessage, MsgButtons::Ok, MsgIcon::Warning);
            show();
            return;
        }
    }
    req.file = TXT[0]->text().trimmed();
    // For a CSV file the sheet name becomes the file name without its last suffix: "data.old.csv"
    // gives "data.old".
    if (req.file.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        TXT[1]->setText(QFileInfo(req.file).completeBaseName());
    req.sheet = TXT[1]->text();
    req.firstRow = TXT[2]->text().toInt();
    req.lastRow = TXT[3]->text().toInt();
    // The callback puts each question from the import to the user; OK lets the import go on.
    const ImportResult result = ImportRecords(req, [](const QString &question) {
        return MsgBox(question, MsgButtons::OkCancel, MsgIcon::Question) == MsgResult::Ok;
    });
    lastMessage = result.message;
    // A non-zero errorNumber shows the result as a warning, otherwise as information; lastMessage
    // keeps the same text.
    MsgBox(result.message, MsgButtons::Ok, result.errorNumber ? MsgIcon::Warning : MsgIcon::Information);
    if (m_main)
        m_main->List_ItemClick(1, 1);
}

// Database window ------------------------------------------------------------------

DatabaseDialog::DatabaseDialog(MF *main)
    : QDialog(main), m_main(main)
{
    setObjectName(QStringLiteral("数据库"));
    setWindowTitle(QStringLiteral("数据库操作"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("当前数据库："), this));
    // The path box is read-only; a double click opens the hidden list of recent books through
    // eventFilter.
    T = new QLineEdit(Parameter(kDatabasePathEntry), this);
    T->setReadOnly(true);
    T->setMinimumWidth(460);
    T->setToolTip(QStringLiteral("双击选择最近使用的数据库"));
    v->addWidget(T);
    Com = new QComboBox(this);
    Com->addItems(RecentDatabases());
    Com->hide();
    v->addWidget(Com);
    T->installEventFilter(this);
    auto *row = new QHBoxLayout;
    // The first number of each pair is the button's index in QQ; the connections below use 0, 1,
    // 2, 3 and 5.
    const QList<QPair<int, QString>> buttons = {{0, QStringLiteral("指向新数据库")}, {1, QStringLiteral("移动数据库")},
                                                {2, QStringLiteral("数据库更名")}, {3, QStringLiteral("备份数据库")},
                                                {5, QStringLiteral("退   出")}};
    for (const auto &b : buttons) {
        QQ[b.first] = new QQButton(b.second, this);
        row->addWidget(QQ[b.first]);
    }
    v->addLayout(row);
    connect(Com, &QComboBox::activated, this, [this](int i) { chooseRecent(Com->itemText(i)); });
    connect(QQ[0], &QQButton::Click, this, [this] {
        CMD.InitDir = BookFolder(T->text());
        CMD.Filter = QString();
        if (CMD.ShowOpen())
            openOther(CMD.FileName);
    });
    connect(QQ[1], &QQButton::Click, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("选择数据库移动的目标目录"),
                                                                 BookFolder(T->text()));
        if (!folder.isEmpty())
            moveToFolder(folder);
    });
    connect(QQ[2], &QQButton::Click, this, [this] {
        bool ok = false;
        // Cancel leaves ok false and changes nothing. An empty name reaches renameTo, which
        // returns false without moving anything.
        const QString answer = QInputDialog::getText(this, QStringLiteral("数据库更名"), QStringLiteral("请输入新的数据库名称"),
                                                     QLineEdit::Normal, QString(), &ok);
        if (ok)
            renameTo(answer);
    });
    connect(QQ[3], &QQButton::Click, this, [this] {
        CMD.InitDir = BookFolder(T->text());
        if (CMD.ShowSave())
            backupTo(CMD.FileName);
    });
    // Closing goes through closeEvent, which records the current path among the recent books.
    connect(QQ[5], &QQButton::Click, this, &QWidget::close);
    PlaceDialog(this);
}

namespace {
// The settings file follows every change of book at once: a program ended
// by a crash or a power cut must not start next time on the old place.
void StoreBookChoice()
{
    // A failure only warns; the book already switched stays the current one.
    if (!SaveParameterFile())
        MsgBox(QStringLiteral("设置文件Parameter.dat无法保存。下次启动时请在“数据库设定”中重新指向现在的账本：\n")
                   + Parameter(kDatabasePathEntry),
               MsgButtons::Ok, MsgIcon::Warning);
}
} // namespace

void DatabaseDialog::chooseRecent(const QString &path)
{
    T->setText(path);
    Com->hide();
    // Unlike openOther, a recent path is not checked here before SwitchBook opens it.
    SwitchBook(path);
    StoreBookChoice();
}

void DatabaseDialog::openOther(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        MsgBox(QStringLiteral("该文件不存在！"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    if (!IsFinanceDatabase(path)) {
        // The connection's own reason for refusing the file is shown when it has one; otherwise a
        // general message is shown.
        const QString refused = platform::sql::Connection::refusal(path);
        MsgBox(!refused.isEmpty() ? refused : QStringLiteral("该文件不是本程序的账本，或者无法用当前密钥打开！"),
               MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    // The path is cleaned before it is stored: "a/./b//c.db" becomes "a/b/c.db".
    T->setText(QDir::cleanPath(path));
    SwitchBook(T->text());
    StoreBookChoice();
}

namespace {
// BookFileMessage gives an empty text for Done and for any result it does not list.
QString BookFileMessage(BookFileResult r, const QString &error)
{
    switch (r) {
    case BookFileResult::SourceMissing: return QStringLiteral("当前数据库文件不存在！");
    case BookFileResult::CopyFailed: return QStringLiteral("复制数据库失败，原文件保持不变！") + error;
    case BookFileResult::RecordFailed:
        return QStringLiteral("设置文件Parameter.dat无法保存，操作已取消，原文件保持不变！");
    case BookFileResult::RemoveFailed: return QStringLiteral("无法删除原数据库文件，操作已取消，原文件保持不变！");
    case BookFileResult::SourceLeft:
        return QStringLiteral("数据库已移到新位置，但无法删除原数据库文件，请自行删除：\n") + error;
    default: return QString();
    }
}

using BookFileOperation = BookFileResult (*)(const QString &source, const QString &target, QString *error);

// Copies or moves the book to target. A failure shows why (the book stays
// where it was) and gives false.
bool CarryBook(BookFileOperation operation, const QString &source, const QString &target)
{
    QString error;
    const BookFileResult r = operation(source, target, &error);
    if (r == BookFileResult::Done)
        return true;
    // For SourceLeft the file name of the book left behind is passed in place of the error, so the
    // message tells the user which file to delete.
    if (r == BookFileResult::SourceLeft) {
        // Moved all the same: the program works on the target now.
        MsgBox(BookFileMessage(r, source), MsgButtons::Ok, MsgIcon::Warning);
        return true;
    }
    MsgBox(BookFileMessage(r, error), MsgButtons::Ok, MsgIcon::Critical);
    return false;
}

// The same to a path where no file may be yet: a file already there shows
// the warning taken and nothing is copied or moved.
bool CarryBookToFreePath(BookFileOperation operation, const QString &source, const QString &target,
                         const QString &taken)
{
    // AcceptableToSave may refuse the path; in that case nothing is checked or carried.
    if (!mosvel::AcceptableToSave(target))
        return false;
    if (QFileInfo::exists(target)) {
        MsgBox(taken, MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    return CarryBook(operation, source, target);
}
} // namespace

bool DatabaseDialog::renameTo(const QString &first)
{
    QString answer = first.trimmed();
    const QString folder = BookFolder(T->text());
    // An answer that is empty after trimming ends the loop with false. A name that is free moves
    // the book; a name that is taken asks again, and Cancel gives up.
    while (!answer.isEmpty()) {
        if (answer.contains(QLatin1Char('/'))) {
            MsgBox(QStringLiteral("名称中不能含有“/”。"), MsgButtons::Ok, MsgIcon::Warning);
            return false;
        }
        // The new name stays in the current book's folder.
        const QString target = PathInFolder(folder, answer);
        if (!mosvel::AcceptableToSave(target))
            return false;
        if (!QFileInfo::exists(target)) {
            if (!CarryBook(MoveBook, T->text(), target))
                return false;
            T->setText(target);
            StoreBookChoice();
            return true;
        }
        bool ok = false;
        answer = QInputDialog::getText(this, QStringLiteral("数据库更名"), QStringLiteral("新的文件名已存在，请重新输入新数据库名称。"),
                                       QLineEdit::Normal, QString(), &ok)
                     .trimmed();
        if (!ok)
            return false;
    }
    return false;
}

bool DatabaseDialog::backupTo(const QString &path)
{
    // A copy leaves T and the settings as they are, so the program goes on working on the original
    // book.
    return CarryBookToFreePath(CopyBook, T->text(), path, QStringLiteral("该文件已存在，请重新选择文件名及目录。"));
}

bool DatabaseDialog::moveToFolder(const QString &folder)
{
    // The book keeps its file name in the new folder.
    const QString target = PathInFolder(folder, QFileInfo(T->text()).fileName());
    if (!CarryBookToFreePath(MoveBook, T->text(), target, QStringLiteral("目标目录下已存在该文件，请重新选择目录！")))
        return false;
    T->setText(target);
    StoreBookChoice();
    return true;
}

bool DatabaseDialog::eventFilter(QObject *o, QEvent *e)
{
    if (o == T && e->type() == QEvent::MouseButtonDblClick) {
        // The popup shows the current path, and choosing an entry calls chooseRecent through the
        // activated connection.
        Com->setCurrentText(T->text());
        Com->show();
        Com->showPopup();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void DatabaseDialog::closeEvent(QCloseEvent *e)
{
    // Whatever path is shown when the window closes is recorded as recent, whether or not it
    // changed.
    AddToRecentOnce(T->text());
    QDialog::closeEvent(e);
}

// Calculator --------------------------------------------------------------------

QString ReciprocalText(const QString &text)
{
    // A text holding any operator is wrapped in brackets, so "2+3" gives "1/(2+3)" while "4" gives
    // "1/4"; the point is no operator, so "0.5" gives "1/0.5".
    for (QChar c : QStringLiteral("+-*/＋－×÷%√"))
        if (text.contains(c))
            return QStringLiteral("1/(") + text + QLatin1Char(')');
    return QStringLiteral("1/") + text;
}

QString SalaryTaxText(const QString &text)
{
    const double x = mosvel::hub::ReadNumber(text);
    const double tax = mosvel::hub::IncomeTaxOfAmount(x);
    // Cut down to whole cents, not rounded.
    const qint64 cents = qint64(std::floor(tax * 100 + 1e-7));
    return PlainCentsText(cents);
}

QString EvaluateCalculatorText(const QString &text)
{
    // A percent sign followed by ")" is refused before evaluation; the text starts with 错, which
    // Fun_Click reads as an error.
    for (int i = 0; i + 1 < text.size(); ++i)
        if (text.at(i) == QLatin1Char('%') && text.at(i + 1) == QLatin1Char(')'))
            return QStringLiteral("错误：百分号语法错！");
    return mosvel::hub::EvaluateExpression(text);
}

CalculatorWindow::CalculatorWindow(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("计算器"));
    setWindowTitle(QStringLiteral("Mosvel计算器"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *v = new QVBoxLayout(this);
    TXT = new QLineEdit(this);
    Res = new QLineEdit(this);
    Res->setReadOnly(true);
    QFont big = TXT->font();
    big.setPointSize(12);
    TXT->setFont(big);
    Res->setFont(big);
    v->addWidget(TXT);
    v->addWidget(Res);
    TXT->installEventFilter(this);
    auto *grid = new QGridLayout;
    const QStringList keys = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "."};
    // Digits and the point fill columns 0 to 2 in rows of three, the operators fill columns 3 and
    // 4 in pairs, and the three function keys sit on row 5.
    for (int i = 0; i < keys.size(); ++i) {
        auto *b = new QPushButton(keys[i], this);
        grid->addWidget(b, i / 3, i % 3);
        connect(b, &QPushButton::clicked, this, [this, k = keys[i]] { Key_Click(k); });
    }
    const QStringList ops = {QStringLiteral("＋"), QStringLiteral("－"), QStringLiteral("×"), QStringLiteral("÷"),
                             QStringLiteral("√"), QStringLiteral("%"), QStringLiteral("1/x"), QStringLiteral("("),
                             QStringLiteral(")")};
    for (int i = 0; i < ops.size(); ++i) {
        auto *b = new QPushButton(ops[i], this);
        grid->addWidget(b, i / 2, 3 + i % 2);
        connect(b, &QPushButton::clicked, this, [this, i] { Op_Click(i); });
    }
    const QStringList funs = {QStringLiteral("清 除"), QStringLiteral("退 格"), QStringLiteral("结果 ＝＞")};
    for (int i = 0; i < 3; ++i) {
        auto *b = new QPushButton(funs[i], this);
        grid->addWidget(b, 5, i);
        connect(b, &QPushButton::clicked, this, [this, i] { Fun_Click(i); });
    }
    v->addLayout(grid);
    auto *tax = new QPushButton(QStringLiteral("工资个人所得税计算(起征点2000元)"), this);
    connect(tax, &QPushButton::clicked, this, &CalculatorWindow::Tax_Click);
    v->addWidget(tax);
    PlaceDialog(this);
}

void CalculatorWindow::Key_Click(const QString &caption)
{
    // insert() puts the text at the cursor and replaces any selection; the focus goes back to the
    // line, so typing goes on there.
    TXT->insert(caption.trimmed());
    TXT->setFocus();
}

void CalculatorWindow::Op_Click(int index)
{
    static const QStringList ops = {QStringLiteral("＋"), QStringLiteral("－"), QStringLiteral("×"), QStringLiteral("÷"),
                                    QStringLiteral("√"), QStringLiteral("%"), QStringLiteral("1/x"), QStringLiteral("("),
                                    QStringLiteral(")")};
    // Every operator but 1/x, index 6, is inserted as its caption, so index 2 inserts "×".
    if (index != 6) {
        Key_Click(ops.value(index));
        return;
    }
    // A selection is replaced by its reciprocal: with "4" selected in "3+4", the text becomes
    // "3+1/4".
    if (TXT->hasSelectedText()) {
        const int start = TXT->selectionStart();
        const QString text = TXT->text();
        const QString sel = TXT->selectedText();
        TXT->setText(text.left(start) + ReciprocalText(sel) + text.mid(start + sel.size()));
    } else if (!TXT->text().isEmpty()) {
        TXT->setText(ReciprocalText(TXT->text()));
    }
    TXT->setCursorPosition(TXT->text().size());
    TXT->setFocus();
}

void CalculatorWindow::Fun_Click(int index)
{
    // The cursor is saved to be put back afterwards, and it is clamped because clearing or
    // backspace can make the text shorter.
    const int cursor = TXT->cursorPosition();
    if (index == 0) {
        TXT->clear();
        Res->clear();
    } else if (index == 1) {
        // Backspace removes the last character of the text, wherever the cursor is.
        if (!TXT->text().isEmpty())
            TXT->setText(TXT->text().left(TXT->text().size() - 1));
    } else {
        // An answer that starts with 错 is shown as it is. Any other answer must hold only digits,
        // ".", "-" and "E"; otherwise a warning is shown and the result box is left unchanged.
        const QString r = EvaluateCalculatorText(TXT->text());
        if (!r.startsWith(QStringLiteral("错"))) {
            for (QChar c : r)
                if (!QStringLiteral("0123456789.-E").contains(c)) {
                    MsgBox(QStringLiteral("计算结果出错，请检查算式！"), MsgButtons::Ok, MsgIcon::Warning);
                    return;
                }
        }
        Res->setText(r);
    }
    TXT->setCursorPosition(std::min<int>(cursor, TXT->text().size()));
    TXT->setFocus();
}

void CalculatorWindow::Tax_Click()
{
    Res->setText(SalaryTaxText(TXT->text()));
}

bool CalculatorWindow::eventFilter(QObject *o, QEvent *e)
{
    // Enter evaluates the text. Editing and movement keys, and keys with no text, pass through to
    // the line. A single character from the allowed set is inserted after mapping, and any other
    // key is dropped.
    if (o == TXT && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            Fun_Click(2);
            return true;
        }
        if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Left || k->key() == Qt::Key_Right
            || k->key() == Qt::Key_Delete || k->key() == Qt::Key_Home || k->key() == Qt::Key_End || k->text().isEmpty())
            return false;
        QString t = k->text();
        if (t.size() != 1 || !QStringLiteral("0123456789.+-*/%√÷×()（）[]").contains(t))
            return true;
        // "*" turns into "×", "÷" into "/", and full-width or square brackets into "(" and ")";
        // other allowed characters are inserted as typed.
        static const QHash<QString, QString> replace = {{"*", "×"}, {"÷", "/"}, {"（", "("}, {"[", "("}, {"）", ")"}, {"]", ")"}};
        TXT->insert(replace.value(t, t));
        return true;
    }
    return QDialog::eventFilter(o, e);
}

} // namespace finance
