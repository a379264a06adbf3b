// Every question of the suite before a file is written over, shown for real
// and answered with Enter (a user who hurries through a dialog): the file
// that was there stays byte for byte as it was.
#include "common/capture.h"
#include "common/grid.h"
#include "common/messages.h"
#include "common/popmenu.h"
#include "common/transfer.h"
#include "hub/backup.h"
#include "imaging/mainwindow.h"
#include "platform/sqldb.h"
#include "projects/dbaccess.h"
#include "projects/exporter.h"
#include "projects/projectfile.h"
#include "projects/projectwindow.h"
#include "projects/settingsstore.h"
#include "testing/testsupport.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

QByteArray digest(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Presses Enter, where the keyboard is, in every question that shows: the
// suite's message boxes and the picture batch's "选择操作" window.
class EnterPresser {
public:
    EnterPresser()
    {
        m_timer.setInterval(30);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { pressInShownQuestions(); });
        m_timer.start();
    }
    QStringList asked;

private:
    void pressInShownQuestions()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(w);
            if (!dialog || !dialog->isVisible() || m_pressed.contains(dialog))
                continue;
            if (auto *box = qobject_cast<QMessageBox *>(dialog))
                asked << box->text();
            else if (dialog->windowTitle() == QStringLiteral("选择操作"))
                asked << dialog->findChild<QLabel *>(QStringLiteral("LBL"))->text();
            else
                continue;
            m_pressed << dialog;
            QWidget *target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            QTest::keyClick(target, Qt::Key_Return);
        }
    }
    QTimer m_timer;
    QList<QPointer<QDialog>> m_pressed;
};

// The file dialog answers with the existing file.
struct ChooserScope {
    explicit ChooserScope(const QString &answer)
    {
        m_previous = mosvel::SetFileChooser([answer](const mosvel::FileDialogRequest &) { return std::optional(answer); });
    }
    ~ChooserScope() { mosvel::SetFileChooser(m_previous); }
    mosvel::FileChooser m_previous;
};

// A planner window with a project of two tasks open.
struct Planner {
    projects::ProjectWindow w;
    explicit Planner(const QString &project)
    {
        w.show();
        w.Form_Load();
        QVERIFY(projects::CreateProjectFile(project));
        QVERIFY(w.OpenProject(project));
        for (int i = 0; i < 2; ++i) {
            const int r = w.sheet().AddTaskRow(-1, QDate(2024, 3, 4));
            w.sheet().setCell(r, "Tit", QStringLiteral("任务%1").arg(i + 1));
        }
        w.showSheet();
        w.setModified(true);
    }
    ~Planner()
    {
        w.setModified(false);
        w.close();
        projects::SetCurrentDbPath(QString());
    }
};

// One overwrite question: makes the file that is there, calls ready() once
// it stands as the user left it, then tries to write over it; false when
// the call site reports that nothing was written.
using WriteOver =
    std::function<bool(testing::TempHome &home, const QString &existing, const std::function<void()> &ready)>;

} // namespace

Q_DECLARE_METATYPE(WriteOver)

class TstOverwrite : public QObject {
    Q_OBJECT
private slots:
    void enterKeepsTheExistingFile_data()
    {
        QTest::addColumn<QString>("name");   // the existing file, in the home folder
        QTest::addColumn<QString>("question");
        QTest::addColumn<WriteOver>("writeOver");

        QTest::newRow("list export (work log, timers, contacts, bookkeeping)")
            << "表.xlsx" << "该文件已存在，是否覆盖？"
            << WriteOver([](testing::TempHome &home, const QString &existing, const std::function<void()> &ready) {
                   if (!testing::writeFile(existing, "an older workbook"))
                       return true;
                   ready();
                   mosvel::RecordGrid grid;
                   grid.setCols(3);
                   grid.setRows(3);
                   grid.setFixedRows(1);
                   for (int c = 0; c < 3; ++c) {
                       grid.setTextMatrix(0, c, QStringLiteral("列%1").arg(c));
                       grid.setTextMatrix(1, c, QStringLiteral("甲%1").arg(c));
                       grid.setTextMatrix(2, c, QStringLiteral("乙%1").arg(c));
                   }
                   ChooserScope chooser(existing);
                   Q_UNUSED(home);
                   return mosvel::ExportGrid(&grid, mosvel::PopMenu::instance()->Comm, QString(), QStringLiteral("表"));
               });
        QTest::newRow("picture save (snapshot, capture)")
            << "图.jpg" << "文件“%1”已经存在，是否覆盖？"
            << WriteOver([](testing::TempHome &, const QString &existing, const std::function<void()> &ready) {
                   QImage old(20, 10, QImage::Format_RGB32);
                   old.fill(Qt::blue);
                   if (!old.save(existing))
                       return true;
                   ready();
                   QImage picture(40, 30, QImage::Format_RGB32);
                   picture.fill(Qt::red);
                   return imaging::SaveCapture(picture, existing, 90, QStringLiteral("屏幕快照"));
               });
        QTest::newRow("hub backup")
            << "备份.DVT" << "文件“%1”已经存在，是否覆盖？"
            << WriteOver([](testing::TempHome &, const QString &existing, const std::function<void()> &ready) {
                   if (!testing::writeFile(existing, "an older backup"))
                       return true;
                   ready();
                   ChooserScope chooser(existing);
                   return mosvel::BackupDatabase();
               });
        QTest::newRow("planner export")
            << "计划.xlsx" << "该文件已存在，是否覆盖？"
            << WriteOver([](testing::TempHome &home, const QString &existing, const std::function<void()> &ready) {
                   if (!testing::writeFile(existing, "an older export"))
                       return true;
                   ready();
                   Planner p(home.file("导出.pro"));
                   ChooserScope chooser(existing);
                   return projects::ExportProject(&p.w, QStringLiteral("导出.xlsx"));
               });
        QTest::newRow("planner save as")
            << "另一个.pro" << "文件：“%1”已存在，是否覆盖？"
            << WriteOver([](testing::TempHome &home, const QString &existing, const std::function<void()> &ready) {
                   if (!testing::writeFile(existing, "another project"))
                       return true;
                   ready();
                   Planner p(home.file("当前.pro"));
                   ChooserScope chooser(existing);
                   return p.w.SaveProject(QString());
               });
        QTest::newRow("planner, two copies of one project")
            << "共用.pro" << "项目文件：“%1”在打开后已被其他程序修改，保存将覆盖这些修改，是否继续保存？"
            << WriteOver([](testing::TempHome &, const QString &existing, const std::function<void()> &ready) {
                   Planner p(existing);
                   // What the other copy's save does to the file.
                   projects::TaskSheet other(projects::Settings().ColumnFields, projects::Settings().ColumnTitles);
                   other.setCell(other.AddTaskRow(-1, QDate(2024, 3, 1)), "Tit", "另一份的任务");
                   if (!projects::SaveProjectFile(existing, existing, other, projects::ProjectValues()))
                       return true;
                   ready();
                   return p.w.SaveProject(existing);
               });
        QTest::newRow("picture batch")
            << "one.jpg" << "图片:“%1”已经存在,是否覆盖?"
            << WriteOver([](testing::TempHome &home, const QString &existing, const std::function<void()> &ready) {
                   QImage old(20, 10, QImage::Format_RGB32);
                   old.fill(Qt::blue);
                   QImage source(80, 60, QImage::Format_RGB32);
                   source.fill(Qt::red);
                   const QString picture = home.path() + "/one.png";
                   if (!old.save(existing) || !source.save(picture))
                       return true;
                   ready();
                   imaging::MainWindow w;
                   w.Form_Load();
                   w.show();
                   w.AddPictureFiles({picture});
                   w.Txt(1)->setText(home.home());
                   w.Op(5)->click(); // JPEG
                   w.RunBatch(-1, -1);
                   return false; // the batch reports by message; the file tells
               });
    }
    void enterKeepsTheExistingFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, question);
        QFETCH(WriteOver, writeOver);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(projects::EnsureSettingsFile());
        QVERIFY(!mosvel::SetMessageHandler(nullptr)); // the real boxes, answered by keys
        const QString existing = home.file(name);

        EnterPresser enter;
        QByteArray before;
        const bool written = writeOver(home, existing, [&] { before = digest(existing); });
        QVERIFY(!before.isEmpty());
        QCOMPARE(digest(existing), before);
        QVERIFY2(enter.asked.contains(question.contains("%1") ? question.arg(existing) : question),
                 qPrintable(enter.asked.join(" | ")));
        QVERIFY(!written);
        platform::sql::closeAllConnections();
    }
};

QTEST_MAIN(TstOverwrite)
#include "tst_overwrite.moc"
