// The card 屏幕截图: capture the window in front, an area or the whole screen,
// show it and save it.
#include "imaging/mainwindow.h"

#include "imaging/preview.h"

#include "common/capture.h"
#include "common/captureframe.h"
#include "common/capturewait.h"
#include "common/capturepanel.h"
#include "common/dbaccess.h"
#include "common/helpers.h"
#include "common/messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace imaging {

// Builds the capture card: a panel column on the left, whose five buttons become m_com[20..24],
// and on the right a row of three zoom buttons above the preview that shows the last capture.
QWidget *MainWindow::buildCaptureCard()
{
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("Pic2"));
    auto *h = new QHBoxLayout(card);
    CapturePanel panel = BuildCapturePanel(3, {QStringLiteral("Com20"), QStringLiteral("Com21"), QStringLiteral("Com22"),
                                               QStringLiteral("Com23"), QStringLiteral("Com24")},
                                           mosvel::TwipsToPixels(1560));
    // Button i is stored as m_com[20 + i] and reports Com_Click(20 + i); for example, the third
    // button is Com22 and calls Com_Click(22).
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
    // Only the delay bar reports its changes; the quality bar is read when a capture is saved.
    connect(panel.delay, &QScrollBar::valueChanged, this, [this] { HS_Change(3); });
    h->addWidget(panel.column);

    auto *right = new QVBoxLayout;
    auto *zooms = new QHBoxLayout;
    zooms->addStretch();
    m_captureView = new PreviewView;
    m_captureView->setObjectName(QStringLiteral("CON"));
    const QStringList tips = {QStringLiteral("适应屏幕大小"), QStringLiteral("缩小效果图"), QStringLiteral("放大效果图")};
    const QStringList texts = {QStringLiteral("适应"), QStringLiteral("－"), QStringLiteral("＋")};
    // Each zoom button hands its step to zoomBy: 0 for the fit button, and -0.1 or +0.1 for the
    // other two.
    const double steps[] = {0, -0.1, 0.1};
    for (int i = 0; i < 3; ++i) {
        auto *zb = new QToolButton;
        // The zoom buttons are named Zm3, Zm4 and Zm5.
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

// Remembers the mode and starts the capture timer, whose tick runs Cap_Timer. Mode 1 first waits
// for the area frame to report a rectangle, which then starts the timer itself.
void MainWindow::startCapture(int mode)
{
    m_capMode = mode;
    // A new request: what an earlier one left on the screen is its own.
    m_hidden->stop();
    if (m_chk[1]->isChecked())
        m_hidden->hideAndWatch({this}, CapturedPart(mode));
    if (mode == 1) {
        // The frame and its connections are made only once, so later area requests bring the same
        // frame forward instead of connecting its signals again.
        if (!m_frame) {
            m_frame = new CaptureFrame(CaptureFrame::Style::Imaging, QStringLiteral("屏幕指定区域"));
            connect(m_frame, &CaptureFrame::taken, this, [this](const QRect &r) {
                m_capRect = r;
                // The mode is set again here because another request may have changed m_capMode
                // while the frame was open.
                m_capMode = 1;
                m_cap->start();
            });
            connect(m_frame, &CaptureFrame::notTaken, this, [this] { refuseCapture(kFrameStillShown); });
            // Escape cancels the area capture: it stops watching the hidden window and shows the
            // main window again without taking a picture.
            connect(m_frame, &CaptureFrame::escaped, this, [this] {
                m_hidden->stop();
                show();
            });
            m_frame->open();
        } else {
            m_frame->raise();
            m_frame->activateWindow();
        }
    } else {
        m_cap->start();
    }
}

// Nothing is asked when there is no capture to save. The folder defaults to the pictures folder
// only while none is set, and the askSaveName hook, when present, replaces the dialog.
void MainWindow::saveCaptureAs()
{
    if (!HasPictureToSave(m_captured, kTitle))
        return;
    if (m_saveDialog.InitDir.isEmpty())
        m_saveDialog.InitDir = PicturesFolder();
    const QString path = askSaveName ? askSaveName() : mosvel::AskSaveFileName(m_saveDialog, kCaptureFilter);
    saveCapture(path);
}

bool MainWindow::saveCapture(const QString &path)
{
    // The quality comes from the quality bar (m_hs[4]) at the moment of saving.
    return SaveCapture(m_captured, path, m_hs[4]->value(), kTitle);
}

// Stops the timer so each request captures only once, then captures only after the hidden window
// is gone, or refuses if it is still shown.
void MainWindow::Cap_Timer()
{
    m_cap->stop();
    m_hidden->whenGone([this] { takeCapture(); }, [this] { refuseCapture(kHiddenWindowStillShown); });
}

// Clears the picture and the preview so a refused capture leaves nothing stale to save, and shows
// the window before warning.
void MainWindow::refuseCapture(const QString &why)
{
    m_captured = QImage();
    m_captureView->setPictureActualSize(QImage());
    show();
    mosvel::MsgBox(why, mosvel::MsgButtons::Ok, mosvel::MsgIcon::Warning, kTitle);
}

void MainWindow::takeCapture()
{
    const bool cursor = m_chk[0]->isChecked();
    // The last picture goes first: a capture that takes nothing leaves
    // nothing to show or to save.
    m_captured = QImage();
    m_captureView->setPictureActualSize(QImage());
    QString why;
    const QImage picture = CaptureByMode(m_capMode, cursor, m_capRect, &why);
    show();
    if (picture.isNull()) {
        // A failed capture with no reason text fails silently.
        if (!why.isEmpty())
            mosvel::MsgBox(why, mosvel::MsgButtons::Ok, mosvel::MsgIcon::Warning, kTitle);
        return;
    }
    m_captured = picture;
    m_captureView->setPictureActualSize(picture);
    // Two beeps mark a successful capture.
    QApplication::beep();
    QApplication::beep();
}

} // namespace imaging
