#pragma once
// CutScreen, the snapshot program's window: capture the window in front, a
// chosen area or the whole screen after a delay, preview it with scroll bars
// and save it as JPEG or BMP.
#include "common/captureframe.h"
#include "common/capturewait.h"

#include "common/filedialog.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QTimer;

namespace snapshot {

class CutScreen : public QWidget {
    Q_OBJECT
public:
    explicit CutScreen(QWidget *parent = nullptr);
    void Form_Load();
    void COM_Click(int index);
    void Cap_Timer();

    QPushButton *COM(int i) const { return m_com[i]; }
    QCheckBox *CHK(int i) const { return m_chk[i]; }
    QScrollBar *HSC() const { return m_hsc; }
    QScrollBar *Quality() const { return m_quality; }
    QLineEdit *Dly() const { return m_dly; }
    QLineEdit *CurQu() const { return m_curQu; }
    QTimer *Cap() const { return m_cap; }
    QLabel *Pic() const { return m_pic; }
    QScrollArea *CON() const { return m_con; }
    const QImage &picture() const { return m_picture; }
    imaging::CaptureFrame *captureFrame() const { return m_frame; }
    int capMode() const { return m_capMode; }

    // What the save dialog would answer; tests set it instead of clicking.
    std::function<QString()> askSaveName;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void HSC_Change();
    void clearPicture();
    // The capture of the pending request, once the window hidden for it is
    // gone from the screen.
    void takeCapture();
    // No capture: the window shows again with no picture, and says why.
    void refuseCapture(const QString &why);
    QPushButton *m_com[5] = {};
    QCheckBox *m_chk[2] = {};
    QScrollBar *m_hsc = nullptr;
    QScrollBar *m_quality = nullptr;
    QLineEdit *m_dly = nullptr;
    QLineEdit *m_curQu = nullptr;
    QTimer *m_cap = nullptr;
    imaging::HiddenWindowsWatch *m_hidden = nullptr;
    QScrollArea *m_con = nullptr;
    QLabel *m_pic = nullptr;
    QImage m_picture;
    int m_capMode = 0;
    QRect m_capRect; // twips
    QPointer<imaging::CaptureFrame> m_frame;
    mosvel::CommonDialog m_saveDialog;
};

} // namespace snapshot
