#include "imaging/mainwindow.h"

#include "imaging/batch.h"
#include "common/capture.h"
#include "common/captureframe.h"
#include "common/capturepanel.h"
#include "common/dib.h"
#include "imaging/overwrite.h"
#include "imaging/parafile.h"
#include "imaging/picturefile.h"
#include "imaging/preview.h"

#include "common/csv.h"
#include "projects/dbaccess.h"

#include "common/grid.h"
#include "common/helpers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "platform/folders.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>

namespace imaging {

namespace {

const QString kTitle = QStringLiteral("MosvelImaging软件");
const QString kMark = QStringLiteral("√");
// The preview is made at most this many pixels wide or high; the view's
// zoom and size still refer to the whole result.
constexpr int kPreviewLongestSide = 1600;

QString checkText(bool on) { return on ? kMark : QString(); }

QString fontSizeText(double points)
{
    return QString::number(points, 'g', 10);
}

// Reads a thumbnail upright at the slot's size; a large JPEG is reduced while
// it is decoded.
Thumbnail loadThumbnail(const QString &path, const QSize &box)
{
    Thumbnail t;
    t.path = path;
    const PictureInfo info = ProbePicture(path);
    int reduce = 1;
    if (info.jpeg)
        for (int k : {8, 4, 2})
            if (info.size.width() / k >= box.width() * 2 && info.size.height() / k >= box.height() * 2) {
                reduce = k;
                break;
            }
    const LoadedPicture loaded = ReadPicture(path, reduce);
    if (!loaded.image.isNull()) {
        t.image = loaded.image.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        t.size = loaded.size;
    }
    return t;
}

const QList<QList<int>> kOp1Groups = {{0, 1, 2, 22, 23, 24}, {3, 4, 5},    {6, 7, 8},    {9, 10, 11},
                                      {12, 13, 14, 21},       {25, 26, 27}, {28, 29, 30}, {31, 32, 33},
                                      {34, 35, 36}};

// The files a batch did not write, each with its reason, under the count.
QString batchSummary(int written, const QList<QPair<QString, QString>> &failures)
{
    QString done = QStringLiteral("图片处理完成(成功处理图片%1张)!").arg(written);
    if (failures.isEmpty())
        return done;
    const int shown = 30;
    done += QStringLiteral("\n\n以下%1个文件未处理：").arg(failures.size());
    for (int i = 0; i < failures.size() && i < shown; ++i)
        done += QStringLiteral("\n%1：%2").arg(failures.at(i).first, failures.at(i).second);
    if (failures.size() > shown)
        done += QStringLiteral("\n……(另有%1个)").arg(failures.size() - shown);
    return done;
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(kTitle);
    m_markFont = QFont(QStringLiteral("WenQuanYi Micro Hei"));
    m_markFont.setPointSizeF(15.75);
    m_markFont.setBold(true);

    auto *central = new QWidget;
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(4, 4, 4, 4);
    auto *banner = new QLabel(QStringLiteral("图像批量处理 · 旋转 · 尺寸 · 水印 · 截图"));
    banner->setObjectName(QStringLiteral("PTit"));
    banner->setStyleSheet(QStringLiteral(
        "QLabel{color:white;font-size:18px;font-weight:bold;padding:10px 14px;"
        "background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #1f5fa8,stop:1 #6aa8e8);}"));
    outer->addWidget(banner);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("SST"));
    m_tabs->addTab(buildListCard(), QStringLiteral("图片导入"));
    m_tabs->addTab(buildSettingsCard(), QStringLiteral("旋转/尺寸/水印"));
    m_tabs->addTab(buildCaptureCard(), QStringLiteral("屏幕截图"));
    m_tabs->addTab(buildHelpCard(), QStringLiteral("使用帮助"));
    outer->addWidget(m_tabs, 1);
    setCentralWidget(central);
    buildMenus();
    connect(m_tabs, &QTabWidget::currentChanged, this, &MainWindow::SST_Click);

    m_cap = new QTimer(this);
    m_cap->setSingleShot(true);
    m_cap->setInterval(3000);
    connect(m_cap, &QTimer::timeout, this, &MainWindow::Cap_Timer);
    connect(&m_thumbWatcher, &QFutureWatcher<QList<Thumbnail>>::finished, this, &MainWindow::thumbnailsReady);
    connect(&m_previewWatcher, &QFutureWatcher<PreviewOutcome>::finished, this, &MainWindow::previewReady);
    resize(mosvel::TwipsToPixels(8085) + 420, openingHeight(mosvel::TwipsToPixels(5235) + 330));
}

int MainWindow::openingHeight(int least)
{
    // Tall enough for every setting without scrolling, as far as the screen allows.
    const int missing = m_settingsScroll->widget()->sizeHint().height() - m_settingsScroll->sizeHint().height();
    const int wanted = sizeHint().height() + qMax(0, missing);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().height() - 40 : wanted;
    return qMax(least, qMin(wanted, room));
}

MainWindow::~MainWindow()
{
    m_thumbWatcher.waitForFinished();
    m_previewWatcher.waitForFinished();
}

QWidget *MainWindow::buildListCard()
{
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("Pic0"));
    auto *v = new QVBoxLayout(card);
    auto *row = new QHBoxLayout;
    m_com[0] = new QPushButton(QStringLiteral("添加图片"));
    m_com[1] = new QPushButton(QStringLiteral("移除图片"));
    m_fnum = new QLabel(QStringLiteral("共有0个文件"));
    m_fnum->setObjectName(QStringLiteral("FNum"));
    row->addWidget(m_com[0]);
    row->addWidget(m_com[1]);
    row->addSpacing(16);
    row->addWidget(m_fnum);
    row->addStretch();
    v->addLayout(row);
    m_grid = new mosvel::RecordGrid;
    m_grid->setObjectName(QStringLiteral("MSF"));
    m_grid->setGridSelection(mosvel::RecordGrid::Selection::ByRow);
    v->addWidget(m_grid, 1);
    connect(m_com[0], &QPushButton::clicked, this, [this] { Com_Click(0); });
    connect(m_com[1], &QPushButton::clicked, this, [this] { Com_Click(1); });
    connect(m_grid, &mosvel::RecordGrid::MouseDown, this, [this](int, int, double x, double y) {
        mosvel::GridHeaderClick(this, m_grid, x, y);
    });
    return card;
}

QWidget *MainWindow::buildSettingsCard()
{
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("Pic1"));
    auto *h = new QHBoxLayout(card);

    auto line = [this](int i, const QString &text, int width = 0) {
        auto *e = new QLineEdit(text);
        e->setObjectName(QStringLiteral("Txt%1").arg(i));
        if (width)
            e->setMaximumWidth(width);
        m_txt[i] = e;
        connect(e, &QLineEdit::textChanged, this, [this, i] { Txt_Change(i); });
        return e;
    };
    auto bar = [this](int i, int min, int max, int value, int page) {
        auto *b = new QScrollBar(Qt::Horizontal);
        b->setObjectName(QStringLiteral("HS%1").arg(i));
        b->setRange(min, max);
        b->setValue(value);
        b->setSingleStep(1);
        b->setPageStep(page);
        b->setMinimumWidth(110);
        m_hs[i] = b;
        connect(b, &QScrollBar::valueChanged, this, [this, i] { HS_Change(i); });
        return b;
    };
    auto radio1 = [this](int i, const QString &text) {
        auto *r = new QRadioButton(text);
        r->setObjectName(QStringLiteral("Op1_%1").arg(i));
        m_op1[i] = r;
        connect(r, &QRadioButton::clicked, this, [this] {
            if (!m_loading)
                refreshPreview();
        });
        return r;
    };
    auto label = [this](int i, const QString &text) {
        auto *l = new QLabel(text);
        l->setObjectName(QStringLiteral("LBL%1").arg(i));
        m_lbl[i] = l;
        return l;
    };
    auto button = [this](int i, const QString &text) {
        auto *b = new QPushButton(text);
        b->setObjectName(QStringLiteral("ISet%1").arg(i));
        m_iset[i] = b;
        return b;
    };

    // Left column: the settings frames, scrolling only on a low screen; the
    // thumbnails stand above the preview.
    auto *left = new QWidget;
    auto *lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);

    auto *plist = new QGroupBox(QStringLiteral("微缩图"));
    plist->setObjectName(QStringLiteral("PList0"));
    auto *pg = new QGridLayout(plist);
    for (int k = 0; k < 5; ++k) {
        m_imgs[k] = new QLabel;
        m_imgs[k]->setObjectName(QStringLiteral("Img%1").arg(k));
        m_imgs[k]->setFixedSize(mosvel::TwipsToPixels(975), mosvel::TwipsToPixels(855));
        m_imgs[k]->setAlignment(Qt::AlignCenter);
        m_imgs[k]->setStyleSheet(QStringLiteral("QLabel{background:#f4f4f4;}"));
        m_imgs[k]->setCursor(Qt::PointingHandCursor);
        m_imgs[k]->installEventFilter(this);
        m_sizes[k] = new QLabel;
        m_sizes[k]->setAlignment(Qt::AlignCenter);
        pg->addWidget(m_imgs[k], 0, k);
        pg->addWidget(m_sizes[k], 1, k);
    }
    auto *strip = bar(2, 1, 1, 1, 5);
    strip->setEnabled(false);
    pg->addWidget(strip, 2, 0, 1, 5);

    auto *frm0 = new QGroupBox(QStringLiteral("文件输出设置"));
    auto *f0 = new QGridLayout(frm0);
    f0->addWidget(new QLabel(QStringLiteral("输出目录:")), 0, 0);
    f0->addWidget(line(1, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)), 0, 1, 1, 3);
    f0->addWidget(button(2, QStringLiteral("浏览")), 0, 4);
    f0->addWidget(new QLabel(QStringLiteral("输出文件类型:")), 1, 0);
    m_op[0] = new QRadioButton(QStringLiteral("BMP"));
    m_op[1] = new QRadioButton(QStringLiteral("JPG"));
    auto *typeGroup = new QButtonGroup(this);
    typeGroup->addButton(m_op[0]);
    typeGroup->addButton(m_op[1]);
    m_op[1]->setChecked(true);
    f0->addWidget(m_op[0], 1, 1);
    f0->addWidget(m_op[1], 1, 2);
    f0->addWidget(label(3, QStringLiteral("质量:90")), 1, 3);
    f0->addWidget(bar(1, 1, 120, 90, 10), 1, 4);
    lv->addWidget(frm0);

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
    m_op[5]->setChecked(true);
    f1->addLayout(ops);
    auto *stack = new QStackedWidget;
    // Rotation panel.
    auto *p0 = new QWidget;
    auto *g0 = new QGridLayout(p0);
    g0->addWidget(radio1(0, QStringLiteral("顺时针转90度")), 0, 0);
    g0->addWidget(radio1(1, QStringLiteral("逆时针转90度")), 0, 1);
    g0->addWidget(radio1(2, QStringLiteral("旋转180度")), 0, 2);
    g0->addWidget(radio1(22, QStringLiteral("水平翻转")), 1, 0);
    g0->addWidget(radio1(23, QStringLiteral("垂直翻转")), 1, 1);
    g0->addWidget(radio1(24, QStringLiteral("不旋转")), 1, 2);
    g0->setRowStretch(2, 1);
    // Crop panel.
    auto *p1 = new QWidget;
    auto *g1 = new QGridLayout(p1);
    g1->addWidget(radio1(3, QStringLiteral("只裁右边")), 0, 0);
    g1->addWidget(radio1(4, QStringLiteral("只裁左边")), 0, 1);
    g1->addWidget(radio1(5, QStringLiteral("两边均裁")), 0, 2);
    g1->addWidget(radio1(6, QStringLiteral("只裁下边")), 1, 0);
    g1->addWidget(radio1(7, QStringLiteral("只裁上边")), 1, 1);
    g1->addWidget(radio1(8, QStringLiteral("上下均裁")), 1, 2);
    auto *targets = new QGridLayout;
    targets->addWidget(new QLabel(QStringLiteral("要求目标")), 0, 0);
    targets->addWidget(radio1(9, QStringLiteral("纵横比例为:")), 0, 1);
    targets->addWidget(line(2, QStringLiteral("3/4"), 60), 0, 2);
    targets->addWidget(radio1(10, QStringLiteral("高度为(像素):")), 1, 0);
    targets->addWidget(line(3, QStringLiteral("400"), 60), 1, 1);
    targets->addWidget(radio1(11, QStringLiteral("宽度为(像素):")), 1, 2);
    targets->addWidget(line(4, QStringLiteral("600"), 60), 1, 3);
    g1->addLayout(targets, 2, 0, 2, 3);
    // Scale panel.
    auto *p2 = new QWidget;
    auto *g2 = new QGridLayout(p2);
    g2->addWidget(radio1(14, QStringLiteral("宽高同比例缩放至原图的:")), 0, 0);
    g2->addWidget(line(7, QStringLiteral("3/4"), 80), 0, 1);
    g2->addWidget(radio1(13, QStringLiteral("按比例缩放使高度为(像素):")), 1, 0);
    g2->addWidget(line(6, QStringLiteral("300"), 80), 1, 1);
    g2->addWidget(radio1(12, QStringLiteral("按比例缩放使宽度为(像素):")), 2, 0);
    g2->addWidget(line(5, QStringLiteral("400"), 80), 2, 1);
    g2->addWidget(radio1(21, QStringLiteral("宽高按不同比例缩放至:")), 3, 0);
    auto *sizes = new QHBoxLayout;
    sizes->addWidget(new QLabel(QStringLiteral("宽度缩至(像素):")));
    sizes->addWidget(line(12, QStringLiteral("400"), 50));
    sizes->addWidget(new QLabel(QStringLiteral("高度缩至(像素):")));
    sizes->addWidget(line(13, QStringLiteral("300"), 50));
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
    runs->addWidget(button(6, QStringLiteral("单图处理")));
    runs->addWidget(button(3, QStringLiteral("批量处理")));
    f1->addLayout(runs);
    lv->addWidget(frm1);

    auto *frm4 = new QGroupBox(QStringLiteral("水印内容设置"));
    auto *f4 = new QVBoxLayout(frm4);
    auto *frm5 = new QGroupBox(QStringLiteral("图片水印位置大小设置"));
    auto *f5 = new QGridLayout(frm5);
    f5->addWidget(new QLabel(QStringLiteral("图片水印:")), 0, 0);
    f5->addWidget(line(16, QString()), 0, 1, 1, 5); // no picture watermark until one is chosen
    f5->addWidget(button(1, QStringLiteral("浏览")), 0, 6);
    f5->addWidget(new QLabel(QStringLiteral("宽(像素):")), 1, 0);
    f5->addWidget(line(18, QStringLiteral("100"), 60), 1, 1);
    f5->addWidget(new QLabel(QStringLiteral("高(像素):")), 1, 2);
    f5->addWidget(line(19, QStringLiteral("100"), 60), 1, 3);
    auto *keyRow = new QHBoxLayout;
    f5->addWidget(new QLabel(QStringLiteral("横向:")), 2, 0);
    f5->addWidget(radio1(25, QStringLiteral("居右")), 2, 1);
    f5->addWidget(radio1(26, QStringLiteral("居左")), 2, 2);
    f5->addWidget(radio1(27, QStringLiteral("居中")), 2, 3);
    f5->addWidget(new QLabel(QStringLiteral("边距(像素):")), 2, 4);
    f5->addWidget(line(14, QStringLiteral("20"), 50), 2, 5);
    f5->addWidget(new QLabel(QStringLiteral("纵向:")), 3, 0);
    f5->addWidget(radio1(28, QStringLiteral("居下")), 3, 1);
    f5->addWidget(radio1(29, QStringLiteral("居上")), 3, 2);
    f5->addWidget(radio1(30, QStringLiteral("居中")), 3, 3);
    f5->addWidget(new QLabel(QStringLiteral("边距(像素):")), 3, 4);
    f5->addWidget(line(15, QStringLiteral("20"), 50), 3, 5);
    f5->addWidget(label(1, QStringLiteral("透明度:100")), 4, 0);
    f5->addWidget(bar(5, 0, 255, 100, 10), 4, 1, 1, 2);
    f5->addWidget(label(20, QStringLiteral("阴影深:3")), 4, 3);
    f5->addWidget(bar(6, 0, 50, 3, 10), 4, 4, 1, 2);
    keyRow->addWidget(new QLabel(QStringLiteral("透明色:")));
    auto *key = label(28, QString());
    key->setFixedSize(40, 18);
    key->setAutoFillBackground(true);
    key->setFrameShape(QFrame::Box);
    key->setToolTip(QStringLiteral("点击修改透明底色!"));
    key->setCursor(Qt::PointingHandCursor);
    key->installEventFilter(this);
    keyRow->addWidget(key);
    auto *pick = button(5, QStringLiteral("取色"));
    pick->setToolTip(QStringLiteral("从水印图片上点取透明色"));
    keyRow->addWidget(pick);
    keyRow->addStretch();
    f5->addLayout(keyRow, 1, 4, 1, 3);
    f4->addWidget(frm5);

    auto *frm6 = new QGroupBox(QStringLiteral("文字水印位置大小设置"));
    auto *f6 = new QGridLayout(frm6);
    f6->addWidget(new QLabel(QStringLiteral("文字水印:")), 0, 0);
    m_txt17 = new QPlainTextEdit(QStringLiteral("Mosvel 图像批处理"));
    m_txt17->setObjectName(QStringLiteral("Txt17"));
    m_txt17->setMinimumHeight(54);
    m_txt17->setMaximumHeight(90);
    m_txt17->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_txt17->installEventFilter(this);
    connect(m_txt17, &QPlainTextEdit::textChanged, this, [this] { Txt_Change(17); });
    f6->addWidget(m_txt17, 0, 1, 2, 4);
    f6->addWidget(button(0, QStringLiteral("字体设置")), 0, 5);
    f6->addWidget(button(4, QStringLiteral("字体颜色")), 1, 5);
    f6->addWidget(new QLabel(QStringLiteral("横向:")), 2, 0);
    f6->addWidget(radio1(31, QStringLiteral("居右")), 2, 1);
    f6->addWidget(radio1(32, QStringLiteral("居左")), 2, 2);
    f6->addWidget(radio1(33, QStringLiteral("居中")), 2, 3);
    f6->addWidget(new QLabel(QStringLiteral("边距:")), 2, 4);
    f6->addWidget(line(22, QStringLiteral("20"), 50), 2, 5);
    f6->addWidget(new QLabel(QStringLiteral("纵向:")), 3, 0);
    f6->addWidget(radio1(34, QStringLiteral("居下")), 3, 1);
    f6->addWidget(radio1(35, QStringLiteral("居上")), 3, 2);
    f6->addWidget(radio1(36, QStringLiteral("居中")), 3, 3);
    f6->addWidget(new QLabel(QStringLiteral("边距:")), 3, 4);
    f6->addWidget(line(23, QStringLiteral("20"), 50), 3, 5);
    f6->addWidget(label(5, QStringLiteral("透明:100")), 4, 0);
    f6->addWidget(bar(8, 0, 255, 100, 10), 4, 1, 1, 2);
    f6->addWidget(label(21, QStringLiteral("影深:0")), 4, 3);
    f6->addWidget(bar(7, 0, 50, 0, 10), 4, 4, 1, 2);
    f4->addWidget(frm6);
    lv->addWidget(frm4);
    lv->addStretch();

    for (const QList<int> &group : kOp1Groups) {
        auto *g = new QButtonGroup(this);
        for (int i : group)
            g->addButton(m_op1[i]);
    }
    for (int i : {24, 5, 8, 10, 21, 26, 29, 31, 34})
        m_op1[i]->setChecked(true);

    auto *scroll = new QScrollArea;
    scroll->setWidget(left);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(left->sizeHint().width() + 24);
    scroll->setFrameShape(QFrame::NoFrame);
    m_settingsScroll = scroll;
    h->addWidget(scroll);

    // Right: the current picture's path, the zoom buttons and the preview.
    auto *right = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    auto *path = new QLineEdit;
    path->setObjectName(QStringLiteral("Txt0"));
    path->setReadOnly(true);
    m_txt[0] = path;
    connect(path, &QLineEdit::textChanged, this, [this] { Txt_Change(0); });
    top->addWidget(path, 1);
    m_preview = new PreviewView;
    m_preview->setObjectName(QStringLiteral("PE"));
    const QStringList tips = {QStringLiteral("放大效果图"), QStringLiteral("缩小效果图"), QStringLiteral("适应屏幕大小")};
    const QStringList texts = {QStringLiteral("＋"), QStringLiteral("－"), QStringLiteral("适应")};
    const double steps[] = {0.1, -0.1, 0};
    for (int i = 0; i < 3; ++i) {
        auto *zb = new QToolButton;
        zb->setObjectName(QStringLiteral("Zm%1").arg(i));
        zb->setText(texts[i]);
        zb->setToolTip(tips[i]);
        zb->setAttribute(Qt::WA_Hover);
        zb->installEventFilter(this);
        const double step = steps[i];
        connect(zb, &QToolButton::clicked, this, [this, step] { m_preview->zoomBy(step); });
        top->addWidget(zb);
    }
    right->addLayout(top);
    right->addWidget(plist);
    auto *pf = new QGroupBox(QStringLiteral("效果预览:"));
    auto *pfl = new QVBoxLayout(pf);
    pfl->addWidget(m_preview);
    right->addWidget(pf, 1);
    h->addLayout(right, 1);

    connect(m_op[0], &QRadioButton::clicked, this, [this] {
        m_lbl[3]->hide();
        m_hs[1]->hide();
    });
    connect(m_op[1], &QRadioButton::clicked, this, [this] {
        m_lbl[3]->show();
        m_hs[1]->show();
    });
    for (int i : {5, 6, 7}) {
        connect(m_op[i], &QRadioButton::toggled, this, [this, i, stack](bool on) {
            if (!on)
                return;
            stack->setCurrentWidget(m_pcon[7 - i]);
            if (!m_loading)
                refreshPreview();
        });
    }
    connect(m_op[0], &QRadioButton::toggled, this, [this](bool on) {
        m_lbl[3]->setVisible(!on);
        m_hs[1]->setVisible(!on);
    });
    connect(m_iset[0], &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, m_markFont, this);
        if (ok)
            setMarkFont(f);
    });
    connect(m_iset[1], &QPushButton::clicked, this, [this] {
        const QFileInfo mark(m_txt[16]->text().trimmed());
        const QString s = QFileDialog::getOpenFileName(
            this, QString(), mark.exists() && mark.isAbsolute() ? mark.absolutePath() : PicturesFolder(),
            QStringLiteral("图片文件(*.jpg *.jpeg *.bmp *.gif *.png *.tif *.tiff);;JPEG图像(*.jpg);;BMP位图(*.bmp);;GIF图像(*.gif)"));
        if (!s.isEmpty())
            m_txt[16]->setText(s);
    });
    connect(m_iset[2], &QPushButton::clicked, this, [this] {
        // A cancelled browse keeps the folder that was set.
        const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("请选择一个文件夹"), m_txt[1]->text());
        if (!dir.isEmpty())
            m_txt[1]->setText(dir);
    });
    connect(m_iset[3], &QPushButton::clicked, this, [this] { RunBatch(-1, -1); });
    connect(m_iset[4], &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(m_markColor, this);
        if (c.isValid())
            setMarkColor(c);
    });
    connect(m_iset[5], &QPushButton::clicked, this, &MainWindow::showColorPicker);
    connect(m_iset[6], &QPushButton::clicked, this, [this] { RunBatch(m_grid->Row(), m_grid->Row()); });
    setKeyColor(Qt::white);
    return card;
}

QWidget *MainWindow::buildCaptureCard()
{
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("Pic2"));
    auto *h = new QHBoxLayout(card);
    CapturePanel panel = BuildCapturePanel(3, {QStringLiteral("Com20"), QStringLiteral("Com21"), QStringLiteral("Com22"),
                                               QStringLiteral("Com23"), QStringLiteral("Com24")},
                                           mosvel::TwipsToPixels(1560));
    for (int i = 0; i < 5; ++i) {
        m_com[20 + i] = panel.buttons[i];
        connect(panel.buttons[i], &QPushButton::clicked, this, [this, i] { Com_Click(20 + i); });
    }
    m_hs[3] = panel.delay;
    m_hs[4] = panel.quality;
    m_dly = panel.delayText;
    m_curQu = panel.qualityText;
    m_chk[0] = panel.withCursor;
    m_chk[1] = panel.hideWindow;
    connect(panel.delay, &QScrollBar::valueChanged, this, [this] { HS_Change(3); });
    h->addWidget(panel.column);

    auto *right = new QVBoxLayout;
    auto *zooms = new QHBoxLayout;
    zooms->addStretch();
    m_captureView = new PreviewView;
    m_captureView->setObjectName(QStringLiteral("CON"));
    const QStringList tips = {QStringLiteral("适应屏幕大小"), QStringLiteral("缩小效果图"), QStringLiteral("放大效果图")};
    const QStringList texts = {QStringLiteral("适应"), QStringLiteral("－"), QStringLiteral("＋")};
    const double steps[] = {0, -0.1, 0.1};
    for (int i = 0; i < 3; ++i) {
        auto *zb = new QToolButton;
        zb->setObjectName(QStringLiteral("Zm%1").arg(i + 3));
        zb->setText(texts[i]);
        zb->setToolTip(tips[i]);
        zb->setAttribute(Qt::WA_Hover);
        zb->installEventFilter(this);
        const double step = steps[i];
        connect(zb, &QToolButton::clicked, this, [this, step] { m_captureView->zoomBy(step); });
        zooms->addWidget(zb);
    }
    right->addLayout(zooms);
    right->addWidget(m_captureView, 1);
    h->addLayout(right, 1);
    return card;
}

QWidget *MainWindow::buildHelpCard()
{
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("Pic3"));
    auto *v = new QVBoxLayout(card);
    auto *help = new QPlainTextEdit;
    help->setObjectName(QStringLiteral("THelp"));
    help->setReadOnly(true);
    help->setPlainText(QStringLiteral(
        "一、图片导入\n"
        "    点击“添加图片”选择一个或多个图片文件（JPG、BMP、PNG、GIF、TIF），它们会列在表格中；"
        "选中若干行后点击“移除图片”可将其从列表中去掉（不会删除文件）。点击“文件路径”标题可按路径排序。\n\n"
        "二、旋转/尺寸/水印\n"
        "    1. 在“文件输出设置”中选择输出目录、输出文件类型（BMP 或 JPG）及 JPG 质量。\n"
        "    2. 在“批处理设置”中选择一种操作：图像缩放、图像裁切或图像旋转，并设置相应参数。"
        "比例可写成 3/4、75% 或 0.75。\n"
        "    3. 在“水印内容设置”中设置图片水印与文字水印的位置、边距、透明度和阴影。"
        "图片水印中与“透明色”相近的颜色不会被绘出，相近程度可在菜单“设置—透明色过渡区”中调整。\n"
        "    4. 点击微缩图可在右侧预览处理效果；预览上方的按钮可放大、缩小或适应窗口。\n"
        "    5. “单图处理”只处理当前选中的图片，“批量处理”处理列表中的全部图片。"
        "输出文件已存在时会询问是否覆盖，勾选“全部”后本次处理不再询问。关闭进度窗口可中止处理。\n\n"
        "三、屏幕截图\n"
        "    可截取当前窗口、指定区域或整个屏幕，截图前可设置延时和是否连同鼠标截取。"
        "截取指定区域时，拖动半透明框或其边角调整位置和大小，方向键每次移动一个像素，"
        "双击框内开始截图，按 Esc 放弃。截图可保存为 JPG（可设质量）或 BMP 文件。\n\n"
        "四、设置的保存\n"
        "    退出程序时所有设置都会保存，下次启动时自动恢复。"));
    v->addWidget(help);
    return card;
}

void MainWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("文件"));
    file->addAction(QStringLiteral("退出"), this, &QWidget::close);
    QMenu *batch = menuBar()->addMenu(QStringLiteral("图片批处理"));
    batch->addAction(QStringLiteral("单图处理"), this, [this] { m_iset[6]->click(); });
    batch->addAction(QStringLiteral("批量处理"), this, [this] { RunBatch(-1, -1); });
    batch->addAction(QStringLiteral("添加图片"), this, [this] {
        Com_Click(0);
        if (m_tabs->currentIndex() == 1)
            SST_Click(1);
    });
    batch->addAction(QStringLiteral("输出目录设置"), this, [this] { m_iset[2]->click(); });
    batch->addAction(QStringLiteral("透明颜色设置"), this, [this] {
        const QColor c = QColorDialog::getColor(m_keyColor, this);
        if (c.isValid())
            setKeyColor(c);
    });
    batch->addAction(QStringLiteral("水印字体设置"), this, [this] { m_iset[0]->click(); });
    batch->addAction(QStringLiteral("水印文字颜色"), this, [this] { m_iset[4]->click(); });
    QMenu *cut = menuBar()->addMenu(QStringLiteral("屏幕截图"));
    const QList<QPair<QString, int>> cuts = {{QStringLiteral("截取指定窗口"), 20},
                                             {QStringLiteral("截取指定区域"), 21},
                                             {QStringLiteral("截取整个屏幕"), 22},
                                             {QStringLiteral("保存截图"), 23},
                                             {QStringLiteral("清除截图"), 24}};
    for (const auto &c : cuts) {
        const int index = c.second;
        cut->addAction(c.first, this, [this, index] {
            Com_Click(index);
            m_tabs->setCurrentIndex(2);
        });
    }
    QMenu *set = menuBar()->addMenu(QStringLiteral("设置"));
    set->addAction(QStringLiteral("透明色过渡区"), this, &MainWindow::askTolerance);
    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助"));
    help->addAction(QStringLiteral("版权说明"), this, [this] {
        mosvel::MsgBox(QStringLiteral("MosvelImaging 图像批量处理与屏幕截图\nMosvel 办公套件的组成部分。"),
                       mosvel::MsgButtons::Ok, mosvel::MsgIcon::Information, QStringLiteral("版权说明"));
    });
    help->addAction(QStringLiteral("更多帮助"), this, [this] {
        const QString doc = platform::programFile(QStringLiteral("instr.doc"));
        if (QFileInfo::exists(doc))
            mosvel::OpenUrl(doc);
        else
            m_tabs->setCurrentIndex(3);
    });
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int k = 0; k < 5; ++k)
            if (watched == m_imgs[k]) {
                Img_Click(k);
                return true;
            }
        if (watched == m_lbl.value(28)) {
            const QColor c = QColorDialog::getColor(m_keyColor, this);
            if (c.isValid())
                setKeyColor(c);
            return true;
        }
    }
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::Enter) {
        // A zoom button shows the size and zoom of its view.
        if (auto *zb = qobject_cast<QToolButton *>(watched)) {
            const int i = zb->objectName().mid(2).toInt();
            PreviewView *view = i < 3 ? m_preview : m_captureView;
            if (!view->boxToolTip().isEmpty())
                zb->setToolTip(view->boxToolTip());
        }
    }
    if (watched == m_txt17 && event->type() == QEvent::FocusOut) {
        QString t = m_txt17->toPlainText();
        bool changed = false;
        while (t.endsWith(QLatin1Char('\n'))) {
            t.chop(1);
            changed = true;
        }
        if (changed)
            m_txt17->setPlainText(t);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::Form_Load()
{
    m_tabs->setCurrentIndex(0);
    SST_Click(0);
    // The picture list: number and path, one fixed column and two fixed rows.
    const QStringList titles = {QStringLiteral("序号"), QStringLiteral("文件路径")};
    mosvel::SetGridHeaders(m_grid, titles, titles);
    m_grid->setFixedCols(1);
    m_grid->setColAlignment(0, mosvel::flexAlignLeftTop);
    m_grid->setColAlignment(1, mosvel::flexAlignLeftBottom);
    m_grid->setVisible(true);
    mosvel::AutoFormatGrid(this, m_grid, 0);
    LoadSettingsFile();
    rebuildPictureMark();
    rebuildTextMark();
}

void MainWindow::SST_Click(int tab)
{
    if (tab == 1) {
        LoadThumbnails(1);
        refreshPreview();
    }
}

void MainWindow::showFileCount()
{
    m_fnum->setText(QStringLiteral("共有%1个文件").arg(m_grid->Rows() - m_grid->FixedRows()));
}

void MainWindow::Com_Click(int index)
{
    if (index >= 20 && index <= 22) {
        // The pending capture keeps its own mode: other buttons pressed during
        // the delay do not change what it takes.
        m_capMode = index - 20;
        if (m_chk[1]->isChecked())
            hide();
        if (index == 21) {
            if (!m_frame) {
                m_frame = new CaptureFrame(CaptureFrame::Style::Imaging, QStringLiteral("屏幕指定区域"));
                connect(m_frame, &CaptureFrame::taken, this, [this](const QRect &r) {
                    m_capRect = r;
                    m_capMode = 1;
                    m_cap->start();
                });
                connect(m_frame, &CaptureFrame::escaped, this, [this] { show(); });
                m_frame->open();
            } else {
                m_frame->raise();
                m_frame->activateWindow();
            }
        } else {
            m_cap->start();
        }
        return;
    }
    switch (index) {
    case 0: {
        const QStringList files = askPictureFiles
                                      ? askPictureFiles()
                                      : QFileDialog::getOpenFileNames(
                                            this, QString(), m_lastPictureFolder,
                                            QStringLiteral("图片文件(*.jpg *.jpeg *.bmp *.gif *.png *.tif *.tiff);;"
                                                           "JPEG图像(*.jpg);;BMP位图(*.bmp);;GIF图像(*.gif);;所有文件(*)"));
        AddPictureFiles(files);
        if (!files.isEmpty())
            m_lastPictureFolder = QFileInfo(files.first()).absolutePath();
        showFileCount();
        break;
    }
    case 1:
        RemoveSelectedRows(true);
        showFileCount();
        break;
    case 23: {
        if (!HasPictureToSave(m_captured, kTitle))
            break;
        if (m_saveDialog.InitDir.isEmpty())
            m_saveDialog.InitDir = PicturesFolder();
        const QString path = askSaveName ? askSaveName() : projects::AskSaveFileName(m_saveDialog, kCaptureFilter);
        saveCapture(path);
        break;
    }
    case 24:
        m_captureView->clearView();
        break;
    default:
        break;
    }
}

bool MainWindow::saveCapture(const QString &path)
{
    return SaveCapture(m_captured, path, m_hs[4]->value(), kTitle);
}

void MainWindow::Cap_Timer()
{
    m_cap->stop();
    const bool cursor = m_chk[0]->isChecked();
    QString why;
    const QImage picture = CaptureByMode(m_capMode, cursor, m_capRect, &why);
    show();
    if (picture.isNull()) {
        if (!why.isEmpty())
            mosvel::MsgBox(why, mosvel::MsgButtons::Ok, mosvel::MsgIcon::Warning, kTitle);
        return;
    }
    m_captured = picture;
    m_captureView->setPictureActualSize(picture);
    QApplication::beep();
    QApplication::beep();
}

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
    if (m_loading)
        return;
    if (i == 16 || i == 18 || i == 19)
        rebuildPictureMark();
    if (i == 17)
        rebuildTextMark();
    if (i != 1)
        refreshPreview();
}

PipelineSettings MainWindow::currentSettings() const
{
    using mosvel::LeadingNumber;
    PipelineSettings s;
    s.scaleStep = m_op[5]->isChecked();
    s.cropStep = m_op[6]->isChecked();
    s.rotateStep = m_op[7]->isChecked();
    auto on = [this](int i) { return m_op1[i]->isChecked(); };
    s.turn = on(0) ? Turn::Clockwise90 : on(1) ? Turn::Anticlockwise90 : on(2) ? Turn::Turn180
           : on(22) ? Turn::FlipHorizontal : on(23) ? Turn::FlipVertical : Turn::None;
    s.scaleMode = on(14) ? ScaleMode::Ratio : on(12) ? ScaleMode::ToWidth : on(13) ? ScaleMode::ToHeight
                                                                                   : ScaleMode::ToSize;
    s.scaleRatio = m_txt[7]->text();
    s.scaleToWidth = LeadingNumber(m_txt[5]->text());
    s.scaleToHeight = LeadingNumber(m_txt[6]->text());
    s.sizeWidth = LeadingNumber(m_txt[12]->text());
    s.sizeHeight = LeadingNumber(m_txt[13]->text());
    s.cropTarget = on(9) ? CropTarget::Ratio : on(11) ? CropTarget::Width : CropTarget::Height;
    s.cropRatio = m_txt[2]->text();
    s.cropHeight = LeadingNumber(m_txt[3]->text());
    s.cropWidth = LeadingNumber(m_txt[4]->text());
    s.cropHorizontal = on(3) ? CropSide::End : on(4) ? CropSide::Start : CropSide::Both;
    s.cropVertical = on(6) ? CropSide::End : on(7) ? CropSide::Start : CropSide::Both;

    s.pictureMark = m_pictureMark;
    s.pictureMarkWidth = std::min(LeadingNumber(m_txt[18]->text()), double(kMaxPictureMarkSide));
    s.pictureMarkHeight = std::min(LeadingNumber(m_txt[19]->text()), double(kMaxPictureMarkSide));
    s.pictureMarkKey = m_keyColor;
    s.pictureMarkPlace.horizontal = on(25) ? Align::End : on(27) ? Align::Centre : Align::Start;
    s.pictureMarkPlace.vertical = on(28) ? Align::End : on(30) ? Align::Centre : Align::Start;
    s.pictureMarkPlace.horizontalMargin = LeadingNumber(m_txt[14]->text());
    s.pictureMarkPlace.verticalMargin = LeadingNumber(m_txt[15]->text());
    s.pictureMarkPlace.transparency = m_hs[5]->value();
    s.pictureMarkPlace.shadowDepth = m_hs[6]->value();

    s.textMark = m_textMark;
    s.textMarkPlace.horizontal = on(32) ? Align::Start : on(33) ? Align::Centre : Align::End;
    s.textMarkPlace.vertical = on(35) ? Align::Start : on(36) ? Align::Centre : Align::End;
    s.textMarkPlace.horizontalMargin = LeadingNumber(m_txt[22]->text());
    s.textMarkPlace.verticalMargin = LeadingNumber(m_txt[23]->text());
    s.textMarkPlace.transparency = m_hs[8]->value();
    s.textMarkPlace.shadowDepth = m_hs[7]->value();
    return s;
}

void MainWindow::refreshPreview()
{
    const QString path = m_txt[0]->text();
    ++m_previewGeneration; // whatever is being made now is out of date
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        m_previewQueued = false;
        m_preview->clearView();
        return;
    }
    m_previewQueued = true;
    startPreview();
}

void MainWindow::startPreview()
{
    // One preview is made at a time, off the window thread; requests that
    // come meanwhile leave only the newest to be made next.
    if (!m_previewQueued || m_previewRunning)
        return;
    m_previewQueued = false;
    m_previewRunning = true; // until its result has been taken, not only made
    const QString path = m_txt[0]->text();
    const PipelineSettings settings = currentSettings();
    const quint64 generation = m_previewGeneration;
    m_previewWatcher.setFuture(QtConcurrent::run([path, settings, generation] {
        PreviewOutcome o;
        o.generation = generation;
        o.result = ProcessPreview(path, settings, kPreviewLongestSide, &o.fullSize);
        return o;
    }));
}

void MainWindow::previewReady()
{
    m_previewRunning = false;
    const PreviewOutcome o = m_previewWatcher.result();
    if (o.generation == m_previewGeneration && !m_running) {
        for (const QString &m : o.result.messages)
            mosvel::MsgBox(m, mosvel::MsgButtons::Ok, mosvel::MsgIcon::None, kTitle);
        if (o.result.ok) {
            m_processed = o.result.image;
            m_processedSize = o.fullSize;
        }
        // After a failure the last good result stays in view.
        if (!m_processed.isNull())
            m_preview->setReducedPicture(m_processed, m_processedSize);
    }
    startPreview();
}

void MainWindow::rebuildPictureMark()
{
    QString source = m_txt[16]->text().trimmed();
    if (!source.isEmpty() && QFileInfo(source).isRelative())
        source = QDir(platform::programFolder()).filePath(source);
    const qint64 w = mosvel::roundHalfEvenToInt(mosvel::LeadingNumber(m_txt[18]->text()));
    const qint64 h = mosvel::roundHalfEvenToInt(mosvel::LeadingNumber(m_txt[19]->text()));
    if (w > kMaxPictureMarkSide || h > kMaxPictureMarkSide)
        return; // keeps the mark that was built
    m_pictureMarkPath = BuildPictureMark(source, int(w), int(h), m_keyColor, m_tolerance,
                                         platform::dataFile(QStringLiteral("WM_Pic.bmp")));
    m_pictureMark = m_pictureMarkPath.isEmpty() ? QImage() : QImage(m_pictureMarkPath);
}

void MainWindow::rebuildTextMark()
{
    m_textMarkPath = BuildTextMark(m_txt17->toPlainText(), m_markFont, m_markColor,
                                   platform::dataFile(QStringLiteral("WM_Word.bmp")));
    m_textMark = m_textMarkPath.isEmpty() ? QImage() : QImage(m_textMarkPath);
}

void MainWindow::setKeyColor(const QColor &c)
{
    m_keyColor = c;
    QLabel *l = m_lbl.value(28);
    l->setStyleSheet(QStringLiteral("QLabel{background:%1;}").arg(c.name()));
    if (!m_loading) {
        rebuildPictureMark();
        refreshPreview();
    }
}

void MainWindow::setMarkFont(const QFont &f)
{
    m_markFont = f;
    m_txt17->setFont(f);
    if (!m_loading) {
        rebuildTextMark();
        refreshPreview();
    }
}

void MainWindow::setMarkColor(const QColor &c)
{
    m_markColor = c;
    QPalette pal = m_txt17->palette();
    pal.setColor(QPalette::Text, c);
    m_txt17->setPalette(pal);
    if (!m_loading) {
        rebuildTextMark();
        refreshPreview();
    }
}

void MainWindow::askTolerance()
{
    QString s = mosvel::GetRegString(QStringLiteral("MosvelPicBatch"), QStringLiteral("Transparent"),
                                     QStringLiteral("PicDColor"), QString());
    bool ok = false;
    const QString answer = QInputDialog::getText(
        this, kTitle,
        QStringLiteral("请输入水印图片透明过度色（0-255），此功能避免水印图片因与透明色有相似颜色存在而过滤不完全。"),
        QLineEdit::Normal, s.isEmpty() ? QStringLiteral("60") : s, &ok);
    applyToleranceAnswer(ok ? answer : QString());
}

void MainWindow::applyToleranceAnswer(const QString &answer)
{
    const QString t = answer.trimmed();
    if (t.isEmpty())
        return;
    const double v = mosvel::LeadingNumber(t);
    if (v == m_tolerance || std::fabs(v) > 2147483647.0)
        return;
    mosvel::SaveRegString(QStringLiteral("MosvelPicBatch"), QStringLiteral("Transparent"), QStringLiteral("PicDColor"), t);
    m_tolerance = int(mosvel::roundHalfEvenToInt(v));
    rebuildPictureMark();
    refreshPreview();
}

void MainWindow::showColorPicker()
{
    if (m_picker) {
        m_picker->raise();
        return;
    }
    auto *w = new QWidget(this, Qt::Window | Qt::WindowStaysOnTopHint);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(QStringLiteral("点击提取透明色"));
    auto *box = new QLabel(w);
    box->setObjectName(QStringLiteral("Pic"));
    box->setCursor(Qt::CrossCursor);
    auto *lay = new QVBoxLayout(w);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->addWidget(box);
    QString source = m_txt[16]->text().trimmed();
    if (!source.isEmpty() && QFileInfo(source).isRelative())
        source = QDir(platform::programFolder()).filePath(source);
    QImage picture = QFileInfo(source).isFile() ? LoadPicture(source) : QImage();
    QSize boxSize(300, 216);
    if (!picture.isNull()) {
        // One side kept, the other grown to the picture's shape.
        const double pw = picture.width(), ph = picture.height();
        if (ph / boxSize.height() < pw / boxSize.width())
            boxSize.setWidth(int(boxSize.height() * pw / ph));
        else
            boxSize.setHeight(int(boxSize.width() * ph / pw));
        boxSize = boxSize.boundedTo(QSize(1000, 800));
        picture = picture.scaled(boxSize, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                      .convertToFormat(QImage::Format_RGB32);
        box->setPixmap(QPixmap::fromImage(picture));
    }
    box->setFixedSize(boxSize);
    struct Picker : QObject {
        MainWindow *mf;
        QImage image;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::MouseButtonRelease && !image.isNull()) {
                const QPoint p = static_cast<QMouseEvent *>(e)->position().toPoint();
                if (image.rect().contains(p)) {
                    const QColor c = image.pixelColor(p);
                    if (c != mf->keyColor())
                        mf->setKeyColor(c);
                }
                return true;
            }
            return false;
        }
    };
    auto *picker = new Picker;
    picker->setParent(w);
    picker->mf = this;
    picker->image = picture;
    box->installEventFilter(picker);
    w->move(geometry().left() + mosvel::TwipsToPixels(4200), qMax(0, geometry().top() + 60));
    w->show();
    m_picker = w;
}

// ---- picture list ----

void MainWindow::AddPictureFiles(const QStringList &files)
{
    if (files.isEmpty())
        return;
    const int fixed = m_grid->FixedRows();
    for (const QString &path : files) {
        if (path.trimmed().isEmpty())
            continue;
        bool listed = false;
        for (int r = fixed; r < m_grid->Rows() && !listed; ++r)
            listed = m_grid->TextMatrix(r, 1) == path;
        if (listed)
            continue;
        m_grid->setRows(m_grid->Rows() + 1);
        const int row = m_grid->Rows() - 1;
        m_grid->setTextMatrix(row, 0, QString::number(row - fixed + 1));
        m_grid->setTextMatrix(row, 1, path);
    }
    mosvel::AutoFormatGrid(this, m_grid, 0);
}

bool MainWindow::RemoveSelectedRows(bool ask)
{
    const int fixed = m_grid->FixedRows();
    if (m_grid->Rows() <= fixed)
        return false;
    int last = m_grid->Row(), first = m_grid->RowSel();
    mosvel::OrderPair(last, first);
    first = qMax(first, fixed);
    last = qMin(last, m_grid->Rows() - 1);
    if (first > last)
        return false;
    const int n = last - first + 1;
    if (ask
        && mosvel::MsgBox(QStringLiteral("您确定要删除第%1-%2行数据？").arg(first - fixed + 1).arg(last - fixed + 1),
                          mosvel::MsgButtons::YesNo, mosvel::MsgIcon::Question, kTitle)
               != mosvel::MsgResult::Yes)
        return false;
    for (int i = first; i < m_grid->Rows() - n; ++i)
        m_grid->setTextMatrix(i, 1, m_grid->TextMatrix(i + n, 1));
    m_grid->setRows(m_grid->Rows() - n);
    return true;
}

void MainWindow::LoadThumbnails(int start)
{
    QScrollBar *bar = m_hs[2];
    bar->setEnabled(false);
    const int fixed = m_grid->FixedRows();
    const int total = m_grid->Rows() - fixed;
    QStringList toLoad;
    for (int k = 0; k < 5; ++k) {
        const int row = fixed + start - 1 + k;
        m_imgs[k]->setToolTip(QString());
        m_imgs[k]->setStyleSheet(QStringLiteral("QLabel{background:#f4f4f4;}"));
        if (row < m_grid->Rows() && row >= fixed) {
            const QString path = m_grid->TextMatrix(row, m_grid->Cols() - 1);
            if (m_imgTags[k] != path) {
                m_imgTags[k] = path;
                m_imgs[k]->clear();
                m_sizes[k]->clear();
                toLoad << path;
            }
            m_imgs[k]->setToolTip(QStringLiteral("%1/%2").arg(row - fixed + 1).arg(total));
        } else {
            m_imgs[k]->clear();
            m_sizes[k]->clear();
            m_imgTags[k].clear();
        }
    }
    bar->blockSignals(true);
    bar->setRange(1, qMax(1, total - 4));
    bar->setValue(start);
    bar->setPageStep(5);
    bar->setSingleStep(1);
    bar->blockSignals(false);
    bar->setEnabled(total - 4 > 1);
    m_thumbStart = start;
    if (toLoad.isEmpty())
        return;
    // Large photos take time to read: the window stays live meanwhile.
    const QSize box = m_imgs[0]->size();
    if (m_thumbWatcher.isRunning())
        m_thumbWatcher.waitForFinished();
    m_thumbWatcher.setFuture(QtConcurrent::run([toLoad, box] {
        QList<Thumbnail> out;
        for (const QString &p : toLoad)
            out << loadThumbnail(p, box);
        return out;
    }));
}

void MainWindow::thumbnailsReady()
{
    const QList<Thumbnail> loaded = m_thumbWatcher.result();
    for (const Thumbnail &t : loaded) {
        for (int k = 0; k < 5; ++k) {
            if (m_imgTags[k] != t.path)
                continue;
            if (t.image.isNull()) {
                m_imgs[k]->clear();
                m_sizes[k]->clear();
            } else {
                m_imgs[k]->setPixmap(QPixmap::fromImage(t.image));
                m_sizes[k]->setText(QStringLiteral("%1×%2").arg(t.size.width()).arg(t.size.height()));
            }
        }
    }
}

void MainWindow::Img_Click(int i)
{
    if (m_imgTags[i].isEmpty())
        return;
    m_txt[0]->setText(m_imgTags[i]);
    for (int k = 0; k < 5; ++k)
        m_imgs[k]->setStyleSheet(k == i ? QStringLiteral("QLabel{background:#f4f4f4;border:1px solid black;}")
                                        : QStringLiteral("QLabel{background:#f4f4f4;}"));
    const int row = m_hs[2]->value() - 1 + i + m_grid->FixedRows();
    if (row < m_grid->Rows()) {
        m_grid->setRow(row);
        m_grid->setRowSel(row);
    }
}

// ---- batch ----

QString MainWindow::outputPathFor(const QString &folder, const QString &source) const
{
    // Only "/" separates folders here: a "\" is part of a file's name.
    QString name = QFileInfo(source).fileName();
    if (name.size() > 4 && name.at(name.size() - 4) == QLatin1Char('.'))
        name.chop(4);
    return folder + name + (m_op[0]->isChecked() ? QStringLiteral(".bmp") : QStringLiteral(".jpg"));
}

bool MainWindow::makeOutputFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder))
        return true;
    mosvel::MsgBox(QStringLiteral("无法创建图片输出目录“%1”,请重新设置图片输出目录!").arg(folder),
                   mosvel::MsgButtons::Ok, mosvel::MsgIcon::Warning, kTitle);
    return false;
}

void MainWindow::showBatchResult(const QString &source, const QImage &result)
{
    // The path box names the picture the preview shows.
    ++m_previewGeneration;
    m_processed = result;
    m_processedSize = result.size();
    m_preview->setPicture(m_processed);
    const QSignalBlocker quiet(m_txt[0]);
    m_txt[0]->setText(source);
}

void MainWindow::RunBatch(int first, int last)
{
    if (m_running)
        return;
    const int fixed = m_grid->FixedRows();
    if (fixed >= m_grid->Rows()) {
        mosvel::MsgBox(QStringLiteral("未添加图片,请先在图片导入中添加要批量处理的图片!"), mosvel::MsgButtons::Ok,
                       mosvel::MsgIcon::None, kTitle);
        return;
    }
    QString folder = m_txt[1]->text();
    if (folder.isEmpty()) {
        mosvel::MsgBox(QStringLiteral("未设置图片输出目录,请先设置图片输出目录!"), mosvel::MsgButtons::Ok,
                       mosvel::MsgIcon::None, kTitle);
        return;
    }
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    if (first < 0) {
        first = fixed;
        last = m_grid->Rows() - 1;
    }
    if (first >= m_grid->Rows() || first < fixed)
        return;
    last = qMin(last, m_grid->Rows() - 1);
    if (!makeOutputFolder(folder))
        return;

    m_running = true;
    m_tabs->setEnabled(false);
    menuBar()->setEnabled(false);
    mosvel::ShowProgress(QStringLiteral("正在批量处理图片..."), m_grid->Rows() - fixed, 0);

    QStringList sources;
    for (int row = first; row <= last; ++row)
        sources << m_grid->TextMatrix(row, m_grid->Cols() - 1);
    // Pictures are made ahead on every core within the memory budget;
    // questions, messages and writes still come in list order.
    BatchQueue queue(sources, currentSettings(), m_op[0]->isChecked(), m_hs[1]->value(), m_batchBudget);
    int count = 0;
    int remembered = 0;
    QList<QPair<QString, QString>> failures;
    for (const QString &source : std::as_const(sources)) {
        const BatchOutcome o = queue.takeNext();
        if (!mosvel::ProgressShown())
            break; // the user closed the progress window: stop here
        for (const QString &m : o.result.messages)
            mosvel::MsgBox(m, mosvel::MsgButtons::Ok, mosvel::MsgIcon::None, kTitle);
        if (!o.result.ok) {
            failures.append({source, o.result.error});
        } else {
            showBatchResult(source, o.result.image);
            const QString out = outputPathFor(folder, source);
            bool write = true;
            if (QFileInfo::exists(out)) {
                if (QWidget *p = mosvel::ProgressWindow())
                    p->hide();
                if (remembered < 10)
                    remembered = AskOverwrite(QStringLiteral("图片:“%1”已经存在,是否覆盖?").arg(out), this);
                write = remembered % 10 != 0;
                if (QWidget *p = mosvel::ProgressWindow())
                    p->show();
            }
            QString why = o.encodeError;
            if (write && o.encoded && WriteFileAtomically(out, o.data, &why))
                ++count;
            else if (write)
                failures.append({source, QStringLiteral("保存图片出错(%1)").arg(why)});
        }
        mosvel::StepProgress(1, QStringLiteral("pages"));
    }
    mosvel::CloseProgress();
    m_tabs->setEnabled(true);
    menuBar()->setEnabled(true);
    m_running = false;
    mosvel::MsgBox(batchSummary(count, failures), mosvel::MsgButtons::Ok, mosvel::MsgIcon::Information, kTitle);
}

// ---- settings file ----

QStringList MainWindow::settingsValues() const
{
    QStringList v;
    for (int i = 0; i <= 30; ++i)
        v << (i == 17 ? m_txt17->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"))
                      : m_txt.contains(i) ? m_txt[i]->text() : QString());
    for (int i = 0; i <= 20; ++i)
        v << (m_hs.contains(i) ? QString::number(m_hs[i]->value()) : QString());
    for (int i = 0; i <= 20; ++i)
        v << (m_op.contains(i) ? checkText(m_op[i]->isChecked()) : QString());
    for (int i = 0; i <= 50; ++i)
        v << (m_op1.contains(i) ? checkText(m_op1[i]->isChecked()) : QString());
    for (int i = 0; i <= 20; ++i)
        v << (m_chk.contains(i) ? QString::number(m_chk[i]->isChecked() ? 1 : 0) : QString());
    v << QString::number(mosvel::BgrFromColor(m_keyColor));
    v << checkText(m_markFont.bold()) << checkText(m_markFont.italic()) << m_markFont.family()
      << fontSizeText(m_markFont.pointSizeF()) << checkText(m_markFont.strikeOut())
      << checkText(m_markFont.underline());
    v << QString::number(mosvel::BgrFromColor(m_markColor));
    return v;
}

void MainWindow::applySettingsValues(const QStringList &values)
{
    using mosvel::LeadingNumber;
    m_loading = true;
    int at = 0;
    for (int i = 0; i <= 30; ++i, ++at) {
        if (i == 17)
            m_txt17->setPlainText(QString(values.value(at)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        else if (m_txt.contains(i))
            m_txt[i]->setText(values.value(at));
    }
    // A mark size beyond what can be made is brought down to the largest,
    // and said once; the settings saved at the end keep that.
    const qint64 markWidth = mosvel::roundHalfEvenToInt(LeadingNumber(m_txt[18]->text()));
    const qint64 markHeight = mosvel::roundHalfEvenToInt(LeadingNumber(m_txt[19]->text()));
    if (markWidth > kMaxPictureMarkSide || markHeight > kMaxPictureMarkSide) {
        const QString message = PictureMarkSizeMessage(markWidth, markHeight);
        if (markWidth > kMaxPictureMarkSide)
            m_txt[18]->setText(QString::number(kMaxPictureMarkSide));
        if (markHeight > kMaxPictureMarkSide)
            m_txt[19]->setText(QString::number(kMaxPictureMarkSide));
        mosvel::MsgBox(message, mosvel::MsgButtons::Ok, mosvel::MsgIcon::Warning, kTitle);
    }
    for (int i = 0; i <= 20; ++i, ++at) {
        QScrollBar *b = m_hs.value(i);
        if (!b || i == 2)
            continue;
        const qint64 v = mosvel::roundHalfEvenToInt(LeadingNumber(values.value(at)));
        if (v >= b->minimum() && v <= b->maximum()) {
            b->setValue(int(v));
            HS_Change(i); // labels follow even when the value was already there
        }
    }
    auto applyGroup = [&](const QMap<int, QRadioButton *> &buttons, int base) {
        QSet<QButtonGroup *> groups;
        for (auto it = buttons.begin(); it != buttons.end(); ++it)
            if (it.value()->group())
                groups.insert(it.value()->group());
        for (QButtonGroup *g : groups)
            g->setExclusive(false);
        for (auto it = buttons.begin(); it != buttons.end(); ++it)
            it.value()->setChecked(!values.value(base + it.key()).isEmpty());
        for (QButtonGroup *g : groups)
            g->setExclusive(true);
    };
    applyGroup(m_op, 52);
    applyGroup(m_op1, 73);
    at = 124;
    for (int i = 0; i <= 20; ++i, ++at)
        if (m_chk.contains(i))
            m_chk[i]->setChecked(mosvel::roundHalfEvenToInt(LeadingNumber(values.value(at))) != 0);
    setKeyColor(mosvel::ColorFromBgr(mosvel::roundHalfEvenToInt(LeadingNumber(values.value(145)))));
    QFont f = m_markFont;
    f.setBold(!values.value(146).isEmpty());
    f.setItalic(!values.value(147).isEmpty());
    if (!values.value(148).isEmpty())
        f.setFamily(values.value(148));
    const double size = LeadingNumber(values.value(149));
    if (size > 0)
        f.setPointSizeF(std::min(size, kMaxMarkFontPoints));
    f.setStrikeOut(!values.value(150).isEmpty());
    f.setUnderline(!values.value(151).isEmpty());
    setMarkFont(f);
    setMarkColor(mosvel::ColorFromBgr(mosvel::roundHalfEvenToInt(LeadingNumber(values.value(152)))));
    // Panels and the quality bar follow the options that were loaded.
    for (int i : {5, 6, 7})
        if (m_op[i]->isChecked())
            emit m_op[i]->toggled(true);
    m_lbl[3]->setVisible(!m_op[0]->isChecked());
    m_hs[1]->setVisible(!m_op[0]->isChecked());
    m_loading = false;
}

void MainWindow::LoadSettingsFile()
{
    QString text;
    QStringList values;
    if (ReadParaFile(platform::dataFile(QStringLiteral("Para.txt")), &text) && DecodeParaValues(text, &values))
        applySettingsValues(values);
    const QString t = mosvel::GetRegString(QStringLiteral("MosvelPicBatch"), QStringLiteral("Transparent"),
                                           QStringLiteral("PicDColor"), QString());
    m_tolerance = t.isEmpty() ? 60 : int(mosvel::roundHalfEvenToInt(mosvel::LeadingNumber(t)));
}

void MainWindow::SaveSettingsFile()
{
    WriteParaFile(platform::dataFile(QStringLiteral("Para.txt")), EncodeParaValues(settingsValues()));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        event->ignore();
        return;
    }
    SaveSettingsFile();
    if (m_frame)
        m_frame->close();
    if (m_picker)
        m_picker->close();
    event->accept();
    QApplication::quit();
}

} // namespace imaging
