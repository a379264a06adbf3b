#include "snapshot/cutscreen.h"

#include "imaging/capture.h"
#include "imaging/captureframe.h"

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
    auto *col = new QVBoxLayout;
    auto com = [this, col](int i, const QString &text) {
        m_com[i] = new QPushButton(text);
        m_com[i]->setObjectName(QStringLiteral("COM%1").arg(i));
        m_com[i]->setMinimumHeight(mosvel::TwipsToPixels(420));
        connect(m_com[i], &QPushButton::clicked, this, [this, i] { COM_Click(i); });
        col->addWidget(m_com[i]);
    };
    com(0, QStringLiteral("截取指定窗口"));
    com(1, QStringLiteral("截取指定区域"));
    com(2, QStringLiteral("截取整个屏幕"));
    auto *frame2 = new QGroupBox(QStringLiteral("抓屏延时"));
    auto *f2 = new QGridLayout(frame2);
    f2->addWidget(new QLabel(QStringLiteral("延时(秒)：")), 0, 0);
    m_dly = new QLineEdit(QStringLiteral("0"));
    m_dly->setReadOnly(true);
    m_dly->setMaximumWidth(40);
    f2->addWidget(m_dly, 0, 1);
    m_hsc = new QScrollBar(Qt::Horizontal);
    m_hsc->setRange(0, 30);
    m_hsc->setPageStep(5);
    f2->addWidget(m_hsc, 1, 0, 1, 2);
    col->addWidget(frame2);
    m_chk[0] = new QCheckBox(QStringLiteral("连同鼠标截取"));
    m_chk[1] = new QCheckBox(QStringLiteral("截屏时隐藏本窗口"));
    m_chk[1]->setChecked(true);
    col->addWidget(m_chk[0]);
    col->addWidget(m_chk[1]);
    col->addSpacing(12);
    com(3, QStringLiteral("保存图片"));
    auto *frame1 = new QGroupBox(QStringLiteral("JPG保存质量"));
    auto *f1 = new QGridLayout(frame1);
    f1->addWidget(new QLabel(QStringLiteral("当前值：")), 0, 0);
    m_curQu = new QLineEdit(QStringLiteral("90"));
    m_curQu->setReadOnly(true);
    m_curQu->setMaximumWidth(40);
    f1->addWidget(m_curQu, 0, 1);
    m_quality = new QScrollBar(Qt::Horizontal);
    m_quality->setRange(0, 100);
    m_quality->setValue(90);
    m_quality->setPageStep(5);
    f1->addWidget(m_quality, 1, 0, 1, 2);
    col->addWidget(frame1);
    com(4, QStringLiteral("清除图片"));
    col->addStretch();
    auto *left = new QWidget;
    left->setLayout(col);
    left->setFixedWidth(mosvel::TwipsToPixels(1500));
    h->addWidget(left);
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
    connect(m_hsc, &QScrollBar::valueChanged, this, &CutScreen::HSC_Change);
    connect(m_quality, &QScrollBar::valueChanged, this,
            [this](int v) { m_curQu->setText(QString::number(v)); });
    resize(mosvel::TwipsToPixels(10575), mosvel::TwipsToPixels(7245));
}

void CutScreen::Form_Load()
{
    mosvel::CenterForm(this);
    mosvel::RestoreWindowPlacement(this, kTitle);
    HSC_Change();
}

void CutScreen::HSC_Change()
{
    const int v = m_hsc->value();
    m_dly->setText(QString::number(v));
    m_cap->setInterval(v == 0 ? 1 : v * 1000);
}

void CutScreen::COM_Click(int index)
{
    if (index < 3) {
        // Only the capture buttons choose what the pending capture takes.
        m_capMode = index;
        if (m_chk[1]->isChecked())
            hide();
    }
    switch (index) {
    case 0:
    case 2:
        m_cap->start();
        break;
    case 1:
        if (!m_frame) {
            m_frame = new imaging::CaptureFrame(imaging::CaptureFrame::Style::Snapshot, QStringLiteral("屏幕区域"));
            connect(m_frame, &imaging::CaptureFrame::taken, this, [this](const QRect &r) {
                m_capRect = r;
                m_capMode = 1;
                m_cap->start();
            });
            connect(m_frame, &imaging::CaptureFrame::escaped, this, [this] {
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
        const QString path = askSaveName ? askSaveName()
                                         : QFileDialog::getSaveFileName(this, QString(), QString(),
                                                                        QStringLiteral("JPEG (*.jpg);;BMP (*.bmp)"));
        imaging::SaveCapture(m_picture, path, m_quality->value(), kTitle);
        break;
    }
    case 4:
        m_pic->clear();
        m_pic->resize(0, 0);
        m_picture = QImage();
        break;
    default:
        break;
    }
}

void CutScreen::Cap_Timer()
{
    m_cap->stop();
    const bool cursor = m_chk[0]->isChecked();
    QString why;
    QImage picture;
    switch (m_capMode) {
    case 0: picture = imaging::CaptureActiveWindow(cursor, &why); break;
    case 1:
        picture = imaging::CaptureScreen(cursor, m_capRect.x(), m_capRect.y(), m_capRect.width(), m_capRect.height(),
                                         &why);
        break;
    case 2: picture = imaging::CaptureScreen(cursor, 0, 0, -1, -1, &why); break;
    default: break;
    }
    show();
    raise();
    if (picture.isNull()) {
        if (!why.isEmpty())
            mosvel::MsgBox(why, mosvel::MsgButtons::Ok, mosvel::MsgIcon::Warning, kTitle);
        return;
    }
    m_picture = picture;
    m_pic->setPixmap(QPixmap::fromImage(picture));
    m_pic->resize(picture.size());
    m_con->horizontalScrollBar()->setValue(0);
    m_con->verticalScrollBar()->setValue(0);
    QApplication::beep();
    QApplication::beep();
}

void CutScreen::closeEvent(QCloseEvent *event)
{
    mosvel::SaveWindowPlacement(this, kTitle);
    if (m_frame)
        m_frame->close();
    event->accept();
}

} // namespace snapshot
