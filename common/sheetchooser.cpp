/*
 * Lists the sheets of the workbook named by ImportFile in a grid (a header row, then a number, a
 * tick and a name per sheet) and puts the ticked names into ImportSheet. Form_Load reads the names
 * off this thread with the window disabled, then adds one row per sheet and ticks the first. Grid
 * clicks go through SHL_MouseDown to clickCell, which applies the mode's tick rules. IMG_MouseDown
 * fills ImportSheet only for 确定 and closes; closeEvent sets the property that Form_Load checks
 * once its read returns.
 */
#include "common/sheetchooser.h"
#include "common/settings.h"

#include "button/zbutton.h"
#include "common/grid.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/transfer.h"
#include "platform/workbook.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace mosvel {

namespace {
const QString kTick = QStringLiteral("√");
}

QString SheetListErrorText(int errorNumber)
{
    namespace wb = platform::workbook;
    // The listed workbook errors keep their specific text from ExcelErrorText; every other number
    // gets the generic message.
    switch (errorNumber) {
    case wb::TooLarge:
    case wb::Damaged:
    case wb::OverBudget:
    case wb::Stopped:
    case wb::TooManySheets:
    case wb::TooManyItems:
        // These say what is wrong with the file, which the plain text would hide.
        return ExcelErrorText(errorNumber);
    default:
        return QStringLiteral("无法打开XLS文件！");
    }
}

QString Sheets::caption()
{
    return QStringLiteral("选择要导入数据所在的工作表");
}

// A top-level, stay-on-top window deleted on close, so code that waits while it lives must hold it
// through a QPointer, as Form_Load does.
Sheets::Sheets(int mode, QWidget *parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_mode(mode)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption());
    Label1 = new QLabel(QStringLiteral("请在要导入数据所在的表格行打“√”"), this);
    SHL = new RecordGrid(this);
    SHL->setToolTip(QStringLiteral("要导入的表格文件所含的表格张数据及其名称。"));
    for (int i = 0; i < 2; ++i) {
        IMG[i] = new ZButton(this);
        IMG[i]->setCaption(i == 0 ? QStringLiteral("确   定") : QStringLiteral("取   消"));
        IMG[i]->setFixedSize(96, 30);
        connect(IMG[i], &ZButton::MouseDown, this, [this, i](int, int, int, int) { IMG_MouseDown(i); });
    }
    connect(SHL, &RecordGrid::MouseDown, this, &Sheets::SHL_MouseDown);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(IMG[0]);
    buttons->addSpacing(24);
    buttons->addWidget(IMG[1]);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(SHL, 1);
    layout->addLayout(buttons);
    resize(400, 260);
}

void Sheets::Form_Load()
{
    SHL->setCols(3);
    SHL->setRows(1);
    SHL->setFixedRows(1);
    SHL->setFixedCols(1);
    SHL->setColWidth(0, 500);
    SHL->setColWidth(1, 600);
    SHL->setColWidth(2, 4400);
    SHL->setTextMatrix(0, 0, QStringLiteral("No."));
    SHL->setTextMatrix(0, 1, QStringLiteral("选择"));
    SHL->setTextMatrix(0, 2, QStringLiteral("工作表名称"));
    SHL->setColAlignment(0, flexAlignLeftTop);
    SHL->setColAlignment(1, flexAlignCenterCenter);

    QStringList names;
    // Read off this thread: the windows stay live, and closing the progress
    // window stops the reading. This one takes no clicks meanwhile; closed
    // all the same (its close box), it chose nothing.
    const QPointer<Sheets> self(this);
    setEnabled(false);
    const int error = ReadSheetNamesLive(ImportFile, &names, QStringLiteral("正在读取EXCEL文件数据……"));
    // During the read the window may have been deleted (the QPointer is then null) or only closed
    // (the property is set); either way nothing more is touched.
    if (!self || property("mosvelUnloaded").toBool())
        return;
    setEnabled(true);
    if (error != platform::workbook::NoError) {
        // The chooser stays on top: shown, it would cover the message (which
        // belongs to the window that was active) and keep it from its clicks.
        hide();
        MsgBox(SheetListErrorText(error));
        close();
        return;
    }
    ShowProgress(QStringLiteral("正在读取EXCEL文件数据……"), names.size(), 0);
    for (int i = 0; i < names.size(); ++i) {
        // Row 0 is the header, so each sheet's row index is its position plus one and doubles as
        // its number: the third sheet goes to row 3 and shows "3".
        const int r = SHL->Rows();
        SHL->setRows(r + 1);
        SHL->setTextMatrix(r, 0, QString::number(r));
        SHL->setTextMatrix(r, 2, names.at(i));
        StepProgress(1, QStringLiteral("pages"));
    }
    // The first sheet is ticked in advance only when the workbook listed at least one.
    if (SHL->Rows() > 1)
        SHL->setTextMatrix(1, 1, kTick);
    CloseProgress();
}

void Sheets::IMG_MouseDown(int index)
{
    // 取消 leaves ImportSheet empty, and so does 确定 with nothing ticked.
    ImportSheet.clear();
    if (index == 0) {
        QStringList ticked;
        for (int r = 1; r < SHL->Rows(); ++r)
            if (!SHL->TextMatrix(r, 1).isEmpty())
                ticked << SHL->TextMatrix(r, 2);
        // Ticks on sheets "A" and "C" give "A‖C", in grid order.
        ImportSheet = ticked.join(QStringLiteral("‖"));
    }
    close();
}

void Sheets::SHL_MouseDown(int, int, double x, double y)
{
    int row = 0, col = 0;
    HitTestCell(SHL, x, y, row, col);
    clickCell(row, col);
}

void Sheets::clickCell(int row, int col)
{
    // A click anywhere in a data row toggles its tick; in mode 1 a new tick first clears all
    // others.
    if (row >= SHL->FixedRows() && row < SHL->Rows()) {
        if (SHL->TextMatrix(row, 1).isEmpty()) {
            if (m_mode == 1)
                for (int r = SHL->FixedRows(); r < SHL->Rows(); ++r)
                    SHL->setTextMatrix(r, 1, QString());
            SHL->setTextMatrix(row, 1, kTick);
        } else {
            SHL->setTextMatrix(row, 1, QString());
        }
    } else if (row == 0 && col == 1 && m_mode > 1 && SHL->Rows() > 1) {
        // The first row's tick decides for all: empty ticks every named row, otherwise all ticks
        // are cleared.
        const QString mark = SHL->TextMatrix(1, 1).trimmed().isEmpty() ? kTick : QString();
        for (int r = 1; r < SHL->Rows(); ++r)
            if (!SHL->TextMatrix(r, 2).isEmpty())
                SHL->setTextMatrix(r, 1, mark);
    }
}

void Sheets::closeEvent(QCloseEvent *event)
{
    // The waiting ChooseImportSource goes on once no window has our caption.
    setProperty("mosvelUnloaded", true);
    QWidget::closeEvent(event);
}

} // namespace mosvel
