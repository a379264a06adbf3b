/*
 * The planner's main window: a task grid beside a Gantt chart on the first tab, a per-person
 * statistics grid and bar chart on the second, and help text on the third. The in-memory TaskSheet
 * m_sheet holds the tasks. Buttons, menus and cell editors change the sheet first; then editedRows
 * or showSheet copies the changed rows into the grid, and rebuildChart redraws the chart from the
 * sheet. MSF_DblClick lays a line edit, spin box or date edit over a cell, and closeEditors hides
 * them. Spin and date edits restart each time from the rows as they stood when the editor opened.
 * Opening reads the whole file before anything changes, and saving compares the file with the
 * state recorded at load or save, so that another program's changes are not overwritten unasked.
 */
#include "projects/projectwindow.h"
#include "projects/dbaccess.h"
#include "projects/exporter.h"
#include "projects/projectdialogs.h"
#include "projects/settingsstore.h"

#include "button/zbutton.h"
#include "common/about.h"
#include "common/editorclose.h"
#include "common/helpers.h"
#include "common/pagecut.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/settings.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/sqldb.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace projects {

namespace {

// Shown by Com_Click when an action under index 30 runs with no project open.
const QString kNoProject = QStringLiteral("没有任务数据，请先打开项目文件后，再执行此操作！");
// The same notice for add and insert, which also says how to start a new project.
const QString kNoProjectToAddTo =
    QStringLiteral("没有任务数据，请先用“文件→新建”建立项目，或打开项目文件后，再执行此操作！");
// Height of each task row in twips, used for both the grid rows and the chart rows so that they
// stay level.
const int kRowTwips = 250;
// The name the window's place is kept under in the shared settings.
const QString kPlacementName = QStringLiteral("MosvelProjects");

// The current date from the platform clock. New tasks, the statistics date pickers and the chart's
// today marker all use it.
QDate today() { return platform::now().date(); }

// A title's outline number ends in a TAB; the grid shows it as a blank.
QString shownText(const QString &cell)
{
    // Only the displayed text changes; the sheet keeps the TAB. writeRow compares the grid against
    // this converted text, so rows that have not changed are not rewritten.
    QString t = cell;
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return t;
}

// The date editor, telling a date being typed from one picked or set.
class CellDateEdit : public QDateEdit {
public:
    using QDateEdit::QDateEdit;
    // True only while a key press is being handled. The dateChanged handler reads it to tell a
    // typed date from a picked one.
    bool typing() const { return m_typing; }
protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Set around the base handler, so any dateChanged that the base class emits while handling
        // this key sees typing() as true.
        m_typing = true;
        QDateEdit::keyPressEvent(event);
        m_typing = false;
    }
private:
    // Cleared again after every key, so a calendar pick or setDate always sees false.
    bool m_typing = false;
};

// The open project's path beside the buttons. A long path is shortened in
// its middle to the room the window gives it (the whole path in the tip),
// instead of making the window wider than the screen.
class PathLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A minimum width of zero lets the layout shrink the label as far as it likes, rather than the
    // path forcing the window's width.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }
    QSize sizeHint() const override
    {
        // The preferred width is capped at about 60 average characters. For example, with a
        // 7-pixel average character, a path whose full width is 900 pixels asks for only 420.
        return QSize(std::min(QLabel::sizeHint().width(), fontMetrics().averageCharWidth() * 60),
                     QLabel::sizeHint().height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const QRect r = contentsRect();
        // Drawn right-aligned and elided in the middle to the current content width, so both the
        // start of the path and the file name stay visible.
        p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideMiddle, r.width()));
    }
};

// True when w is the editor itself or has it among its ancestors. A null w (focus moved nowhere)
// gives false, which counts as leaving.
bool isWithin(QWidget *w, QWidget *editor)
{
    for (; w; w = w->parentWidget())
        if (w == editor)
            return true;
    return false;
}

} // namespace

// ---- statistics chart area ----

StatChart::StatChart(QWidget *parent) : QWidget(parent)
{
    // A white window background, drawn before the chart image arrives.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

// The chart's size in twips, the unit the drawing functions measure in.
ChartArea StatChart::area() const
{
    ChartArea a;
    a.widthTwips = mosvel::PixelsToTwips(width());
    a.heightTwips = mosvel::PixelsToTwips(height());
    return a;
}

void StatChart::draw(const QList<PersonTasks> &people, const ChartColours &colours)
{
    // Draws into an offscreen image the widget's size, at least 1x1 so a widget with no size still
    // gets a valid image; paintEvent only copies it.
    m_image = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    m_image.fill(Qt::white);
    QPainter p(&m_image);
    // The largest all-tasks count scales both the frame and the bars; with no people it stays 0.
    int maxValue = 0;
    for (const PersonTasks &t : people)
        maxValue = std::max(maxValue, t.all);
    DrawChartFrame(p, area(), people, maxValue);
    DrawStackedBars(p, area(), people, maxValue, colours);
    p.end();
    // Schedules a repaint so the new image is shown.
    update();
}

void StatChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Before the first draw the image is null and only the white background shows.
    if (!m_image.isNull())
        p.drawImage(0, 0, m_image);
}

// ---- the window ----

ProjectWindow::ProjectWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("MosvelProjects2.00"));
    setObjectName(QStringLiteral("MF"));
    m_sst = new QTabWidget(this);
    m_sst->setObjectName(QStringLiteral("SST"));
    // Each tab gets an empty page that the build functions below fill in.
    auto *p0 = new QWidget, *p1 = new QWidget, *p2 = new QWidget;
    m_sst->addTab(p0, QStringLiteral("工作计划表"));
    m_sst->addTab(p1, QStringLiteral("工作任务分析"));
    m_sst->addTab(p2, QStringLiteral("使用说明"));
    setCentralWidget(m_sst);
    buildPage0(p0);
    buildPage1(p1);
    buildPage2(p2);
    buildMenus();
    // Every tab switch resets the statistics date pickers through SST_Click.
    connect(m_sst, &QTabWidget::currentChanged, this, [this] { SST_Click(); });
    // The starting size comes from twip sizes plus margins; Form_Load then restores the saved
    // window placement over it.
    resize(mosvel::TwipsToPixels(8790) + 180, mosvel::TwipsToPixels(7245) + 60);

    // Editors close when the focus leaves them (a date editor's calendar
    // counts as part of it).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // If any visible editor finds the focus outside itself, all editors close. closeEditors
        // hides all three together, so the loop stops at the first one.
        for (QWidget *e : {static_cast<QWidget *>(m_tt), static_cast<QWidget *>(m_vs), static_cast<QWidget *>(m_dtp)})
            if (e->isVisible() && !isWithin(now, e)) {
                closeEditors();
                return;
            }
    });
    // Project files live in the data folder: the dialogs start there, not in
    // the folder the program happened to be started from.
    m_comm.InitDir = platform::dataFolder();
    // Checked each minute: when the date changes, the chart's today marker moves without the
    // project being reopened.
    m_dayTimer.setInterval(60 * 1000);
    connect(&m_dayTimer, &QTimer::timeout, this, &ProjectWindow::checkToday);
    m_dayTimer.start();
}

void ProjectWindow::buildPage0(QWidget *page)
{
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(3);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(2);
    // One toolbar button: the Com_Click action code, the caption, the tool tip and the width in
    // pixels.
    struct B {
        int index;
        const char *caption;
        const char *tip;
        int width;
    };
    // The index is an action code, not a position: 0 adds, 6 inserts, 5 deletes, 8 exports, 1 and
    // 2 change the level, 3 and 4 move rows.
    const B buttons[] = {{0, "添 加", "在最后添加一项任务", 49}, {6, "插 入", "在当前行前插入一项任务", 49},
                         {5, "删 除", "删除选中的任务", 49},       {8, "导 出", "导出到 Excel 或 CSV 文件", 49},
                         {1, "←", "提升选中任务的级别", 25},       {2, "→", "降低选中任务的级别（成为子任务）", 25},
                         {3, "↑", "上移选中的任务", 25},           {4, "↓", "下移选中的任务", 25}};
    for (const B &b : buttons) {
        auto *z = new ZButton(page);
        z->setObjectName(QStringLiteral("Com%1").arg(b.index));
        z->setCaption(QString::fromUtf8(b.caption));
        z->setToolTipText(QString::fromUtf8(b.tip));
        // Height of 320 twips plus two pixels, matching the buttons on the statistics and help
        // pages.
        z->setFixedSize(b.width, mosvel::TwipsToPixels(320) + 2);
        connect(z, &ZButton::MouseDown, this, [this, i = b.index](int, int, int, int) {
            // The button's own release finishes first; the action follows.
            QTimer::singleShot(10, this, [this, i] { Com_Click(i); });
        });
        bar->addWidget(z);
        // A gap after export sets the file actions apart from the level and move arrows.
        if (b.index == 8)
            bar->addSpacing(16);
    }
    bar->addSpacing(12);
    m_chk = new QCheckBox(QStringLiteral("自动编号"), page);
    m_chk->setObjectName(QStringLiteral("Chk0"));
    // clicked fires only on a user's click, not on setChecked. So OpenProject can set the box from
    // the file without renumbering.
    connect(m_chk, &QCheckBox::clicked, this, [this] {
        if (m_sheet.count() == 0)
            return;
        // A snapshot, so that editedRows rewrites only the rows that renumbering changed.
        const TaskSheet before = m_sheet;
        // -1, -1 renumbers the whole sheet, with or without numbers as the box now says.
        m_sheet.RenumberOutline(-1, -1, m_chk->isChecked());
        editedRows(before);
    });
    bar->addWidget(m_chk);
    bar->addStretch(1);
    m_lfile = new PathLabel(page);
    m_lfile->setObjectName(QStringLiteral("LFile"));
    m_lfile->setStyleSheet(QStringLiteral("color: #404040"));
    // With an ignored horizontal policy and stretch 100, the label takes all the bar's leftover
    // width and no more.
    m_lfile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(m_lfile, 100);
    v->addLayout(bar);

    auto *tit = new QWidget(page);
    tit->setObjectName(QStringLiteral("Tit"));
    tit->setAutoFillBackground(true);
    QPalette pal = tit->palette();
    pal.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    tit->setPalette(pal);
    auto *tv = new QVBoxLayout(tit);
    tv->setContentsMargins(6, 2, 6, 4);
    tv->setSpacing(1);
    // The title label works as a button: eventFilter opens the title block window on a click.
    m_ltit = new QLabel(QStringLiteral("标题：项目管理-工作任务列表"), tit);
    m_ltit->setObjectName(QStringLiteral("LTit"));
    m_ltit->setAlignment(Qt::AlignCenter);
    QFont big = m_ltit->font();
    // The title is 1.5 times the default size, in bold.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    m_ltit->setFont(big);
    m_ltit->setCursor(Qt::PointingHandCursor);
    m_ltit->setToolTip(QStringLiteral("单击修改任务表属性"));
    m_ltit->installEventFilter(this);
    m_lmem = new QLabel(QStringLiteral("标题：项目管理-工作任务列表"), tit);
    m_lmem->setObjectName(QStringLiteral("LMem"));
    m_lmem->setAlignment(Qt::AlignCenter);
    tv->addWidget(m_ltit);
    tv->addWidget(m_lmem);
    v->addWidget(tit);

    m_split = new QSplitter(Qt::Horizontal, page);
    m_split->setObjectName(QStringLiteral("SplitBar"));
    m_split->setHandleWidth(3);
    m_msf[0] = new mosvel::RecordGrid(m_split);
    m_msf[0]->setObjectName(QStringLiteral("MSF0"));
    // Row height from kRowTwips; rebuildChart gives the chart the same height.
    m_msf[0]->verticalHeader()->setDefaultSectionSize(mosvel::TwipsToPixels(kRowTwips));
    // As the chart's: both show the same number of rows.
    m_msf[0]->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_mtf = new GanttView(m_split);
    m_mtf->setObjectName(QStringLiteral("MTF0"));
    m_split->addWidget(m_msf[0]);
    m_split->addWidget(m_mtf);
    // Extra width goes to the chart while the task grid keeps its size.
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setChildrenCollapsible(false);
    v->addWidget(m_split, 1);
    // The chart repaints when the bar moves, so its columns match the new width.
    connect(m_split, &QSplitter::splitterMoved, this, [this] { m_mtf->viewport()->update(); });

    // The two grids scroll together, row for row.
    connect(m_msf[0]->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        // Editors are placed over fixed cell positions, so any scroll closes them.
        closeEditors();
        // This guard, and the one in the topRowChanged handler, stop the two scroll links from
        // echoing each other without end.
        if (m_mtf->TopRow() != v)
            m_mtf->setTopRow(v);
        alignChartRows();
    });
    // The chart scrolls exactly as far as the task grid, so that at the end
    // of a long list its rows still stand beside their tasks.
    connect(m_msf[0]->verticalScrollBar(), &QScrollBar::rangeChanged, m_mtf,
            [this](int, int max) {
                // Keeps the chart from scrolling past the grid's maximum top row.
                m_mtf->setTopRowLimit(max);
                alignChartRows();
            });
    // The other direction: scrolling the chart moves the task grid.
    connect(m_mtf, &GanttView::topRowChanged, this, [this](int v) {
        if (m_msf[0]->verticalScrollBar()->value() != v)
            m_msf[0]->verticalScrollBar()->setValue(v);
    });
    // A horizontal scroll would leave an open editor over the wrong cell.
    connect(m_msf[0]->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { closeEditors(); });
    connect(m_msf[0], &mosvel::RecordGrid::DblClick, this, &ProjectWindow::MSF_DblClick);
    connect(m_msf[0], &mosvel::RecordGrid::RowColChange, this, [this] {
        // The chart turns to the current task's first day.
        const int r = m_msf[0]->Row() - m_msf[0]->FixedRows();
        const QDate s = DateFromCell(m_sheet.cell(r, QStringLiteral("SDAT")));
        // columnOf gives a negative column when the start date is invalid or outside the chart;
        // the chart then stays where it is.
        const int c = m_mtf->chart().columnOf(s);
        if (c >= 0)
            m_mtf->setLeftCol(c);
    });

    // The cell editors, laid over the cell being edited.
    m_tt = new QLineEdit(m_msf[0]);
    m_tt->setObjectName(QStringLiteral("TT"));
    m_vs = new QSpinBox(m_msf[0]);
    m_vs->setObjectName(QStringLiteral("VS"));
    m_dtp = new CellDateEdit(m_msf[0]);
    m_dtp->setObjectName(QStringLiteral("DTP"));
    m_dtp->setCalendarPopup(true);
    m_dtp->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // No date before 1900 can be picked or typed.
    m_dtp->setMinimumDate(QDate(1900, 1, 1));
    m_tt->hide();
    m_vs->hide();
    m_dtp->hide();
    connect(m_tt, &QLineEdit::textChanged, this, [this](const QString &text) {
        // A TAB (pasted from a table) becomes a blank: in a cell it would
        // read as the end of the outline number and hide what stands before it.
        if (text.contains(QLatin1Char('\t'))) {
            // The cursor is kept in place. setText calls this handler again with no TAB, and that
            // call updates the sheet, so this one returns to avoid writing twice.
            const int at = m_tt->cursorPosition();
            m_tt->setText(QString(text).replace(QLatin1Char('\t'), QLatin1Char(' ')));
            m_tt->setCursorPosition(at);
            return;
        }
        // Each keystroke goes into the sheet at once, so the grid shows it as it is typed.
        const int r = editRowTask();
        const TaskSheet before = m_sheet;
        m_sheet.setCell(r, m_editCol, text);
        // For a title, only this row is renumbered, rebuilding its outline number and indent
        // around the typed text.
        if (editField() == QLatin1String("Tit"))
            m_sheet.RenumberOutline(r, r, m_chk->isChecked());
        editedRows(before);
    });
    // A duration is stored as a plain number and moves the dates. A status is stored as a
    // percentage and leaves the dates alone.
    connect(m_vs, &QSpinBox::valueChanged, this, [this](int value) {
        if (editField() == QLatin1String("DNum"))
            applyEditorValue(QString::number(value), true);
        else
            applyEditorValue(QString::number(value) + QLatin1Char('%'), false);
    });
    connect(m_dtp, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        // Each change writes the date and recalculates the dates that depend on it, starting again
        // from the rows as they were when the editor opened.
        applyEditorValue(DateCellText(d), true);
        // The editor shows what the rules made of a pick (an end before the
        // start is the start); not while a date is typed, where the next
        // key goes on from what the user typed so far.
        const QDate held = DateFromCell(m_sheet.cell(editRowTask(), m_editCol));
        // Reset only when the rules kept a different date. For example, an end picked three days
        // before the start is stored as the start, and the editor jumps there. The blocker stops
        // that reset from being applied again as a new edit.
        if (held.isValid() && held != d && !static_cast<CellDateEdit *>(m_dtp)->typing()) {
            const QSignalBlocker block(m_dtp);
            m_dtp->setDate(held);
        }
    });
}

void ProjectWindow::buildPage1(QWidget *page)
{
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    auto *bar = new QHBoxLayout;
    auto *refresh = new ZButton(page);
    refresh->setObjectName(QStringLiteral("Com20"));
    refresh->setCaption(QStringLiteral("刷 新"));
    // Widths are given in twips and converted, as on the first page.
    refresh->setFixedSize(mosvel::TwipsToPixels(735), mosvel::TwipsToPixels(320) + 2);
    connect(refresh, &ZButton::MouseDown, this,
            [this](int, int, int, int) { QTimer::singleShot(10, this, [this] { Com_Click(20); }); });
    bar->addWidget(refresh);
    bar->addSpacing(mosvel::TwipsToPixels(2300));
    bar->addWidget(new QLabel(QStringLiteral("日期范围："), page));
    // Two pickers, DP0 and DP1, for the start and end of the counted range, both starting at
    // today.
    for (int i = 0; i < 2; ++i) {
        m_dp[size_t(i)] = new QDateEdit(page);
        m_dp[size_t(i)]->setObjectName(QStringLiteral("DP%1").arg(i));
        m_dp[size_t(i)]->setCalendarPopup(true);
        m_dp[size_t(i)]->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        m_dp[size_t(i)]->setDate(today());
        bar->addWidget(m_dp[size_t(i)]);
        if (i == 0)
            bar->addWidget(new QLabel(QStringLiteral("至"), page));
    }
    bar->addStretch(1);
    v->addLayout(bar);
    auto *split = new QSplitter(Qt::Horizontal, page);
    m_msf[1] = new mosvel::RecordGrid(split);
    m_msf[1]->setObjectName(QStringLiteral("MSF1"));
    // Six columns and only the header row until a refresh fills in people.
    m_msf[1]->setCols(6);
    m_msf[1]->setRows(1);
    m_msf[1]->setFixedRows(1);
    m_msf[1]->setFixedCols(0);
    const QStringList titles = {"序号", "姓名", "待执行", "执行中", "已完成", "所有"};
    for (int c = 0; c < 6; ++c)
        m_msf[1]->setTextMatrix(0, c, titles[c]);
    auto *right = new QWidget(split);
    auto *rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->setSpacing(0);
    // The bar chart, with two title labels laid over its top inside its own layout.
    m_pg = new StatChart(right);
    m_pg->setObjectName(QStringLiteral("Pg"));
    auto *pv = new QVBoxLayout(m_pg);
    pv->setContentsMargins(24, 8, 8, 0);
    for (int i = 0; i < 2; ++i) {
        m_gt[size_t(i)] = new QLabel(m_pg);
        m_gt[size_t(i)]->setObjectName(QStringLiteral("GT%1").arg(i));
        m_gt[size_t(i)]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // The labels let mouse events through to the chart below them.
        m_gt[size_t(i)]->setAttribute(Qt::WA_TransparentForMouseEvents);
        pv->addWidget(m_gt[size_t(i)]);
    }
    QFont f = m_gt[0]->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    m_gt[0]->setFont(f);
    pv->addStretch(1);
    rv->addWidget(m_pg);
    split->addWidget(m_msf[1]);
    split->addWidget(right);
    // The starting widths of the grid and chart, converted from twips.
    split->setSizes({mosvel::TwipsToPixels(4455), mosvel::TwipsToPixels(6375)});
    v->addWidget(split, 1);
}

void ProjectWindow::buildPage2(QWidget *page)
{
    auto *h = new QHBoxLayout(page);
    m_help = new QTextBrowser(page);
    m_help->setObjectName(QStringLiteral("THELP"));
    // The help text is fixed and is never changed after this.
    m_help->setHtml(QStringLiteral(
        "<h3>项目管理使用说明</h3>"
        "<p><b>文件</b>：“新建”从模板生成一个新的项目文件（DATA0001.Pro 起依次编号），“打开”选择已有的项目文件，"
        "“保存”写回当前文件（新建的编号文件会先询问文件名），“另存”保存为另一个文件。最近打开的文件列在文件菜单下方。</p>"
        "<p><b>任务</b>：“添 加”在最后增加一项任务，“插 入”在当前行前插入，“删 除”删除选中的行。"
        "← → 提升或降低选中任务的级别（降低后成为上一任务的子任务），↑ ↓ 上下移动选中的任务。"
        "勾选“自动编号”后任务标题前显示 1、1.1 这样的大纲编号。</p>"
        "<p><b>编辑</b>：双击单元格即可修改。工期和完成状态用微调框，日期用日期框；修改开始日期、结束日期或工期时，"
        "上级任务会自动扩展以包含子任务，子任务也会限制在上级任务的时间范围内。</p>"
        "<p><b>进度图</b>：右侧每一列是一天，任务的起止日期按完成状态着色（未开始、进行中、已完成），"
        "红色竖线标出今天。拖动中间的分隔条可以调整两部分的宽度。</p>"
        "<p><b>统计</b>：在“工作任务分析”页选择日期范围后按“刷 新”，按执行人统计待执行、执行中和已完成的任务数，并画出柱状图。</p>"
        "<p><b>设置</b>：“外观设置”修改颜色、子任务缩进和启动时是否打开上次的项目；“字段排序”调整任务表各列的顺序；"
        "单击任务表标题可修改标题、编制人、公司、部门和日期。</p>"
        "<p><b>导出</b>：“导 出”把任务表连同进度图保存为 Excel 工作簿或 CSV 文件。</p>"));
    h->addWidget(m_help, 1);
    auto *hfrm = new QWidget(page);
    hfrm->setObjectName(QStringLiteral("HFRM"));
    auto *hv = new QVBoxLayout(hfrm);
    auto *about = new ZButton(hfrm);
    about->setObjectName(QStringLiteral("Com35"));
    about->setCaption(QStringLiteral("版权说明"));
    about->setToolTipText(QStringLiteral("打开版权说明页。"));
    about->setFixedSize(90, 28);
    connect(about, &ZButton::MouseDown, this,
            [this](int, int, int, int) { QTimer::singleShot(10, this, [this] { Com_Click(35); }); });
    hv->addWidget(about);
    hv->addStretch(1);
    h->addWidget(hfrm);
}

void ProjectWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("文件"));
    file->addAction(QStringLiteral("新建"), this, &ProjectWindow::NewProject)->setObjectName(QStringLiteral("mNew"));
    file->addAction(QStringLiteral("打开"), this, [this] { OpenProject(QString()); })
        ->setObjectName(QStringLiteral("mOpen"));
    // Save uses the open path. SaveProject turns an empty or numbered scratch name into a prompt
    // for a file name.
    file->addAction(QStringLiteral("保存"), this, [this] { SaveProject(projectPath()); })
        ->setObjectName(QStringLiteral("mSave"));
    // An empty name always makes SaveProject ask for a file name.
    file->addAction(QStringLiteral("另存"), this, [this] { SaveProject(QString()); })
        ->setObjectName(QStringLiteral("mSaveAs"));
    file->addSeparator();
    // Ten hidden recent-file slots filled by showRecentFiles; each action's text is the path it
    // opens.
    for (int i = 0; i < 10; ++i) {
        QAction *a = file->addAction(QString(), this, [this, i] { OpenRecent(i); });
        a->setObjectName(QStringLiteral("NearFile%1").arg(i));
        a->setVisible(false);
        m_nearFile << a;
    }
    QMenu *edit = menuBar()->addMenu(QStringLiteral("编辑"));
    const QList<QPair<QString, int>> edits = {{QStringLiteral("添加"), 0}, {QStringLiteral("插入"), 6},
                                              {QStringLiteral("删除"), 5}};
    for (const auto &e : edits)
        edit->addAction(e.first, this, [this, i = e.second] {
            m_sst->setCurrentIndex(0);
            Com_Click(i);
        });
    QMenu *tools = menuBar()->addMenu(QStringLiteral("工具"));
    // Export runs on the task page, as the toolbar button does.
    tools->addAction(QStringLiteral("导出"), this, [this] {
        m_sst->setCurrentIndex(0);
        Com_Click(8);
    });
    QMenu *set = menuBar()->addMenu(QStringLiteral("设置"));
    set->addAction(QStringLiteral("外观设置"), this, [this] { ShowAppearanceWindow(this); });
    set->addAction(QStringLiteral("字段排序"), this, [this] { ShowColumnOrderWindow(this); });
    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助"));
    help->addAction(QStringLiteral("版权说明"), this, [this] { Com_Click(35); });
}

// The path label is the one record of which file is open: setFile writes it, and an empty label
// means no project.
QString ProjectWindow::projectPath() const { return m_lfile->text(); }

bool ProjectWindow::noProject() const { return m_lfile->text().isEmpty(); }

// The task grid's width in twips; value(0) gives 0 if the splitter reports no sizes.
int ProjectWindow::splitBarLeft() const
{
    const QList<int> sizes = m_split->sizes();
    return mosvel::PixelsToTwips(sizes.value(0));
}

void ProjectWindow::setSplitBarLeft(int twips)
{
    // Takes the larger of the splitter's width and the window's width less 20, so a usable total
    // exists even before layout gives the splitter its width.
    const int total = std::max(m_split->width(), width() - 20);
    // The grid gets at least 40 px and leaves at least 40 px for the chart. For example, with a
    // total of 800 px and a stored width that converts to 900 px, the grid gets 760 and the chart
    // 40.
    const int left = std::clamp(mosvel::TwipsToPixels(twips), 40, std::max(40, total - 40));
    m_split->setSizes({left, std::max(40, total - left)});
}

void ProjectWindow::Form_Load(const QString &commandLineFile)
{
    // A settings file that cannot be used is named; the planner goes on
    // with its default settings.
    if (QString problem; !EnsureSettingsFile(&problem) && !problem.isEmpty())
        mosvel::MsgBox(QStringLiteral("设置文件PAR.DAT无法使用，本次运行使用默认设置：\n") + problem, mosvel::MsgButtons::Ok,
                       mosvel::MsgIcon::Warning);
    // Settings are loaded before the sheet is built from their column fields and titles.
    LoadSettings();
    m_sheet = TaskSheet(Settings().ColumnFields, Settings().ColumnTitles);
    m_sheet.tabSpaces = Settings().TabSpaces;
    // The split width kept in the parameters at the last close; an empty value means 6495 twips.
    const QString split = ReadParam(QStringLiteral("SplitBarLeft"), true);
    setSplitBarLeft(split.isEmpty() ? 6495 : LeadingNumber(split));
    showSheet();
    m_sst->setCurrentIndex(0);
    // Resets the statistics date pickers to today.
    SST_Click();
    const QStringList recent = RecentFiles();
    showRecentFiles(recent);
    // A file named on the command line wins. Otherwise the most recent file opens only with
    // AutoOpen set and when that file still exists.
    if (!commandLineFile.isEmpty()) {
        OpenProject(QFileInfo(commandLineFile).absoluteFilePath());
    } else if (Settings().AutoOpen && !recent.isEmpty() && QFile::exists(recent.first())) {
        OpenProject(recent.first());
    }
    // Where the user left it, as the other tools.
    mosvel::RestoreWindowPlacement(this, kPlacementName);
}

void ProjectWindow::SST_Click()
{
    // Every tab switch clears the pickers' limits and sets them to today.
    for (QDateEdit *d : m_dp) {
        d->clearMinimumDate();
        d->clearMaximumDate();
        d->setDate(today());
    }
    // Only the statistics tab with tasks goes on to narrow the range.
    if (m_sst->currentIndex() != 1 || m_sheet.count() == 0)
        return;
    // Sentinels. If no task has a valid start or end, first stays after last, and the pickers keep
    // today with no limits.
    QDate first(2100, 1, 1), last(1900, 1, 1);
    for (int r = 0; r < m_sheet.count(); ++r) {
        const QDate s = DateFromCell(m_sheet.cell(r, QStringLiteral("SDAT")));
        const QDate e = DateFromCell(m_sheet.cell(r, QStringLiteral("EDAT")));
        if (s.isValid() && s < first)
            first = s;
        if (e.isValid() && e > last)
            last = e;
    }
    // A sheet with only start dates or only end dates also stops here.
    if (first > last)
        return;
    for (QDateEdit *d : m_dp)
        d->setDateRange(first, last);
    // For example, tasks spanning from the earliest start to the latest end open the pickers at
    // exactly that span.
    m_dp[0]->setDate(first);
    m_dp[1]->setDate(last);
}

void ProjectWindow::Com_Click(int index)
{
    // Index 30 and above needs no project: the about page (35) opens without one, while refresh
    // (20) and every task action need one.
    if (index < 30 && noProject()) {
        // Adding a task is what a new user tries first: say how to begin.
        mosvel::MsgBox(index == 0 || index == 6 ? kNoProjectToAddTo : kNoProject, mosvel::MsgButtons::Ok,
                       mosvel::MsgIcon::Information);
        return;
    }
    mosvel::RecordGrid *g = m_msf[0];
    const int fixed = g->FixedRows();
    // Sheet rows of the current cell and of the selection's end; negative when the cursor is on a
    // header row.
    const int row = g->Row() - fixed, rowSel = g->RowSel() - fixed;
    const bool numbering = m_chk->isChecked();
    // The snapshot that editedRows compares against in the level and move cases.
    const TaskSheet before = m_sheet;
    // Editors close before rows change, since an open editor's row and column would otherwise
    // point at another task.
    closeEditors();
    switch (index) {
    case 0:
    case 6: {
        // 插入 on a header row puts the task at the top.
        const int r = m_sheet.AddTaskRow(index == 0 || m_sheet.count() == 0 ? -1 : std::max(row, 0), today());
        // The new task and the ones below it read as the saved project will:
        // numbered and indented at once.
        m_sheet.RenumberOutline(r, -1, numbering);
        // showSheet, not editedRows: it resizes the grid to the new row count, while editedRows
        // only rewrites existing rows.
        m_modified = true;
        showSheet();
        // The new task's title cell is selected, ready for a double click.
        selectTasks(r, r, m_sheet.FindColumn(QStringLiteral("Tit")));
        break;
    }
    case 1:
    case 2:
        // Promote and demote act on the selected block and renumber as the check box says.
        if (index == 1)
            m_sheet.PromoteTasks(row, rowSel, numbering);
        else
            m_sheet.DemoteTasks(row, rowSel, numbering);
        editedRows(before);
        break;
    case 3:
    case 4: {
        int first = 0, last = 0;
        // first and last receive the block's new rows. When no move is reported, nothing is
        // redrawn or reselected.
        const bool moved = index == 3 ? m_sheet.MoveTasksUp(row, rowSel, numbering, &first, &last)
                                      : m_sheet.MoveTasksDown(row, rowSel, numbering, &first, &last);
        if (moved) {
            editedRows(before);
            // The chart's rows follow the new task order.
            rebuildChart();
            selectTasks(first, last);
        }
        break;
    }
    case 5: {
        if (m_sheet.count() == 0)
            return;
        // The selection can run either way; its two ends are put in order.
        const int first = std::min(row, rowSel), last = std::max(row, rowSel);
        if (first < 0)
            return;
        // The grid's own deletion asks, and shows its progress above 100
        // rows; the grid names no table, so the file changes only on save.
        mosvel::RecordGrid *g = m_msf[0];
        const int col = g->Col();
        // The grid removes its rows first and can be cancelled at its prompt; the sheet follows
        // only after that, so a cancel leaves both as they were.
        if (!mosvel::DeleteGridRows(g, first + g->FixedRows(), last + g->FixedRows(), true, QString(), true))
            return;
        m_sheet.DeleteRows(first, last);
        // Rows from the first deleted one on take new outline numbers.
        m_sheet.RenumberOutline(first, -1, numbering);
        m_modified = true;
        showSheet();
        // The current cell stays where the deleted block began.
        if (m_sheet.count() > 0) {
            // For example, deleting sheet rows 3 to 5 of 6 leaves 3 rows, and the cursor goes to
            // row 2.
            g->setRow(g->FixedRows() + std::min(first, m_sheet.count() - 1));
            g->setCol(col);
        }
        break;
    }
    case 8:
        Export();
        break;
    case 20:
        RefreshStatistics();
        break;
    case 35:
        // The about page opens under the tool's name and version.
        mosvel::hub::Rightform::showAbout(mosvel::hub::Rightform::Kind::Tool, QStringLiteral("MosvelProjects"),
                                          QStringLiteral("2.00"));
        break;
    default:
        break;
    }
}

void ProjectWindow::selectTasks(int first, int last, int col)
{
    mosvel::RecordGrid *g = m_msf[0];
    const int fixed = g->FixedRows();
    // A range outside the sheet selects nothing.
    if (first < 0 || last >= m_sheet.count())
        return;
    // With no column given, the whole row is selected, from the first unfixed column to the last.
    g->setRow(first + fixed);
    g->setCol(col >= 0 ? col : g->FixedCols());
    g->setRowSel(last + fixed);
    g->setColSel(col >= 0 ? col : g->Cols() - 1);
}

void ProjectWindow::showSheet(bool fitColumns)
{
    mosvel::RecordGrid *g = m_msf[0];
    // The headers are rebuilt only when the column count, the two fixed header rows, or the field
    // names in row 0 no longer match the sheet.
    const bool reshaped = g->Cols() != m_sheet.fields.size() || g->FixedRows() != 2
                          || [&] {
                                 for (int c = 0; c < m_sheet.fields.size(); ++c)
                                     if (g->TextMatrix(0, c) != m_sheet.fields[c])
                                         return true;
                                 return false;
                             }();
    // The scroll position is kept across the refill and set back after it.
    const int top = g->verticalScrollBar()->value();
    if (reshaped)
        mosvel::SetGridHeaders(g, m_sheet.fields, m_sheet.titles);
    const int oldRows = g->Rows();
    // The grid is sized to the headers plus one row per task, then every cell is rewritten inside
    // a bulk update.
    g->setRows(g->FixedRows() + m_sheet.count());
    g->beginBulkUpdate();
    for (int r = 0; r < m_sheet.count(); ++r)
        for (int c = 0; c < m_sheet.fields.size(); ++c)
            g->setTextMatrix(r + g->FixedRows(), c, shownText(m_sheet.cell(r, c)));
    g->endBulkUpdate();
    // Only rows added since the last fill get their height set.
    for (int r = std::max(oldRows, g->FixedRows()); r < g->Rows(); ++r)
        g->setRowHeight(r, kRowTwips);
    // Edits of a long list keep the widths (fitting costs a pass over every
    // row); a project that opens is always fitted to its own texts.
    if (fitColumns || reshaped || m_sheet.count() < 200)
        mosvel::AutoFormatGrid(this, g, 1);
    // The level, parent and record number travel with the rows but are not shown.
    for (int c = 0; c < g->FixedCols() - 1; ++c)
        g->setColWidth(c, 0);
    // Set back after the refill; the scroll bar clamps it if the list got shorter.
    g->verticalScrollBar()->setValue(top);
    // The chart is rebuilt from the sheet on every full refill.
    rebuildChart();
}

// Only cells whose displayed text differs are set, which keeps updates on each keystroke cheap.
void ProjectWindow::writeRow(int row)
{
    mosvel::RecordGrid *g = m_msf[0];
    for (int c = 0; c < m_sheet.fields.size(); ++c) {
        const QString text = shownText(m_sheet.cell(row, c));
        if (g->TextMatrix(row + g->FixedRows(), c) != text)
            g->setTextMatrix(row + g->FixedRows(), c, text);
    }
}

// Rows past the snapshot's end, or rows that differ from it, are rewritten and mark the project
// modified. A sheet that has not changed leaves m_modified as it was.
void ProjectWindow::editedRows(const TaskSheet &before)
{
    for (int r = 0; r < m_sheet.count(); ++r)
        if (r >= before.count() || before.rows[r] != m_sheet.rows[r]) {
            writeRow(r);
            m_modified = true;
        }
}

// Before each value is applied, the rows go back to the snapshot taken when the editor opened
// (when the row count still matches). So spinning a duration up and back down recalculates from
// the original dates each time instead of piling up changes.
void ProjectWindow::applyEditorValue(const QString &text, bool recalcDates)
{
    const int r = editRowTask();
    const TaskSheet before = m_sheet;
    if (m_editBase && m_editBase->size() == m_sheet.rows.size())
        m_sheet.rows = *m_editBase;
    m_sheet.setCell(r, m_editCol, text);
    // Recalculation starts from the edited field on the edited task.
    if (recalcDates)
        m_sheet.RecalcTaskDates(r, editField());
    editedRows(before);
    // Typed back to what it was, the project is as unchanged as it was.
    if (m_editBase && m_sheet.rows == *m_editBase)
        m_modified = m_editBaseModified;
}

// Row and header heights are matched to the task grid, so chart rows stand beside their tasks.
void ProjectWindow::rebuildChart()
{
    m_mtf->setRowHeight(mosvel::TwipsToPixels(kRowTwips));
    m_mtf->setHeaderHeight(std::max(1, m_msf[0]->horizontalHeader()->sizeHint().height()));
    // The day drawn is recorded for checkToday.
    m_shownToday = today();
    m_mtf->setToday(m_shownToday);
    m_mtf->setChart(FillGanttGrid(m_sheet, Settings().colours, m_shownToday));
    // Starts at the grid's current top row.
    m_mtf->setTopRow(m_msf[0]->verticalScrollBar()->value());
    alignChartRows();
}

void ProjectWindow::alignChartRows()
{
    // The grid has already placed its rows for the new position.
    const int top = m_msf[0]->verticalScrollBar()->value();
    // The pixel offset of the top row within the grid's viewport. It lets the chart show a partly
    // scrolled row the same way; 0 when the top is past the sheet.
    m_mtf->setRowShift(top < m_sheet.count() ? m_msf[0]->rowViewportPosition(top) : 0);
}

void ProjectWindow::checkToday()
{
    // Rebuilds only when the date has changed since the last draw.
    if (today() != m_shownToday)
        rebuildChart();
}

// value() gives an empty field name when m_editCol is out of range, so no field comparison
// matches.
QString ProjectWindow::editField() const { return m_sheet.fields.value(m_editCol); }

void ProjectWindow::closeEditors()
{
    // Whether any editor was showing; only then is the chart rebuilt.
    const bool open = !m_tt->isHidden() || !m_vs->isHidden() || !m_dtp->isHidden();
    // Dropping the snapshot stops applyEditorValue from restoring rows after the editor closes.
    m_editBase.reset();
    m_tt->hide();
    m_vs->hide();
    m_dtp->hide();
    // However the editor closes (focus, scroll, a button), the chart shows
    // what was edited.
    if (open)
        rebuildChart();
}

void ProjectWindow::MSF_DblClick()
{
    mosvel::RecordGrid *g = m_msf[0];
    // Row and column are kept for editRowTask and editField while the editor is open.
    m_editRow = g->Row();
    m_editCol = g->Col();
    m_editBase.reset();
    // A header row, or a row past the sheet, opens no editor.
    if (m_editRow < g->FixedRows() || editRowTask() >= m_sheet.count()) {
        closeEditors();
        return;
    }
    int x = 0, y = 0;
    // The cell's grid position is converted to widget coordinates for the overlay.
    mosvel::CellPosition(g, m_editRow, m_editCol, x, y);
    const QPoint at = g->gridPointToWidget(x, y);
    const int w = mosvel::TwipsToPixels(g->ColWidth(m_editCol));
    const int h = mosvel::TwipsToPixels(g->RowHeight(m_editRow));
    const QString field = editField();
    const QString text = m_sheet.cell(editRowTask(), m_editCol);
    // Text fields get the line edit and number fields the spin box, dates the date edit; any other
    // column opens nothing.
    if (field == QLatin1String("Tit") || field == QLatin1String("Exc") || field == QLatin1String("Res")
        || field == QLatin1String("Mem")) {
        m_tt->setGeometry(at.x(), at.y(), w + 1, h);
        m_tt->show();
        m_tt->setFocus();
        // Opening writes the bare text back, as typing would.
        m_tt->setText(TaskSheet::BareTitle(text));
    } else if (field == QLatin1String("DNum") || field == QLatin1String("Stu")) {
        const bool days = field == QLatin1String("DNum");
        // Blocked so that setting the range and value writes nothing into the sheet.
        const QSignalBlocker block(m_vs);
        // Durations run from 1 to 3600 in steps of 1; status runs from 0 to 100 in steps of 10.
        m_vs->setRange(days ? 1 : 0, days ? 3600 : 100);
        m_vs->setSingleStep(days ? 1 : 10);
        bool ok = false;
        // A cell such as "50%" gives 50. A value that is not a number, or out of range, leaves the
        // box at whatever it holds after setRange.
        const int v = LeadingNumber(text, &ok);
        if (ok && v >= m_vs->minimum() && v <= m_vs->maximum())
            m_vs->setValue(v);
        // The rows and modified flag as they were, for applyEditorValue's restore and for its
        // typed-back check.
        m_editBase = m_sheet.rows;
        m_editBaseModified = m_modified;
        const int vw = std::max(56, w);
        // Right-aligned to the cell and at least 56 px wide, so over a narrow cell it reaches to
        // the left.
        m_vs->setGeometry(at.x() + w - vw + 1, at.y(), vw, h);
        m_vs->show();
        m_vs->setFocus();
    } else if (field == QLatin1String("SDAT") || field == QLatin1String("EDAT")) {
        // Blocked so that placing the starting date writes nothing.
        const QSignalBlocker block(m_dtp);
        m_editBase = m_sheet.rows;
        m_editBaseModified = m_modified;
        const QDate d = DateFromCell(text);
        // An invalid date leaves the editor at its previous date.
        if (d.isValid())
            m_dtp->setDate(d);
        // Wide enough for the whole date beside its drop-down button.
        m_dtp->setGeometry(at.x(), at.y(), std::max({w, mosvel::TwipsToPixels(1335), m_dtp->sizeHint().width()}), h);
        m_dtp->show();
        m_dtp->setFocus();
    }
}

void ProjectWindow::showTitleBlock()
{
    // The title and its second line come from the shared title block.
    m_ltit->setText(CurrentTitleBlock().Title);
    m_lmem->setText(TitleBlockSecondLine(CurrentTitleBlock()));
}

void ProjectWindow::setFile(const QString &path)
{
    // Label, tool tip and window file path all take the same path; an empty path means no project.
    m_lfile->setText(path);
    m_lfile->setToolTip(path);
    setWindowFilePath(path);
    // A non-empty path moves to the head of the recent list, and the menu is redrawn.
    if (!path.isEmpty())
        showRecentFiles(AddRecentFile(path));
}

void ProjectWindow::showRecentFiles(const QStringList &list)
{
    // An empty list leaves the menu as it is.
    if (list.isEmpty())
        return;
    for (int i = 0; i < m_nearFile.size(); ++i) {
        // Slots beyond the list are hidden; the others show a path each.
        m_nearFile[i]->setVisible(i < list.size());
        if (i < list.size())
            m_nearFile[i]->setText(list[i]);
    }
}

bool ProjectWindow::askToSave()
{
    // Asks only when there are changes and a project is open. Saving goes through SaveProject on
    // the open path, and the answer decides whether the caller goes on.
    return mosvel::MayCloseEditor(m_modified && !noProject(), QStringLiteral("当前项目已经修改，是否保存？"),
                                  [this] { return SaveProject(projectPath()); });
}

bool ProjectWindow::OpenProject(QString path)
{
    // Unsaved changes are dealt with before a file is chosen.
    if (!askToSave())
        return false;
    if (path.isEmpty())
        path = mosvel::AskOpenFileName(m_comm, kProjectOpenFilter);
    if (path.isEmpty())
        return false;
    // The whole file is read before anything of the open project changes: a
    // file whose tasks cannot all be read is refused with one clear message,
    // never shown as an empty project that the next save would write over.
    ProjectValues v = m_values;
    // v starts as a copy of the current values and title block; ReadProjectFile fills it from the
    // file. On failure it is dropped along with loaded.
    v.title = CurrentTitleBlock();
    TaskSheet loaded;
    if (!ReadProjectFile(path, Settings().ColumnFields, Settings().ColumnTitles, Settings().TabSpaces, &loaded, &v)) {
        // The connection opened for the refused file is closed, unless it is the open project's
        // own file, which must keep its connection.
        if (QFileInfo(path) != QFileInfo(projectPath()))
            platform::sql::closeConnection(path);
        mosvel::MsgBox(QStringLiteral("文件打开错误：“") + path + QStringLiteral("”不是可以打开的项目文件！"),
                       mosvel::MsgButtons::Ok, mosvel::MsgIcon::Critical);
        return false;
    }
    closeEditors();
    // The previous project's connection is closed only when a different file is opened.
    if (!projectPath().isEmpty() && QFileInfo(projectPath()) != QFileInfo(path))
        platform::sql::closeConnection(projectPath());
    SetCurrentDbPath(path);
    // The file's state right after opening, which mayWriteOver compares against before a save.
    m_loadedState = ReadProjectFileState(path);
    m_sheet = std::move(loaded);
    m_values = v;
    // setChecked does not emit clicked, so the loaded numbering is not redone.
    m_chk->setChecked(v.autoNumber);
    if (v.hasSplitBarLeft)
        setSplitBarLeft(v.splitBarLeft);
    CurrentTitleBlock() = v.title;
    showTitleBlock();
    showSheet(true);
    // Cleared after showSheet, since a freshly loaded project has no edits.
    m_modified = false;
    setFile(path);
    SST_Click();
    // The level warning comes after the project is shown.
    if (!v.levelFixedRows.isEmpty())
        mosvel::MsgBox(LevelFixedMessage(v.levelFixedRows), mosvel::MsgButtons::Ok, mosvel::MsgIcon::Warning);
    return true;
}

void ProjectWindow::OpenRecent(int index)
{
    // An index with no slot gives an empty path, which fails the exists check and shows the
    // message.
    const QString p = m_nearFile.value(index) ? m_nearFile[index]->text() : QString();
    if (!QFile::exists(p)) {
        mosvel::MsgBox(QStringLiteral("文件打开错误：“") + p + QStringLiteral("”可能已经被删除或移走！"),
                       mosvel::MsgButtons::Ok, mosvel::MsgIcon::Critical);
        return;
    }
    OpenProject(p);
}

void ProjectWindow::NewProject()
{
    // Unsaved changes are dealt with before a numbered file is picked.
    if (!askToSave())
        return;
    QString path, error;
    if (!MakeNewProjectFile(projectPath(), &path, &error)) {
        // The error "open" means the file chosen for reuse is the open project.
        mosvel::MsgBox(error == QLatin1String("open")
                           ? QStringLiteral("所有编号的项目文件都已使用，最旧的一个正在打开，请先保存或关闭后再新建！")
                           : QStringLiteral("无法新建项目文件，请检查数据文件夹是否可写！"),
                       mosvel::MsgButtons::Ok, mosvel::MsgIcon::Critical);
        return;
    }
    // Cleared so that OpenProject does not ask again about the project just dealt with.
    m_modified = false;
    if (!OpenProject(path))
        return;
    // A new project starts with a fresh title block dated today.
    ResetTitleBlock(today());
    showTitleBlock();
}

bool ProjectWindow::SaveProject(QString name)
{
    // Refuses a save that starts while the progress window of another save is still running.
    if (m_saving)
        return false;
    closeEditors();
    // A numbered scratch name counts as no name, so the user is asked for one.
    if (IsScratchName(name))
        name.clear();
    const QString working = projectPath();
    if (name.isEmpty()) {
        name = AskSaveFileName(m_comm);
        if (name.isEmpty() || !mosvel::AcceptableToSave(name))
            return false;
        // An existing file other than the working one is replaced only after confirmation and an
        // AcceptableToReplace check. Saving under the working file's own name needs neither.
        if (QFile::exists(name) && QFileInfo(name) != QFileInfo(working)
            && (mosvel::AskBeforeOverwrite(QStringLiteral("文件：“") + name + QStringLiteral("”已存在，是否覆盖？"))
                    != mosvel::MsgResult::Yes
                || !mosvel::AcceptableToReplace(name)))
            return false;
    }
    // Checked before anything is written, so a refusal leaves every file untouched.
    if (!mayWriteOver(working))
        return false;
    ProjectValues v = m_values;
    v.autoNumber = m_chk->isChecked();
    // The numbering, split width and title block are taken from the window at save time.
    v.splitBarLeft = splitBarLeft();
    v.title = CurrentTitleBlock();
    QString error;
    // The progress window lets events run: the rows written are a copy the
    // window's edits cannot reach, and a second save meanwhile is refused.
    const TaskSheet saved = m_sheet;
    m_saving = true;
    mosvel::ShowProgress(QStringLiteral("正在保存任务表..."), saved.count(), 0);
    bool workingWritten = false;
    const bool ok = SaveProjectFile(working, name, saved, v, &error,
                                    [] { mosvel::StepProgress(1, QStringLiteral("pages")); }, &workingWritten);
    mosvel::CloseProgress();
    m_saving = false;
    // The working file was written even if the copy failed, so its values and state now match what
    // was saved.
    if (workingWritten) {
        m_values = v;
        // An edit made while the rows were written is still unsaved.
        m_modified = m_sheet.rows != saved.rows;
        // What this save wrote is no other program's change.
        m_loadedState = ReadProjectFileState(working);
    }
    if (!ok && workingWritten) {
        // Saved in place; only the copy under the new name failed, and the
        // project stays the one it was.
        mosvel::MsgBox(QStringLiteral("项目已保存到“") + working + QStringLiteral("”，但未能另存为“") + name
                           + QStringLiteral("”。请检查目标文件夹是否存在、是否可以写入，以及磁盘空间是否足够。"),
                       mosvel::MsgButtons::Ok, mosvel::MsgIcon::Critical);
        return false;
    }
    if (!ok) {
        mosvel::MsgBox(QStringLiteral("项目文件保存出错，原有文件保持不变！"), mosvel::MsgButtons::Ok,
                       mosvel::MsgIcon::Critical);
        return false;
    }
    m_values = v;
    m_modified = m_sheet.rows != saved.rows;
    // The new name becomes the open project only when the whole save succeeded and names a
    // different file.
    if (!name.isEmpty() && QFileInfo(name) != QFileInfo(working)) {
        SetCurrentDbPath(name);
        setFile(name);
    }
    // The state of whichever file is open now, recorded for the next mayWriteOver.
    m_loadedState = ReadProjectFileState(projectPath());
    return true;
}

bool ProjectWindow::mayWriteOver(const QString &working)
{
    // With no working file there is nothing on disk to protect.
    if (working.isEmpty() || !QFile::exists(working))
        return true;
    const ProjectFileState now = ReadProjectFileState(working);
    // The same identity and stamp mean nothing else has saved the file since it was loaded here.
    if (now == m_loadedState)
        return true;
    // Another copy of the planner saved the file, or another file was put in
    // its place, since it was loaded here: its work is not erased unasked.
    if (mosvel::AskBeforeOverwrite(QStringLiteral("项目文件：“") + working
                                   + QStringLiteral("”在打开后已被其他程序修改，保存将覆盖这些修改，是否继续保存？"))
        != mosvel::MsgResult::Yes)
        return false;
    // A file put in its place is written, not the one this process still holds.
    if (now.identity != m_loadedState.identity)
        platform::sql::closeConnection(working);
    return true;
}

void ProjectWindow::RefreshStatistics()
{
    // Counts each person's tasks within the picked range, in the order CountTasks gives.
    const QList<PersonTasks> people = CountTasks(m_sheet, m_dp[0]->date(), m_dp[1]->date());
    mosvel::RecordGrid *g = m_msf[1];
    // One header row plus one row per person.
    g->setRows(1 + people.size());
    g->setColAlignment(0, mosvel::flexAlignCenterCenter);
    const QStringList titles = {"序号", "姓名", "待执行", "执行中", "已完成", "所有▽"};
    for (int c = 0; c < 6; ++c)
        g->setTextMatrix(0, c, titles[c]);
    for (int i = 0; i < people.size(); ++i) {
        const PersonTasks &p = people[i];
        const QStringList cells = {QString::number(i + 1), p.name, QString::number(p.pending),
                                   QString::number(p.running), QString::number(p.finished), QString::number(p.all)};
        for (int c = 0; c < 6; ++c)
            g->setTextMatrix(i + 1, c, cells[c]);
    }
    // Columns are fitted to the new texts.
    mosvel::AutoFormatGrid(this, g, 0);
    // With nobody counted, the chart and its titles keep what was last drawn.
    if (people.isEmpty())
        return;
    m_pg->draw(people, Settings().colours);
    m_gt[0]->setText(m_ltit->text() + QStringLiteral("(任务分配统计图)"));
    // The second title line adds the counted date range.
    m_gt[1]->setText(m_lmem->text() + QStringLiteral("\r\n( 日期范围：") + m_dp[0]->date().toString("yyyy-MM-dd")
                     + QStringLiteral(" 至 ") + m_dp[1]->date().toString("yyyy-MM-dd") + QStringLiteral(" )"));
}

void ProjectWindow::Export()
{
    // The project file's base name: after the last "/", before the first ".".
    QString path = projectPath();
    QString name = mosvel::CutAt(path, QStringLiteral("/"), false);
    // A path with no "/" is used whole as the name.
    if (name.isEmpty())
        name = path;
    QString rest = name;
    QString stem = mosvel::CutAt(rest, QStringLiteral("."), true);
    // A name with no dot is the stem itself. For example, ".../plan.v2.Pro" gives "plan", and the
    // export is offered as "plan.xlsx".
    if (!name.contains(QLatin1Char('.')))
        stem = name;
    ExportProject(this, stem + QStringLiteral(".xlsx"));
}

void ProjectWindow::applyAppearance(bool coloursChanged, bool indentChanged)
{
    // The sheet takes the new tab width before any renumbering.
    m_sheet.tabSpaces = Settings().TabSpaces;
    if (indentChanged && m_sheet.count() > 0) {
        const TaskSheet before = m_sheet;
        // A change of indent renumbers every row, so the titles take the new spacing.
        m_sheet.RenumberOutline(-1, -1, true);
        editedRows(before);
    }
    // New colours need the chart drawn again.
    if (coloursChanged)
        rebuildChart();
}

bool ProjectWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A mouse release on the title opens the title block window; the event still goes on to the
    // base filter.
    if (watched == m_ltit && event->type() == QEvent::MouseButtonRelease)
        ShowTitleBlockWindow(this);
    return QMainWindow::eventFilter(watched, event);
}

void ProjectWindow::closeEvent(QCloseEvent *event)
{
    // Its settings windows have gone first through the program's one close
    // path, each asking about what was typed there and not applied (an
    // applied title block then counts as a change here).
    if (!askToSave()) {
        event->ignore();
        return;
    }
    // The split width is kept for the next start only when the close goes ahead.
    WriteParam(QStringLiteral("SplitBarLeft"), QString::number(splitBarLeft()), true);
    // The window's place is saved under the shared name that Form_Load restores.
    mosvel::SaveWindowPlacement(this, kPlacementName);
    event->accept();
}

} // namespace projects
