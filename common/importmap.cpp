#include "common/importmap.h"

#include "button/zbutton.h"
#include "common/csv.h"
#include "common/grid.h"
#include "common/helpers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/settings.h"
#include "common/transfer.h"
#include "platform/heap.h"
#include "platform/workbook.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace mosvel {

QString InputMap::caption()
{
    return QStringLiteral("导入数据映射");
}

QString MappingHelpText()
{
    return QStringLiteral("列号填写方法：") + QString(8, QLatin1Char(' '))
        + QStringLiteral("来自单列数据，直接填入列号（如：A）；来自多列数据，用逗号隔开（如：D,F）；"
                         "需要插入固定字符,在将插入内容用引号引起来（如A,\"地址：\",E)；"
                         "需插入换行符，可用“//”代表换行（如：D,“//”,F）；空着表示不导入。");
}

InputMap::InputMap(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption());

    M0 = new RecordGrid(this);
    M0->setToolTip(QStringLiteral("导入表格的部分内容示例。"));
    M1 = new RecordGrid(this);
    M1->setToolTip(QStringLiteral("请填入各输入框对应表格所在的列号。"));
    TT = new QLineEdit(this);
    TT->hide();
    TT->installEventFilter(this);
    M1->installEventFilter(this);
    for (int i = 0; i < 2; ++i) {
        T[i] = new QLineEdit(i == 0 ? QStringLiteral("2") : QStringLiteral("100"), this);
        T[i]->setFixedWidth(70);
        T[i]->setAlignment(Qt::AlignCenter);
        Com[i] = new ZButton(this);
        Com[i]->setCaption(i == 0 ? QStringLiteral("确   定") : QStringLiteral("取   消"));
        Com[i]->setFixedSize(100, 32);
        connect(Com[i], &ZButton::MouseDown, this, [this, i](int, int, int, int) { Com_MouseDown(i); });
        // No click counts before the sample and the stored mapping are in.
        Com[i]->setEnabled(false);
    }
    T[0]->setToolTip(QStringLiteral("数据导入的开始行号。"));
    T[1]->setToolTip(QStringLiteral("数据导入的截止行号。"));
    Label1[0] = new QLabel(QStringLiteral("您将要导入的EXCEL表格样式"), this);
    Label1[1] = new QLabel(QStringLiteral("请按内容填入相应的对应列号："), this);
    Label1[2] = new QLabel(MappingHelpText(), this);
    Label1[2]->setWordWrap(true);
    Label1[2]->setStyleSheet(QStringLiteral("color:#1f3f7f;"));
    const char *range[] = {"导入行数设置：", "第", "行至第", "行"};
    for (int i = 0; i < 4; ++i)
        Label2[i] = new QLabel(QString::fromUtf8(range[i]), this);

    connect(M1, &RecordGrid::MouseDown, this, [this](int, int, double x, double y) {
        int row = 0, col = 0;
        HitTestCell(M1, x, y, row, col);
        M1_Click(row, col);
    });
    connect(M1->verticalScrollBar(), &QScrollBar::valueChanged, this, &InputMap::hideEditor);
    connect(M1->horizontalScrollBar(), &QScrollBar::valueChanged, this, &InputMap::hideEditor);
    connect(TT, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_editRow >= 0 && m_editCol >= 0)
            M1->setTextMatrix(m_editRow, m_editCol, text);
    });

    auto *left = new QVBoxLayout;
    left->addWidget(Label1[0]);
    left->addWidget(M0, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(Label1[1]);
    right->addWidget(M1, 1);
    auto *grids = new QHBoxLayout;
    grids->addLayout(left, 3);
    grids->addLayout(right, 2);

    auto *rows = new QHBoxLayout;
    rows->addWidget(Label2[0]);
    rows->addWidget(Label2[1]);
    rows->addWidget(T[0]);
    rows->addWidget(Label2[2]);
    rows->addWidget(T[1]);
    rows->addWidget(Label2[3]);
    rows->addStretch();
    rows->addWidget(Com[0]);
    rows->addSpacing(16);
    rows->addWidget(Com[1]);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grids, 1);
    layout->addWidget(Label1[2]);
    layout->addLayout(rows);
    resize(960, 600);
}

// Keeps the window through a load or an import, both of which let events
// run: a close meanwhile (the close box, the end of the session) is carried
// out, but the window is deleted only once the work is done, never under it.
class StayWhileBusy {
public:
    explicit StayWhileBusy(InputMap *w) : m_w(w), m_deleteOnClose(w->testAttribute(Qt::WA_DeleteOnClose))
    {
        m_w->m_busy = true;
        m_w->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    ~StayWhileBusy()
    {
        m_w->m_busy = false;
        m_w->setAttribute(Qt::WA_DeleteOnClose, m_deleteOnClose);
        if (m_w->m_unloaded && m_deleteOnClose)
            m_w->deleteLater();
    }
    StayWhileBusy(const StayWhileBusy &) = delete;
    StayWhileBusy &operator=(const StayWhileBusy &) = delete;
private:
    InputMap *m_w;
    bool m_deleteOnClose;
};

bool InputMap::Form_Load()
{
    StayWhileBusy busy(this);
    LoadSample(M0);
    if (m_unloaded)
        return false;
    comeToTheFront();
    SetMappingHeaders(M1);
    LoadMapping(M1, ImportTable);
    if (m_unloaded)
        return false;
    m_loaded = true;
    for (ZButton *b : Com)
        b->setEnabled(true);
    return true;
}

void InputMap::comeToTheFront()
{
    // The sample was read beside a progress window, and a refused one was
    // said in a message, while this window was coming up: the window the
    // user goes on in is at the front, above the list window it imports for
    // (which waits for it, disabled), never left below it.
    KeepInFront(this).restore();
}

void InputMap::SetMappingHeaders(RecordGrid *grid)
{
    const QStringList list = {QStringLiteral("字段"), QStringLiteral("序号"), QStringLiteral("数据项"),
                              QStringLiteral("对应列号")};
    SetGridHeaders(grid, list, list);
}

void InputMap::LoadMapping(RecordGrid *grid, const QString &table)
{
    grid->hide();
    QStringList names, titles;
    LoadFieldLayout(table, names, titles, false);
    for (int i = 2; i < names.size(); ++i) {
        const int r = grid->Rows();
        grid->setRows(r + 1);
        grid->setTextMatrix(r, 0, names.at(i));
        grid->setTextMatrix(r, 1, QString::number(r - grid->FixedRows() + 1));
        grid->setTextMatrix(r, 2, titles.value(i));
    }
    for (const MappingEntry &e : StoredImportMapping(table)) {
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
            if (grid->TextMatrix(r, 0) == e.field) {
                grid->setTextMatrix(r, 3, e.spec);
                break;
            }
    }
    AutoFormatGrid(this, grid, 1);
    grid->show();
    fitSpecColumn();
}

void InputMap::fitSpecColumn()
{
    // The spec column takes the room the grid has left, so there is space to type.
    if (M1->Cols() < 4)
        return;
    int used = 0;
    for (int c = 0; c < 3; ++c)
        used += M1->ColWidth(c);
    const int room = PixelsToTwips(M1->viewport()->width()) - used - 30;
    M1->setColWidth(3, qMax(1800, room));
}

void InputMap::LoadSample(RecordGrid *grid)
{
    grid->setRows(0);
    grid->setCols(60);
    grid->setRows(20);
    grid->setFixedCols(1);
    grid->setFixedRows(1);
    grid->setColWidth(0, 300);
    for (int r = 1; r < 20; ++r)
        grid->setTextMatrix(r, 0, QString::number(r));
    for (int c = 1; c < 60; ++c)
        grid->setTextMatrix(0, c, ColumnNumberToLetters(c));

    if (IsCsvFileName(ImportFile)) {
        PreviewCsv(grid, ImportFile);
    } else if (!IsWorkbookFileName(ImportFile)) {
        MsgBox(QStringLiteral("您选择的文件格式不支持导入，请选择CSV或XLS文件！"));
        ImportFile.clear();
        return;
    } else {
        // Only the columns the sample shows are kept of its rows.
        platform::workbook::SheetData data;
        QList<int> shown;
        for (int c = 1; c < grid->Cols(); ++c)
            shown << c;
        data.setKeptColumns(shown);
        const int error = ReadSheetLive(ImportFile, ImportSheet, 1, 19, &data, QStringLiteral("正在读取EXCEL数据……"), this);
        if (error != platform::workbook::NoError) {
            MsgBox(ExcelErrorText(error));
        } else {
            for (int r = 1; r < 20; ++r)
                for (int c = 1; c < 60; ++c)
                    if (data.hasCell(r, c))
                        grid->setTextMatrix(r, c, data.text(r, c));
        }
    }
    AutoFormatGrid(this, grid, 2);
    CloseProgress();
}

void InputMap::M1_Click(int row, int col)
{
    if (col == 3 && row >= M1->FixedRows() && row < M1->Rows()) {
        int x = 0, y = 0;
        CellPosition(M1, row, col, x, y);
        const QPoint at = M1->mapTo(this, M1->gridPointToWidget(x, y));
        m_editRow = -1;   // no copy back while the editor takes the cell's text
        TT->setGeometry(at.x(), at.y(), TwipsToPixels(M1->ColWidth(col) + 10), TwipsToPixels(M1->RowHeight(row)));
        TT->setText(M1->TextMatrix(row, col));
        m_editRow = row;
        m_editCol = col;
        TT->show();
        TT->raise();
        TT->setFocus();
    } else {
        hideEditor();
    }
}

void InputMap::hideEditor()
{
    TT->hide();
}

bool InputMap::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TT && event->type() == QEvent::FocusOut)
        hideEditor();
    if (watched == M1 && event->type() == QEvent::Resize) {
        hideEditor();
        fitSpecColumn();
    }
    return QWidget::eventFilter(watched, event);
}

void InputMap::CollectMapping()
{
    m_fields.clear();
    m_specs.clear();
    for (int r = M1->FixedRows(); r < M1->Rows(); ++r) {
        m_fields << M1->TextMatrix(r, 0).trimmed();
        m_specs << M1->TextMatrix(r, 3).trimmed();
    }
}

namespace {
int wholeNumberOf(const QString &text)
{
    const double v = LeadingNumber(text);
    return int(roundHalfEvenToInt(qBound(-2147483648.0, v, 2147483647.0)));
}
} // namespace

void InputMap::Com_MouseDown(int index)
{
    // A click that waited while the sample loaded, or a second one while the
    // import runs, would act on a mapping that is not there or not finished.
    if (!m_loaded || m_busy || m_unloaded)
        return;
    StayWhileBusy busy(this);
    const bool usable = IsCsvFileName(ImportFile) || (!ImportFile.isEmpty() && !ImportSheet.isEmpty());
    const bool importing = index == 0 && usable;
    int first = 0, last = 0;
    if (importing) {
        CollectMapping();
        first = wholeNumberOf(T[0]->text());
        last = wholeNumberOf(T[1]->text());
        OrderPair(last, first);
        if (qint64(last) - first > 29999) {
            // Said with the dialog in view, over it: it stays open for a new range.
            MsgBox(QStringLiteral("一次性导入数据不得超过3万条记录，请重新设置！"));
            return;
        }
    }
    if (importing) {
        QStringList specs = m_specs;
        if (IsCsvFileName(ImportFile))
            ImportCsv(ImportTable, ImportFile, first, last, m_fields, specs);
        else if (IsWorkbookFileName(ImportFile))
            ImportExcel(ImportTable, ImportFile, ImportSheet, first, last, m_fields, specs);
    }
    RunImportRefreshHook(ImportTable);
    // What the list's refresh read of the rows goes back as the import's
    // own memory did, once the list has shown.
    if (importing)
        QTimer::singleShot(0, QCoreApplication::instance(), &platform::giveBackFreedMemory);
    close();
}

void InputMap::SaveMapping(RecordGrid *grid, const QString &table)
{
    QList<MappingEntry> entries;
    bool anySpec = false;
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
        entries.append({grid->TextMatrix(r, 0), grid->TextMatrix(r, 3)});
        anySpec = anySpec || !entries.last().spec.trimmed().isEmpty();
    }
    // A mapping without a single spec would only wipe the one kept from the
    // last import.
    if (anySpec)
        StoreImportMapping(table, entries);
}

void InputMap::closeEvent(QCloseEvent *event)
{
    if (!m_unloaded) {
        m_unloaded = true;
        setProperty("mosvelUnloaded", true);
        // Closed before its mapping was in, the window holds nothing of the user's.
        if (m_loaded)
            SaveMapping(M1, ImportTable);
    }
    QWidget::closeEvent(event);
}

} // namespace mosvel
