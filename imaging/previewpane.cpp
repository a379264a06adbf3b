// The right side of the settings card: the path of the picture shown, the
// thumbnails of the list and the preview of the settings on that picture.
#include "imaging/mainwindow.h"

#include "imaging/preview.h"
#include "imaging/thumbnail.h"

#include "common/grid.h"
#include "common/helpers.h"
#include "common/messages.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace imaging {

namespace {

// The width of a thumbnail's column, which its size text must fit.
int thumbnailColumn()
{
    return mosvel::TwipsToPixels(975);
}

// The font of a size under a thumbnail: the strip's own, smaller (to 6
// points at the least) until a four-digit size fits the column, and smaller
// still for a longer text (10000×10000), so that no digit is cut off.
QFont sizeFont(const QWidget *strip, const QString &text)
{
    QFont font = strip->font();
    for (const QString &t : {QStringLiteral("8888×8888"), text})
        while (font.pointSizeF() > 6 && QFontMetrics(font).horizontalAdvance(t) > thumbnailColumn())
            font.setPointSizeF(font.pointSizeF() - 0.5);
    return font;
}

} // namespace

QWidget *MainWindow::buildThumbnailStrip()
{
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
        // A size fits under its thumbnail as it arrives (sizeFont), so the
        // window never widens by itself (under the hub's card).
        m_sizes[k]->setFont(sizeFont(plist, QString()));
        m_sizes[k]->setMinimumWidth(thumbnailColumn());
        m_sizes[k]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        pg->addWidget(m_imgs[k], 0, k);
        pg->addWidget(m_sizes[k], 1, k);
    }
    auto *strip = newHS(2, 1, 1, 1, 5);
    strip->setEnabled(false);
    pg->addWidget(strip, 2, 0, 1, 5);
    return plist;
}

QLayout *MainWindow::buildPreviewColumn(QWidget *thumbnails)
{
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
    right->addWidget(thumbnails);
    auto *pf = new QGroupBox(QStringLiteral("效果预览:"));
    auto *pfl = new QVBoxLayout(pf);
    pfl->addWidget(m_preview);
    right->addWidget(pf, 1);
    return right;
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
    startThumbnails(toLoad);
}

void MainWindow::startThumbnails(const QStringList &paths)
{
    // Large photos take time to read: the window stays live meanwhile, and
    // slots filled while a read runs wait for it to end.
    if (m_thumbWatcher.isRunning()) {
        for (const QString &p : paths)
            if (!m_thumbPending.contains(p))
                m_thumbPending << p;
        return;
    }
    const QSize box = m_imgs[0]->size();
    m_thumbWatcher.setFuture(QtConcurrent::run([paths, box] {
        QList<Thumbnail> out;
        for (const QString &p : paths)
            out << LoadThumbnail(p, box);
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
                const QString size = QStringLiteral("%1×%2").arg(t.size.width()).arg(t.size.height());
                m_sizes[k]->setFont(sizeFont(m_sizes[k]->parentWidget(), size));
                m_sizes[k]->setText(size);
            }
        }
    }
    // Of what was asked for meanwhile, the pictures still in a slot.
    QStringList next;
    for (const QString &p : std::as_const(m_thumbPending))
        for (int k = 0; k < 5; ++k)
            if (m_imgTags[k] == p && !next.contains(p))
                next << p;
    m_thumbPending.clear();
    if (!next.isEmpty())
        startThumbnails(next);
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

} // namespace imaging
