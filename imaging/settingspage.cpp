// The card 旋转/尺寸/水印: the output settings, the batch operation (scale,
// crop or rotate) and its settings; the watermark frame, the thumbnails and
// the preview come from their own files.
#include "imaging/mainwindow.h"

#include "common/grid.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace imaging {

namespace {

// Sets of m_op1 indices that exclude one another; each set becomes one QButtonGroup in
// buildSettingsCard. By their use in currentSettings they are: the turn, the horizontal and the
// vertical crop side, the crop target, the scale mode, then the picture mark's horizontal and
// vertical place and the text mark's horizontal and vertical place.
const QList<QList<int>> kOp1Groups = {{0, 1, 2, 22, 23, 24}, {3, 4, 5},    {6, 7, 8},    {9, 10, 11},
                                      {12, 13, 14, 21},       {25, 26, 27}, {28, 29, 30}, {31, 32, 33},
                                      {34, 35, 36}};

} // namespace

// The frames are built before the grouping loop below, because that loop reads m_op1[i] for every
// index in kOp1Groups and so needs each button to exist already.
QWidget *MainWindow::buildSettingsCard()
{
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("Pic1"));
    auto *h = new QHBoxLayout(card);

    // Left column: the settings frames, scrolling only on a low screen; the
    // thumbnails stand above the preview.
    auto *left = new QWidget;
    auto *lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    QWidget *thumbnails = buildThumbnailStrip();
    lv->addWidget(buildOutputFrame());
    lv->addWidget(buildBatchFrame());
    lv->addWidget(buildWatermarkFrame());
    lv->addStretch();

    // Only one button per group can be checked once it is grouped. That is why the default checks
    // come after this loop.
    for (const QList<int> &group : kOp1Groups) {
        auto *g = new QButtonGroup(this);
        for (int i : group)
            g->addButton(m_op1[i]);
    }
    // Defaults, read through currentSettings: 24 means no turn, 5 and 8 crop both sides, 10
    // targets a height, and 21 scales to a width and height. 26 and 29 leave the picture mark at
    // Align::Start on both axes, and 31 and 34 leave the text mark at Align::End.
    for (int i : {24, 5, 8, 10, 21, 26, 29, 31, 34})
        m_op1[i]->setChecked(true);

    auto *scroll = new QScrollArea;
    scroll->setWidget(left);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The horizontal bar is off, so the column is never made narrower than its frames ask for plus
    // 24 pixels.
    scroll->setMinimumWidth(left->sizeHint().width() + 24);
    scroll->setFrameShape(QFrame::NoFrame);
    m_settingsScroll = scroll;
    h->addWidget(scroll);
    h->addLayout(buildPreviewColumn(thumbnails), 1);
    // White is the key colour until applySettingsValues sets the saved one from position 145.
    setKeyColor(Qt::white);
    return card;
}

// Registers the edit in m_txt under i. Position i of the first 31 values in Para.txt is read from
// it and written back to it. A width of 0 leaves the width unlimited.
QLineEdit *MainWindow::newTxt(int i, const QString &text, int width)
{
    auto *e = new QLineEdit(text);
    e->setObjectName(QStringLiteral("Txt%1").arg(i));
    if (width)
        e->setMaximumWidth(width);
    m_txt[i] = e;
    // Txt_Change ignores the change while m_loading is set, so text set during a load refreshes
    // nothing.
    connect(e, &QLineEdit::textChanged, this, [this, i] { Txt_Change(i); });
    return e;
}

// Registers the bar in m_hs under i; its value is saved at position 31 + i. The value is set
// before the connect, so the starting value does not run HS_Change.
QScrollBar *MainWindow::newHS(int i, int min, int max, int value, int page)
{
    auto *b = new QScrollBar(Qt::Horizontal);
    b->setObjectName(QStringLiteral("HS%1").arg(i));
    b->setRange(min, max);
    b->setValue(value);
    b->setSingleStep(1);
    b->setPageStep(page);
    b->setMinimumWidth(110);
    m_hs[i] = b;
    // The handler passes only the bar's index, and HS_Change reads the value back from m_hs.
    connect(b, &QScrollBar::valueChanged, this, [this, i] { HS_Change(i); });
    return b;
}

// Registers the button in m_op1 under i; its check is saved at position 73 + i. Only a click by
// the user refreshes the preview, since setChecked does not emit clicked.
QRadioButton *MainWindow::newOp1(int i, const QString &text)
{
    auto *r = new QRadioButton(text);
    r->setObjectName(QStringLiteral("Op1_%1").arg(i));
    m_op1[i] = r;
    connect(r, &QRadioButton::clicked, this, [this] {
        if (!m_loading)
            refreshPreview();
    });
    return r;
}

QLabel *MainWindow::newLbl(int i, const QString &text)
{
    auto *l = new QLabel(text);
    l->setObjectName(QStringLiteral("LBL%1").arg(i));
    m_lbl[i] = l;
    return l;
}

// Only registers the button in m_iset. Each caller connects its action itself.
QPushButton *MainWindow::newISet(int i, const QString &text)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QStringLiteral("ISet%1").arg(i));
    m_iset[i] = b;
    return b;
}

// Output folder (Txt1, starting at the user's pictures folder), BMP or JPG (m_op[0] and m_op[1]),
// and a JPG quality bar (HS1, range 1 to 120, starting at 90).
QWidget *MainWindow::buildOutputFrame()
{
    auto *frm0 = new QGroupBox(QStringLiteral("文件输出设置"));
    auto *f0 = new QGridLayout(frm0);
    f0->addWidget(new QLabel(QStringLiteral("输出目录:")), 0, 0);
    f0->addWidget(newTxt(1, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)), 0, 1, 1, 3);
    f0->addWidget(newISet(2, QStringLiteral("浏览")), 0, 4);
    f0->addWidget(new QLabel(QStringLiteral("输出文件类型:")), 1, 0);
    m_op[0] = new QRadioButton(QStringLiteral("BMP"));
    m_op[1] = new QRadioButton(QStringLiteral("JPG"));
    auto *typeGroup = new QButtonGroup(this);
    typeGroup->addButton(m_op[0]);
    typeGroup->addButton(m_op[1]);
    m_op[1]->setChecked(true);
    f0->addWidget(m_op[0], 1, 1);
    f0->addWidget(m_op[1], 1, 2);
    f0->addWidget(newLbl(3, QStringLiteral("质量:90")), 1, 3);
    f0->addWidget(newHS(1, 1, 120, 90, 10), 1, 4);
    connect(m_op[0], &QRadioButton::clicked, this, [this] {
        m_lbl[3]->hide();
        m_hs[1]->hide();
    });
    connect(m_op[1], &QRadioButton::clicked, this, [this] {
        m_lbl[3]->show();
        m_hs[1]->show();
    });
    // toggled also fires on setChecked, so the quality row follows the type however BMP gets
    // unchecked or checked, not only by a click.
    connect(m_op[0], &QRadioButton::toggled, this, [this](bool on) {
        m_lbl[3]->setVisible(!on);
        m_hs[1]->setVisible(!on);
    });
    connect(m_iset[2], &QPushButton::clicked, this, [this] {
        // A cancelled browse keeps the folder that was set.
        const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("请选择一个文件夹"), m_txt[1]->text());
        if (!dir.isEmpty())
            m_txt[1]->setText(dir);
    });
    return frm0;
}

// The three operation buttons pick a page of the stack: m_op[7] the rotation page, m_op[6] the
// crop page and m_op[5] the scale page. Only the checked operation's settings are used by
// currentSettings.
QWidget *MainWindow::buildBatchFrame()
{
    auto *frm1 = new QGroupBox(QStringLiteral("批处理设置"));
    auto *f1 = new QVBoxLayout(frm1);
    auto *ops = new QHBoxLayout;
    m_op[7] = new QRadioButton(QStringLiteral("图像旋转："));
    m_op[6] = new QRadioButton(QStringLiteral("图像裁切："));
    m_op[5] = new QRadioButton(QStringLiteral("图像缩放："));
    auto *opGroup = new QButtonGroup(this);
    for (int i : {7, 6, 5}) {
        opGroup->addButton(m_op[i]);
        ops->addWidget(m_op[i]);
    }
    // The toggled handlers are connected only further down, so this check switches no page. The
    // stack is therefore set to the scale page by hand.
    m_op[5]->setChecked(true);
    f1->addLayout(ops);
    auto *stack = new QStackedWidget;
    // Rotation panel.
    auto *p0 = new QWidget;
    auto *g0 = new QGridLayout(p0);
    g0->addWidget(newOp1(0, QStringLiteral("顺时针转90度")), 0, 0);
    g0->addWidget(newOp1(1, QStringLiteral("逆时针转90度")), 0, 1);
    g0->addWidget(newOp1(2, QStringLiteral("旋转180度")), 0, 2);
    g0->addWidget(newOp1(22, QStringLiteral("水平翻转")), 1, 0);
    g0->addWidget(newOp1(23, QStringLiteral("垂直翻转")), 1, 1);
    g0->addWidget(newOp1(24, QStringLiteral("不旋转")), 1, 2);
    g0->setRowStretch(2, 1);
    // Crop panel.
    auto *p1 = new QWidget;
    auto *g1 = new QGridLayout(p1);
    g1->addWidget(newOp1(3, QStringLiteral("只裁右边")), 0, 0);
    g1->addWidget(newOp1(4, QStringLiteral("只裁左边")), 0, 1);
    g1->addWidget(newOp1(5, QStringLiteral("两边均裁")), 0, 2);
    g1->addWidget(newOp1(6, QStringLiteral("只裁下边")), 1, 0);
    g1->addWidget(newOp1(7, QStringLiteral("只裁上边")), 1, 1);
    g1->addWidget(newOp1(8, QStringLiteral("上下均裁")), 1, 2);
    auto *targets = new QGridLayout;
    targets->addWidget(new QLabel(QStringLiteral("要求目标")), 0, 0);
    targets->addWidget(newOp1(9, QStringLiteral("纵横比例为:")), 0, 1);
    // Crop targets: Txt2 holds a ratio string, Txt3 a height and Txt4 a width, chosen by m_op1 9,
    // 10 and 11.
    targets->addWidget(newTxt(2, QStringLiteral("3/4"), 60), 0, 2);
    targets->addWidget(newOp1(10, QStringLiteral("高度为(像素):")), 1, 0);
    targets->addWidget(newTxt(3, QStringLiteral("400"), 60), 1, 1);
    targets->addWidget(newOp1(11, QStringLiteral("宽度为(像素):")), 1, 2);
    targets->addWidget(newTxt(4, QStringLiteral("600"), 60), 1, 3);
    g1->addLayout(targets, 2, 0, 2, 3);
    // Scale panel.
    auto *p2 = new QWidget;
    auto *g2 = new QGridLayout(p2);
    // The indices do not follow the rows: 14 with Txt7 is the ratio, 13 with Txt6 the height and
    // 12 with Txt5 the width. 21 uses Txt12 and Txt13 for the width and height.
    g2->addWidget(newOp1(14, QStringLiteral("宽高同比例缩放至原图的:")), 0, 0);
    g2->addWidget(newTxt(7, QStringLiteral("3/4"), 80), 0, 1);
    g2->addWidget(newOp1(13, QStringLiteral("按比例缩放使高度为(像素):")), 1, 0);
    g2->addWidget(newTxt(6, QStringLiteral("300"), 80), 1, 1);
    g2->addWidget(newOp1(12, QStringLiteral("按比例缩放使宽度为(像素):")), 2, 0);
    g2->addWidget(newTxt(5, QStringLiteral("400"), 80), 2, 1);
    g2->addWidget(newOp1(21, QStringLiteral("宽高按不同比例缩放至:")), 3, 0);
    auto *sizes = new QHBoxLayout;
    sizes->addWidget(new QLabel(QStringLiteral("宽度缩至(像素):")));
    sizes->addWidget(newTxt(12, QStringLiteral("400"), 50));
    sizes->addWidget(new QLabel(QStringLiteral("高度缩至(像素):")));
    sizes->addWidget(newTxt(13, QStringLiteral("300"), 50));
    g2->addLayout(sizes, 3, 1, 1, 2);
    m_pcon[0] = p0;
    m_pcon[1] = p1;
    m_pcon[2] = p2;
    stack->addWidget(p0);
    stack->addWidget(p1);
    stack->addWidget(p2);
    stack->setCurrentWidget(p2);
    f1->addWidget(stack);
    auto *runs = new QHBoxLayout;
    runs->addStretch();
    runs->addWidget(newISet(6, QStringLiteral("单图处理")));
    runs->addWidget(newISet(3, QStringLiteral("批量处理")));
    f1->addLayout(runs);
    for (int i : {5, 6, 7}) {
        connect(m_op[i], &QRadioButton::toggled, this, [this, i, stack](bool on) {
            if (!on)
                return;
            // m_pcon is filled as 0 rotation, 1 crop, 2 scale, so 7 - i maps each operation to its
            // page. For example m_op[5] (scale) gives 7 - 5 = 2, the scale page.
            stack->setCurrentWidget(m_pcon[7 - i]);
            if (!m_loading)
                refreshPreview();
        });
    }
    // The batch button passes -1 for both rows. The single button passes the grid's current row as
    // both the first and the last.
    connect(m_iset[3], &QPushButton::clicked, this, [this] { RunBatch(-1, -1); });
    connect(m_iset[6], &QPushButton::clicked, this, [this] { RunBatch(m_grid->Row(), m_grid->Row()); });
    return frm1;
}

// Bars that are not registered or are disabled are ignored. Bars 5 to 8 are the marks'
// transparency and shadow depth, read by currentSettings, so only those refresh the preview.
void MainWindow::HS_Change(int i)
{
    QScrollBar *b = m_hs.value(i);
    if (!b || !b->isEnabled())
        return;
    const int v = b->value();
    switch (i) {
    case 1: m_lbl[3]->setText(QStringLiteral("质量:%1").arg(v)); break;
    case 2: LoadThumbnails(v); break;
    case 3:
        // The timer gets v seconds plus 1 ms: v = 3 gives 3001 ms, and v = 0 gives 1 ms.
        m_cap->setInterval(v * 1000 + 1);
        break;
    case 5: m_lbl[1]->setText(QStringLiteral("透明度:%1").arg(v)); break;
    case 6: m_lbl[20]->setText(QStringLiteral("阴影深:%1").arg(v)); break;
    case 7: m_lbl[21]->setText(QStringLiteral("影深:%1").arg(v)); break;
    case 8: m_lbl[5]->setText(QStringLiteral("透明:%1").arg(v)); break;
    default: break;
    }
    if (i >= 5 && i <= 8 && !m_loading)
        refreshPreview();
}

void MainWindow::Txt_Change(int i)
{
    // During applySettingsValues nothing is rebuilt, because the marks and the preview follow when
    // it sets fonts and colours.
    if (m_loading)
        return;
    // 18 and 19 are the picture mark's width and height (see currentSettings), so edits to them
    // rebuild the picture mark.
    if (i == 16 || i == 18 || i == 19)
        rebuildPictureMark();
    if (i == 17)
        rebuildTextMark();
    // Txt1 is the output folder, which does not show in the preview.
    if (i != 1)
        refreshPreview();
}

} // namespace imaging
