/*
 * The bookkeeping program's main window: a navigation toolbox on the left and a stack of pages on
 * the right, where frame i sits at stack index i + 1 and index 0 is a blank page. The constructor
 * builds every widget; Form_Load then loads the saved control states, binds the book and makes
 * sure a usable book is open, and only after that do the date and radio signals refresh anything
 * (m_loaded). Navigation clicks, combo choices and date changes all end in one of the refresh
 * functions (record list, balance, monthly or composition statistics). closeEvent writes the
 * window's place, grid widths and control states back to the settings.
 */
#include "mainwindow.h"
#include "bkgrid.h"
#include "dialogs.h"
#include "financedb.h"
#include "parameterfile.h"
#include "qqbutton.h"
#include "textfuncs.h"
#include "charts.h"
#include "tools.h"
#include "versioncheck.h"

#include "common/transfer.h"
#include "bookfiles.h"
#include "common/filedialog.h"

#include "common/helpers.h"
#include "common/messages.h"
#include "common/progress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolBox>
#include <QVBoxLayout>

namespace finance {

// Group titles in toolbox order; List_ItemClick numbers them 1 to 3.
QStringList NavigationGroups()
{
    return {QStringLiteral("财务信息操作"), QStringLiteral("基础信息设定"), QStringLiteral("帮助")};
}

// Item texts of a group, numbered from 1 as List_ItemClick receives them; any group other than 1,
// 2 or 3 gives an empty list.
QStringList NavigationItems(int group)
{
    switch (group) {
    case 1: return {QStringLiteral("编辑收支信息"), QStringLiteral("资金余额统计"), QStringLiteral("收支变化图表"),
                    QStringLiteral("收支科目构成"), QStringLiteral("计算器")};
    case 2: return {QStringLiteral("账号设置"), QStringLiteral("科目设置"), QStringLiteral("人员设置"),
                    QStringLiteral("数据库设定"), QStringLiteral("设置密码")};
    case 3: return {QStringLiteral("帮助信息")};
    default: return {};
    }
}

namespace {

// Grid fields, one per column: column 0 carries the record ID (QQ3_Click reads the ID back from
// it) and column 1 has no field, being the row number.
const QStringList kRecordFields = {QStringLiteral("ID"), QString(), QStringLiteral("资金库名"), QStringLiteral("收支项目"),
                                   QStringLiteral("收支科目"), QStringLiteral("收支金额"), QStringLiteral("收支日期"),
                                   QStringLiteral("经手人"), QStringLiteral("备注")};
// Titles for the same columns in the same order: column 0 has none, column 1 is 序号.
const QStringList kRecordTitles = {QString(), QStringLiteral("序号"), QStringLiteral("资金库"), QStringLiteral("收支项目"),
                                   QStringLiteral("收支科目"), QStringLiteral("收支金额"), QStringLiteral("收支日期"),
                                   QStringLiteral("经手人"), QStringLiteral("备注")};

// A picker starts on the first day of this month for an even index and on the last day for an odd
// one, since it is given an empty text. The pickers come in from/to pairs: 0–1 monthly chart, 2–3
// record list, 4–5 balance, 6–7 composition.
QDateEdit *makePicker(QWidget *parent, int index)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(QStringLiteral("DTP5_%1").arg(index));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setDate(MF::StoredDateOrDefault(QString(), index));
    return d;
}

// Group and item are counted from 1, as in NavigationItems; group 3 uses only its first entry.
QStyle::StandardPixmap iconOf(int group, int item)
{
    static const QStyle::StandardPixmap icons[3][5] = {
        {QStyle::SP_FileDialogDetailedView, QStyle::SP_DriveHDIcon, QStyle::SP_FileDialogContentsView,
         QStyle::SP_FileDialogInfoView, QStyle::SP_ComputerIcon},
        {QStyle::SP_DirHomeIcon, QStyle::SP_FileDialogListView, QStyle::SP_DirLinkIcon, QStyle::SP_DriveFDIcon,
         QStyle::SP_MessageBoxWarning},
        {QStyle::SP_MessageBoxQuestion, QStyle::SP_MessageBoxQuestion, QStyle::SP_MessageBoxQuestion,
         QStyle::SP_MessageBoxQuestion, QStyle::SP_MessageBoxQuestion}};
    // Both numbers are turned into 0-based indexes of the table here.
    return icons[group - 1][item - 1];
}

} // namespace

// Widgets shared by several pages (pickers, combos) are made first with the window as parent, and
// the page builders later move them into their own groups.
MF::MF()
{
    setObjectName(QStringLiteral("MF"));
    setWindowTitle(QStringLiteral("MosvelFinance1.55"));
    auto *central = new QWidget(this);
    central->setAutoFillBackground(true);
    QPalette pal = central->palette();
    pal.setColor(QPalette::Window, mosvel::ColorFromBgr(0xFFE0E0));
    central->setPalette(pal);
    setCentralWidget(central);
    auto *h = new QHBoxLayout(central);
    h->setContentsMargins(4, 4, 4, 4);
    List = new QToolBox(central);
    List->setObjectName(QStringLiteral("List"));
    List->setFixedWidth(mosvel::TwipsToPixels(1335) + 30);
    h->addWidget(List);
    Pages = new QStackedWidget(central);
    // This blank page takes stack index 0, so every frame made later sits one index higher.
    Pages->addWidget(new QWidget(Pages)); // nothing shown until an item is clicked
    h->addWidget(Pages, 1);
    for (int i = 0; i < 8; ++i)
        DTP5[i] = makePicker(this, i);
    for (int i = 0; i < 7; ++i) {
        CMB[i] = new QComboBox(this);
        CMB[i]->setObjectName(QStringLiteral("CMB%1").arg(i));
        // eventFilter swallows the typed keys of every combo, so a combo can only take one of its
        // listed texts.
        CMB[i]->installEventFilter(this); // typed keys are discarded
        CMB[i]->setMinimumWidth(110);
    }
    // The fields a record-list filter can name; the date field is not among them, since the date
    // range already covers it.
    CMB[1]->addItems({QStringLiteral("资金库名"), QStringLiteral("收支项目"), QStringLiteral("收支科目"),
                      QStringLiteral("收支金额"), QStringLiteral("经手人"), QStringLiteral("备注")});
    // Comparison signs for an amount filter; they are enabled only while the field box shows 收支金额.
    CMB[6]->addItems({QStringLiteral("＝"), QStringLiteral("＞"), QStringLiteral("＜"), QStringLiteral("≥"),
                      QStringLiteral("≤")});
    QFont bold = CMB[6]->font();
    bold.setBold(true);
    CMB[6]->setFont(bold);
    CMB[5]->addItems({QStringLiteral("收入"), QStringLiteral("支出")});
    // Frames are made in index order, so frame i lands at stack index i + 1.
    for (int i = 0; i < 8; ++i)
        FRM[i] = makeFrame(i);
    buildRecordPage();
    buildHelpPage();
    buildListPage(0, 0, 1, 2, 0);
    buildListPage(2, 2, 3, 4, 5);
    buildListPage(1, 1, 10, 11, 12);
    buildBalancePage();
    buildMonthlyPage();
    buildCompositionPage();
    BuildNavigationBar();
    versionCheck = new VersionCheck(this);
    auto *testNewEdition = new QTimer(this);
    testNewEdition->setObjectName(QStringLiteral("TestNewEdition"));
    testNewEdition->setInterval(500);
    // Every 500 ms the check is asked to run; the finished signal stops the timer.
    connect(testNewEdition, &QTimer::timeout, this, [this] { versionCheck->CheckNewVersion(this, 16); });
    // The check runs once a run: with it done, nothing is left to tick for.
    connect(versionCheck, &VersionCheck::finished, testNewEdition, &QTimer::stop);
    testNewEdition->start();
}

MF::~MF() = default;

// Adds the frame to the stack and gives it a record grid, except for frame 6, the help page, which
// holds a text view instead.
QWidget *MF::makeFrame(int index)
{
    auto *f = new QWidget(Pages);
    f->setObjectName(QStringLiteral("FRM%1").arg(index));
    Pages->addWidget(f);
    if (index != 6) {
        M[index] = new mosvel::RecordGrid(f);
        M[index]->setObjectName(QStringLiteral("M%1").arg(index));
    }
    return f;
}

// One icon list per group; a click passes the group and the 1-based row to List_ItemClick.
void MF::BuildNavigationBar()
{
    const QStringList groups = NavigationGroups();
    for (int g = 1; g <= 3; ++g) {
        auto *lw = new QListWidget(List);
        lw->setObjectName(QStringLiteral("ListGroup%1").arg(g));
        lw->setViewMode(QListView::IconMode);
        lw->setFlow(QListView::TopToBottom);
        lw->setMovement(QListView::Static);
        lw->setIconSize(QSize(32, 32));
        // The list's cell width follows the toolbox width, which the constructor has already
        // fixed.
        lw->setGridSize(QSize(List->width() - 12, 62));
        lw->setWordWrap(true);
        const QStringList items = NavigationItems(g);
        for (int i = 0; i < items.size(); ++i) {
            auto *it = new QListWidgetItem(style()->standardIcon(iconOf(g, i + 1)), items[i], lw);
            it->setTextAlignment(Qt::AlignHCenter);
        }
        connect(lw, &QListWidget::itemClicked, this, [this, g, lw](QListWidgetItem *it) {
            List_ItemClick(g, lw->row(it) + 1);
        });
        ListGroup[g - 1] = lw;
        List->addItem(lw, groups[g - 1]);
    }
}

// The record page on frame 3: date range, income/expense kind, field filter, search, action
// buttons, the grid and the record count.
void MF::buildRecordPage()
{
    QWidget *f = FRM[3];
    auto *v = new QVBoxLayout(f);
    auto *top = new QHBoxLayout;
    auto *dates = new QGroupBox(QStringLiteral("日期范围"), f);
    auto *dl = new QHBoxLayout(dates);
    dl->addWidget(new QLabel(QStringLiteral("从"), dates));
    // The range pickers 2 and 3 move from the window into this group.
    DTP5[2]->setParent(dates);
    dl->addWidget(DTP5[2]);
    dl->addWidget(new QLabel(QStringLiteral("至"), dates));
    DTP5[3]->setParent(dates);
    dl->addWidget(DTP5[3]);
    top->addWidget(dates);
    auto *kinds = new QGroupBox(QStringLiteral("收支类型"), f);
    auto *kl = new QHBoxLayout(kinds);
    const QStringList kindTexts = {QStringLiteral("全部"), QStringLiteral("收入"), QStringLiteral("支出")};
    for (int i = 0; i < 3; ++i) {
        OP33[i] = new QRadioButton(kindTexts[i], kinds);
        kl->addWidget(OP33[i]);
        connect(OP33[i], &QRadioButton::toggled, this, [this](bool on) {
            // Only the button turning on refreshes, so one change of kind gives one refresh;
            // before m_loaded (the initial check below) nothing is refreshed.
            if (on && m_loaded)
                RefreshRecordList();
        });
    }
    OP33[0]->setChecked(true);
    top->addWidget(kinds);
    auto *value = new QGroupBox(QStringLiteral("指定资金库"), f);
    auto *vl = new QHBoxLayout(value);
    // Order on screen: field box, comparison sign, value box.
    for (int i : {1, 6, 2}) {
        CMB[i]->setParent(value);
        vl->addWidget(CMB[i]);
    }
    CMB[2]->setMinimumWidth(150);
    CMB[6]->setMinimumWidth(60);
    top->addWidget(value);
    top->addStretch();
    v->addLayout(top);

    auto *second = new QHBoxLayout;
    auto *search = new QGroupBox(QStringLiteral("搜 索"), f);
    auto *sl = new QHBoxLayout(search);
    SKey = new QLineEdit(search);
    SKey->setObjectName(QStringLiteral("SKey"));
    SKey->setMinimumWidth(160);
    sl->addWidget(SKey);
    QQ3[7] = new QQButton(QStringLiteral("查找下一个"), search);
    sl->addWidget(QQ3[7]);
    second->addWidget(search);
    auto *ops = new QGroupBox(QStringLiteral("操 作"), f);
    auto *ol = new QHBoxLayout(ops);
    // Pairs of button index and text; index 7 is the search button above, and index 3 gets no
    // button on this page.
    const QList<QPair<int, QString>> buttons = {{0, QStringLiteral("添加记录")}, {2, QStringLiteral("修改记录")},
                                                {1, QStringLiteral("删除记录")}, {4, QStringLiteral("转账操作")},
                                                {6, QStringLiteral("导出数据")}, {5, QStringLiteral("导入数据")}};
    for (const auto &b : buttons) {
        QQ3[b.first] = new QQButton(b.second, ops);
        QQ3[b.first]->setObjectName(QStringLiteral("QQ3_%1").arg(b.first));
        ol->addWidget(QQ3[b.first]);
    }
    second->addWidget(ops);
    second->addStretch();
    v->addLayout(second);
    // Connects only the slots that hold a button, each click going to QQ3_Click with its index.
    for (int i = 0; i < 8; ++i)
        if (QQ3[i])
            connect(QQ3[i], &QQButton::Click, this, [this, i] { QQ3_Click(i); });

    v->addWidget(M[3], 1);
    RecCount = new QLabel(QStringLiteral("总记录数："), f);
    RecCount->setObjectName(QStringLiteral("RecCount"));
    v->addWidget(RecCount);

    connect(CMB[1], &QComboBox::activated, this, [this] { CMB_Click(1); });
    connect(CMB[2], &QComboBox::activated, this, [this] { CMB_Click(2); });
    connect(CMB[6], &QComboBox::activated, this, [this] { CMB_Click(6); });
    connect(DTP5[2], &QDateEdit::dateChanged, this, [this] { DTP5_Change(2); });
    connect(DTP5[3], &QDateEdit::dateChanged, this, [this] { DTP5_Change(3); });
    connect(SKey, &QLineEdit::textChanged, this, [this] { SKey_Change(); });
    // Enter in the search box acts as "查找下一个".
    connect(SKey, &QLineEdit::returnPressed, this, [this] { QQ3_Click(7); });
    connect(M[3], &mosvel::RecordGrid::MouseDown, this, [this](int button, int, double x, double y) {
        // Only a left click sorts, by the header column under the point.
        if (button == mosvel::LeftButton)
            SortOnHeaderClick(this, M[3], x, y);
    });
    connect(M[3], &mosvel::RecordGrid::DblClick, this, [this] { QQ3_Click(2); });
    M[3]->setTag(kRecordTable);
    SetupGridColumns(M[3], kRecordFields, kRecordTitles);
}

void MF::buildHelpPage()
{
    auto *v = new QVBoxLayout(FRM[6]);
    THelp = new QPlainTextEdit(FRM[6]);
    THelp->setReadOnly(true);
    THelp->setPlainText(QStringLiteral(
        "MosvelFinance 个人收支记账\n\n"
        "一、编辑收支信息：按日期范围、收支类型和指定字段列出收支记录。收入记为正数，支出记为负数。"
        "“添加记录”“修改记录”打开记录编辑窗口；“删除记录”删除所选的行；在搜索框中输入关键词后按回车，"
        "包含关键词的记录以蓝色显示，其余记录暂时隐藏，修改关键词即恢复显示。单击列标题按该列排序。\n\n"
        "二、资金余额统计：统计所选期间内各资金库的期初金额、期末余额和资金增量，并列出收入和支出明细。\n\n"
        "三、收支变化图表、收支科目构成：按月统计收入和支出，并按科目显示收支构成。\n\n"
        "四、基础信息设定：维护资金库（账户）、收支科目和经手人员；“数据库设定”切换、移动、改名或备份账本文件；"
        "“设置密码”为账本设置打开密码（留空表示不设密码）。\n\n"
        "程序的设置保存在数据文件夹的 Parameter.dat 中，账本文件默认为同一文件夹中的“收支记录.dat”。"));
    v->addWidget(THelp);
}

// For the combo boxes every key press or release other than up, down, tab, back-tab, escape and F4
// is consumed (returns true), so no text can be typed; all other events take the normal path.
bool MF::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        for (QComboBox *c : CMB)
            if (watched == c) {
                const int key = static_cast<QKeyEvent *>(event)->key();
                // Only list navigation; nothing can be typed into the boxes.
                if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Tab && key != Qt::Key_Backtab
                    && key != Qt::Key_Escape && key != Qt::Key_F4)
                    return true;
            }
    }
    return QMainWindow::eventFilter(watched, event);
}

QString MF::DateText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Tries the four formats in turn and takes the first that gives a valid date, so a text with
// slashes or dots and one-digit month or day is still read. Anything else (including an empty
// text) gives the first of this month for an even picker index and the last of it for an odd one.
QDate MF::StoredDateOrDefault(const QString &text, int index)
{
    const QDate today = QDate::currentDate();
    const QDate fallback = index % 2 == 0 ? MonthFirstDay(today) : MonthLastDay(today);
    const QString t = text.trimmed();
    for (const QString &format : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy/M/d"), QStringLiteral("yyyy-M-d"),
                                  QStringLiteral("yyyy.M.d")}) {
        const QDate d = QDate::fromString(t, format);
        if (d.isValid())
            return d;
    }
    return fallback;
}

void MF::LoadControlsFromSettings()
{
    // The settings are read before any picker or combo state, and the book they name is bound
    // before anything queries it.
    const ParameterLoad load = LoadParameterFile();
    m_offeredBook = load.offeredBook;
    const QString told = ParameterLoadMessage(load);
    if (!told.isEmpty())
        mosvel::MsgBox(told, mosvel::MsgButtons::Ok, mosvel::MsgIcon::Warning);
    BindFinanceDb();
    for (int i = 0; i < 8; ++i) {
        const QString e = Parameter(kFirstPickerEntry + i);
        if (!e.isEmpty()) {
            // Signals are blocked so a restored date does not start a refresh.
            const QSignalBlocker block(DTP5[i]);
            DTP5[i]->setDate(StoredDateOrDefault(e, i));
        }
    }
    for (int i = 0; i < 7; ++i) {
        const QString e = Parameter(kFirstComboEntry + i);
        if (e.isEmpty())
            continue;
        int at = CMB[i]->findText(e);
        // A saved text missing from the list is added to the box, except for boxes 1, 5 and 6,
        // whose lists are fixed; for them only a listed text is selected.
        if (at < 0 && i != 1 && i != 5 && i != 6) {
            CMB[i]->addItem(e);
            at = CMB[i]->count() - 1;
        }
        if (at >= 0)
            CMB[i]->setCurrentIndex(at);
    }
    // The comparison sign applies only to an amount filter.
    CMB[6]->setEnabled(CMB[1]->currentText() == QStringLiteral("收支金额"));
}

// Every picker and combo state is written back, then the settings file is saved once.
void MF::SaveControlsToSettings()
{
    for (int i = 0; i < 8; ++i)
        SetParameter(kFirstPickerEntry + i, DateText(DTP5[i]->date()));
    for (int i = 0; i < 7; ++i)
        SetParameter(kFirstComboEntry + i, CMB[i]->currentText());
    SaveParameterFile();
}

namespace {

using mosvel::MsgBox;
using mosvel::MsgButtons;
using mosvel::MsgIcon;
using mosvel::MsgResult;

// The book the settings name is not there, or does not open: the user may
// point the program at it (the choice goes to Parameter.dat at once) or
// leave. Nothing switches books without the user's choice.
bool ChooseBookAtStart(const BookCheck &check, const QString &offered)
{
    // The path the settings name, used for the folder the file dialog opens in.
    const QString missing = Parameter(kDatabasePathEntry);
    // A book the settings still name is offered where it opens as a book.
    const bool offer = !offered.isEmpty() && QFileInfo(offered).isFile() && IsFinanceDatabase(offered);
    const QString question = check.message
        + (offer ? QStringLiteral("\n设置文件中还记有账本：") + QDir::toNativeSeparators(offered) : QString())
        + QStringLiteral("\n\n是否现在选择账本文件？选“否”退出程序。");
    // Asks again after a cancelled dialog or a file that is not a book; only "no" (false) or a
    // usable book (true) ends the loop.
    while (true) {
        if (MsgBox(question, MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
            return false;
        mosvel::CommonDialog dialog;
        const QFileInfo gone(offer ? offered : missing);
        // The dialog opens in the folder of the offered or missing book when that folder exists,
        // otherwise in the default book's folder.
        dialog.InitDir = !gone.filePath().isEmpty() && gone.absoluteDir().exists()
            ? gone.absolutePath()
            : QFileInfo(DefaultDatabasePath()).absolutePath();
        if (offer)
            dialog.FileName = offered;
        dialog.Filter = QStringLiteral("账本文件(*.dat)|*.dat|所有文件(*.*)|*.*");
        if (!dialog.ShowOpen())
            continue;
        // The choice is made absolute and cleaned before it is checked, switched to and stored.
        const QString chosen = QDir::cleanPath(QFileInfo(dialog.FileName).absoluteFilePath());
        if (!QFileInfo(chosen).isFile() || !IsFinanceDatabase(chosen)) {
            // The connection's own refusal text, when there is one, is shown in place of the
            // general message.
            const QString refused = platform::sql::Connection::refusal(chosen);
            MsgBox(!refused.isEmpty() ? refused
                                      : QStringLiteral("该文件不是本程序的账本，或者无法用当前密钥打开！\n")
                                            + QDir::toNativeSeparators(chosen),
                   MsgButtons::Ok, MsgIcon::Warning);
            continue;
        }
        SwitchBook(chosen);
        RememberRecentDatabase(chosen);
        // A failed save is only reported; the chosen book is still used for this run.
        if (!SaveParameterFile())
            MsgBox(QStringLiteral("设置文件Parameter.dat无法保存，下次启动时还需重新选择账本：\n")
                       + QDir::toNativeSeparators(ParameterFilePath()),
                   MsgButtons::Ok, MsgIcon::Warning);
        return true;
    }
}

// Every way the start can fail says what failed and where; only a book
// that is not there (or not a book) can be chosen anew.
bool OpenBookAtStart(const QString &offered)
{
    // The book is checked again after each choice, so the loop ends only on a usable book or on
    // the user's leaving.
    while (true) {
        const BookCheck check = CheckFinanceDatabase();
        if (check.problem == BookProblem::None)
            return true;
        // Other problems (missing folder, book that cannot be made) cannot be solved by choosing a
        // file, so the start ends with the message.
        if (check.problem != BookProblem::Missing && check.problem != BookProblem::NotABook) {
            MsgBox(check.message, MsgButtons::Ok, MsgIcon::Critical);
            return false;
        }
        if (!ChooseBookAtStart(check, offered))
            return false;
    }
}

} // namespace

// Order matters: the settings are loaded while m_loaded is still false so their restored values
// start no refresh, and the ID columns are checked only once a usable book is open.
bool MF::Form_Load()
{
    LoadControlsFromSettings();
    m_loaded = true;
    if (!OpenBookAtStart(m_offeredBook))
        return false;
    EnsureIdColumns();
    RememberRecentDatabase(Parameter(kDatabasePathEntry));
    // Combo 6 leads to RefreshRecordList, which fills the record grid from the opened book.
    CMB_Click(6); // the record list is built while its page is still hidden
    return true;
}

// Frame index of the shown page, or -1 for the blank page at stack index 0.
int MF::visiblePage() const
{
    const int i = Pages->currentIndex();
    return i <= 0 ? -1 : i - 1;
}

// -1 shows the blank page; frame i is shown at stack index i + 1.
void MF::showFrame(int index)
{
    Pages->setCurrentIndex(index < 0 ? 0 : index + 1);
}

// Saves column widths of the page being left: grids 0 to 4 only once they have a header text, and
// on the balance page (4) also its two MSF grids.
void MF::storeLeavingWidths()
{
    const int page = visiblePage();
    if (page >= 0 && page <= 4 && M[page] && M[page]->Cols() > 0 && !M[page]->TextMatrix(0, 0).isEmpty())
        SaveRegistryWidths(M[page], QStringLiteral("M%1").arg(page));
    if (page == 4)
        for (int i = 0; i < 2; ++i)
            if (MSF[i] && MSF[i]->Cols() > 0)
                SaveRegistryWidths(MSF[i], QStringLiteral("MSF%1").arg(i));
}

void MF::List_ItemClick(int group, int item)
{
    storeLeavingWidths();
    // The blank page is shown before the password gate, so a refused password leaves nothing of
    // the old page visible.
    showFrame(-1);
    // Every item of group 1 and the first three of group 2 (accounts, subjects, persons) need the
    // password.
    const bool gated = group == 1 || (group == 2 && item <= 3);
    if (gated && !PassPasswordGate(this))
        return;
    if (group == 1 && item == 1) {
        // The value box is rebuilt for the current field, then the record list refreshed.
        CMB_Click(1);
        CMB_Click(2);
        showFrame(3);
    } else if (group == 1 && item == 2) {
        showFrame(4);
        // The balance is computed only when its grid has no columns past the fixed ones, that is,
        // on the first visit; later visits show the last result.
        if (MSF[0]->Cols() <= MSF[0]->FixedCols())
            BalanceStatistics();
    } else if (group == 1 && item == 3) {
        // Boxes 0 and 3 are refilled from the account and subject lists with signals blocked; the
        // added "all" entry is selected, then CMB_Click(0) draws the chart once.
        for (int i : {0, 3}) {
            const QSignalBlocker block(CMB[i]);
            const QString kept = CMB[i]->currentText();
            FillComboFromTable(CMB[i], i == 0 ? kAccountTable : kSubjectTable,
                               i == 0 ? QStringLiteral("资金库名") : QStringLiteral("科目名称"));
            CMB[i]->addItem(i == 0 ? QStringLiteral("全部资金") : QStringLiteral("全部科目"));
            CMB[i]->setCurrentIndex(CMB[i]->count() - 1);
            Q_UNUSED(kept);
        }
        showFrame(5);
        CMB_Click(0);
    } else if (group == 1 && item == 4) {
        {
            // Same for box 4, whose refill must not draw the composition chart before its frame is
            // shown.
            const QSignalBlocker block(CMB[4]);
            FillComboFromTable(CMB[4], kAccountTable, QStringLiteral("资金库名"));
            CMB[4]->addItem(QStringLiteral("全部资金"));
            CMB[4]->setCurrentIndex(CMB[4]->count() - 1);
        }
        showFrame(7);
        CMB_Click(4);
    } else if (group == 1 && item == 5) {
        (new CalculatorWindow(this))->show();
    } else if (group == 2 && item <= 3) {
        if (item == 1)
            ShowAccountList();
        else if (item == 2)
            ShowSubjectList();
        else
            ShowPersonList();
        // Item 1 shows frame 0, item 2 frame 2 and item 3 frame 1.
        showFrame(item == 1 ? 0 : item == 2 ? 2 : 1);
    } else if (group == 2 && item == 4) {
        (new DatabaseDialog(this))->show();
    } else if (group == 2 && item == 5) {
        auto *d = new PasswordDialog(this);
        d->show();
    } else if (group == 3 && item == 1) {
        showFrame(6);
    }
}

// Index 1 only rebuilds the value box; the list refreshes on a value or comparison choice (2 or
// 6); 0 and 3 draw the monthly chart, 4 and 5 the composition chart.
void MF::CMB_Click(int index)
{
    if (index == 1) {
        const QString field = CMB[1]->currentText();
        // The distinct values of the chosen field come first, then "全部", which is selected, so a
        // new field starts with no value condition.
        CMB[2]->clear();
        CMB[2]->addItems(DistinctValues(kRecordTable, field));
        CMB[2]->addItem(QStringLiteral("全部"));
        CMB[2]->setCurrentIndex(CMB[2]->count() - 1);
        const bool amount = field == QStringLiteral("收支金额");
        CMB[6]->setEnabled(amount);
        // Leaving the amount field puts the comparison back on its first sign, "＝".
        if (!amount)
            CMB[6]->setCurrentIndex(0);
    } else if (index == 2 || index == 6) {
        RefreshRecordList();
    } else if (index == 0 || index == 3) {
        MonthlyStatistics();
    } else if (index == 4 || index == 5) {
        CompositionChart();
    }
}

// Nothing reacts before Form_Load has set m_loaded; each picker pair drives its own page, as
// listed at makePicker.
void MF::DTP5_Change(int index)
{
    if (!m_loaded)
        return;
    if (index == 2 || index == 3)
        RefreshRecordList();
    else if (index == 0 || index == 1)
        MonthlyStatistics();
    else if (index == 4 || index == 5)
        BalanceStatistics();
    else if (index == 6 || index == 7)
        CompositionChart();
}

void MF::setRecordCount()
{
    // The count leaves out the fixed header rows.
    RecCount->setText(QStringLiteral("共%1条记录").arg(M[3]->Rows() - M[3]->FixedRows()));
}

void MF::RefreshRecordList()
{
    // A turn that is put off ends the call here; the lambda is this same call, to run again.
    const mosvel::RefreshTurn turn(this, "RefreshRecordList", [this] { RefreshRecordList(); });
    if (turn.putOff())
        return;
    mosvel::RecordGrid *grid = M[3];
    // Widths are saved only from a grid with a header and data rows, so an empty grid does not
    // overwrite them.
    if (!grid->TextMatrix(0, 0).isEmpty() && grid->Rows() > grid->FixedRows())
        SaveRegistryWidths(grid, QStringLiteral("M3"));
    RecordFilter f;
    f.from = DTP5[2]->date();
    f.to = DTP5[3]->date();
    // Kind 1 income, 2 expense, 0 all, as RecordFilter expects.
    f.kind = OP33[1]->isChecked() ? 1 : OP33[2]->isChecked() ? 2 : 0;
    f.field = CMB[1]->currentText();
    f.value = CMB[2]->currentText();
    f.comparison = CMB[6]->currentText();
    bool ok = true;
    QString reason;
    const mosvel::GridFilter condition = RecordCondition(f, &ok, &reason);
    grid->setTag(kRecordTable);
    // Columns are set up anew on every refresh, also when the filter is refused.
    SetupGridColumns(grid, kRecordFields, kRecordTitles);
    // A refused filter (an amount that is not a number, an unknown field) is shown as a warning
    // and the grid is left unfilled.
    if (!ok) {
        mosvel::MsgBox(reason, mosvel::MsgButtons::Ok, mosvel::MsgIcon::Warning);
    } else {
        // Newest date first; records of one date show the higher ID first.
        FillGridFromTag(this, grid, condition, QStringLiteral("收支日期 DESC, ID DESC"));
        RestoreRegistryWidths(grid, QStringLiteral("M3"));
    }
    setRecordCount();
}

void MF::SKey_Change()
{
    const mosvel::RefreshTurn turn(this, "SKey_Change", [this] { SKey_Change(); });
    if (turn.putOff())
        return;
    // Any change of the key ends the shown search, bringing back the rows it hid.
    ClearSearchDisplay(M[3]);
}

void MF::QQ3_Click(int index)
{
    const mosvel::RefreshTurn turn(this, "QQ3_" + QByteArray::number(index), [this, index] { QQ3_Click(index); });
    if (turn.putOff())
        return;
    mosvel::RecordGrid *grid = M[3];
    switch (index) {
    case 0:
    case 2: {
        // One editor is made and kept; later clicks show and raise it again.
        if (!editor)
            editor = new RecordEditor(this);
        // Edit passes an ID only when the current row is a data row with a positive ID.
        if (index == 2 && grid->Row() >= grid->FixedRows() && grid->Row() < grid->Rows()) {
            const qint64 id = grid->TextMatrix(grid->Row(), 0).toLongLong();
            if (id > 0)
                editor->setRecordId(id);
        }
        editor->show();
        editor->raise();
        break;
    }
    case 1:
        // Deletes the rows from the current row to the selection's end row.
        DeleteRowsWithRecords(grid, grid->Row(), grid->RowSel(), true);
        break;
    case 4:
        (new TransferDialog(this))->show();
        break;
    case 5: {
        // An import window already open is reused rather than made twice.
        auto *d = findChild<ImportDialog *>();
        if (!d)
            d = new ImportDialog(this);
        d->show();
        d->raise();
        break;
    }
    case 6: {
        // Static, so the dialog keeps its folder and file name from one export to the next.
        static mosvel::CommonDialog CMMD;
        // Amounts go into a workbook as numbers, so a spreadsheet can add them up.
        mosvel::ExportGrid(grid, CMMD, QString(), QStringLiteral("Mosvel理财"), MoneyColumns(grid));
        break;
    }
    case 7:
        ShowSearchResults(grid, SKey->text());
        break;
    default:
        break;
    }
    // Every button action ends with the count updated.
    setRecordCount();
}

void MF::closeEvent(QCloseEvent *e)
{
    // A close that comes after the first one has started is accepted at once without saving again.
    if (m_closing) {
        e->accept();
        return;
    }
    // The open editors have gone first, each asking about what is unsaved,
    // through the program's one close path (CloseOnTerminate).
    m_closing = true;
    const QRect g = geometry();
    // Position and size are stored multiplied by 15.
    mosvel::SaveRegString(QStringLiteral("VeDar"), QStringLiteral("Parameter"), QStringLiteral("Left"), QString::number(g.x() * 15));
    mosvel::SaveRegString(QStringLiteral("VeDar"), QStringLiteral("Parameter"), QStringLiteral("Top"), QString::number(g.y() * 15));
    mosvel::SaveRegString(QStringLiteral("VeDar"), QStringLiteral("Parameter"), QStringLiteral("Width"), QString::number(g.width() * 15));
    mosvel::SaveRegString(QStringLiteral("VeDar"), QStringLiteral("Parameter"), QStringLiteral("Height"), QString::number(g.height() * 15));
    // Only grids with columns and a header text have their widths saved.
    for (int i = 0; i < 8; ++i)
        if (M[i] && M[i]->Cols() > 0 && !M[i]->TextMatrix(0, 0).isEmpty())
            SaveRegistryWidths(M[i], QStringLiteral("M%1").arg(i));
    for (int i = 0; i < 2; ++i)
        if (MSF[i] && MSF[i]->Cols() > 0)
            SaveRegistryWidths(MSF[i], QStringLiteral("MSF%1").arg(i));
    SaveControlsToSettings();
    e->accept();
}

} // namespace finance
