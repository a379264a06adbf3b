#pragma once
// MF, the imaging program's one window: the picture list, the batch settings
// with thumbnails and a live preview, the screen capture card and the usage
// text. Its controls are the settings: the pipeline, the batch and Para.txt
// read them by control array and index. The window frame and its menus are in
// mainwindow.cpp; each card, the preview side and the batch run in a file of
// their own (listpage, settingspage, watermarkpage, previewpane, capturepage,
// helppage, batchrun, settingsvalues).
#include "imaging/batch.h"
#include "imaging/engine.h"
#include "imaging/thumbnail.h"

#include "common/capture.h"
#include "common/captureframe.h"
#include "common/capturewait.h"
#include "common/filedialog.h"

#include <QFont>
#include <QFutureWatcher>
#include <QMainWindow>
#include <QMap>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabWidget;
class QTimer;

namespace mosvel {
class RecordGrid;
}

class QScrollArea;

namespace imaging {

// The picture kinds the open dialogs offer ("text|patterns|…").
inline const QString kWatermarkPictureFilter =
    QStringLiteral("图片文件(*.jpg *.jpeg *.bmp *.gif *.png *.tif *.tiff)|*.jpg;*.jpeg;*.bmp;*.gif;*.png;*.tif;*.tiff|"
                   "JPEG图像(*.jpg)|*.jpg|BMP位图(*.bmp)|*.bmp|GIF图像(*.gif)|*.gif");
inline const QString kPictureFilter = kWatermarkPictureFilter + QStringLiteral("|所有文件(*)|*");

// The window's title, also the title of its messages.
inline const QString kTitle = QStringLiteral("MosvelImaging软件");

class PreviewView;

struct PreviewOutcome {
    quint64 generation = 0;
    PipelineResult result;
    QSize fullSize;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Start-up after the guard: list, settings file, watermark bitmaps.
    void Form_Load();

    // Controls by the names the settings file and the pipeline use.
    QLineEdit *Txt(int i) const { return m_txt.value(i); }
    QPlainTextEdit *markText() const { return m_txt17; }
    QScrollBar *HS(int i) const { return m_hs.value(i); }
    QRadioButton *Op(int i) const { return m_op.value(i); }
    QRadioButton *Op1(int i) const { return m_op1.value(i); }
    QCheckBox *Chk(int i) const { return m_chk.value(i); }
    QPushButton *Com(int i) const { return m_com.value(i); }
    QPushButton *ISet(int i) const { return m_iset.value(i); }
    QLabel *fileCountLabel() const { return m_fnum; }
    mosvel::RecordGrid *MSF() const { return m_grid; }
    QTabWidget *SST() const { return m_tabs; }
    PreviewView *preview() const { return m_preview; }
    PreviewView *captureView() const { return m_captureView; }
    QColor keyColor() const { return m_keyColor; }
    QFont markFont() const { return m_markFont; }
    QColor markColor() const { return m_markColor; }
    int markColorTolerance() const { return m_tolerance; }
    QLabel *thumbnailImage(int k) const { return m_imgs[k]; }
    QLabel *thumbnailSize(int k) const { return m_sizes[k]; }
    QString thumbnailTag(int k) const { return m_imgTags[k]; }
    QString pictureMarkPath() const { return m_pictureMarkPath; }
    QString textMarkPath() const { return m_textMarkPath; }
    const QImage &capturedPicture() const { return m_captured; }
    int capMode() const { return m_capMode; }
    QTimer *captureTimer() const { return m_cap; }

    // Procedures of the window.
    void AddPictureFiles(const QStringList &files);
    bool RemoveSelectedRows(bool ask);
    void LoadThumbnails(int start);
    void RunBatch(int first, int last);
    // The memory the pictures a batch makes ahead may take at once.
    void setBatchMemoryBudget(qint64 bytes) { m_batchBudget = bytes; }
    // The batch being run, while one runs.
    const BatchQueue *runningBatch() const { return m_batch; }
    // Asks for a new preview of the picture in the path box with the
    // current settings; it is made off the window thread.
    void refreshPreview();
    bool previewBusy() const { return m_previewQueued || m_previewRunning; }
    void rebuildPictureMark();
    void rebuildTextMark();
    PipelineSettings currentSettings() const;
    QStringList settingsValues() const;
    void applySettingsValues(const QStringList &values);
    void LoadSettingsFile();
    void SaveSettingsFile();
    void setKeyColor(const QColor &c);
    void setMarkFont(const QFont &f);
    void setMarkColor(const QColor &c);
    // Colour tolerance answer of mDColor (the input box's text, null on cancel).
    void applyToleranceAnswer(const QString &answer);
    void Com_Click(int index);
    void Img_Click(int i);
    void Cap_Timer();
    bool saveCapture(const QString &path);
    CaptureFrame *captureFrame() const { return m_frame; }
    bool batchRunning() const { return m_running; }

    // What the file dialogs would answer; tests set these instead of clicking.
    std::function<QStringList()> askPictureFiles;
    std::function<QString()> askSaveName;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The window frame (mainwindow.cpp).
    void buildMenus();
    void SST_Click(int tab);
    int openingHeight(int least);
    // The card 图片导入 (listpage.cpp).
    QWidget *buildListCard();
    void showFileCount();
    // Asks for pictures and lists them.
    void addChosenPictures();
    // Fits the list's columns to their texts from row 0, the path column
    // then filling the list but for room for its scroll bar. A list not yet
    // laid out is fitted when it first shows; while the user leaves the
    // path column's width alone it keeps filling the list as it is resized.
    void fitPictureList();
    void stretchPathColumn();
    // The list is empty: no path in the box, no picture in the preview.
    void clearPictureInView();
    // The card 旋转/尺寸/水印 (settingspage.cpp): its settings controls, each
    // named and filed under its index, and the frames they stand in.
    QWidget *buildSettingsCard();
    QLineEdit *newTxt(int i, const QString &text, int width = 0);
    QScrollBar *newHS(int i, int min, int max, int value, int page);
    QRadioButton *newOp1(int i, const QString &text);
    QLabel *newLbl(int i, const QString &text);
    QPushButton *newISet(int i, const QString &text);
    QWidget *buildOutputFrame();
    QWidget *buildBatchFrame();
    void HS_Change(int i);
    void Txt_Change(int i);
    // The watermark frame (watermarkpage.cpp).
    QWidget *buildWatermarkFrame();
    void askTolerance();
    void showColorPicker();
    // The thumbnails and the preview (previewpane.cpp).
    QWidget *buildThumbnailStrip();
    QLayout *buildPreviewColumn(QWidget *thumbnails);
    void thumbnailsReady();
    void startThumbnails(const QStringList &paths);
    void startPreview();
    void previewReady();
    // The card 屏幕截图 (capturepage.cpp).
    QWidget *buildCaptureCard();
    // Takes a capture after the delay; the area (mode 1) is chosen in the frame first.
    void startCapture(int mode);
    // Asks for a file name and saves the capture.
    void saveCaptureAs();
    // The capture of the pending request, once the window hidden for it is
    // gone from the screen.
    void takeCapture();
    // No capture: the window shows again with no picture, and says why.
    void refuseCapture(const QString &why);
    // The card 使用帮助 (helppage.cpp).
    QWidget *buildHelpCard();
    // The batch (batchrun.cpp).
    // Makes a missing output folder; says so once when it cannot.
    bool makeOutputFolder(const QString &folder);
    void showBatchResult(const QString &source, const QImage &result);

    QTabWidget *m_tabs = nullptr;
    mosvel::RecordGrid *m_grid = nullptr;
    QLabel *m_fnum = nullptr;
    PreviewView *m_preview = nullptr;
    PreviewView *m_captureView = nullptr;
    QMap<int, QLineEdit *> m_txt;
    QPlainTextEdit *m_txt17 = nullptr;
    QMap<int, QScrollBar *> m_hs;
    QMap<int, QRadioButton *> m_op;
    QMap<int, QRadioButton *> m_op1;
    QMap<int, QCheckBox *> m_chk;
    QMap<int, QPushButton *> m_com;
    QMap<int, QPushButton *> m_iset;
    QMap<int, QLabel *> m_lbl;
    QMap<int, QWidget *> m_pcon;
    QLabel *m_imgs[5] = {};
    QLabel *m_sizes[5] = {};
    QString m_imgTags[5];
    QLineEdit *m_dly = nullptr;
    QLineEdit *m_curQu = nullptr;
    QTimer *m_cap = nullptr;
    HiddenWindowsWatch *m_hidden = nullptr;
    QColor m_keyColor = Qt::white;
    QFont m_markFont;
    QColor m_markColor = Qt::red;
    int m_tolerance = 60;
    // The tolerance as it was typed, as it holds for this run: the stored
    // one, or the answer that took its place when it could not be saved.
    QString m_toleranceText;
    QString m_pictureMarkPath;
    QString m_textMarkPath;
    QImage m_pictureMark;
    QImage m_textMark;
    QImage m_processed;      // the last preview or batch result (perhaps reduced)
    QSize m_processedSize;   // the size of the whole result it stands for
    QFutureWatcher<PreviewOutcome> m_previewWatcher;
    quint64 m_previewGeneration = 0;
    bool m_previewQueued = false;
    bool m_previewRunning = false;
    QImage m_captured;
    int m_capMode = 0;
    QRect m_capRect; // twips
    bool m_loading = false;
    bool m_running = false;
    QScrollArea *m_settingsScroll = nullptr;
    QString m_lastPictureFolder = PicturesFolder(); // where 添加图片 opens
    qint64 m_batchBudget = DefaultBatchMemoryBudget();
    BatchQueue *m_batch = nullptr;
    QPointer<CaptureFrame> m_frame;
    QPointer<QWidget> m_picker;
    mosvel::CommonDialog m_saveDialog;
    QFutureWatcher<QList<Thumbnail>> m_thumbWatcher;
    int m_thumbStart = 1;
    // Slots' pictures asked for while others are being read.
    QStringList m_thumbPending;
    bool m_listFitPending = false;
    int m_fittedPathWidth = 0;    // twips, as its texts need
    int m_stretchedPathWidth = -1; // twips, as last stretched
};

} // namespace imaging
