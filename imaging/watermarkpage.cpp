// The watermark frame of the settings card: the picture watermark with its
// transparent colour, the text watermark with its font and colour.
#include "imaging/mainwindow.h"
#include "imaging/picturefile.h"

#include "common/capture.h"
#include "common/csv.h"
#include "common/dbaccess.h"
#include "common/helpers.h"
#include "platform/folders.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace imaging {

// Builds the picture-watermark group, then the text-watermark group, and returns the outer box.
// Widgets come from newTxt, newOp1, newLbl, newHS and newISet with a number each, and other code
// reaches them by that number: field 16 is the watermark picture's path, 18 and 19 its width and
// height, and label 28 the key-colour swatch. Renumbering one means changing every use.
QWidget *MainWindow::buildWatermarkFrame()
{
    auto *frm4 = new QGroupBox(QStringLiteral("水印内容设置"));
    auto *f4 = new QVBoxLayout(frm4);
    auto *frm5 = new QGroupBox(QStringLiteral("图片水印位置大小设置"));
    auto *f5 = new QGridLayout(frm5);
    f5->addWidget(new QLabel(QStringLiteral("图片水印:")), 0, 0);
    f5->addWidget(newTxt(16, QString()), 0, 1, 1, 5); // no picture watermark until one is chosen
    f5->addWidget(newISet(1, QStringLiteral("浏览")), 0, 6);
    f5->addWidget(new QLabel(QStringLiteral("宽(像素):")), 1, 0);
    f5->addWidget(newTxt(18, QStringLiteral("100"), 60), 1, 1);
    f5->addWidget(new QLabel(QStringLiteral("高(像素):")), 1, 2);
    f5->addWidget(newTxt(19, QStringLiteral("100"), 60), 1, 3);
    auto *keyRow = new QHBoxLayout;
    f5->addWidget(new QLabel(QStringLiteral("横向:")), 2, 0);
    f5->addWidget(newOp1(25, QStringLiteral("居右")), 2, 1);
    f5->addWidget(newOp1(26, QStringLiteral("居左")), 2, 2);
    f5->addWidget(newOp1(27, QStringLiteral("居中")), 2, 3);
    f5->addWidget(new QLabel(QStringLiteral("边距(像素):")), 2, 4);
    f5->addWidget(newTxt(14, QStringLiteral("20"), 50), 2, 5);
    f5->addWidget(new QLabel(QStringLiteral("纵向:")), 3, 0);
    f5->addWidget(newOp1(28, QStringLiteral("居下")), 3, 1);
    f5->addWidget(newOp1(29, QStringLiteral("居上")), 3, 2);
    f5->addWidget(newOp1(30, QStringLiteral("居中")), 3, 3);
    f5->addWidget(new QLabel(QStringLiteral("边距(像素):")), 3, 4);
    f5->addWidget(newTxt(15, QStringLiteral("20"), 50), 3, 5);
    f5->addWidget(newLbl(1, QStringLiteral("透明度:100")), 4, 0);
    f5->addWidget(newHS(5, 0, 255, 100, 10), 4, 1, 1, 2);
    f5->addWidget(newLbl(20, QStringLiteral("阴影深:3")), 4, 3);
    f5->addWidget(newHS(6, 0, 50, 3, 10), 4, 4, 1, 2);
    keyRow->addWidget(new QLabel(QStringLiteral("透明色:")));
    // Swatch of the transparent (key) colour, painted by setKeyColor through m_lbl.value(28). This
    // window is its event filter, so clicks on it reach the window's eventFilter.
    auto *key = newLbl(28, QString());
    key->setFixedSize(40, 18);
    key->setAutoFillBackground(true);
    key->setFrameShape(QFrame::Box);
    key->setToolTip(QStringLiteral("点击修改透明底色!"));
    key->setCursor(Qt::PointingHandCursor);
    key->installEventFilter(this);
    keyRow->addWidget(key);
    auto *pick = newISet(5, QStringLiteral("取色"));
    pick->setToolTip(QStringLiteral("从水印图片上点取透明色"));
    keyRow->addWidget(pick);
    keyRow->addStretch();
    // The key-colour row sits at grid row 1, columns 4 to 6, beside the width and height fields.
    f5->addLayout(keyRow, 1, 4, 1, 3);
    f4->addWidget(frm5);

    auto *frm6 = new QGroupBox(QStringLiteral("文字水印位置大小设置"));
    auto *f6 = new QGridLayout(frm6);
    f6->addWidget(new QLabel(QStringLiteral("文字水印:")), 0, 0);
    // The text watermark is kept in its own member m_txt17. Its edits still reach Txt_Change with
    // the number 17.
    m_txt17 = new QPlainTextEdit(QStringLiteral("Mosvel 图像批处理"));
    m_txt17->setObjectName(QStringLiteral("Txt17"));
    m_txt17->setMinimumHeight(54);
    m_txt17->setMaximumHeight(90);
    m_txt17->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_txt17->installEventFilter(this);
    connect(m_txt17, &QPlainTextEdit::textChanged, this, [this] { Txt_Change(17); });
    f6->addWidget(m_txt17, 0, 1, 2, 4);
    f6->addWidget(newISet(0, QStringLiteral("字体设置")), 0, 5);
    f6->addWidget(newISet(4, QStringLiteral("字体颜色")), 1, 5);
    f6->addWidget(new QLabel(QStringLiteral("横向:")), 2, 0);
    f6->addWidget(newOp1(31, QStringLiteral("居右")), 2, 1);
    f6->addWidget(newOp1(32, QStringLiteral("居左")), 2, 2);
    f6->addWidget(newOp1(33, QStringLiteral("居中")), 2, 3);
    f6->addWidget(new QLabel(QStringLiteral("边距:")), 2, 4);
    f6->addWidget(newTxt(22, QStringLiteral("20"), 50), 2, 5);
    f6->addWidget(new QLabel(QStringLiteral("纵向:")), 3, 0);
    f6->addWidget(newOp1(34, QStringLiteral("居下")), 3, 1);
    f6->addWidget(newOp1(35, QStringLiteral("居上")), 3, 2);
    f6->addWidget(newOp1(36, QStringLiteral("居中")), 3, 3);
    f6->addWidget(new QLabel(QStringLiteral("边距:")), 3, 4);
    f6->addWidget(newTxt(23, QStringLiteral("20"), 50), 3, 5);
    f6->addWidget(newLbl(5, QStringLiteral("透明:100")), 4, 0);
    f6->addWidget(newHS(8, 0, 255, 100, 10), 4, 1, 1, 2);
    f6->addWidget(newLbl(21, QStringLiteral("影深:0")), 4, 3);
    f6->addWidget(newHS(7, 0, 50, 0, 10), 4, 4, 1, 2);
    f4->addWidget(frm6);
    // These connections come after the newISet calls because m_iset holds the buttons only from
    // then on. A cancelled font dialog leaves ok false, so the font stays unchanged.
    connect(m_iset[0], &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, m_markFont, this);
        if (ok)
            setMarkFont(f);
    });
    connect(m_iset[1], &QPushButton::clicked, this, [this] {
        const QFileInfo mark(m_txt[16]->text().trimmed());
        // The library's dialog: it refuses a pipe, a device or a folder.
        mosvel::CommonDialog dialog;
        // The dialog starts in the current picture's folder only when that path is absolute and
        // exists. An empty or relative path starts it in the pictures folder.
        dialog.InitDir = mark.exists() && mark.isAbsolute() ? mark.absolutePath() : PicturesFolder();
        const QString s = mosvel::AskOpenFileName(dialog, kWatermarkPictureFilter);
        // An empty name means the dialog was cancelled, and the field keeps its path.
        if (!s.isEmpty())
            m_txt[16]->setText(s);
    });
    connect(m_iset[4], &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(m_markColor, this);
        if (c.isValid())
            setMarkColor(c);
    });
    connect(m_iset[5], &QPushButton::clicked, this, &MainWindow::showColorPicker);
    return frm4;
}

// Remakes the picture mark from field 16 and the sides in fields 18 and 19. A relative path is
// taken from the program folder, as in showColorPicker.
void MainWindow::rebuildPictureMark()
{
    QString source = m_txt[16]->text().trimmed();
    if (!source.isEmpty() && QFileInfo(source).isRelative())
        source = QDir(platform::programFolder()).filePath(source);
    const qint64 w = mosvel::roundHalfEvenToInt(mosvel::LeadingNumber(m_txt[18]->text()));
    const qint64 h = mosvel::roundHalfEvenToInt(mosvel::LeadingNumber(m_txt[19]->text()));
    // The sides are compared as qint64, so the int casts below only see values no larger than
    // kMaxPictureMarkSide.
    if (w > kMaxPictureMarkSide || h > kMaxPictureMarkSide)
        return; // keeps the mark that was built
    // BuildPictureMark is given the key colour and m_tolerance and writes WM_Pic.bmp in the data
    // folder. It returns that path, or an empty one, in which case m_pictureMark becomes null. The
    // image used is the one read back from the file.
    m_pictureMarkPath = BuildPictureMark(source, int(w), int(h), m_keyColor, m_tolerance,
                                         platform::dataFile(QStringLiteral("WM_Pic.bmp")));
    m_pictureMark = m_pictureMarkPath.isEmpty() ? QImage() : ReadPicture(m_pictureMarkPath).image;
}

void MainWindow::rebuildTextMark()
{
    // Works like the picture mark: the text, font and colour go to WM_Word.bmp, whose image is
    // read back, or is null on an empty path.
    m_textMarkPath = BuildTextMark(m_txt17->toPlainText(), m_markFont, m_markColor,
                                   platform::dataFile(QStringLiteral("WM_Word.bmp")));
    m_textMark = m_textMarkPath.isEmpty() ? QImage() : ReadPicture(m_textMarkPath).image;
}

// While m_loading is set, only the stored colour and the swatch change; the mark and the preview
// are not rebuilt.
void MainWindow::setKeyColor(const QColor &c)
{
    m_keyColor = c;
    QLabel *l = m_lbl.value(28);
    // c.name() gives #rrggbb, so the swatch shows the colour without its alpha.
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

// Offers the kept tolerance text, or 60 when there is none. A cancelled dialog passes an empty
// string on, which applyToleranceAnswer ignores.
void MainWindow::askTolerance()
{
    // The value that holds for this run, which a failed save left only here.
    const QString s = m_toleranceText;
    bool ok = false;
    const QString answer = QInputDialog::getText(
        this, kTitle,
        QStringLiteral("请输入水印图片透明过度色（0-255），此功能避免水印图片因与透明色有相似颜色存在而过滤不完全。"),
        QLineEdit::Normal, s.isEmpty() ? QStringLiteral("60") : s, &ok);
    applyToleranceAnswer(ok ? answer : QString());
}

// Blank input is ignored. So is a value equal to m_tolerance, or one whose magnitude is beyond the
// int range. Otherwise the text is saved and kept, and its rounded value is set before
// rebuildPictureMark, which reads m_tolerance. The comparison uses the unrounded value: with
// m_tolerance 60, the answer 60.4 still passes and rounds back to 60.
void MainWindow::applyToleranceAnswer(const QString &answer)
{
    const QString t = answer.trimmed();
    if (t.isEmpty())
        return;
    const double v = mosvel::LeadingNumber(t);
    if (v == m_tolerance || std::fabs(v) > 2147483647.0)
        return;
    mosvel::SaveRegString(QStringLiteral("MosvelPicBatch"), QStringLiteral("Transparent"), QStringLiteral("PicDColor"), t);
    m_toleranceText = t;
    m_tolerance = int(mosvel::roundHalfEvenToInt(v));
    rebuildPictureMark();
    refreshPreview();
}

// Opens one stay-on-top window showing the watermark picture; a second call only raises the open
// one. Clicking the picture sets the key colour from the clicked pixel.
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
    // A path that is not a file leaves the picture null. The window then shows an empty 300 by 216
    // box whose clicks the picker ignores.
    QImage picture = QFileInfo(source).isFile() ? LoadPicture(source) : QImage();
    QSize boxSize(300, 216);
    if (!picture.isNull()) {
        // One side kept, the other grown to the picture's shape.
        const double pw = picture.width(), ph = picture.height();
        // The side whose ratio to the box is smaller is grown. For a 600 by 200 picture, 200/216
        // is below 600/300, so the width becomes 216*600/200 = 648. Bounding afterwards can change
        // the shape: 3000 by 200 gives 3240 wide, cut to 1000.
        if (ph / boxSize.height() < pw / boxSize.width())
            boxSize.setWidth(int(boxSize.height() * pw / ph));
        else
            boxSize.setHeight(int(boxSize.width() * ph / pw));
        boxSize = boxSize.boundedTo(QSize(1000, 800));
        // Scaling to exactly the box makes label and image coordinates match, which the picker
        // relies on. RGB32 drops alpha, so a picked colour is opaque.
        picture = picture.scaled(boxSize, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                      .convertToFormat(QImage::Format_RGB32);
        box->setPixmap(QPixmap::fromImage(picture));
    }
    box->setFixedSize(boxSize);
    // A button release inside the image reads that pixel and calls setKeyColor only when the
    // colour differs, which avoids a needless rebuild. Releases are consumed while an image is
    // present; all other events pass on.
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
    // Placed 4200 twips right of the main window's left edge and 60 pixels below its top, with y
    // never negative.
    w->move(geometry().left() + mosvel::TwipsToPixels(4200), qMax(0, geometry().top() + 60));
    w->show();
    m_picker = w;
}

} // namespace imaging
