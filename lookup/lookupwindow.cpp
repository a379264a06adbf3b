/*
 * Builds the look-up window: a tab control of seven pages whose boxes, buttons and grids are
 * placed from fixed layout numbers, plus a status line beneath it. Buttons, Enter keys and combo
 * choices go through Com_Click and Cmb_Click, which hand the boxes' texts to the Lookups object
 * and write its answers back into grids and boxes. While Lookups is busy it signals setBusy, which
 * disables the buttons, and the click handlers refuse to start a second look-up. The
 * unit-conversion tab needs no web page: unitChanged converts within a group of boxes. Form_Load
 * restores the saved texts and placement, and Form_Unload saves them again when the window really
 * closes.
 */
#include "lookup/lookupwindow.h"

#include "common/grid.h"
#include "common/helpers.h"
#include "common/numbertext.h"
#include "common/placement.h"
#include "common/settings.h"
#include "lookup/pagecuts.h"
#include "lookup/unitconv.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include "platform/clock.h"

namespace mosvel::lookup {

namespace {

// Settings keys: texts and combos are saved under these, and kLastTrainKey holds the index (0 to
// 2) of the last train query, which SST_Click replays.
const QString kCaption = QStringLiteral("Mosvelzev");
const QString kTextKey = QStringLiteral("Mosvelzev：TEXT");
const QString kComboKey = QStringLiteral("Mosvelzev：COMOBOX");
const QString kLastTrainKey = QStringLiteral("Mosvelzev：最近的列车查询");

// Every layout number in the calls and tables below goes through px, in the unit its parameter
// names; extra pixel padding added after px stays in pixels.
int px(int twips)
{
    return TwipsToPixels(twips);
}

// With a width, the label gets that width and a fixed height of px(270); without one, it takes its
// text's own size.
QLabel *label(const QString &text, QWidget *parent, int left, int top, int width = -1)
{
    auto *l = new QLabel(text, parent);
    l->move(px(left), px(top));
    if (width > 0)
        l->resize(px(width), px(270));
    else
        l->adjustSize();
    return l;
}

// Boxes are always px(300) high, so the label and button helpers line up against that height.
QLineEdit *box(QWidget *parent, int left, int top, int width)
{
    auto *e = new QLineEdit(parent);
    e->setGeometry(px(left), px(top), px(width), px(300));
    return e;
}

// The button starts 15 above the given top and is 330 high, so it overhangs a 300-high box at the
// same top by 15 on each side: for top 120 the box spans 120 to 420 and the button 105 to 435.
QPushButton *makeButton(const QString &text, QWidget *parent, int left, int top, int width)
{
    auto *b = new QPushButton(text, parent);
    b->setGeometry(px(left), px(top - 15), px(width), px(330));
    return b;
}

// Only web addresses leave the program, and only to the desktop's browser.
void openWebAddress(const QString &address)
{
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == u"http" || scheme == u"https"))
        OpenUrl(url.toString());
}

// Where the unit boxes stand: a column of boxes at a left and width.
struct UnitColumn {
    int left;
    int width;
    QList<int> boxes;
    int labelLeft;
};
// One block of unit boxes on a unit tab. A titled block becomes a group box at
// left/top/width/height, and its boxes are placed inside it. The group name selects the UnitGroup
// whose units the boxes show.
struct UnitFrame {
    const char *title;   // nullptr: straight on the page
    int left, top, width, height;
    const char *group;
    QList<UnitColumn> columns;
    QList<int> tops;     // explicit row tops, when not every 360 twips
};

} // namespace

// Com starts all null so that only the buttons the build functions create get names and click
// handlers. The build calls must all run before the connections below, which use the widgets they
// create.
LookupWindow::LookupWindow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MF"));
    setWindowTitle(kCaption);
    m_lookups = new Lookups(this, this);
    connect(m_lookups, &Lookups::busyChanged, this, &LookupWindow::setBusy);

    // The seven pages follow the order of captions, and the build calls below rely on this order:
    // PIC[0] holds trains, PIC[1] flights, PIC[5] units and PIC[6] codes.
    SST = new QTabWidget(this);
    SST->setObjectName(QStringLiteral("SST"));
    const char *captions[] = {"列车时刻", "航班查询", "中英翻译", "车辆违章", "快递查询", "单位换算", "汇率/编码"};
    for (int i = 0; i < 7; ++i) {
        PIC[i] = new QWidget;
        PIC[i]->setObjectName(QStringLiteral("PIC%1").arg(i));
        SST->addTab(PIC[i], QString::fromUtf8(captions[i]));
    }
    for (int i = 0; i < 11; ++i) {
        Com[i] = nullptr;
    }
    buildTrainPage(PIC[0]);
    buildFlightPage(PIC[1]);
    buildTranslationPage(PIC[2]);
    buildVehiclePage(PIC[3]);
    buildCarrierPage(PIC[4]);
    buildUnitPages(PIC[5]);
    buildCodePage(PIC[6]);
    for (int i = 0; i < 11; ++i) {
        if (Com[i]) {
            Com[i]->setObjectName(QStringLiteral("Com%1").arg(i));
            connect(Com[i], &QPushButton::clicked, this, [this, i] { Com_Click(i); });
        }
    }
    // Txt slots 6 and 7 get no line edit here: those texts live in the plain-text edits Txt6 and
    // Txt7.
    for (int i = 0; i < 15; ++i) {
        if (Txt[i])
            Txt[i]->setObjectName(QStringLiteral("Txt%1").arg(i));
    }
    // Enter in a train box runs its look-up.
    connect(Txt[0], &QLineEdit::returnPressed, this, [this] { Com_Click(0); });
    // Enter in either route box runs the route query (index 2), because both boxes feed it.
    connect(Txt[1], &QLineEdit::returnPressed, this, [this] { Com_Click(1); });
    connect(Txt[2], &QLineEdit::returnPressed, this, [this] { Com_Click(2); });
    connect(Txt[3], &QLineEdit::returnPressed, this, [this] { Com_Click(2); });
    // Changing the amount reconverts the currency as soon as editing ends, just as picking a
    // currency does.
    connect(Txt[8], &QLineEdit::editingFinished, this, [this] { Cmb_Click(0); });
    for (int i = 0; i < 2; ++i)
        connect(Cmb[i], qOverload<int>(&QComboBox::activated), this, [this, i] { Cmb_Click(i); });
    connect(SST, &QTabWidget::currentChanged, this, [this] { SST_Click(); });

    // The status line is a child of the window, not of a page, so relayout puts it below the tabs
    // whichever page shows.
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("Status"));
    m_status->setStyleSheet(QStringLiteral("color: #a03020;"));
    resize(px(12600), px(9300));
    // The widest page's query boxes and buttons, and the tallest page's
    // fixed boxes above a few rows of its grid.
    setMinimumSize(px(9900), px(6000));
}

LookupWindow::~LookupWindow() = default;

// The first page holds three train queries (by station, by number, by route) that all fill MSF[0].
// Chk0 forces a fresh download instead of kept text.
void LookupWindow::buildTrainPage(QWidget *p)
{
    label(QStringLiteral("按车站名称查询："), p, 120, 150);
    Txt[0] = box(p, 1680, 120, 1800);
    Com[0] = makeButton(QStringLiteral("开 始 查 询"), p, 3600, 120, 1300);
    label(QStringLiteral("按列车车次查询："), p, 5160, 150);
    Txt[1] = box(p, 6720, 120, 1500);
    Com[1] = makeButton(QStringLiteral("开 始 查 询"), p, 8340, 120, 1300);
    label(QStringLiteral("按起止车站查询："), p, 120, 570);
    Txt[2] = box(p, 1680, 540, 1800);
    label(QStringLiteral("至"), p, 3570, 570);
    Txt[3] = box(p, 3840, 540, 1800);
    Com[2] = makeButton(QStringLiteral("开 始 查 询"), p, 5760, 540, 1300);
    Chk0 = new QCheckBox(QStringLiteral("重新下载"), p);
    Chk0->setObjectName(QStringLiteral("Chk0"));
    Chk0->move(px(7260), px(555));
    // At 960 the grid sits below the two rows of query boxes; relayout stretches it to the rest of
    // the page.
    MSF[0] = new RecordGrid(p);
    MSF[0]->setObjectName(QStringLiteral("MSF0"));
    MSF[0]->move(0, px(960));
    MSF[0]->setCols(2);
    MSF[0]->setRows(1);
    connect(MSF[0], &RecordGrid::DblClick, this, [this] { MSF_DblClick(0); });
    // A press on the grid passes its coordinates to GridHeaderClick.
    connect(MSF[0], &RecordGrid::MouseDown, this,
            [this](int, int, double x, double y) { GridHeaderClick(this, MSF[0], x, y, 0); });
}

void LookupWindow::buildFlightPage(QWidget *p)
{
    label(QStringLiteral("出发城市："), p, 120, 150);
    Txt[4] = box(p, 1080, 120, 1500);
    label(QStringLiteral("目的城市："), p, 2760, 150);
    Txt[5] = box(p, 3720, 120, 1500);
    label(QStringLiteral("出发日期："), p, 5400, 150);
    DTP0 = new QDateEdit(p);
    DTP0->setObjectName(QStringLiteral("DTP0"));
    DTP0->setCalendarPopup(true);
    DTP0->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DTP0->setGeometry(px(6360), px(120), px(1700), px(300));
    const char *cabins[] = {"经济舱", "商务舱", "头等舱"};
    for (int i = 0; i < 3; ++i) {
        // The three cabin choices sit in one row 1200 apart, and the first is the default.
        Op[i] = new QRadioButton(QString::fromUtf8(cabins[i]), p);
        Op[i]->move(px(120 + i * 1200), px(555));
    }
    Op[0]->setChecked(true);
    Com[3] = makeButton(QStringLiteral("航 班 查 询"), p, 3840, 540, 1300);
    Com[4] = makeButton(QStringLiteral("票 价 查 询"), p, 5280, 540, 1300);
    MSF[1] = new RecordGrid(p);
    MSF[1]->setObjectName(QStringLiteral("MSF1"));
    MSF[1]->move(0, px(960));
    MSF[1]->setCols(2);
    MSF[1]->setRows(1);
    connect(MSF[1], &RecordGrid::MouseDown, this,
            [this](int, int, double x, double y) { GridHeaderClick(this, MSF[1], x, y, 0); });
}

// The source text goes in Txt6 and the result in Txt7. Both get only a position here; relayout
// sizes them. Com[10] opens the configured translation page in the desktop's browser instead of
// loading it.
void LookupWindow::buildTranslationPage(QWidget *p)
{
    label(QStringLiteral("原文："), p, 120, 90);
    Com[5] = makeButton(QStringLiteral("开 始 翻 译"), p, 1200, 30, 1400);
    Com[10] = makeButton(QStringLiteral("打开GOOGLE翻 译"), p, 2760, 30, 1800);
    Txt6 = new QPlainTextEdit(p);
    Txt6->setObjectName(QStringLiteral("Txt6"));
    Txt6->move(0, px(420));
    auto *l = label(QStringLiteral("译文："), p, 120, 2200);
    l->setObjectName(QStringLiteral("LabelTranslation"));
    Txt7 = new QPlainTextEdit(p);
    Txt7->setObjectName(QStringLiteral("Txt7"));
    Txt7->move(0, px(2480));
}

// Both vehicle buttons fill MSF[3]. Chk3 forces a fresh download for them.
void LookupWindow::buildVehiclePage(QWidget *p)
{
    Com[6] = makeButton(QStringLiteral("车 牌 查 询"), p, 120, 30, 1400);
    Com[7] = makeButton(QStringLiteral("违 章 查 询"), p, 1680, 30, 1400);
    Chk3 = new QCheckBox(QStringLiteral("重新下载"), p);
    Chk3->setObjectName(QStringLiteral("Chk3"));
    Chk3->move(px(3300), px(60));
    MSF[3] = new RecordGrid(p);
    MSF[3]->setObjectName(QStringLiteral("MSF3"));
    MSF[3]->move(0, px(420));
    MSF[3]->setCols(2);
    MSF[3]->setRows(1);
    connect(MSF[3], &RecordGrid::DblClick, this, [this] { MSF_DblClick(3); });
}

// The carrier grid fills the whole page from the top-left corner. SST_Click fills it the first
// time its tab shows.
void LookupWindow::buildCarrierPage(QWidget *p)
{
    MSF[4] = new RecordGrid(p);
    MSF[4]->setObjectName(QStringLiteral("MSF4"));
    MSF[4]->move(0, 0);
    MSF[4]->setCols(2);
    MSF[4]->setRows(1);
    connect(MSF[4], &RecordGrid::DblClick, this, [this] { MSF_DblClick(4); });
    connect(MSF[4], &RecordGrid::MouseDown, this,
            [this](int, int, double x, double y) { GridHeaderClick(this, MSF[4], x, y, 0); });
}

// Each of the six unit tabs is a scroll area around a panel. A panel's minimum size becomes the
// extent its blocks reach, so scroll bars appear when the tab is smaller.
void LookupWindow::buildUnitPages(QWidget *p)
{
    SST1 = new QTabWidget(p);
    SST1->setObjectName(QStringLiteral("SST1"));
    const char *pages[] = {"长度/距离", "面 积", "体积/容量", "功率/功/能/热", "重量", "温 度/压力"};
    QWidget *panels[6];
    for (int i = 0; i < 6; ++i) {
        auto *area = new QScrollArea;
        area->setFrameShape(QFrame::NoFrame);
        panels[i] = new QWidget;
        panels[i]->setObjectName(QStringLiteral("PIC1_%1").arg(i));
        area->setWidget(panels[i]);
        SST1->addTab(area, QString::fromUtf8(pages[i]));
    }
    // rows(0, 9) yields the ten indexes 0 to 9, for columns whose boxes run in plain order.
    auto rows = [](int first, int last) {
        QList<int> r;
        for (int i = first; i <= last; ++i)
            r << i;
        return r;
    };
    // Each entry names the unit tab (0 to 5) and one block on it. Several blocks can share a tab
    // and a group, like the volume blocks of group "UV" on tab 2, each showing a different subset
    // of the group's units.
    const QList<QPair<int, UnitFrame>> frames = {
        {0, {nullptr, 0, 0, 0, 0, "UL", {{960, 2175, rows(0, 9), 120}, {5880, 2175, rows(10, 18), 5040}}, {}}},
        {1, {nullptr, 0, 0, 0, 0, "UA", {{1560, 2175, rows(0, 6), 120}, {6000, 2175, rows(7, 12), 4560}}, {}}},
        {2, {"公制", 120, 120, 9255, 1815, "UV", {{2160, 2175, rows(0, 3), 120}, {6720, 2175, rows(4, 7), 4920}}, {}}},
        {2, {"美制干量", 120, 2040, 5895, 1455, "UV", {{840, 1935, {15, 14, 13}, 120}, {3840, 1935, {11, 12}, 2880}}, {}}},
        {2, {"英制干量", 120, 3600, 5895, 1455, "UV", {{1440, 1575, {8, 9, 10}, 120}, {4080, 1695, {17, 16}, 3240}}, {}}},
        {2, {"美制烹调制式", 6120, 2040, 3255, 1455, "UV", {{1440, 1575, {18, 19, 20}, 120}}, {}}},
        {2, {"公制烹调制式", 6120, 3600, 3255, 1455, "UV", {{1440, 1575, {22, 21}, 120}}, {240, 840}}},
        {2, {"美制液量", 120, 5160, 9255, 1815, "UV",
             {{2160, 2175, {30, 29, 28, 27}, 120}, {6720, 2175, {26, 25, 24, 23}, 4920}}, {}}},
        {2, {"美英同制体积计量", 9480, 120, 2655, 1815, "UV", {{960, 1575, {33, 32, 31, 34}, 120}}, {}}},
        {3, {"功率", 120, 0, 9255, 2175, "UP", {{2040, 2175, rows(0, 4), 240}, {6960, 2175, rows(5, 9), 5040}}, {}}},
        {3, {"功、能和热量转换", 120, 2280, 9255, 1815, "UH",
             {{2040, 2175, {4, 1, 2, 3}, 240}, {6960, 2175, {0, 5, 6, 7}, 5040}}, {}}},
        {4, {"公 制", 0, 0, 9255, 1095, "UW", {{1080, 3255, {0, 1}, 480}, {5880, 3015, {2, 3}, 4920}}, {}}},
        {4, {"市 制", 0, 1200, 9255, 1095, "UW", {{1080, 3255, {4, 5}, 480}, {5880, 3015, {6, 7}, 5520}}, {}}},
        {4, {"金  衡  制", 0, 2400, 9255, 1095, "UW", {{1320, 3015, {11, 10}, 120}, {5880, 3015, {9, 8}, 4560}}, {}}},
        {4, {"常  衡  制", 0, 3600, 9255, 2175, "UW",
             {{1320, 3015, {12, 13, 16, 17, 20}, 120}, {5880, 3015, {14, 15, 18, 19}, 4560}}, {}}},
        {5, {"压力计量单位换算", 0, 0, 9255, 2895, "UPP",
             {{2640, 2175, rows(0, 6), 240}, {6960, 2175, rows(7, 12), 5040}}, {}}},
        {5, {"温度转换换算器", 0, 3120, 9255, 1455, "UT", {{2640, 2175, {0, 1, 2}, 240}, {6960, 2175, {3, 4}, 5040}}, {}}},
    };
    // A slot is made for every unit of every group, so units that no block places stay null.
    // unitChanged and unitBox have to allow for that.
    for (const UnitGroup &g : UnitGroups())
        m_units[g.name] = QList<QLineEdit *>(g.units.size(), nullptr);
    QSize extent[6];
    for (const auto &[page, f] : frames) {
        QWidget *parent = panels[page];
        QPoint origin(0, 0);
        // A titled block's group box is shifted by 80 and 120 from its table position, and its
        // extent is the box's far corner plus 8 pixels.
        if (f.title) {
            auto *frame = new QGroupBox(QString::fromUtf8(f.title), panels[page]);
            frame->setGeometry(px(f.left + 80), px(f.top + 120), px(f.width), px(f.height));
            parent = frame;
            extent[page] = extent[page].expandedTo(QSize(px(f.left + 80 + f.width) + 8, px(f.top + 120 + f.height) + 8));
        }
        const QString name = QString::fromLatin1(f.group);
        // FindUnitGroup's result is used without a check, so each group name in the table must
        // exist in UnitGroups and each index must be below its unit count.
        const UnitGroup *g = FindUnitGroup(name);
        for (const UnitColumn &col : f.columns) {
            for (int k = 0; k < col.boxes.size(); ++k) {
                const int index = col.boxes.at(k);
                // Explicit tops win where given, otherwise rows fall every 360. Untitled blocks
                // add 120 to stand clear of the tab edge. For example, the third box (k = 2) of an
                // untitled column lands at 240 + 720 + 120 = 1080.
                const int top = (f.tops.size() > k ? f.tops.at(k) : 240 + 360 * k) + (f.title ? 0 : 120);
                auto *e = new QLineEdit(parent);
                e->setObjectName(QStringLiteral("%1%2").arg(name).arg(index));
                e->setGeometry(px(col.left), px(top), px(col.width), px(300));
                e->setStyleSheet(QStringLiteral("color: blue;"));
                auto *l = new QLabel(g->units.at(index).label.trimmed(), parent);
                // Right-aligned to its box; a long unit name may reach further left.
                const int right = px(col.left - 60);
                // With col.left 960 and labelLeft 120, the label gets at least px(840) wide,
                // ending at px(900). A longer text widens it leftward but never past x = 2.
                const int width = qMax(px(col.left - col.labelLeft - 60), l->sizeHint().width());
                l->setGeometry(qMax(2, right - width), px(top + 15), qMin(width, right - 2), px(300));
                l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                m_units[name][index] = e;
                // name and index are captured by value, so each box reports its own place in the
                // group.
                connect(e, &QLineEdit::textChanged, this, [this, name, index] { unitChanged(name, index); });
                // Untitled boxes widen their panel's extent to the box's far corner plus 16
                // pixels; titled ones are already covered by their frame.
                if (!f.title)
                    extent[page] = extent[page].expandedTo(QSize(px(col.left + col.width) + 16, px(top + 300) + 16));
            }
        }
    }
    for (int i = 0; i < 6; ++i)
        panels[i]->setMinimumSize(extent[i]);
}

void LookupWindow::buildCodePage(QWidget *p)
{
    Frm[0] = new QGroupBox(QStringLiteral("汇率兑换"), p);
    Frm[0]->move(0, px(120));
    label(QStringLiteral("原货币："), Frm[0], 120, 330);
    // Both combos are editable, but NoInsert keeps typed text out of the list, and the typed
    // currentText is what reaches GetCashNum.
    Cmb[0] = new QComboBox(Frm[0]);
    Cmb[0]->setGeometry(px(960), px(300), px(3300), px(320));
    label(QStringLiteral("金额："), Frm[0], 4440, 330);
    Txt[8] = box(Frm[0], 5040, 300, 1300);
    // The amount box starts at 100, so a currency choice converts something even before the user
    // types.
    Txt[8]->setText(QStringLiteral("100"));
    label(QStringLiteral("兑换为："), Frm[0], 120, 750);
    Cmb[1] = new QComboBox(Frm[0]);
    Cmb[1]->setGeometry(px(960), px(720), px(3300), px(320));
    label(QStringLiteral("金额："), Frm[0], 4440, 750);
    Txt[9] = box(Frm[0], 5040, 720, 1300);
    // The converted amount is output only.
    Txt[9]->setReadOnly(true);
    for (int i = 0; i < 2; ++i) {
        Cmb[i]->setObjectName(QStringLiteral("Cmb%1").arg(i));
        Cmb[i]->setEditable(true);
        Cmb[i]->setInsertPolicy(QComboBox::NoInsert);
        Cmb[i]->addItems(CurrencyEntries());
        Cmb[i]->setMaxVisibleItems(20);
    }
    Cmb[0]->setCurrentText(QStringLiteral("美元USDollar.USD"));
    Cmb[1]->setCurrentText(QStringLiteral("人民币ChineseYuanRenminbi.CNY"));

    Frm[1] = new QGroupBox(QStringLiteral("五笔/拼音编码查询"), p);
    Frm[1]->move(0, px(1320));
    label(QStringLiteral("查询汉字："), Frm[1], 120, 330);
    Txt[10] = box(Frm[1], 1200, 300, 2400);
    Com[8] = makeButton(QStringLiteral("开 始 查 询"), Frm[1], 3780, 300, 1300);
    label(QStringLiteral("拼音编码："), Frm[1], 120, 750);
    Txt[11] = box(Frm[1], 1200, 720, 2400);
    label(QStringLiteral("五笔记编码："), Frm[1], 3780, 750);
    Txt[12] = box(Frm[1], 5040, 720, 2400);

    Frm[2] = new QGroupBox(QStringLiteral("汉字 => 拼音"), p);
    Frm[2]->move(0, px(2520));
    label(QStringLiteral("汉语原文："), Frm[2], 120, 300);
    Com[9] = makeButton(QStringLiteral("开 始 转 换"), Frm[2], 3300, 240, 1300);
    label(QStringLiteral("拼音编码："), Frm[2], 4920, 300);
    // Txt[14] takes the Chinese text and Txt[13] shows its pinyin. relayout sets their size side
    // by side.
    Txt[14] = new QLineEdit(Frm[2]);
    Txt[13] = new QLineEdit(Frm[2]);
    Txt[14]->move(px(120), px(600));
    Txt[13]->move(px(4920), px(600));
    Txt[13]->setReadOnly(true);
}

// Returns null for an unknown group, for an index past the group's size, and for a unit no block
// placed.
QLineEdit *LookupWindow::unitBox(const QString &group, int index) const
{
    return m_units.value(group).value(index);
}

QString LookupWindow::statusText() const
{
    return m_status->text();
}

// Collects every box's text, with unplaced units as empty strings, and lets ConvertGroup work out
// the whole group from the edited one. Only boxes whose text would change are rewritten, so
// untouched boxes keep their cursor and selection. next is indexed alongside boxes, so
// ConvertGroup must return one entry per unit.
void LookupWindow::unitChanged(const QString &group, int index)
{
    // Writing the other boxes changes their texts too; those changes start
    // no conversion of their own.
    if (m_converting)
        return;
    const UnitGroup *g = FindUnitGroup(group);
    QList<QLineEdit *> &boxes = m_units[group];
    QStringList current;
    for (QLineEdit *e : boxes)
        current << (e ? e->text() : QString());
    const QStringList next = ConvertGroup(*g, current, index, boxes.at(index)->text());
    m_converting = true;
    for (int i = 0; i < boxes.size(); ++i) {
        if (boxes.at(i) && i != index && boxes.at(i)->text() != next.at(i)) {
            boxes.at(i)->setText(next.at(i));
            // A long value shows from its first digit, not scrolled to its tail.
            boxes.at(i)->setCursorPosition(0);
        }
    }
    m_converting = false;
}

void LookupWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Pages that have never been shown still report an empty size, so the current page's size stands
// in for them.
void LookupWindow::relayout()
{
    const int statusHeight = m_status->sizeHint().height() + 6;
    SST->setGeometry(0, 0, width(), qMax(0, height() - statusHeight));
    m_status->setGeometry(px(120), height() - statusHeight + 2, qMax(0, width() - px(240)), statusHeight - 4);
    // The pages are the tab control's; each stretches its grid or boxes.
    const QSize page = SST->currentWidget() ? SST->currentWidget()->size() : QSize();
    const int margin = px(20);
    // Each grid keeps its left offset as a margin on both sides, and its top offset plus the left
    // offset at the bottom. MSF[0], for example, gets the page height less px(960) and px(20).
    for (int i : {0, 1, 3, 4}) {
        RecordGrid *g = MSF[i];
        const QSize s = PIC[i]->size().isEmpty() ? page : PIC[i]->size();
        const int w = s.width() - 2 * g->x() - margin;
        const int h = s.height() - g->y() - g->x() - margin;
        if (w > 0 && h > 0)
            g->resize(w, h);
    }
    const QSize p2 = PIC[2]->size().isEmpty() ? page : PIC[2]->size();
    const int tw = p2.width() - margin;
    if (tw > 0) {
        const int free = p2.height() - Txt6->y() - margin;
        // Txt6 takes the gap down to Txt7 less 420 for the result label's row, and never less than
        // 600. With Txt6 at 420 and Txt7 at 2480, that is 1640.
        const int h6 = qMax(px(600), Txt7->y() - Txt6->y() - px(420));
        Txt6->resize(tw, h6);
        if (free > 0)
            Txt7->resize(tw, qMax(px(600), p2.height() - Txt7->y() - margin));
    }
    const QSize p6 = PIC[6]->size().isEmpty() ? page : PIC[6]->size();
    // The first two code frames keep a fixed height of 1140. The third stretches to the page
    // bottom. All three are at least 7800 wide.
    for (int i = 0; i < 3; ++i)
        Frm[i]->resize(qMax(px(7800), p6.width() - margin), i == 2 ? qMax(px(1200), p6.height() - Frm[2]->y() - margin)
                                                                     : px(1140));
    // The two Chinese/pinyin boxes split the third frame's width in half, less three 120 gaps, and
    // are at most 330 high. Nothing is resized when the frame is too small.
    const int codeHeight = Frm[2]->height() - Txt[13]->y() - px(120);
    const int half = (Frm[2]->width() - px(120) * 3) / 2;
    if (codeHeight > 0 && half > 0) {
        Txt[14]->setGeometry(px(120), Txt[14]->y(), half, qMin(codeHeight, px(330)));
        Txt[13]->setGeometry(px(240) + half, Txt[13]->y(), half, qMin(codeHeight, px(330)));
    }
    const QSize p5 = PIC[5]->size().isEmpty() ? page : PIC[5]->size();
    SST1->setGeometry(0, 0, qMax(0, p5.width() - margin), qMax(0, p5.height() - margin));
}

// Com[10] stays enabled because it only hands an address to the browser and waits for no page. The
// status clears when a look-up starts and shows its outcome when it ends.
void LookupWindow::setBusy(bool busy)
{
    // One look-up at a time: the buttons wait while a page loads.
    for (QPushButton *b : Com) {
        if (b && b != Com[10])
            b->setEnabled(!busy);
    }
    if (!busy)
        showStatus();
    else
        m_status->clear();
}

void LookupWindow::showStatus()
{
    m_status->setText(m_lookups->status());
}

// Does nothing while a look-up waits for a page. Each index matches the button built with it, so
// changing a button's Com slot changes what it runs.
void LookupWindow::Com_Click(int index)
{
    if (m_lookups->busy())
        return;
    switch (index) {
    case 0:
        m_lookups->QueryTrainsByStation(MSF[0], Txt[0]->text(), Chk0->isChecked());
        break;
    case 1:
        m_lookups->QueryTrainByNumber(MSF[0], Txt[1]->text(), Chk0->isChecked());
        break;
    case 2:
        m_lookups->QueryTrainsByRoute(MSF[0], Txt[2]->text(), Txt[3]->text(), Chk0->isChecked());
        break;
    case 3:
        m_lookups->GetAirTime(MSF[1], Txt[4]->text(), Txt[5]->text(), DTP0->date());
        break;
    case 4:
        m_lookups->GetAirPrice(MSF[1], Txt[4]->text(), Txt[5]->text(), DTP0->date());
        break;
    case 5: {
        const QString result = m_lookups->TranslateText(Txt6->toPlainText());
        // The translated text's CRLF line ends are turned into the plain-text edit's LF.
        Txt7->setPlainText(QString(result).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        break;
    }
    case 6:
        m_lookups->QueryPlateRegions(MSF[3], Chk3->isChecked());
        break;
    case 7:
        m_lookups->QueryViolationSites(MSF[3], Chk3->isChecked());
        break;
    case 8: {
        QString pinyin, wubi;
        m_lookups->GetInputCode(Txt[10]->text(), &pinyin, &wubi);
        Txt[11]->setText(pinyin);
        Txt[12]->setText(wubi);
        break;
    }
    case 9:
        Txt[13]->setText(m_lookups->TransWordToPingyin(Txt[14]->text()));
        break;
    case 10:
        openWebAddress(m_lookups->sites().translatePage);
        break;
    default:
        break;
    }
    // A train query is remembered by index, so SST_Click can replay it on the next start. Its
    // boxes turn bold to show which query filled the grid.
    if (index < 3) {
        SaveSettingValue(kLastTrainKey, QString::number(index));
        auto bold = [](QLineEdit *e, bool on) {
            QFont f = e->font();
            f.setBold(on);
            e->setFont(f);
        };
        bold(Txt[0], index == 0);
        bold(Txt[1], index == 1);
        bold(Txt[2], index == 2);
        bold(Txt[3], index == 2);
    }
    showStatus();
}

void LookupWindow::Cmb_Click(int)
{
    if (m_lookups->busy())
        return;
    // LeadingValue takes the number at the start of the amount text, so "100 yuan" converts 100.
    Txt[9]->setText(
        m_lookups->GetCashNum(LeadingValue(Txt[8]->text()), Cmb[0]->currentText(), Cmb[1]->currentText()));
    showStatus();
}

// Runs whenever the tab changes. Any grid still showing only its header row (Rows() < 2) is filled
// on its first visit: trains by replaying the stored query, vehicles with the plate regions, and
// carriers from FillGrid with these four columns.
void LookupWindow::SST_Click()
{
    relayout();
    switch (SST->currentIndex()) {
    case 0:
        if (MSF[0]->Rows() < 2) {
            const QString last = SettingValue(kLastTrainKey);
            if (!last.isEmpty())
                Com_Click(int(roundHalfEvenToInt(LeadingValue(last))));
        }
        break;
    case 3:
        if (MSF[3]->Rows() < 2)
            Com_Click(6);
        break;
    case 4:
        if (MSF[4]->Rows() < 2) {
            SetGridHeaders(MSF[4], {QStringLiteral("ID"), QString(), QStringLiteral("Com"), QStringLiteral("Url")},
                           {QStringLiteral("ID"), QStringLiteral("序号"), QStringLiteral("快递"),
                            QStringLiteral("查询网址")});
            MSF[4]->setTag(QStringLiteral("快递"));
            FillGrid(MSF[4], GridFilter(), QStringLiteral("Com"), true, -1);
            AutoFormatGrid(this, MSF[4], 1);
        }
        break;
    default:
        break;
    }
}

void LookupWindow::MSF_DblClick(int index)
{
    RecordGrid *g = MSF[index];
    switch (index) {
    case 0:
        // No details open while another look-up waits, but the status updates either way.
        if (!m_lookups->busy())
            m_lookups->ShowTrainDetails(g, Chk0->isChecked());
        showStatus();
        break;
    case 3:
        // The link sits three columns left of the clicked cell, so only clicks in column 3 or
        // beyond are read. Only text containing an http or https address is opened.
        if (g->Rows() > g->FixedRows() && g->Col() >= 3) {
            const QString link = g->TextMatrix(g->Row(), g->Col() - 3);
            if (link.contains(QStringLiteral("http://")) || link.contains(QStringLiteral("https://")))
                openWebAddress(link);
        }
        break;
    case 4:
        if (g->Row() >= g->FixedRows())
            openWebAddress(g->TextMatrix(g->Row(), 3));
        break;
    default:
        break;
    }
}

void LookupWindow::Form_Load()
{
    // Saved items go back in slot order: 6 and 7 to the plain-text edits, the rest to Txt. No more
    // than 15 are read, which also drops the empty item that Form_Unload's trailing separator
    // leaves at the end.
    const QString texts = SettingValue(kTextKey);
    if (!texts.isEmpty()) {
        const QStringList items = texts.split(kFieldSeparator);
        for (int i = 0; i < items.size() && i < 15; ++i) {
            if (i == 6)
                Txt6->setPlainText(items.at(i));
            else if (i == 7)
                Txt7->setPlainText(items.at(i));
            else
                Txt[i]->setText(items.at(i));
        }
    }
    const QString combos = SettingValue(kComboKey);
    if (!combos.isEmpty()) {
        const QStringList items = combos.split(kFieldSeparator);
        for (int i = 0; i < items.size() && i < 2; ++i)
            Cmb[i]->setCurrentText(items.at(i));
    }
    // The flight date always starts at today, whatever was last chosen.
    DTP0->setDate(platform::now().date());
    SST->setCurrentIndex(0);
    SST1->setCurrentIndex(0);
    // A stored size and place win over the middle of the screen.
    RestoreSizeThenPosition();
    // A size and place kept on a larger screen, or where the card now
    // stands, pass the placement rule again.
    KeepClearOfCard(this);
    // Runs last so the replayed train query starts only once the window has its size and place.
    SST_Click();
}

void LookupWindow::RestoreSizeThenPosition()
{
    // The suite's rule for a stored place (any monitor of the desktop), with
    // the size set first so the layout runs at it before the move.
    const PlacementDecision d = StoredPlacement(this, kCaption);
    // The stored size and position go through px as the layout numbers do, and the size is applied
    // before the move.
    if (d.resize)
        resize(px(d.size.width()), px(d.size.height()));
    if (d.move)
        move(px(d.position.x()), px(d.position.y()));
}

void LookupWindow::Form_Unload()
{
    QStringList texts;
    for (int i = 0; i < 15; ++i)
        texts << (i == 6 ? Txt6->toPlainText() : i == 7 ? Txt7->toPlainText() : Txt[i]->text());
    // Saves fifteen texts, each followed by the separator, so a split yields sixteen items with an
    // empty last one. The two combos are saved the same way and likewise split into three.
    SaveSettingValue(kTextKey, texts.join(kFieldSeparator) + kFieldSeparator);
    SaveSettingValue(kComboKey, Cmb[0]->currentText() + kFieldSeparator + Cmb[1]->currentText() + kFieldSeparator);
    SaveWindowPlacement(this, kCaption);
}

void LookupWindow::closeEvent(QCloseEvent *event)
{
    // Closing while a page loads asks Lookups to stop, ignores this close and retries every 100
    // ms. Settings are saved only by the close that finally goes through.
    if (m_lookups->busy()) {
        // A page still loads: stop it first, then close.
        m_lookups->stop();
        event->ignore();
        QTimer::singleShot(100, this, &QWidget::close);
        return;
    }
    Form_Unload();
    QWidget::closeEvent(event);
}

} // namespace mosvel::lookup
