/*
 * Builds a capture window with a column of five buttons, a delay scroll bar, a quality setting and
 * two check boxes, beside a scroll area that shows the last picture. Buttons 0 and 2 start a
 * single-shot timer at once, while button 1 opens a region frame whose taken signal stores the
 * rectangle and then starts the same timer. When the timer fires, the hidden-windows watch calls
 * takeCapture if the hidden windows are gone, or refuseCapture if not. m_capMode and m_capRect
 * carry the request from the click to the timer.
 */
#include "snapshot/cutscreen.h"

#include "common/capture.h"
#include "common/captureframe.h"
#include "common/capturepanel.h"

#include "common/dbaccess.h"
#include "common/helpers.h"
#include "common/messages.h"
#include "common/settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace snapshot {

namespace {
const QString kTitle = QStringLiteral("屏幕快照");
}

CutScreen::CutScreen(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(kTitle);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, mosvel::ColorFromBgr(0xD0F0FF));
    setPalette(pal);
    auto *h = new QHBoxLayout(this);
    imaging::CapturePanel panel = imaging::BuildCapturePanel(
        0, {QStringLiteral("COM0"), QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
            QStringLiteral("COM4")},
        mosvel::TwipsToPixels(1500));
    // The panel holds five buttons; each passes its own index 0 to 4 to COM_Click.
    for (int i = 0; i < 5; ++i) {
        m_com[i] = panel.buttons[i];
        connect(m_com[i], &QPushButton::clicked, this, [this, i] { COM_Click(i); });
    }
    m_hsc = panel.delay;
    m_dly = panel.delayText;
    m_quality = panel.quality;
    m_curQu = panel.qualityText;
    m_chk[0] = panel.withCursor;
    m_chk[1] = panel.hideWindow;
    h->addWidget(panel.column);
    m_con = new QScrollArea;
    m_con->setObjectName(QStringLiteral("CON"));
    m_con->setBackgroundRole(QPalette::Base);
    m_pic = new QLabel;
    m_pic->setObjectName(QStringLiteral("Pic"));
    m_con->setWidget(m_pic);
    m_con->setWidgetResizable(false);
    h->addWidget(m_con, 1);

    m_cap = new QTimer(this);
    m_cap->setSingleShot(true);
    connect(m_cap, &QTimer::timeout, this, &CutScreen::Cap_Timer);
    m_hidden = new imaging::HiddenWindowsWatch(this);
    connect(m_hsc, &QScrollBar::valueChanged, this, &CutScreen::HSC_Change);
    resize(mosvel::TwipsToPixels(10575), mosvel::TwipsToPixels(7245));
}

void CutScreen::Form_Load()
{
    mosvel::RestoreWindowPlacement(this, kTitle);
    HSC_Change();
}

void CutScreen::HSC_Change()
{
    const int v = m_hsc->value();
    // The scroll bar counts seconds, so a value of 3 gives 3000 ms, and 0 gives 1 ms, so the
    // capture still waits for the timer.
    m_cap->setInterval(v == 0 ? 1 : v * 1000);
}

void CutScreen::COM_Click(int index)
{
    // Indices 0 to 2 are captures; save (3) and clear (4) leave the mode and the hidden windows as
    // they are.
    if (index < 3) {
        // Only the capture buttons choose what the pending capture takes.
        m_capMode = index;
        // A new request: what an earlier one left on the screen is its own.
        m_hidden->stop();
        if (m_chk[1]->isChecked())
            m_hidden->hideAndWatch({this}, imaging::CapturedPart(index));
    }
    switch (index) {
    case 0:
    case 2:
        m_cap->start();
        break;
    case 1:
        // The frame is made once and kept; later clicks on button 1 only bring it to the front.
        if (!m_frame) {
            m_frame = new imaging::CaptureFrame(imaging::CaptureFrame::Style::Snapshot, QStringLiteral("屏幕区域"));
            connect(m_frame, &imaging::CaptureFrame::taken, this, [this](const QRect &r) {
                m_capRect = r;
                // Set again because another capture button may have changed the mode while the
                // frame was open.
                m_capMode = 1;
                m_cap->start();
            });
            connect(m_frame, &imaging::CaptureFrame::notTaken, this,
                    [this] { refuseCapture(imaging::kFrameStillShown); });
            connect(m_frame, &imaging::CaptureFrame::escaped, this, [this] {
                m_hidden->stop();
                show();
                raise();
            });
            m_frame->open();
        } else {
            m_frame->raise();
            m_frame->activateWindow();
        }
        break;
    case 3: {
        if (!imaging::HasPictureToSave(m_picture, kTitle))
            break;
        if (m_saveDialog.InitDir.isEmpty())
            m_saveDialog.InitDir = imaging::PicturesFolder();
        // When askSaveName is set, it replaces the file dialog.
        const QString path = askSaveName ? askSaveName() : mosvel::AskSaveFileName(m_saveDialog, imaging::kCaptureFilter);
        imaging::SaveCapture(m_picture, path, m_quality->value(), kTitle);
        break;
    }
    case 4:
        clearPicture();
        break;
    default:
        break;
    }
}

void CutScreen::clearPicture()
{
    m_pic->clear();
    // Shrinking the label to zero drops the scroll area's range along with the picture.
    m_pic->resize(0, 0);
    m_picture = QImage();
}

void CutScreen::Cap_Timer()
{
    m_cap->stop();
    // The first callback runs when the hidden windows are gone, the second when one is still
    // shown.
    m_hidden->whenGone([this] { takeCapture(); }, [this] { refuseCapture(imaging::kHiddenWindowStillShown); });
}

void CutScreen::refuseCapture(const QString &why)
{
    clearPicture();
    show();
    raise();
    mosvel::MsgBox(why, mosvel::MsgButtons::Ok, mosvel::MsgIcon::Warning, kTitle);
}

void CutScreen::takeCapture()
{
    const bool cursor = m_chk[0]->isChecked();
    // The last picture goes first: a capture that takes nothing leaves
    // nothing to show or to save.
    clearPicture();
    QString why;
    const QImage picture = imaging::CaptureByMode(m_capMode, cursor, m_capRect, &why);
    show();
    raise();
    if (picture.isNull()) {
        // An empty reason means the capture returns with no message.
        if (!why.isEmpty())
            mosvel::MsgBox(why, mosvel::MsgButtons::Ok, mosvel::MsgIcon::Warning, kTitle);
        return;
    }
    m_picture = picture;
    m_pic->setPixmap(QPixmap::fromImage(picture));
    m_pic->resize(picture.size());
    // A new picture is always shown from its top-left corner.
    m_con->horizontalScrollBar()->setValue(0);
    m_con->verticalScrollBar()->setValue(0);
    QApplication::beep();
    QApplication::beep();
}

void CutScreen::closeEvent(QCloseEvent *event)
{
    mosvel::SaveWindowPlacement(this, kTitle);
    // A region frame that is still open closes with this window.
    if (m_frame)
        m_frame->close();
    m_hidden->stop();
    event->accept();
}

} // namespace snapshot
