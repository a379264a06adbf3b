// The window frame: the banner, the four cards, the menus, the events the
// cards share, start-up and closing.
#include "imaging/mainwindow.h"

#include "imaging/preview.h"

#include "common/grid.h"
#include "common/helpers.h"
#include "common/messages.h"
#include "platform/folders.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace imaging {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(kTitle);
    // The watermark font's starting value; if this face is not installed, Qt substitutes another
    // one.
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
    // The tab order fixes the indices the rest of the window relies on: 1 is the settings card
    // that SST_Click reacts to, 2 is the capture card the capture menu opens, and 3 is the help
    // card that 更多帮助 falls back to.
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
    // Single shot: each start gives one Cap_Timer call three seconds later, and starting it again
    // while it runs restarts the delay.
    m_cap->setSingleShot(true);
    m_cap->setInterval(3000);
    connect(m_cap, &QTimer::timeout, this, &MainWindow::Cap_Timer);
    m_hidden = new HiddenWindowsWatch(this);
    // The watchers are members, so the destructor can wait on them, and their finished signals
    // hand the results of the background work back to the window thread.
    connect(&m_thumbWatcher, &QFutureWatcher<QList<Thumbnail>>::finished, this, &MainWindow::thumbnailsReady);
    connect(&m_previewWatcher, &QFutureWatcher<PreviewOutcome>::finished, this, &MainWindow::previewReady);
    // The height comes from openingHeight, which reads m_settingsScroll, so this call must come
    // after the settings card is built.
    resize(mosvel::TwipsToPixels(8085) + 420, openingHeight(mosvel::TwipsToPixels(5235) + 330));
}

int MainWindow::openingHeight(int least)
{
    // Tall enough for every setting without scrolling, as far as the screen allows.
    const int missing = m_settingsScroll->widget()->sizeHint().height() - m_settingsScroll->sizeHint().height();
    const int wanted = sizeHint().height() + qMax(0, missing);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The limit is 40 pixels short of the screen's available height; with no primary screen, the
    // wanted height is used as it is.
    const int room = screen ? screen->availableGeometry().height() - 40 : wanted;
    // Example: with least 700, wanted 1100 and room 1040, the result is 1040; with room 600, least
    // wins at 700 even though that is taller than the room.
    return qMax(least, qMin(wanted, room));
}

MainWindow::~MainWindow()
{
    // Waits for any thumbnail or preview work still running before the watchers and the window
    // they report to are destroyed.
    m_thumbWatcher.waitForFinished();
    m_previewWatcher.waitForFinished();
}

void MainWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("文件"));
    file->addAction(QStringLiteral("退出"), this, &QWidget::close);
    QMenu *batch = menuBar()->addMenu(QStringLiteral("图片批处理"));
    // These items click the card buttons by index (6, 2, 0 and 4, matching the item labels), so
    // the menu and the buttons run the same handler.
    batch->addAction(QStringLiteral("单图处理"), this, [this] { m_iset[6]->click(); });
    batch->addAction(QStringLiteral("批量处理"), this, [this] { RunBatch(-1, -1); });
    batch->addAction(QStringLiteral("添加图片"), this, [this] {
        Com_Click(0);
        // After pictures are added, the settings card, when it is the one showing, reloads its
        // thumbnails and preview; staying on the same tab emits no currentChanged.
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
        // The index is copied into the lambda, because c refers into a list that is gone once
        // buildMenus returns.
        const int index = c.second;
        // Each item calls Com_Click with the capture card's button index (20 to 24) and then shows
        // that card.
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
    // A list fit that waited for layout runs once the list shows, deferred by a zero timer so the
    // layout has set the list's width first; the check inside covers a list hidden again or
    // already fitted in the meantime.
    if (watched == m_grid && event->type() == QEvent::Show && m_listFitPending) {
        // After the layout has given the list its width.
        QTimer::singleShot(0, this, [this] {
            if (m_listFitPending && m_grid->isVisible())
                fitPictureList();
        });
    }
    // The path column keeps filling the list on resize only while its width is still the one last
    // stretched to; once the user drags it to another width, resizes leave it alone.
    if (watched == m_grid && event->type() == QEvent::Resize && !m_listFitPending && m_grid->Cols() > 0
        && m_grid->ColWidth(m_grid->Cols() - 1) == m_stretchedPathWidth)
        stretchPathColumn();
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int k = 0; k < 5; ++k)
            if (watched == m_imgs[k]) {
                Img_Click(k);
                // A release on any of the five thumbnails goes to Img_Click with its slot, and the
                // event is consumed.
                return true;
            }
        // Label 28 opens the same colour dialog as the menu's 透明颜色设置.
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
            // Any tool button this filter watches is treated as a zoom button, and its number is
            // the text after the first two characters of its name; numbers below 3 belong to the
            // preview, and the rest belong to the capture view.
            const int i = zb->objectName().mid(2).toInt();
            PreviewView *view = i < 3 ? m_preview : m_captureView;
            // An empty tip leaves the button's previous tooltip in place.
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
        // The text is set again only when a trailing line break was dropped, because setPlainText
        // clears the box's undo history and cursor.
        if (changed)
            m_txt17->setPlainText(t);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::Form_Load()
{
    // Tab 0 is made current and SST_Click is called directly, because setting an index that is
    // already current emits no currentChanged.
    m_tabs->setCurrentIndex(0);
    SST_Click(0);
    // The picture list: number and path, one fixed column and two fixed rows.
    const QStringList titles = {QStringLiteral("序号"), QStringLiteral("文件路径")};
    mosvel::SetGridHeaders(m_grid, titles, titles);
    m_grid->setFixedCols(1);
    m_grid->setColAlignment(0, mosvel::flexAlignLeftTop);
    m_grid->setColAlignment(1, mosvel::flexAlignLeftBottom);
    m_grid->setVisible(true);
    fitPictureList();
    // The watermark bitmaps are rebuilt after the settings file is read, so they follow its
    // values.
    LoadSettingsFile();
    rebuildPictureMark();
    rebuildTextMark();
}

void MainWindow::SST_Click(int tab)
{
    // Only the settings card reacts: each time it becomes current, the thumbnails reload from slot
    // 1 and a fresh preview is requested.
    if (tab == 1) {
        LoadThumbnails(1);
        refreshPreview();
    }
}

void MainWindow::Com_Click(int index)
{
    switch (index) {
    case 0:
        addChosenPictures();
        showFileCount();
        break;
    case 1:
        // The list changes, and the file count is shown again after both adding and removing.
        RemoveSelectedRows(true);
        showFileCount();
        break;
    case 20:
    case 21:
    case 22:
        // The pending capture keeps its own mode: other buttons pressed during
        // the delay do not change what it takes.
        startCapture(index - 20);
        break;
    case 23:
        saveCaptureAs();
        break;
    case 24:
        m_captureView->clearView();
        break;
    default:
        break;
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Closing is refused outright while a batch runs, so nothing is saved or closed then.
    if (m_running) {
        event->ignore();
        return;
    }
    // Settings are saved first, and then the capture frame, the hidden-window watch and the colour
    // picker are closed.
    SaveSettingsFile();
    if (m_frame)
        m_frame->close();
    m_hidden->stop();
    if (m_picker)
        m_picker->close();
    event->accept();
    // Quits explicitly, so no other top-level window that is still open keeps the event loop
    // running.
    QApplication::quit();
}

} // namespace imaging
