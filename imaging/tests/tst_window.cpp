// The imaging window on the offscreen platform: the picture list, batch runs
// into a real folder with the overwrite question, the settings file across a
// restart, thumbnails, and the capture card against a fake screen.
#include "common/capture.h"
#include "common/captureframe.h"
#include "imaging/engine.h"
#include "imaging/mainwindow.h"
#include "imaging/parafile.h"
#include "imaging/picturefile.h"
#include "imaging/preview.h"
#include "photos.h"

#include "common/grid.h"
#include "common/helpers.h"
#include "common/filedialog.h"
#include "platform/heap.h"
#include "platform/screencapture.h"
#include "testing/sanitizer.h"
#include "testing/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QStandardPaths>
#include <QtTest>

#include <sys/resource.h>

#include <functional>

using namespace imaging;

namespace {

QString makePicture(const QString &path, QSize size, QColor colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    img.save(path);
    return path;
}

// Answers every overwrite question with one button, counting the questions.
// With `when`, a question stays open until it holds.
struct OverwriteAnswerer {
    QString button;
    bool all = false;
    int asked = 0;
    QStringList questions;
    QTimer timer;
    OverwriteAnswerer(const QString &b, bool a, std::function<bool()> when = {}) : button(b), all(a)
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this, when] {
            if (when && !when())
                return;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *d = qobject_cast<QDialog *>(w);
                if (!d || !d->isVisible() || d->windowTitle() != QStringLiteral("选择操作"))
                    continue;
                ++asked;
                for (QLabel *l : d->findChildren<QLabel *>())
                    if (l->text().contains(QStringLiteral("已经存在")))
                        questions << l->text();
                d->findChild<QCheckBox *>(QStringLiteral("Chk"))->setChecked(all);
                for (QPushButton *p : d->findChildren<QPushButton *>())
                    if (p->text() == button)
                        p->click();
            }
        });
        timer.start();
    }
};

// A desktop of two monitors side by side, 64 x 48 pixels (the primary, the
// screen of a whole-screen capture) and 32 x 48 to its right, with a known
// pattern and a window in front.
struct FakeScreen : platform::ScreenSource {
    QImage screen; // the whole desktop
    QRect primary{0, 0, 64, 48};
    QRect front{10, 5, 20, 12};
    bool works = true;
    bool reads = true;
    FakeScreen()
    {
        screen = QImage(96, 48, QImage::Format_RGB32);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 96; ++x)
                screen.setPixel(x, y, qRgb(x * 2, y * 5, 99));
    }
    bool available(QString *why) const override
    {
        if (!works && why)
            *why = QStringLiteral("无法截取屏幕");
        return works;
    }
    QRect screenRect() const override { return primary; }
    QRect desktop() const override { return screen.rect(); }
    QImage grab(const QRect &r) override
    {
        if (!reads)
            return QImage();
        QImage out(r.size(), QImage::Format_RGB32);
        out.fill(Qt::black);
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x)
                if (screen.rect().contains(r.x() + x, r.y() + y))
                    out.setPixel(x, y, screen.pixel(r.x() + x, r.y() + y));
        return out;
    }
    QRect foregroundWindow() override { return front; }
    QPoint cursorPosition() override { return {30, 20}; }
    QImage cursorImage(QPoint *hot) override
    {
        QImage c(2, 2, QImage::Format_ARGB32_Premultiplied);
        c.fill(Qt::white);
        *hot = QPoint(1, 1);
        return c;
    }
};

} // namespace

class TestImagingWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void addingPictures();
    void removingRows();
    void removingEveryPictureClearsView_data();
    void removingEveryPictureClearsView();
    void pathColumnFillsTheList_data();
    void pathColumnFillsTheList();
    void damagedJpegNotCounted_data();
    void damagedJpegNotCounted();
    void batchIntoEmptyFolderThenSkipAll();
    void batchReportsUnreadableAndGoesOn_data();
    void batchReportsUnreadableAndGoesOn();
    void batchMessages_data();
    void batchMessages();
    void batchMakesMissingFolderAndReportsOnce();
    void batchFailuresListed_data();
    void batchFailuresListed();
    void batchStaysWithinMemoryBudget();
    void batchCountsWhatTheWindowKeeps();
    void manySmallPicturesWithinTheFileLimit();
    void batchAsksInListOrder();
    void topDownBmpInEveryView();
    void phonePhotosUpright();
    void backslashStaysInName();
    void previewOffWindowThread();
    void dialogsStartInPicturesFolder();
    void pictureChoiceRefusesWhatIsNoFile_data();
    void pictureChoiceRefusesWhatIsNoFile();
    void settingsSurviveRestart();
    void oversizedMarkFromSettings();
    void thumbnailsAndClick();
    void windowKeepsItsSizeAsThumbnailsFill_data();
    void windowKeepsItsSizeAsThumbnailsFill();
    void zoomBeforePreview();
    void toleranceAnswer_data();
    void toleranceAnswer();
    void captures_data();
    void captures();
    void captureSaves();
    void captureTakesNothing_data();
    void captureTakesNothing();
    void failedCaptureLeavesNoPicture_data();
    void failedCaptureLeavesNoPicture();
    void captureSaveRefusesWhatIsNoFile_data();
    void captureSaveRefusesWhatIsNoFile();
    void optionPanels();

private:
    // The batch's settings for scaling every picture by `factor`, its
    // outputs written into `outFolder`.
    void chooseScaling(const QString &outFolder, const QString &factor);

    testing::TempHome *m_home = nullptr;
    testing::MessageRecorder *m_messages = nullptr;
    QTemporaryDir *m_dir = nullptr;
    MainWindow *m_window = nullptr;
    FakeScreen *m_screen = nullptr;
};

void TestImagingWindow::chooseScaling(const QString &outFolder, const QString &factor)
{
    m_window->Txt(1)->setText(outFolder);
    m_window->Op(5)->click();
    m_window->Op1(14)->click();
    m_window->Txt(7)->setText(factor);
}

void TestImagingWindow::init()
{
    m_home = new testing::TempHome;
    QVERIFY(m_home->makeSharedDatabase());
    m_messages = new testing::MessageRecorder;
    m_dir = new QTemporaryDir;
    m_screen = new FakeScreen;
    platform::setScreenSource(m_screen);
    m_window = new MainWindow;
    m_window->Form_Load();
    m_window->show();
}

void TestImagingWindow::cleanup()
{
    delete m_window;
    platform::setScreenSource(nullptr);
    delete m_screen;
    delete m_dir;
    delete m_messages;
    delete m_home;
}

void TestImagingWindow::addingPictures()
{
    const QString a = makePicture(m_dir->filePath("a.png"), {40, 30}, Qt::red);
    const QString b = makePicture(m_dir->filePath("b.png"), {40, 30}, Qt::green);
    const QString c = makePicture(m_dir->filePath("c.png"), {40, 30}, Qt::blue);
    m_window->askPictureFiles = [&] { return QStringList{a, b, c}; };
    m_window->Com_Click(0);
    QCOMPARE(m_window->fileCountLabel()->text(), QStringLiteral("共有3个文件"));
    // Already listed: nothing changes; another spelling is another file.
    m_window->askPictureFiles = [&] { return QStringList{a, m_dir->filePath("A.png")}; };
    m_window->Com_Click(0);
    QCOMPARE(m_window->fileCountLabel()->text(), QStringLiteral("共有4个文件"));
    mosvel::RecordGrid *grid = m_window->MSF();
    QCOMPARE(grid->TextMatrix(grid->FixedRows(), 0), QStringLiteral("1"));
    QCOMPARE(grid->TextMatrix(grid->FixedRows() + 3, 1), m_dir->filePath("A.png"));
    // A cancelled dialog changes nothing.
    m_window->askPictureFiles = [] { return QStringList(); };
    m_window->Com_Click(0);
    QCOMPARE(m_window->fileCountLabel()->text(), QStringLiteral("共有4个文件"));
}

void TestImagingWindow::removingRows()
{
    QStringList files;
    for (int i = 1; i <= 10; ++i)
        files << m_dir->filePath(QStringLiteral("p%1.png").arg(i));
    m_window->AddPictureFiles(files);
    mosvel::RecordGrid *grid = m_window->MSF();
    const int fixed = grid->FixedRows();
    grid->setRow(fixed + 2);
    grid->setRowSel(fixed + 4);
    m_messages->answers = {mosvel::MsgResult::Yes};
    QVERIFY(m_window->RemoveSelectedRows(true));
    QCOMPARE(m_messages->texts.value(0), QStringLiteral("您确定要删除第3-5行数据？"));
    QCOMPARE(grid->Rows() - fixed, 7);
    QCOMPARE(grid->TextMatrix(fixed + 2, 1), files[5]);
    QCOMPARE(grid->TextMatrix(fixed + 6, 0), QStringLiteral("7"));
    // "No" removes nothing.
    m_messages->answers = {mosvel::MsgResult::No};
    QVERIFY(!m_window->RemoveSelectedRows(true));
    QCOMPARE(grid->Rows() - fixed, 7);
}

// Once no picture is listed, none stays in the path box or the preview.
void TestImagingWindow::removingEveryPictureClearsView_data()
{
    QTest::addColumn<QList<int>>("removals"); // rows selected at each removal, as "first last" of the list
    QTest::addColumn<bool>("cleared");
    QTest::newRow("all at once") << QList<int>{1, 3} << true;
    QTest::newRow("one after another") << QList<int>{2, 2, 1, 1, 1, 1} << true;
    QTest::newRow("one left") << QList<int>{1, 2} << false;
}

void TestImagingWindow::removingEveryPictureClearsView()
{
    QFETCH(QList<int>, removals);
    QFETCH(bool, cleared);
    QStringList files;
    for (int i = 1; i <= 3; ++i)
        files << makePicture(m_dir->filePath(QStringLiteral("r%1.png").arg(i)), {80, 60}, Qt::darkCyan);
    m_window->AddPictureFiles(files);
    m_window->Txt(0)->setText(files[2]);
    QTRY_VERIFY(!m_window->previewBusy());
    QTRY_VERIFY(!m_window->preview()->picture().isNull());
    mosvel::RecordGrid *grid = m_window->MSF();
    const int fixed = grid->FixedRows();
    m_messages->answers.clear(); // every question answered Yes
    for (int i = 0; i + 1 < removals.size(); i += 2) {
        grid->setRow(fixed + removals[i] - 1);
        grid->setRowSel(fixed + removals[i + 1] - 1);
        QVERIFY(m_window->RemoveSelectedRows(true));
    }
    QTRY_VERIFY(!m_window->previewBusy());
    if (!cleared) {
        QCOMPARE(grid->Rows() - fixed, 1);
        QCOMPARE(m_window->Txt(0)->text(), files[2]);
        QVERIFY(!m_window->preview()->picture().isNull());
        return;
    }
    QCOMPARE(grid->Rows(), fixed);
    QCOMPARE(m_window->Txt(0)->text(), QString());
    QVERIFY(m_window->preview()->picture().isNull());
    QVERIFY(m_window->preview()->box()->pixmap().isNull());
    QCOMPARE(m_window->preview()->boxToolTip(), QString());
    // A zoom step brings nothing back.
    m_window->preview()->zoomBy(0.1);
    QVERIFY(m_window->preview()->box()->pixmap().isNull());
}

// The path column fills the list but for 400 twips at its right (room for the
// scroll bar), whenever the columns are fitted.
void TestImagingWindow::pathColumnFillsTheList_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("empty list at start") << "start";
    QTest::newRow("after adding") << "add";
    QTest::newRow("path longer than the list") << "long";
    QTest::newRow("refit by the number title") << "refit";
    QTest::newRow("added on another card") << "other card";
    QTest::newRow("window shown after the list is filled") << "late show";
    QTest::newRow("window made wider") << "wider";
    QTest::newRow("width the user gave kept") << "user width";
}

void TestImagingWindow::pathColumnFillsTheList()
{
    QFETCH(QString, when);
    const QString shortPath = makePicture(m_dir->filePath("s.png"), {10, 10}, Qt::red);
    const QString longPath = m_dir->filePath(QString(120, QLatin1Char('x')) + QStringLiteral(".png"));
    mosvel::RecordGrid *grid = m_window->MSF();
    if (when == QLatin1String("late show")) {
        delete m_window;
        m_window = new MainWindow;
        m_window->Form_Load();
        m_window->AddPictureFiles({shortPath});
        m_window->show();
        grid = m_window->MSF();
    } else if (when == QLatin1String("add") || when == QLatin1String("refit")) {
        m_window->AddPictureFiles({shortPath});
    } else if (when == QLatin1String("long")) {
        m_window->AddPictureFiles({shortPath, longPath});
    } else if (when == QLatin1String("other card")) {
        m_window->SST()->setCurrentIndex(1);
        m_window->AddPictureFiles({shortPath});
    }
    if (when == QLatin1String("refit")) {
        // A press on the title 序号, where the user sees it.
        grid->setColWidth(1, 300);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        const QPoint at = grid->gridPointToWidget(60, 60);
        QWidget *target = grid->childAt(at);
        QVERIFY(target);
        QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(grid, at));
        QCOMPARE(grid->ColWidth(1) > 300, true);
    }
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    if (when == QLatin1String("wider") || when == QLatin1String("user width")) {
        m_window->AddPictureFiles({shortPath});
        const int before = grid->Width();
        if (when == QLatin1String("user width"))
            grid->setColWidth(1, 2000); // as a drag of its border leaves it
        m_window->resize(m_window->width() + 150, m_window->height());
        QTRY_VERIFY(grid->Width() > before);
        if (when == QLatin1String("user width")) {
            QTest::qWait(50);
            QCOMPARE(grid->ColWidth(1), 2000);
            return;
        }
    }
    const int room = grid->Width() - 400;
    QVERIFY(room > 3000);
    QTRY_COMPARE(grid->ColWidth(0) + grid->ColWidth(1), room);
    // The number column still fits its title.
    QVERIFY(grid->ColWidth(0) < 1500);
}

// A JPEG the decoder had to guess at is not counted among the pictures
// written: it is listed with its reason, and no output is made of it.
void TestImagingWindow::damagedJpegNotCounted_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("swapped AC symbols") << "swapped AC symbols";
    QTest::newRow("reversed DC table") << "reversed DC table";
    QTest::newRow("stray bytes in the data") << "stray bytes";
}

void TestImagingWindow::damagedJpegNotCounted()
{
    QFETCH(QString, damage);
    QTemporaryDir out;
    const QByteArray whole = testphotos::jpegOf(testphotos::busy(320, 240));
    const QString good = m_dir->filePath("good.jpg");
    const QString bad = m_dir->filePath("noise.jpg");
    QVERIFY(testing::writeFile(good, whole));
    const QByteArray damaged = damage.startsWith(QLatin1String("swapped"))    ? testphotos::withSwappedAcSymbols(whole)
                               : damage.startsWith(QLatin1String("reversed")) ? testphotos::withReversedDcTable(whole)
                                                                              : testphotos::withStrayBytes(whole);
    QVERIFY(testing::writeFile(bad, damaged));
    m_window->AddPictureFiles({good, bad});
    m_window->Txt(1)->setText(out.path());
    m_messages->clear();
    m_window->RunBatch(-1, -1);
    QCOMPARE(m_messages->texts.size(), 1);
    const QString done = m_messages->texts.value(0);
    QVERIFY2(done.startsWith(QStringLiteral("图片处理完成(成功处理图片1张)!")), qPrintable(done));
    QVERIFY2(done.contains(bad + QStringLiteral("：图片文件不完整或已损坏")), qPrintable(done));
    QVERIFY(QFileInfo::exists(out.filePath("good.jpg")));
    QVERIFY(!QFileInfo::exists(out.filePath("noise.jpg")));
}

void TestImagingWindow::batchIntoEmptyFolderThenSkipAll()
{
    QTemporaryDir out;
    QStringList files;
    files << makePicture(m_dir->filePath("one.png"), {80, 60}, Qt::red)
          << makePicture(m_dir->filePath("two.bmp"), {100, 50}, Qt::green)
          << makePicture(m_dir->filePath("three.jpg"), {64, 64}, Qt::blue);
    m_window->AddPictureFiles(files);
    chooseScaling(out.path(), QStringLiteral("50%"));
    m_messages->clear();
    m_window->RunBatch(-1, -1);
    QCOMPARE(m_messages->texts.last(), QStringLiteral("图片处理完成(成功处理图片3张)!"));
    QCOMPARE(QImage(out.filePath("one.jpg")).size(), QSize(40, 30));
    QCOMPARE(QImage(out.filePath("two.jpg")).size(), QSize(50, 25));
    QCOMPARE(QImage(out.filePath("three.jpg")).size(), QSize(32, 32));
    const QDateTime before = QFileInfo(out.filePath("two.jpg")).lastModified();

    // Second run: skip, for all. One question, nothing written, nothing counted.
    OverwriteAnswerer answer(QStringLiteral("跳   过"), true);
    m_window->Txt(7)->setText(QStringLiteral("25%"));
    m_messages->clear();
    m_window->RunBatch(-1, -1);
    QCOMPARE(answer.asked, 1);
    QCOMPARE(m_messages->texts.last(), QStringLiteral("图片处理完成(成功处理图片0张)!"));
    QCOMPARE(QImage(out.filePath("one.jpg")).size(), QSize(40, 30));
    QCOMPARE(QFileInfo(out.filePath("two.jpg")).lastModified(), before);
    // The pictures written ahead for the skipped files leave nothing behind.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{QStringLiteral("one.jpg"), QStringLiteral("three.jpg"), QStringLiteral("two.jpg")}));
}

void TestImagingWindow::batchReportsUnreadableAndGoesOn_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("text") << QByteArray("not a picture at all") << "broken.jpg" << "无法读取";
    QTest::newRow("SVG naming 15,000 x 15,000") << testphotos::svgOf(15000, 15000, 1) << "canvas.svg" << "无法读取";
    QTest::newRow("JPEG naming 15,800 x 15,800, cut off")
        << testphotos::withHeaderSize(testphotos::jpegOf(testphotos::quadrants(64, 48)), 15800, 15800) << "cut.jpg"
        << "图片文件不完整或已损坏";
}

// A file the batch cannot read is named in its final message with the
// reason, and the run goes on with the next.
void TestImagingWindow::batchReportsUnreadableAndGoesOn()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir out;
    const QString bad = m_dir->filePath(name);
    QVERIFY(testing::writeFile(bad, content));
    const QString good = makePicture(m_dir->filePath("good.png"), {30, 20}, Qt::red);
    m_window->AddPictureFiles({bad, good});
    m_window->Txt(1)->setText(out.path());
    m_window->Op(0)->click(); // BMP
    m_window->Op(7)->click();
    m_window->Op1(24)->click();
    m_messages->clear();
    m_window->RunBatch(-1, -1);
    const QString done = m_messages->texts.last();
    QVERIFY2(done.startsWith(QStringLiteral("图片处理完成(成功处理图片1张)!")), qPrintable(done));
    QVERIFY2(done.contains(bad + QStringLiteral("：") + reason), qPrintable(done));
    QCOMPARE(QImage(out.filePath("good.bmp")).size(), QSize(30, 20));
    QVERIFY(!QFileInfo::exists(out.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".bmp"))));
}

void TestImagingWindow::batchMessages_data()
{
    QTest::addColumn<bool>("withPicture");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty list") << false << "/tmp" << "未添加图片,请先在图片导入中添加要批量处理的图片!";
    QTest::newRow("no folder") << true << "" << "未设置图片输出目录,请先设置图片输出目录!";
    QTest::newRow("missing folder is made") << true << "%1/new/sub" << "图片处理完成(成功处理图片1张)!";
    QTest::newRow("folder that cannot be made")
        << true << "%1/x.png/sub" << "无法创建图片输出目录“%1/x.png/sub/”,请重新设置图片输出目录!";
}

void TestImagingWindow::batchMessages()
{
    QFETCH(bool, withPicture);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    if (withPicture)
        m_window->AddPictureFiles({makePicture(m_dir->filePath("x.png"), {10, 10}, Qt::red)});
    m_window->Txt(1)->setText(folder.arg(m_dir->path()));
    m_messages->clear();
    m_window->RunBatch(-1, -1);
    QCOMPARE(m_messages->texts, QStringList{message.arg(m_dir->path())});
}

void TestImagingWindow::batchMakesMissingFolderAndReportsOnce()
{
    // The output folder does not exist yet: it is made and every picture
    // written; a file that cannot be written is named in the one final
    // message instead of a box of its own.
    QStringList files;
    for (int i = 1; i <= 6; ++i)
        files << makePicture(m_dir->filePath(QStringLiteral("p%1.png").arg(i)), {20, 10}, Qt::red);
    m_window->AddPictureFiles(files);
    const QString out = m_dir->filePath("Pictures/new");
    m_window->Txt(1)->setText(out);
    m_messages->clear();
    m_window->RunBatch(-1, -1);
    QCOMPARE(m_messages->texts, QStringList{QStringLiteral("图片处理完成(成功处理图片6张)!")});
    for (int i = 1; i <= 6; ++i)
        QVERIFY(QFileInfo::exists(out + QStringLiteral("/p%1.jpg").arg(i)));

    // Two outputs blocked by folders of their names: no file to write,
    // each named with what stands there, and the folders stay.
    for (const char *name : {"/p2.jpg", "/p5.jpg"})
        QVERIFY(QFile::remove(out + name) && QDir().mkpath(out + name + "/x"));
    OverwriteAnswerer answer(QStringLiteral("覆   盖"), true);
    m_messages->clear();
    m_window->RunBatch(-1, -1);
    QCOMPARE(m_messages->texts.size(), 1);
    const QString done = m_messages->texts.value(0);
    QVERIFY2(done.startsWith(QStringLiteral("图片处理完成(成功处理图片4张)!\n\n以下2个文件未处理：\n")),
             qPrintable(done));
    for (const int i : {2, 5}) {
        const QString output = out + QStringLiteral("/p%1.jpg").arg(i);
        QVERIFY2(done.contains(files[i - 1] + QStringLiteral("：") + output
                               + QStringLiteral(" 不是普通文件，而是文件夹，不能读写。")),
                 qPrintable(done));
        QVERIFY(QFileInfo::exists(output + QStringLiteral("/x")));
    }
}

void TestImagingWindow::batchFailuresListed_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("reason");
    QTest::newRow("cut-off JPEG") << "" << "图片文件不完整或已损坏";
    QTest::newRow("size 0") << "size 0" << "输出尺寸为0×300像素，请检查尺寸设置";
    QTest::newRow("crop to nothing") << "crop 0" << "裁切后没有剩余的图片，请检查裁切设置";
    QTest::newRow("GIF screen of 6,000 x 6,000 kept at its size")
        << "gif" << "GIF图片太大(6000×6000像素)，只能缩小到30百万像素以内处理";
}

void TestImagingWindow::batchFailuresListed()
{
    // Each picture that was not written is named with its reason in the
    // final message; settings failures are not called unreadable.
    QFETCH(QString, setting);
    QFETCH(QString, reason);
    QTemporaryDir out;
    const QString good = m_dir->filePath("good.jpg");
    const QByteArray whole = testphotos::jpegOf(testphotos::busy(320, 240));
    QVERIFY(testing::writeFile(good, whole));
    const bool gif = setting == "gif";
    const QString bad = m_dir->filePath(gif ? "bad.gif" : "bad.jpg");
    QVERIFY(testing::writeFile(bad, gif                 ? testphotos::gifScreen(6000, 6000)
                                    : setting.isEmpty() ? whole.left(whole.size() / 3)
                                                        : whole));
    m_window->AddPictureFiles({good, bad});
    m_window->Txt(1)->setText(out.path());
    if (gif) {
        m_window->Op(7)->click(); // turned 180 degrees: kept at its size
        m_window->Op1(2)->click();
    } else if (setting == "size 0") {
        m_window->Op(5)->click();
        m_window->Op1(21)->click();
        m_window->Txt(12)->setText(QStringLiteral("0"));
        m_window->Txt(13)->setText(QStringLiteral("300"));
    } else {
        m_window->Op(6)->click();
        m_window->Op1(10)->click();
        m_window->Txt(3)->setText(setting.isEmpty() ? QStringLiteral("100") : QStringLiteral("0"));
    }
    m_messages->clear();
    m_window->RunBatch(-1, -1);
    QCOMPARE(m_messages->texts.size(), 1);
    const QString done = m_messages->texts.value(0);
    QVERIFY2(done.contains(bad + QStringLiteral("：") + reason), qPrintable(done));
    QVERIFY2(!done.contains(QStringLiteral("无法读取")), qPrintable(done));
    QCOMPARE(QFileInfo::exists(out.filePath("good.jpg")), setting.isEmpty() || gif);
    QVERIFY(!QFileInfo::exists(out.filePath("bad.jpg")));
}

namespace {

// How many columns across a picture's ink spans: pixels unlike its top left.
int inkWidth(const QImage &picture)
{
    const QRgb ground = picture.pixel(0, 0);
    int left = picture.width(), right = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != ground) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
    return right < 0 ? 0 : right - left + 1;
}

// The process's peak resident memory in kB since the last reset.
qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

bool resetPeakResident()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

} // namespace

void TestImagingWindow::batchStaysWithinMemoryBudget()
{
    MOSVEL_SKIP_MEMORY_FIGURES_UNDER_SANITIZER();
    // Scaling by 3 makes 27 MP outputs of 108 MB each: with a budget of
    // 300 MB at most a few are in flight, whatever the number of cores.
    QStringList files;
    const QByteArray photo = testphotos::jpegOf(testphotos::busy(1500, 1000), 85);
    for (int i = 1; i <= 12; ++i) {
        files << m_dir->filePath(QStringLiteral("big%1.jpg").arg(i));
        QVERIFY(testing::writeFile(files.last(), photo));
    }
    m_window->AddPictureFiles(files);
    QTemporaryDir out;
    chooseScaling(out.path(), QStringLiteral("3"));
    m_window->setBatchMemoryBudget(300LL << 20);
    if (!resetPeakResident())
        QSKIP("this kernel cannot reset the peak memory figure");
    const qint64 before = peakResidentKb();
    m_messages->clear();
    m_window->RunBatch(-1, -1);
    const qint64 grown = peakResidentKb() - before;
    qInfo("peak memory grew by %lld MB", grown / 1024);
    QCOMPARE(m_messages->texts.value(0), QStringLiteral("图片处理完成(成功处理图片12张)!"));
    QCOMPARE(QImageReader(out.filePath("big12.jpg")).size(), QSize(4500, 3000));
    // Within the budget, plus the picture the window shows and the one being written.
    QVERIFY2(grown < 450 * 1024, qPrintable(QStringLiteral("peak grew by %1 MB").arg(grown / 1024)));
}

void TestImagingWindow::batchCountsWhatTheWindowKeeps()
{
    MOSVEL_SKIP_MEMORY_FIGURES_UNDER_SANITIZER();
    // Scaled by 3, a large picture of 216 MB, then pictures of 54 MB: the
    // budget holds the large one being made, or four of the others. The
    // picture the window has taken (shown, asked about, put in place) is
    // counted until the window lets it go, and the window keeps no more
    // of a result than its preview shows.
    QStringList files{m_dir->filePath("large.jpg")};
    QVERIFY(testing::writeFile(files[0], testphotos::jpegOf(testphotos::busy(3000, 2000), 85)));
    const QByteArray photo = testphotos::jpegOf(testphotos::busy(1500, 1000), 85);
    for (int i = 1; i <= 8; ++i) {
        files << m_dir->filePath(QStringLiteral("small%1.jpg").arg(i));
        QVERIFY(testing::writeFile(files.last(), photo));
    }
    m_window->AddPictureFiles(files);
    QTemporaryDir out;
    chooseScaling(out.path(), QStringLiteral("3"));
    constexpr qint64 kBudgetMb = 320;
    m_window->setBatchMemoryBudget(kBudgetMb << 20);
    QTRY_VERIFY(!m_window->previewBusy());
    if (!resetPeakResident())
        QSKIP("this kernel cannot reset the peak memory figure");
    const qint64 before = peakResidentKb();
    const qint64 residentBefore = testing::residentKb();
    m_messages->clear();
    m_window->RunBatch(-1, -1);
    const qint64 grownMb = (peakResidentKb() - before) / 1024;
    const qint64 keptMb = (testing::residentKb() - residentBefore) / 1024;
    const QString figures = QStringLiteral("peak grew by %1 MB, %2 MB kept after the batch").arg(grownMb).arg(keptMb);
    qInfo("%s", qPrintable(figures));
    QCOMPARE(m_messages->texts.value(0), QStringLiteral("图片处理完成(成功处理图片9张)!"));
    QCOMPARE(QImageReader(out.filePath("large.jpg")).size(), QSize(9000, 6000));
    QCOMPARE(QImageReader(out.filePath("small8.jpg")).size(), QSize(4500, 3000));
    // Within the budget, with room for what a picture's estimate leaves
    // out (the progress window, the preview's copy).
    QVERIFY2(grownMb < kBudgetMb + 40, qPrintable(figures));
    // The preview's copy of the last picture, 1600 x 1067: 7 MB.
    QVERIFY2(keptMb < 20, qPrintable(figures));
    QCOMPARE(m_window->preview()->boxToolTip().section(QStringLiteral("；"), 0, 0), QStringLiteral("尺寸:4500×3000"));
    QVERIFY(m_window->preview()->picture().width() <= 1600 && m_window->preview()->picture().height() <= 1600);
}

void TestImagingWindow::manySmallPicturesWithinTheFileLimit()
{
    // 1,500 small pictures while the window thread is held by an overwrite
    // question (answered only once the batch has gone as far ahead as it
    // goes), under the usual limit of 1,024 open files: each picture made
    // ahead holds its file open until it is put in place, and yet every
    // picture is made.
    rlimit limit{};
    QVERIFY(getrlimit(RLIMIT_NOFILE, &limit) == 0);
    const rlimit kept = limit;
    limit.rlim_cur = qMin<rlim_t>(1024, limit.rlim_max);
    QVERIFY(setrlimit(RLIMIT_NOFILE, &limit) == 0);
    const auto restore = qScopeGuard([&kept] { setrlimit(RLIMIT_NOFILE, &kept); });
    const QString first = makePicture(m_dir->filePath("p1.png"), {20, 10}, Qt::red);
    QFile made(first);
    QVERIFY(made.open(QIODevice::ReadOnly));
    const QByteArray png = made.readAll();
    QStringList files{first};
    for (int i = 2; i <= 1500; ++i) {
        files << m_dir->filePath(QStringLiteral("p%1.png").arg(i));
        QVERIFY(testing::writeFile(files.last(), png));
    }
    m_window->AddPictureFiles(files);
    QTemporaryDir out;
    QVERIFY(testing::writeFile(out.filePath("p1.jpg"), "old"));
    m_window->Txt(1)->setText(out.path());
    const MainWindow *window = m_window;
    OverwriteAnswerer answer(QStringLiteral("覆   盖"), false, [window] {
        return window->runningBatch() && window->runningBatch()->caughtUp();
    });
    m_messages->clear();
    m_window->RunBatch(-1, -1);
    QCOMPARE(answer.questions.size(), 1);
    QCOMPARE(m_messages->texts.value(0), QStringLiteral("图片处理完成(成功处理图片1500张)!"));
    QCOMPARE(QDir(out.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files).size(), 1500);
    QCOMPARE(QImageReader(out.filePath("p1.jpg")).format(), QByteArray("jpeg"));
}

void TestImagingWindow::batchAsksInListOrder()
{
    // The first picture takes far longer than the rest, which are made
    // meanwhile: the questions, the final message and the files still go
    // in list order, one question per existing file.
    QTemporaryDir out;
    QStringList files{m_dir->filePath("slow.jpg")};
    QVERIFY(testing::writeFile(files[0], testphotos::jpegOf(testphotos::busy(2000, 1500), 85)));
    for (int i = 1; i <= 8; ++i)
        files << makePicture(m_dir->filePath(QStringLiteral("p%1.png").arg(i)), {20 + i, 10}, Qt::red);
    for (const char *name : {"slow.jpg", "p2.jpg", "p7.jpg"})
        QVERIFY(testing::writeFile(out.filePath(name), "old"));
    m_window->AddPictureFiles(files);
    chooseScaling(out.path(), QStringLiteral("2"));
    OverwriteAnswerer answer(QStringLiteral("覆   盖"), false);
    m_messages->clear();
    m_window->RunBatch(-1, -1);
    QCOMPARE(m_messages->texts, QStringList{QStringLiteral("图片处理完成(成功处理图片9张)!")});
    QCOMPARE(answer.questions.size(), 3);
    int at = -1;
    for (const char *name : {"/slow.jpg", "/p2.jpg", "/p7.jpg"}) {
        QVERIFY2(answer.questions.value(++at).contains(out.path() + name), qPrintable(answer.questions.join('\n')));
    }
    QCOMPARE(QImageReader(out.filePath("slow.jpg")).size(), QSize(4000, 3000));
    for (int i = 1; i <= 8; ++i)
        QCOMPARE(QImageReader(out.filePath(QStringLiteral("p%1.jpg").arg(i))).size(), QSize(2 * (20 + i), 20));
    // The last picture made is the one shown.
    QCOMPARE(m_window->Txt(0)->text(), files.last());
}

void TestImagingWindow::topDownBmpInEveryView()
{
    // A BMP of rows stored top down: its thumbnail, preview and batch output.
    const QString path = m_dir->filePath("topdown.bmp");
    QVERIFY(testing::writeFile(path, testphotos::topDownBmpOf(testphotos::quadrants(100, 100))));
    m_window->AddPictureFiles({path});
    m_window->Op(7)->click();
    m_window->Op1(24)->click();
    m_window->SST()->setCurrentIndex(1);
    QTRY_COMPARE(m_window->thumbnailSize(0)->text(), QStringLiteral("100×100"));
    m_window->Img_Click(0);
    QTRY_VERIFY(m_window->preview()->boxToolTip().startsWith(QStringLiteral("尺寸:100×100")));
    QTemporaryDir out;
    m_window->Txt(1)->setText(out.path());
    m_messages->clear();
    m_window->RunBatch(-1, -1);
    QCOMPARE(m_messages->texts.value(0), QStringLiteral("图片处理完成(成功处理图片1张)!"));
    const QImage written(out.filePath("topdown.jpg"));
    QCOMPARE(written.size(), QSize(100, 100));
    QVERIFY(qRed(written.pixel(10, 10)) > 200 && qBlue(written.pixel(10, 10)) < 60); // red top left
}

void TestImagingWindow::phonePhotosUpright()
{
    // A portrait phone photo (stored on its side, tagged "turn clockwise")
    // is upright in the thumbnail, the preview and the output, and the
    // output carries no orientation tag that would turn it again.
    const QString phone = m_dir->filePath("phone.jpg");
    QVERIFY(testing::writeFile(
        phone, testphotos::withOrientation(testphotos::jpegOf(testphotos::quadrants(64, 32), 95), 6)));
    m_window->AddPictureFiles({phone});
    m_window->Op(7)->click();
    m_window->Op1(24)->click();
    m_window->SST()->setCurrentIndex(1);
    QTRY_COMPARE(m_window->thumbnailSize(0)->text(), QStringLiteral("32×64"));
    m_window->Img_Click(0);
    QTRY_VERIFY(m_window->preview()->boxToolTip().startsWith(QStringLiteral("尺寸:32×64")));
    QTemporaryDir out;
    m_window->Txt(1)->setText(out.path());
    m_messages->clear();
    m_window->RunBatch(-1, -1);
    QCOMPARE(m_messages->texts.value(0), QStringLiteral("图片处理完成(成功处理图片1张)!"));
    QImageReader reader(out.filePath("phone.jpg"));
    QCOMPARE(reader.transformation(), QImageIOHandler::TransformationNone);
    const QImage written = reader.read();
    QCOMPARE(written.size(), QSize(32, 64));
    QVERIFY(qBlue(written.pixel(3, 3)) > 200 && qRed(written.pixel(3, 3)) < 60); // blue top left
}

void TestImagingWindow::backslashStaysInName()
{
    // "\" is an ordinary character of a file name here; after the batch the
    // path box names the picture the preview shows.
    const QString odd = makePicture(m_dir->filePath(QStringLiteral("a\\b.png")), {30, 20}, Qt::red);
    const QString plain = makePicture(m_dir->filePath(QStringLiteral("c.png")), {40, 20}, Qt::blue);
    m_window->AddPictureFiles({plain, odd});
    QTemporaryDir out;
    m_window->Txt(1)->setText(out.path());
    m_window->Op(7)->click();
    m_window->Op1(24)->click();
    m_messages->clear();
    m_window->RunBatch(-1, -1);
    QCOMPARE(m_messages->texts.value(0), QStringLiteral("图片处理完成(成功处理图片2张)!"));
    QVERIFY(QFileInfo::exists(out.filePath(QStringLiteral("a\\b.jpg"))));
    QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("b.jpg"))));
    QCOMPARE(m_window->Txt(0)->text(), odd);
    QVERIFY(m_window->preview()->boxToolTip().startsWith(QStringLiteral("尺寸:30×20")));
}

// A pipe, a folder or a device chosen as a picture (for the list or as the
// watermark) is refused at once with a message naming it; nothing is
// listed or opened and the window goes on.
void TestImagingWindow::pictureChoiceRefusesWhatIsNoFile_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("way");
    for (const char *what : {"pipe", "folder", "device"})
        for (const char *way : {"添加图片", "水印图片"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(what, QString::fromUtf8(way)))) << what << way;
}

void TestImagingWindow::pictureChoiceRefusesWhatIsNoFile()
{
    QFETCH(QString, what);
    QFETCH(QString, way);
    const QString path = testing::irregularChoice(what, m_dir->path(), QStringLiteral("x.jpg"));
    QVERIFY(!path.isEmpty());
    const mosvel::FileChooser before = mosvel::SetFileChooser([&](const mosvel::FileDialogRequest &r) {
        r.chosenFiles = {path};
        return std::optional<QString>(path);
    });
    auto restore = qScopeGuard([&] { mosvel::SetFileChooser(before); });
    // A dialog of another kind left open would hold the test: it goes.
    QTimer closeOthers;
    connect(&closeOthers, &QTimer::timeout, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                d->reject();
    });
    closeOthers.start(1500);
    const int rows = m_window->MSF()->Rows();
    QVERIFY(testing::returnsWithin(1000, [&] {
        if (way == QStringLiteral("添加图片"))
            m_window->Com_Click(0);
        else
            m_window->ISet(1)->click();
    }, path));
    QCOMPARE(m_window->MSF()->Rows(), rows);
    QCOMPARE(m_window->Txt(16)->text(), QString());
    QCOMPARE(m_messages->texts.size(), 1);
    QVERIFY2(m_messages->texts.first().contains(testing::irregularKindWord(what)), qPrintable(m_messages->texts.first()));
    QVERIFY(m_window->isVisible());
}

void TestImagingWindow::dialogsStartInPicturesFolder()
{
    // The picture dialogs start in the user's pictures folder, and the
    // picture watermark starts empty instead of naming a file the program
    // folder does not have.
    const QByteArray home = qgetenv("HOME");
    auto restore = qScopeGuard([&] { qputenv("HOME", home); });
    qputenv("HOME", m_dir->path().toUtf8());
    QCOMPARE(PicturesFolder(), m_dir->path()); // no pictures or documents folder yet
    QVERIFY(QDir().mkpath(m_dir->filePath("Pictures")));
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), m_dir->filePath("Pictures"));
    QCOMPARE(PicturesFolder(), m_dir->filePath("Pictures"));
    QCOMPARE(m_window->Txt(16)->text(), QString());
    QVERIFY(m_window->pictureMarkPath().isEmpty());
    // A name typed without an extension gets the chosen filter's.
    QString start;
    int filter = 2;
    const mosvel::FileChooser before = mosvel::SetFileChooser([&](const mosvel::FileDialogRequest &r) {
        start = r.initialFolder;
        r.chosenFilterIndex = filter;
        return std::optional<QString>(m_dir->filePath(QStringLiteral("Pictures/shot")));
    });
    m_window->HS(3)->setValue(0);
    m_window->Com_Click(22);
    QTRY_VERIFY(!m_window->capturedPicture().isNull());
    m_window->Com_Click(23);
    filter = 1;
    m_window->Com_Click(23);
    mosvel::SetFileChooser(before);
    QCOMPARE(start, m_dir->filePath("Pictures"));
    QCOMPARE(QImageReader(m_dir->filePath("Pictures/shot.bmp")).format(), QByteArray("bmp"));
    QCOMPARE(QImageReader(m_dir->filePath("Pictures/shot.jpg")).format(), QByteArray("jpeg"));
    QVERIFY(!QFileInfo::exists(m_dir->filePath("Pictures/shot")));
}

void TestImagingWindow::previewOffWindowThread()
{
    // Typing a new scale ratio does not wait for the picture: the preview is
    // made elsewhere from a reduced picture, requests typed meanwhile give
    // way to the newest, and the view then names the whole result's size.
    const QString photo = m_dir->filePath("photo.jpg");
    QVERIFY(testing::writeFile(photo, testphotos::jpegOf(testphotos::busy(4000, 3000), 85)));
    m_window->AddPictureFiles({photo});
    m_window->Op(5)->click();
    m_window->Op1(14)->click();
    m_window->Txt(0)->setText(photo);
    QTRY_VERIFY(!m_window->previewBusy());
    const QString before = m_window->preview()->boxToolTip();
    for (const char *ratio : {"1", "2", "3/2", "3"}) {
        m_window->Txt(7)->setText(QString::fromLatin1(ratio));
        QCOMPARE(m_window->preview()->boxToolTip(), before); // nothing was made on this thread
        QVERIFY(m_window->previewBusy());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->previewBusy(), 20000);
    QVERIFY2(m_window->preview()->boxToolTip().startsWith(QStringLiteral("尺寸:12000×9000；比例:")),
             qPrintable(m_window->preview()->boxToolTip()));
    const QImage shown = m_window->preview()->picture();
    QVERIFY(qMax(shown.width(), shown.height()) <= 1600);
    QVERIFY(qAbs(shown.width() * 3 - shown.height() * 4) <= 6); // 4:3 within rounding
}

void TestImagingWindow::settingsSurviveRestart()
{
    m_window->Txt(1)->setText(QStringLiteral("/tmp/输出"));
    m_window->Txt(7)->setText(QStringLiteral("2/3"));
    m_window->Txt(14)->setText(QStringLiteral("33"));
    m_window->markText()->setPlainText(QStringLiteral("版权**所有*\n第二行"));
    m_window->HS(1)->setValue(77);
    m_window->HS(3)->setValue(7);
    m_window->HS(6)->setValue(9);
    m_window->Op(0)->click();
    m_window->Op(6)->click();
    m_window->Op1(9)->click();
    m_window->Op1(4)->click();
    m_window->Op1(27)->click();
    m_window->Op1(36)->click();
    m_window->Chk(0)->setChecked(true);
    m_window->Chk(1)->setChecked(false);
    m_window->setKeyColor(QColor(250, 10, 20));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(10.5);
    f.setItalic(true);
    m_window->setMarkFont(f);
    m_window->setMarkColor(QColor(0, 0, 255));
    const QStringList before = m_window->settingsValues();
    m_window->close();
    QVERIFY(QFileInfo::exists(m_home->file("Para.txt")));
    delete m_window;

    m_window = new MainWindow;
    m_window->Form_Load();
    QCOMPARE(m_window->settingsValues(), before);
    QCOMPARE(m_window->markText()->toPlainText(), QStringLiteral("版权**所有*\n第二行"));
    QVERIFY(m_window->Op1(9)->isChecked());
    QVERIFY(!m_window->Op1(10)->isChecked());
    QVERIFY(m_window->HS(1)->isHidden()); // BMP: no quality bar
    QCOMPARE(m_window->captureTimer()->interval(), 7001);
}

// A settings file that asks for a mark no one can draw: the sizes are
// brought down to what can be made, said once, and the mark bitmap written
// at the start stays that size.
void TestImagingWindow::oversizedMarkFromSettings()
{
    delete m_window;
    m_window = nullptr;
    const QString source = m_dir->filePath(QStringLiteral("标志.png"));
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    QVERIFY(logo.save(source));
    QStringList values;
    for (int i = 0; i < kParaValueCount; ++i)
        values << QString();
    values[16] = source;
    values[18] = QStringLiteral("20000");
    values[19] = QStringLiteral("99999999");
    values[149] = QStringLiteral("100000000");
    QVERIFY(WriteParaFile(m_home->file(QStringLiteral("Para.txt")), EncodeParaValues(values)));
    m_messages->texts.clear();
    m_window = new MainWindow;
    m_window->Form_Load();
    QCOMPARE(m_messages->texts, QStringList{PictureMarkSizeMessage(20000, 99999999)});
    QCOMPARE(m_messages->texts.first(),
             QStringLiteral("水印图片的尺寸（20000×99999999像素）超过可以制作的最大尺寸2000×2000像素，已改为2000×2000像素。"));
    QCOMPARE(m_window->Txt(18)->text(), QStringLiteral("2000"));
    QCOMPARE(m_window->Txt(19)->text(), QStringLiteral("2000"));
    QCOMPARE(m_window->markFont().pointSizeF(), kMaxMarkFontPoints);
    const QImage mark(m_home->file(QStringLiteral("WM_Pic.bmp")));
    QCOMPARE(mark.size(), QSize(kMaxPictureMarkSide, kMaxPictureMarkSide));
    // Beyond the limit the engine makes no mark at all.
    QVERIFY(BuildPictureMark(source, kMaxPictureMarkSide + 1, 10, Qt::white, 0, m_dir->filePath("m.bmp")).isEmpty());
    QVERIFY(!QFileInfo::exists(m_dir->filePath("m.bmp")));
}

void TestImagingWindow::thumbnailsAndClick()
{
    QStringList files;
    for (int i = 1; i <= 6; ++i)
        files << makePicture(m_dir->filePath(QStringLiteral("t%1.png").arg(i)), {40 + i, 30}, Qt::darkGreen);
    m_window->AddPictureFiles(files);
    m_window->SST()->setCurrentIndex(1);
    QScrollBar *strip = m_window->HS(2);
    QVERIFY(strip->isEnabled());
    QCOMPARE(strip->maximum(), 2);
    QCOMPARE(m_window->thumbnailImage(0)->toolTip(), QStringLiteral("1/6"));
    QTRY_COMPARE(m_window->thumbnailSize(4)->text(), QStringLiteral("45×30"));
    strip->setValue(2);
    QCOMPARE(m_window->thumbnailImage(0)->toolTip(), QStringLiteral("2/6"));
    QTRY_COMPARE(m_window->thumbnailSize(4)->text(), QStringLiteral("46×30"));
    // Third slot at strip position 2: picture 4, its path in view and its row current.
    m_window->Img_Click(2);
    QCOMPARE(m_window->Txt(0)->text(), files[3]);
    QCOMPARE(m_window->MSF()->Row(), m_window->MSF()->FixedRows() + 3);
    QTRY_VERIFY(m_window->preview()->boxToolTip().startsWith(QStringLiteral("尺寸:400×300；比例:")));
}

void TestImagingWindow::windowKeepsItsSizeAsThumbnailsFill_data()
{
    QTest::addColumn<QSize>("pictureSize");
    QTest::newRow("small pictures") << QSize(41, 30);
    QTest::newRow("camera pictures") << QSize(1920, 1080);
    QTest::newRow("long panoramas") << QSize(9000, 900);
    QTest::newRow("five-digit sizes") << QSize(10000, 10000);
    QTest::newRow("a six-digit side") << QSize(120000, 1000);
}

// The sizes written under the thumbnails as they arrive never widen the
// window (grown by itself it would run under the hub's card), and each is
// shown whole in its column, five digits a side too.
void TestImagingWindow::windowKeepsItsSizeAsThumbnailsFill()
{
    QFETCH(QSize, pictureSize);
    QStringList files;
    for (int i = 1; i <= 5; ++i) {
        const QString path = m_dir->filePath(QStringLiteral("w%1.png").arg(i));
        // Large ones written a row at a time, never held whole.
        if (qint64(pictureSize.width()) * pictureSize.height() > 20000000)
            QVERIFY(testphotos::writeZeroPng(path, pictureSize.width(), pictureSize.height()));
        else
            makePicture(path, pictureSize, Qt::darkBlue);
        files << path;
    }
    m_window->SST()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    const QSize opened = m_window->size();
    m_window->AddPictureFiles(files);
    m_window->SST()->setCurrentIndex(0);
    m_window->SST()->setCurrentIndex(1);
    const QString sizeText = QStringLiteral("%1×%2").arg(pictureSize.width()).arg(pictureSize.height());
    // Five pictures of 100 MP or more are read a row at a time: slow on a
    // crowded machine.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->thumbnailSize(4)->text(), sizeText, 60000);
    QCoreApplication::processEvents();
    QCOMPARE(m_window->size(), opened);
    // Each size stays readable in its column: its text fits, and what the
    // label shows holds as much ink across as the text drawn unclipped.
    for (int k = 0; k < 5; ++k) {
        QLabel *label = m_window->thumbnailSize(k);
        QCOMPARE(label->text(), sizeText);
        QVERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(sizeText),
                 qPrintable(QStringLiteral("%1 px for %2").arg(label->contentsRect().width()).arg(sizeText)));
        const QImage shown = label->grab().toImage();
        QImage whole(label->fontMetrics().horizontalAdvance(sizeText) + 40, shown.height(), QImage::Format_RGB32);
        whole.fill(shown.pixel(0, 0));
        {
            QPainter p(&whole);
            p.setFont(label->font());
            p.setPen(label->palette().color(QPalette::WindowText));
            p.drawText(whole.rect(), Qt::AlignCenter, sizeText);
        }
        const int inkShown = inkWidth(shown), inkWhole = inkWidth(whole);
        QVERIFY2(inkShown > 0 && inkShown >= inkWhole - 1,
                 qPrintable(QStringLiteral("%1 px of ink shown, %2 px drawn whole").arg(inkShown).arg(inkWhole)));
    }
}

void TestImagingWindow::zoomBeforePreview()
{
    m_window->preview()->zoomBy(0.1);
    m_window->preview()->zoomBy(0);
    m_window->captureView()->zoomBy(-0.1);
    QVERIFY(m_window->preview()->picture().isNull());
    QCOMPARE(ZoomTipText(QStringLiteral("尺寸:800×600"), 0.625), QStringLiteral("尺寸:800×600；比例:62.5%"));
    QCOMPARE(ZoomTipText(QStringLiteral("尺寸:800×600；比例:62.5%"), 1), QStringLiteral("尺寸:800×600；比例:100%"));
    QCOMPARE(FitZoom(QSize(402, 302), QSize(800, 600)), 0.5);
    QCOMPARE(FitZoom(QSize(402, 302), QSize(100, 50)), 4.0);
    QCOMPARE(StepZoom(0.05, -0.1), 0.0);
}

void TestImagingWindow::toleranceAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<QString>("stored");
    QTest::newRow("80 with blanks") << " 80 " << 80 << "80";
    QTest::newRow("same value") << "60" << 60 << "";
    QTest::newRow("cancel") << "" << 60 << "";
}

void TestImagingWindow::toleranceAnswer()
{
    QFETCH(QString, answer);
    QFETCH(int, tolerance);
    QFETCH(QString, stored);
    m_window->applyToleranceAnswer(answer);
    QCOMPARE(m_window->markColorTolerance(), tolerance);
    QCOMPARE(mosvel::GetRegString("MosvelPicBatch", "Transparent", "PicDColor", ""), stored);
}

void TestImagingWindow::captures_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QRect>("front");
    QTest::addColumn<QRect>("primary");
    QTest::addColumn<QRect>("expected");
    const QRect front(10, 5, 20, 12);
    const QRect left(0, 0, 64, 48);
    QTest::newRow("window") << 20 << front << left << front;
    QTest::newRow("window, its left part off the desktop") << 20 << QRect(-5, 5, 20, 12) << left << QRect(0, 5, 15, 12);
    QTest::newRow("window on the second monitor") << 20 << QRect(70, 5, 20, 12) << left << QRect(70, 5, 20, 12);
    QTest::newRow("window across the monitors") << 20 << QRect(54, 30, 20, 12) << left << QRect(54, 30, 20, 12);
    QTest::newRow("window past the desktop's right edge") << 20 << QRect(86, 5, 20, 12) << left << QRect(86, 5, 10, 12);
    // The screen is the primary monitor, wherever it stands.
    QTest::newRow("screen") << 22 << front << left << left;
    QTest::newRow("screen, the primary monitor on the right") << 22 << front << QRect(64, 0, 32, 48)
                                                              << QRect(64, 0, 32, 48);
}

void TestImagingWindow::captures()
{
    QFETCH(int, button);
    QFETCH(QRect, front);
    QFETCH(QRect, primary);
    QFETCH(QRect, expected);
    m_screen->front = front;
    m_screen->primary = primary;
    m_window->HS(3)->setValue(0);
    m_window->Com_Click(button);
    QVERIFY(m_window->isHidden());
    // A press elsewhere during the delay leaves the pending capture as it was.
    m_window->Com_Click(24);
    QTRY_VERIFY(!m_window->capturedPicture().isNull());
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_window->capturedPicture(), m_screen->screen.copy(expected));
    // Shown at 100 %, not stretched to the frame.
    QCOMPARE(m_window->captureView()->boxToolTip(),
             QStringLiteral("尺寸:%1×%2；比例:100%").arg(expected.width()).arg(expected.height()));
    QCOMPARE(m_window->captureView()->box()->size(), expected.size());
    QVERIFY(m_messages->texts.isEmpty());
}

void TestImagingWindow::captureSaves()
{
    // Before any capture: no picture to save, and no dialog.
    bool asked = false;
    m_window->askSaveName = [&] {
        asked = true;
        return QString();
    };
    m_window->Com_Click(23);
    QCOMPARE(m_messages->texts, QStringList{QStringLiteral("没有可保存的图片，请先截图！")});
    QVERIFY(!asked);
    m_messages->clear();

    m_window->HS(3)->setValue(0);
    m_window->Com_Click(22);
    QTRY_VERIFY(!m_window->capturedPicture().isNull());
    const QString jpg = m_dir->filePath("shot");
    const QString bmp = m_dir->filePath("shot.BMP");
    QVERIFY(m_window->saveCapture(jpg));
    QVERIFY(m_window->saveCapture(bmp));
    const QByteArray out = testing::runPython(
        "import sys\nfrom PIL import Image\nfor p in sys.argv[1:]:\n    im = Image.open(p); print(im.format, im.size)\n",
        {jpg, bmp});
    QCOMPARE(QString::fromUtf8(out).trimmed(), QStringLiteral("JPEG (64, 48)\nBMP (64, 48)"));
    // "No" keeps the old file.
    QFile old(bmp);
    const qint64 size = QFileInfo(bmp).size();
    m_messages->clear();
    m_messages->answers = {mosvel::MsgResult::No};
    QVERIFY(!m_window->saveCapture(bmp));
    QCOMPARE(m_messages->texts.value(0), QStringLiteral("文件“%1”已经存在，是否覆盖？").arg(bmp));
    QCOMPARE(QFileInfo(bmp).size(), size);
}

// The capture card's 保存 onto a name where a device, a pipe or a socket
// stands (or a link to one): the message an open of it gives, no question,
// and the thing left as it was; a link to a file is followed.
void TestImagingWindow::captureSaveRefusesWhatIsNoFile_data()
{
    QTest::addColumn<QString>("target"); // testing::saveTargetChoice
    for (const char *target : {"device", "pipe", "socket", "pipe link", "file link"})
        QTest::newRow(target) << target;
}

void TestImagingWindow::captureSaveRefusesWhatIsNoFile()
{
    QFETCH(QString, target);
    m_window->HS(3)->setValue(0);
    m_window->Com_Click(22);
    QTRY_VERIFY(!m_window->capturedPicture().isNull());
    const QString path = testing::saveTargetChoice(target, m_dir->path(), QStringLiteral("截图.jpg"));
    QVERIFY(!path.isEmpty());
    const QString before = testing::standingAt(path);
    m_messages->clear();
    m_window->askSaveName = [&] { return path; };
    QVERIFY(testing::returnsWithin(20000, [&] { m_window->Com_Click(23); },
                                   target.startsWith(QLatin1String("pipe")) ? path : m_dir->filePath("never")));
    if (target == QLatin1String("file link")) {
        QCOMPARE(m_messages->texts, QStringList{QStringLiteral("文件“%1”已经存在，是否覆盖？").arg(path)});
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(QImage(path).size(), m_window->capturedPicture().size());
        return;
    }
    QCOMPARE(m_messages->texts, QStringList{path + QStringLiteral(" 不是普通文件，而是") + testing::irregularKindWord(target)
                                            + QStringLiteral("，不能读写。")});
    QCOMPARE(testing::standingAt(path), before);
}

void TestImagingWindow::captureTakesNothing_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("no screen to read") << 22 << "no screen" << "无法截取屏幕";
    QTest::newRow("window beyond the desktop") << 20 << "window beyond" << "当前窗口不在屏幕上，无法截取。";
    QTest::newRow("window, screen not read") << 20 << "not read" << "无法截取屏幕：没有读到屏幕图像。";
    QTest::newRow("screen, screen not read") << 22 << "not read" << "无法截取屏幕：没有读到屏幕图像。";
}

// A capture that cannot be taken as it is shows no picture, and says why.
void TestImagingWindow::captureTakesNothing()
{
    QFETCH(int, button);
    QFETCH(QString, fault);
    QFETCH(QString, message);
    m_screen->works = fault != "no screen";
    m_screen->reads = fault != "not read";
    if (fault == "window beyond")
        m_screen->front = QRect(100, 5, 20, 12);
    m_window->HS(3)->setValue(0);
    m_window->Com_Click(button);
    QTRY_COMPARE(m_messages->texts, QStringList{message});
    QVERIFY(m_window->capturedPicture().isNull());
    QVERIFY(m_window->isVisible());
}

void TestImagingWindow::failedCaptureLeavesNoPicture_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("window beyond the desktop") << 20 << "当前窗口不在屏幕上，无法截取。";
    QTest::newRow("area off the desktop") << 21 << "截取的区域是空的，或者不在屏幕上。";
}

// After a capture that took nothing the last picture neither shows nor
// saves: the view is empty and 保存截图 says there is nothing to save.
void TestImagingWindow::failedCaptureLeavesNoPicture()
{
    QFETCH(int, button);
    QFETCH(QString, message);
    m_window->HS(3)->setValue(0);
    m_window->Com_Click(22);
    QTRY_VERIFY(!m_window->capturedPicture().isNull());
    QVERIFY(!m_window->captureView()->box()->pixmap().isNull());

    if (button == 20)
        m_screen->front = QRect(100, 5, 20, 12);
    m_window->Com_Click(button);
    if (button == 21) {
        // The frame stands where the window system put it, beyond the
        // small desktop of the fake screen.
        CaptureFrame *frame = m_window->captureFrame();
        QVERIFY(frame);
        QTRY_VERIFY(frame->isVisible());
        frame->move(200, 200);
        QTest::mouseDClick(frame, Qt::LeftButton, {}, QPoint(frame->width() / 2 + 10, frame->height() / 2 + 10));
    }
    QTRY_COMPARE(m_messages->texts, QStringList{message});
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->capturedPicture().isNull());
    QVERIFY(m_window->captureView()->box()->pixmap().isNull());
    QVERIFY(m_window->captureView()->boxToolTip().isEmpty());
    m_messages->clear();
    bool asked = false;
    m_window->askSaveName = [&] {
        asked = true;
        return m_dir->filePath("shot.bmp");
    };
    m_window->Com_Click(23);
    QCOMPARE(m_messages->texts, QStringList{QStringLiteral("没有可保存的图片，请先截图！")});
    QVERIFY(!asked);
    QVERIFY(!QFileInfo::exists(m_dir->filePath("shot.bmp")));
}

void TestImagingWindow::optionPanels()
{
    m_window->Op(0)->click();
    QVERIFY(m_window->HS(1)->isHidden());
    m_window->Op(1)->click();
    QVERIFY(!m_window->HS(1)->isHidden());
    // Two closing line breaks leave the box when it loses the focus; one inside stays.
    m_window->markText()->setPlainText(QStringLiteral("a\nb\n\n"));
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(m_window->markText(), &out);
    QCOMPARE(m_window->markText()->toPlainText(), QStringLiteral("a\nb"));
}

int main(int argc, char *argv[])
{
    platform::shareOneHeap(); // as the programs start
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestImagingWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window.moc"
