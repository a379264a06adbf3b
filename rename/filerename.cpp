/*
 * Builds the batch rename window from widgets placed in twips and drives it. Files are added to a
 * three-column grid (number, old path, new path). Each rule button appends a date or insert line
 * to the rules text, then recomputes every new name through TranOneName with one set of day
 * counters shared by all rows. Execute checks all rows before it touches any file and colours
 * clashing rows red, then renames row by row without replacing. The red text colour of column 1 is
 * the state redRows reads, and TranName turns every row black again. Adding files does not
 * recompute, so new rows keep an empty new name until the next rule button.
 */
#include "rename/filerename.h"

#include "common/dbaccess.h"
#include "common/grid.h"
#include "common/gridcells.h"
#include "common/helpers.h"
#include "common/messages.h"
#include "common/settings.h"
#include "platform/files.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>

namespace mosvel::rename {

namespace {

const QString kCaption = QStringLiteral("文件名批量修改");
const QString kClashMessage = QStringLiteral("文件的新名称已经有存在的文件（详见红色部分）！");
const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);

// Each of the four values is converted from twips to pixels on its own.
QRect twips(int left, int top, int width, int height)
{
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

template <typename W>
W *place(W *w, int left, int top, int width, int height)
{
    w->setGeometry(twips(left, top, width, height));
    return w;
}

// A path names something on disk, a dangling link included.
bool pathTaken(const QString &path)
{
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

// The add dialog's filter; "*" so that names without an extension show too.
const QString kAddFilter = QStringLiteral(
    "所有文件(*)|*|JPEG图像(*.jpg)|*.jpg|BMP位图(*.bmp)|*.bmp|GIF图像(*.gif)|*.gif|元文件(*.wmf)|*.wmf|Icons图标(*.ico)|*.ico");

} // namespace

FileRename::FileRename(QWidget *parent) : QWidget(parent)
{
    // The library's dialog: it starts in the documents folder, then where the
    // last files were chosen, and reads names with quotes and typed dot-files.
    m_chooser = [this](QWidget *) { return AskOpenFileNames(Comm, kAddFilter); };
    setObjectName(QStringLiteral("FileRename"));
    setWindowTitle(kCaption);
    // Sizes and positions here are in twips, like every placement below.
    resize(TwipsToPixels(14670), TwipsToPixels(7935));
    // The rule controls down the left side whole, and some of the file list.
    setMinimumSize(TwipsToPixels(8000), TwipsToPixels(6900));

    const char *captions[] = {"添加文件", "执行更名", "清除规则", "替换为日期", "插入内容", "移除"};
    // The indexes match COM_Click's cases: 0 add, 1 execute, 2 clear rules, 3 date rule, 4 insert,
    // 5 remove rows.
    for (int i = 0; i < 6; ++i) {
        COM[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
        COM[i]->setObjectName(QStringLiteral("COM%1").arg(i));
        connect(COM[i], &QPushButton::clicked, this, [this, i] { COM_Click(i); });
    }
    place(COM[0], 120, 120, 975, 350);
    place(COM[1], 1200, 120, 1095, 350);
    place(COM[5], 2520, 120, 1335, 350);
    Label1 = place(new QLabel(QStringLiteral("更名规则："), this), 120, 600, 975, 255);
    place(COM[2], 2760, 560, 1095, 350);
    TT = place(new QPlainTextEdit(this), 120, 960, 3735, 2655);
    TT->setObjectName(QStringLiteral("TT"));
    // The rules text is built only by the buttons; the user cannot type in it.
    TT->setEnabled(false);
    // Disabled, yet the rules must stay readable.
    TT->setStyleSheet(QStringLiteral("QPlainTextEdit:disabled { color: #202020; background: #f6f6f6; }"));
    TT->setLineWrapMode(QPlainTextEdit::NoWrap);
    TT->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TT->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    place(COM[3], 120, 3720, 1095, 350);
    // T1[0] holds the date pattern each date rule uses; being disabled, it cannot be edited in the
    // window.
    T1[0] = place(new QLineEdit(QStringLiteral("YYYYMMDD"), this), 1320, 3740, 1215, 330);
    T1[0]->setEnabled(false);
    Chk0 = place(new QCheckBox(QStringLiteral("自动编号"), this), 2640, 3720, 1215, 375);
    Chk0->setChecked(true);

    Frame1[1] = place(new QGroupBox(QStringLiteral("日期内容"), this), 120, 4200, 3735, 735);
    Op[5] = place(new QRadioButton(QStringLiteral("创建日期"), Frame1[1]), 120, 300, 1215, 375);
    Op[3] = place(new QRadioButton(QStringLiteral("修改日期"), Frame1[1]), 1320, 300, 1215, 375);
    Op[4] = place(new QRadioButton(QStringLiteral("访问日期"), Frame1[1]), 2520, 300, 1215, 375);
    Op[5]->setChecked(true);
    // The date kind digit of the option shown as chosen: "2", the creation date.
    T1[3] = place(new QLineEdit(QString::number(Created), Frame1[1]), 0, 0, 855, 270);
    T1[3]->setEnabled(false);
    // Hidden: it only carries the chosen date kind digit for COM_Click's case 3.
    T1[3]->hide();

    place(COM[4], 120, 5160, 1095, 350);
    T1[1] = place(new QLineEdit(this), 1320, 5170, 2535, 330);
    T1[1]->setObjectName(QStringLiteral("T1_1"));
    T1[1]->setPlaceholderText(QStringLiteral("要插入的文字"));

    Frame1[0] = place(new QGroupBox(QStringLiteral("插入位置"), this), 120, 5640, 3735, 1095);
    Op[0] = place(new QRadioButton(QStringLiteral("文件前"), Frame1[0]), 120, 300, 1215, 330);
    Op[1] = place(new QRadioButton(QStringLiteral("文件后"), Frame1[0]), 1800, 300, 1215, 330);
    Op[2] = place(new QRadioButton(QStringLiteral("文件中"), Frame1[0]), 120, 690, 1215, 330);
    Op[0]->setChecked(true);
    Label2 = place(new QLabel(QStringLiteral("位置："), Frame1[0]), 1320, 720, 735, 270);
    // T1[2] holds the insert position; Op_Click writes 头 or 尾 into it, and choosing 文件中 leaves
    // whatever it held.
    T1[2] = place(new QLineEdit(QStringLiteral("头"), Frame1[0]), 1920, 690, 855, 330);
    T1[2]->setEnabled(false);

    // Each frame is its own group of options.
    for (int i = 0; i < 6; ++i)
        connect(Op[i], &QRadioButton::clicked, this, [this, i] { Op_Click(i); });

    MSF = new RecordGrid(this);
    MSF->setObjectName(QStringLiteral("MSF"));
    MSF->setGeometry(twips(3960, 120, 10590, 7695));
    QFont f(QStringLiteral("SimSun"));
    f.setPointSize(9);
    MSF->setFont(f);
    // Column 0 is the fixed number column and row 0 the fixed header, so file rows start at 1.
    MSF->setCols(3);
    MSF->setRows(1);
    MSF->setFixedRows(1);
    MSF->setFixedCols(1);
    MSF->setTextMatrix(0, 0, QStringLiteral("序号"));
    MSF->setTextMatrix(0, 1, QStringLiteral("原文件名"));
    MSF->setTextMatrix(0, 2, QStringLiteral("新文件名"));
    connect(MSF, &RecordGrid::MouseDown, this,
            [this](int button, int shift, double x, double y) { MSF_MouseDown(button, shift, x, y); });
    AutoFormatGrid(this, MSF, 0);
}

QString FileRename::positionText() const
{
    return T1[2]->text();
}

QString FileRename::kindText() const
{
    return T1[3]->text();
}

void FileRename::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Guards a resize that arrives before the grid is built.
    if (!MSF)
        return;
    // The grid takes the rest of the window, with the margin it has at the top.
    const int margin = TwipsToPixels(120);
    const int w = width() - MSF->x() - margin;
    const int h = height() - MSF->y() - margin;
    // A width or height that would not be positive keeps the grid's current one, e.g. when the
    // window is narrower than the grid's left edge plus the margin.
    MSF->resize(w > 0 ? w : MSF->width(), h > 0 ? h : MSF->height());
}

void FileRename::Op_Click(int index)
{
    // Options 3, 4 and 5 are the date kinds, and the index minus 3 is the digit: 修改日期 (3) gives 0,
    // 访问日期 (4) gives 1 and 创建日期 (5) gives 2, the values of DateKind.
    if (index >= 3) {
        T1[3]->setText(QString::number(index - 3));
        return;
    }
    // Only 文件前 and 文件后 rewrite the position, so 文件中 keeps the word the other two wrote last.
    if (Op[0]->isChecked())
        T1[2]->setText(QStringLiteral("头"));
    else if (Op[1]->isChecked())
        T1[2]->setText(QStringLiteral("尾"));
}

void FileRename::MSF_MouseDown(int, int, double x, double y)
{
    GridHeaderClick(this, MSF, x, y, 0);
}

void FileRename::setRules(const QString &text)
{
    m_rules = text;
    QString shown = text;
    // The stored rules keep their CR LF ends for TranOneName; only the shown copy uses plain
    // newlines.
    shown.replace(kRuleLineEnd, QStringLiteral("\n"));
    TT->setPlainText(shown);
}

void FileRename::COM_Click(int index)
{
    switch (index) {
    case 0:
        // Without a chooser an empty list is added, which changes nothing.
        AddFiles(m_chooser ? m_chooser(this) : QStringList());
        break;
    case 1:
        Execute();
        break;
    case 2:
        // Clearing does not recompute, so the new names stay until the next rule button.
        setRules(QString());
        break;
    case 3:
        // A date rule is always appended before the recompute; case 4 appends only when there is
        // text to insert but recomputes either way.
        setRules(m_rules + DateRuleLine(T1[0]->text(), T1[3]->text(), Chk0->isChecked()));
        TranName();
        break;
    case 4:
        if (!T1[1]->text().isEmpty())
            setRules(m_rules + InsertRuleLine(T1[1]->text(), T1[2]->text()));
        TranName();
        break;
    case 5: {
        // Row and RowSel may point at the header, so both ends are clamped to the first data row;
        // Row 0 with RowSel 0 deletes row 1 only, and Row 2 with RowSel 0 deletes row 2.
        int first = MSF->Row();
        int last = MSF->RowSel();
        if (first < MSF->FixedRows())
            first = MSF->FixedRows();
        if (last < MSF->FixedRows())
            last = first;
        DeleteGridRows(MSF, first, last, true, QString(), true);
        break;
    }
    default:
        break;
    }
}

void FileRename::AddFiles(const QStringList &paths)
{
    // Paths already in the grid and repeats within this call are both skipped.
    QSet<QString> listed;
    for (int r = MSF->FixedRows(); r < MSF->Rows(); ++r)
        listed.insert(MSF->TextMatrix(r, 1));
    MSF->beginBulkUpdate();
    for (const QString &raw : paths) {
        // An empty or all-blank entry is dropped; any other path keeps its spaces as given.
        const QString path = raw.trimmed().isEmpty() ? QString() : raw;
        if (path.isEmpty() || listed.contains(path))
            continue;
        listed.insert(path);
        const int row = MSF->Rows();
        MSF->setRows(row + 1);
        // The number is the grid row itself, so numbers run 1, 2, 3 under the header.
        MSF->setTextMatrix(row, 0, QString::number(row));
        MSF->setTextMatrix(row, 1, path);
    }
    MSF->endBulkUpdate();
    AutoFormatGrid(this, MSF, 0);
}

void FileRename::ColorGridTextRange(int firstRow, int firstCol, int lastRow, int lastCol, const QColor &colour)
{
    // Text colours; the current cell ends on the last cell coloured.
    ColorGridRange(MSF, firstRow, firstCol, lastRow, lastCol, BgrFromColor(colour),
                   [](RecordGrid *grid, int r, int c, qint64 bgr) {
                       if (r < grid->FixedRows() || r >= grid->Rows() || c < 0 || c >= grid->Cols())
                           return;
                       grid->setRow(r);
                       grid->setCol(c);
                       grid->setCellForeColorAt(r, c, ColorFromBgr(bgr));
                   });
}

void FileRename::colorRow(int row, const QColor &colour)
{
    ColorGridTextRange(row, 0, row, MSF->Cols() - 1, colour);
}

QList<int> FileRename::redRows() const
{
    QList<int> rows;
    for (int r = MSF->FixedRows(); r < MSF->Rows(); ++r) {
        // Column 1's colour stands for the whole row, because colorRow colours every column of it
        // together.
        if (MSF->CellForeColorAt(r, 1) == kRed)
            rows << r;
    }
    return rows;
}

void FileRename::TranName()
{
    // Counters restart on each recompute, so each day's numbers count from 01 in row order.
    m_counters.clear();
    // Red marks from an earlier Execute are cleared before the names are rebuilt.
    ColorGridTextRange(MSF->FixedRows(), 0, MSF->Rows() - 1, MSF->Cols() - 1, kBlack);
    for (int r = MSF->FixedRows(); r < MSF->Rows(); ++r)
        MSF->setTextMatrix(r, 2, TranOneName(MSF->TextMatrix(r, 1), m_rules, m_counters));
    AutoFormatGrid(this, MSF, 0);
}

FileRename::RunReport FileRename::Execute()
{
    RunReport report;
    const int first = MSF->FixedRows();
    const int last = MSF->Rows() - 1;
    if (last < first)
        return report;

    // A new name is taken when something stands at that path (the file
    // itself included, so rules that change nothing never run), when it is
    // empty (no rules applied since the file was added), or when another row
    // wants the same name.
    QHash<QString, int> wanted;
    // Each wanted name is counted over all rows: two rows that want the same name give it a count
    // of 2, and both turn red below.
    for (int r = first; r <= last; ++r)
        wanted[MSF->TextMatrix(r, 2)] += 1;
    for (int r = first; r <= last; ++r) {
        const QString target = MSF->TextMatrix(r, 2);
        if (target.isEmpty() || pathTaken(target) || wanted.value(target) > 1) {
            colorRow(r, kRed);
            ++report.clashes;
        }
    }
    // A single clash stops the run before any file is renamed.
    if (report.clashes > 0) {
        MsgBox(kClashMessage, MsgButtons::Ok, MsgIcon::Warning, windowTitle());
        return report;
    }
    report.checked = true;

    for (int r = first; r <= last; ++r) {
        const QString from = MSF->TextMatrix(r, 1);
        const QString to = MSF->TextMatrix(r, 2);
        QString why;
        // Rows are renamed one at a time, and a failed row does not stop the rows after it, so a
        // run can end with only some files renamed, as the report then shows.
        if (platform::renameNoReplace(from, to, &why)) {
            // The new path moves into the old-path column and the new name empties, so a second
            // Execute without a recompute is stopped by the empty-name check.
            MSF->setTextMatrix(r, 1, to);
            MSF->setTextMatrix(r, 2, QString());
            report.renamed << to;
        } else {
            // The row keeps its old name and its wanted name, in red.
            colorRow(r, kRed);
            report.failed << QStringLiteral("%1：%2").arg(from, why);
        }
    }
    AutoFormatGrid(this, MSF, 0);
    if (!report.failed.isEmpty()) {
        // At most 15 failures are listed, then a line of dots: 20 failures show 15 lines and ……,
        // while the count still says 20.
        QStringList shown = report.failed.mid(0, 15);
        if (report.failed.size() > shown.size())
            shown << QStringLiteral("……");
        MsgBox(QStringLiteral("已更名 %1 个文件，以下 %2 个文件未能更名（详见红色部分）：\n%3")
                   .arg(report.renamed.size())
                   .arg(report.failed.size())
                   .arg(shown.join(QLatin1Char('\n'))),
               MsgButtons::Ok, MsgIcon::Warning, windowTitle());
    }
    return report;
}

} // namespace mosvel::rename
