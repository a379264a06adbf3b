// Every question of the suite before a file is written over, shown for real
// and answered with Enter (a user who hurries through a dialog): the file
// that was there stays byte for byte as it was.
#include "common/capture.h"
#include "common/database.h"
#include "common/filedialog.h"
#include "common/grid.h"
#include "common/messages.h"
#include "common/popmenu.h"
#include "common/transfer.h"
#include "hub/backup.h"
#include "imaging/mainwindow.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/sqldb.h"
#include "projects/dbaccess.h"
#include "projects/exporter.h"
#include "projects/projectfile.h"
#include "projects/projectwindow.h"
#include "projects/settingsstore.h"
#include "testing/testsupport.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/mount.h>

#include <functional>

#include <unistd.h>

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

// Answers the picture batch's "选择操作" window with 覆盖, as a user who
// means to replace the file, and keeps what it asked.
class BatchOverwriteClicker {
public:
    BatchOverwriteClicker()
    {
        m_timer.setInterval(30);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QDialog *>(w);
                if (!dialog || !dialog->isVisible() || dialog->windowTitle() != QStringLiteral("选择操作")
                    || m_pressed.contains(dialog))
                    continue;
                m_pressed << dialog;
                asked << dialog->findChild<QLabel *>(QStringLiteral("LBL"))->text();
                dialog->findChild<QPushButton *>(QStringLiteral("Command1_0"))->click();
            }
        });
        m_timer.start();
    }
    QStringList asked;

private:
    QTimer m_timer;
    QList<QPointer<QDialog>> m_pressed;
};

// A save of one kind onto the path, made as the user makes it (the file
// dialogs answering with the path); false when the call site reports that
// nothing was written.
using SaveOnto = std::function<bool(testing::TempHome &home, const QString &target)>;

// One overwrite question: makes the file that is there, calls ready() once
// it stands as the user left it, then tries to write over it; false when
// the call site reports that nothing was written.
using WriteOver =
    std::function<bool(testing::TempHome &home, const QString &existing, const std::function<void()> &ready)>;

} // namespace

Q_DECLARE_METATYPE(WriteOver)
Q_DECLARE_METATYPE(SaveOnto)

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

    // Every save of a file the user names, onto each kind of thing that may
    // stand at the name: a device, a pipe or a socket (or a link to one) is
    // refused with the message an open of it gives, before any question
    // about replacing it, and stays as it was, never waited on; so is a link
    // into the data folder (to the live data.mdb) or the settings folder,
    // with a message naming the file it leads to; a read-only file is asked
    // about, then refused alike at every door, and stays as it was; a link
    // to a regular file is followed (the file it leads to is replaced, the
    // link stays), and a regular file is replaced, after the question.
    void savesNeverReplaceWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("name");      // the save's file name, in the home folder
        QTest::addColumn<QString>("question");  // its question before replacing a file
        QTest::addColumn<SaveOnto>("save");
        QTest::addColumn<QString>("target");    // what stands at the name (testing::saveTargetChoice)

        const auto exportGrid = [](testing::TempHome &, const QString &target) {
            mosvel::RecordGrid grid;
            grid.setCols(2);
            grid.setRows(3);
            grid.setFixedRows(1);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 2; ++c)
                    grid.setTextMatrix(r, c, QStringLiteral("格%1%2").arg(r).arg(c));
            ChooserScope chooser(target);
            return mosvel::ExportGrid(&grid, mosvel::PopMenu::instance()->Comm, QString(), QStringLiteral("表"));
        };
        const auto plannerExport = [](testing::TempHome &home, const QString &target) {
            Planner p(home.path() + QStringLiteral("/导出.Pro"));
            ChooserScope chooser(target);
            return projects::ExportProject(&p.w, QFileInfo(target).fileName());
        };
        struct Kind {
            const char *row;
            QString name;
            QString question;
            SaveOnto save;
        };
        const QList<Kind> kinds = {
            {"CSV export", QStringLiteral("表.csv"), QStringLiteral("该文件已存在，是否覆盖？"), exportGrid},
            {"workbook export", QStringLiteral("表.xlsx"), QStringLiteral("该文件已存在，是否覆盖？"), exportGrid},
            {"bookkeeping export", QStringLiteral("收支.csv"), QStringLiteral("该文件已存在，是否覆盖？"),
             [](testing::TempHome &, const QString &target) {
                 // As bookkeeping's 导出数据 calls it: a dialog of its own, amounts as numbers.
                 static mosvel::CommonDialog dialog;
                 dialog = mosvel::CommonDialog();
                 mosvel::RecordGrid grid;
                 grid.setCols(2);
                 grid.setRows(2);
                 grid.setFixedRows(1);
                 grid.setTextMatrix(0, 0, QStringLiteral("摘要"));
                 grid.setTextMatrix(0, 1, QStringLiteral("金额"));
                 grid.setTextMatrix(1, 0, QStringLiteral("午餐"));
                 grid.setTextMatrix(1, 1, QStringLiteral("-28.50"));
                 ChooserScope chooser(target);
                 return mosvel::ExportGrid(&grid, dialog, QString(), QStringLiteral("Mosvel理财"), {1});
             }},
            {"planner CSV export", QStringLiteral("计划.csv"), QStringLiteral("该文件已存在，是否覆盖？"), plannerExport},
            {"planner workbook export", QStringLiteral("计划.xlsx"), QStringLiteral("该文件已存在，是否覆盖？"),
             plannerExport},
            {"planner save as", QStringLiteral("另一个.Pro"), QStringLiteral("文件：“%1”已存在，是否覆盖？"),
             [](testing::TempHome &home, const QString &target) {
                 Planner p(home.path() + QStringLiteral("/当前.Pro"));
                 ChooserScope chooser(target);
                 return p.w.SaveProject(QString());
             }},
            {"capture save", QStringLiteral("截图.jpg"), QStringLiteral("文件“%1”已经存在，是否覆盖？"),
             [](testing::TempHome &, const QString &target) {
                 QImage picture(40, 30, QImage::Format_RGB32);
                 picture.fill(Qt::red);
                 return imaging::SaveCapture(picture, target, 90, QStringLiteral("屏幕快照"));
             }},
            {"hub backup", QStringLiteral("备份.DVT"), QStringLiteral("文件“%1”已经存在，是否覆盖？"),
             [](testing::TempHome &, const QString &target) {
                 ChooserScope chooser(target);
                 return mosvel::BackupDatabase();
             }},
            {"picture batch output", QStringLiteral("one.jpg"), QStringLiteral("图片:“%1”已经存在,是否覆盖?"),
             [](testing::TempHome &home, const QString &target) {
                 QImage source(80, 60, QImage::Format_RGB32);
                 source.fill(Qt::red);
                 const QString picture = home.path() + QStringLiteral("/one.png");
                 if (!source.save(picture))
                     return false;
                 imaging::MainWindow w;
                 w.Form_Load();
                 w.show();
                 w.AddPictureFiles({picture});
                 w.Txt(1)->setText(QFileInfo(target).absolutePath());
                 w.Op(5)->click(); // JPEG
                 w.RunBatch(-1, -1);
                 return true; // the batch tells by its summary
             }},
        };
        const QStringList targets = {"device",         "pipe",          "socket",          "pipe link",
                                     "file link",      "file",          "data link",       "settings link",
                                     "read-only file", "data relative link", "data bind mount"};
        for (const Kind &k : kinds)
            for (const QString &t : targets)
                QTest::newRow(qPrintable(QStringLiteral("%1 onto %2").arg(QLatin1String(k.row), t)))
                    << k.name << k.question << k.save << t;
    }
    void savesNeverReplaceWhatIsNoFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, question);
        QFETCH(SaveOnto, save);
        QFETCH(QString, target);
        if (target == QLatin1String("read-only file") && ::geteuid() == 0) {
            // A read-only file is refused to a user and to the superuser
            // alike: the row runs as a user, then here.
            QString output;
            QVERIFY2(testing::passesAsOrdinaryUser(QStringLiteral("savesNeverReplaceWhatIsNoFile:")
                                                       + QString::fromUtf8(QTest::currentDataTag()),
                                                   &output),
                     qPrintable(output));
        }
        // The second mount is made where no other process sees it.
        if (target == QLatin1String("data bind mount"))
            MOSVEL_RUN_ROW_WITH_OWN_MOUNTS("savesNeverReplaceWhatIsNoFile");
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(projects::EnsureSettingsFile());
        // A folder of the user's, not the data folder (where the suite's own
        // names are replaced, never written through a link).
        const QString folder = home.path() + QStringLiteral("/文档");
        QVERIFY(QDir().mkpath(folder));
        const auto unmount = qScopeGuard([&] {
            if (target == QLatin1String("data bind mount"))
                ::umount2(QFile::encodeName(folder + QStringLiteral("/挂载")).constData(), MNT_DETACH);
        });
        const QString path = testing::saveTargetChoice(target, folder, name);
        QVERIFY2(!path.isEmpty(), "the target could not be made");
        const QString before = testing::standingAt(path);
        const QStringList entriesBefore = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        const QString ownFile = testing::saveTargetOwnFile(target);
        const auto ownState = [&] {
            if (ownFile.isEmpty())
                return QString();
            if (!ownFile.endsWith(QLatin1String("data.mdb")))
                return testing::standingAt(path);
            mosvel::Connection c = mosvel::OpenConnection(mosvel::SharedDb(), true);
            const platform::sql::Result r =
                c ? c->exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) : platform::sql::Result();
            return QStringLiteral("%1 → %2, %3 tables and indexes")
                .arg(QFileInfo(path).symLinkTarget(), platform::fileIdentity(ownFile))
                .arg(r.ok ? r.value(0, 0).toLongLong() : -1);
        };
        const QString ownBefore = ownState();

        testing::MessageRecorder messages; // 是 to every question
        BatchOverwriteClicker batchQuestions;
        bool saved = false;
        const bool pipe = target.startsWith(QLatin1String("pipe"));
        // A save that waited on the pipe would hold the test for good: a
        // writer that comes and goes lets it go on, and the test fails.
        QVERIFY(testing::returnsWithin(20000, [&] { saved = save(home, path); },
                                       pipe ? path : folder + QStringLiteral("/never-a-pipe")));
        const QStringList asked = messages.texts + batchQuestions.asked;
        const QString questionText = question.contains(QStringLiteral("%1")) ? question.arg(path) : question;
        const bool batch = name == QLatin1String("one.jpg");

        if (target == QLatin1String("read-only file")) {
            // Asked, then refused with the words every save uses; the file stays.
            const QString refusal = mosvel::CannotReplaceMessage();
            QVERIFY2(asked.contains(questionText), qPrintable(asked.join(" | ")));
            QCOMPARE(testing::standingAt(path), before);
            QCOMPARE(QFileInfo(path).permissions() & QFile::WriteOwner, QFile::Permissions());
            if (batch) {
                QVERIFY2(messages.texts.last().contains(QStringLiteral("成功处理图片0张")),
                         qPrintable(messages.texts.join(" | ")));
                QVERIFY2(messages.texts.last().contains(refusal), qPrintable(messages.texts.last()));
            } else {
                QCOMPARE(messages.texts, (QStringList{questionText, refusal}));
                QVERIFY(!saved);
            }
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), entriesBefore);
        } else if (!ownFile.isEmpty()) {
            // The suite's own file is never reached: refused before any
            // question, naming the file the link leads to, which stays.
            // (The live data.mdb's bytes may change under the programs'
            // own writes; it stays the same file, and a database.)
            const QString refusal = QStringLiteral("“%1”经链接指向本软件%2中的“%3”，不能保存到这里，请另选文件名。")
                                        .arg(path,
                                             target.startsWith(QLatin1String("data")) ? QStringLiteral("数据文件夹")
                                                                                      : QStringLiteral("设置文件夹"),
                                             QFileInfo(ownFile).canonicalFilePath());
            QCOMPARE(ownState(), ownBefore);
            QVERIFY2(!asked.contains(questionText), qPrintable(asked.join(" | ")));
            QVERIFY2(batchQuestions.asked.isEmpty(), qPrintable(batchQuestions.asked.join(" | ")));
            QCOMPARE(messages.texts.filter(refusal).size(), 1);
            if (batch) {
                QVERIFY2(messages.texts.last().contains(QStringLiteral("成功处理图片0张")),
                         qPrintable(messages.texts.join(" | ")));
            } else {
                QCOMPARE(messages.texts.value(0), refusal);
                QVERIFY(!saved);
            }
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), entriesBefore);
        } else if (target.contains(QLatin1String("file"))) {
            // Replaced after the question; a link stays and leads to the new file.
            QVERIFY2(asked.contains(questionText), qPrintable(asked.join(" | ")));
            QVERIFY2(saved, qPrintable(asked.join(" | ")));
            const QString after = testing::standingAt(path);
            QVERIFY2(after != before, qPrintable(after));
            if (target == QLatin1String("file link")) {
                QVERIFY2(QFileInfo(path).isSymLink(), qPrintable(after));
                QCOMPARE(QFileInfo(path).symLinkTarget(), folder + QStringLiteral("/链接目标-") + name);
                QVERIFY2(after.contains(QStringLiteral("where stands a file")), qPrintable(after));
            } else {
                QVERIFY2(after.startsWith(QStringLiteral("a file")), qPrintable(after));
            }
            if (batch)
                QVERIFY2(messages.texts.last().contains(QStringLiteral("成功处理图片1张")),
                         qPrintable(messages.texts.join(" | ")));
        } else {
            // Refused with the open door's words, once, and nothing asked.
            const QString refusal = QDir::toNativeSeparators(path) + QStringLiteral(" 不是普通文件，而是")
                + testing::irregularKindWord(target) + QStringLiteral("，不能读写。");
            QCOMPARE(testing::standingAt(path), before);
            QVERIFY2(!asked.contains(questionText), qPrintable(asked.join(" | ")));
            QVERIFY2(batchQuestions.asked.isEmpty(), qPrintable(batchQuestions.asked.join(" | ")));
            QCOMPARE(messages.texts.filter(refusal).size(), 1);
            if (batch) {
                QVERIFY2(messages.texts.last().contains(QStringLiteral("成功处理图片0张")),
                         qPrintable(messages.texts.join(" | ")));
                QVERIFY2(messages.texts.last().contains(refusal), qPrintable(messages.texts.last()));
            } else {
                QCOMPARE(messages.texts.value(0), refusal);
                QVERIFY(!saved);
            }
            // No copy left behind, and nothing put beside the thing refused.
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), entriesBefore);
        }
        platform::sql::closeAllConnections();
    }

    // What of the suite's own folders a save the user names may reach: the
    // data folder only where the user named a file in it (the planner's
    // projects and exports live there), never through a link and never
    // onto a file the suite keeps there; the settings folder never.
    void userSavesKeepOutOfTheSuitesFiles_data()
    {
        QTest::addColumn<QString>("at");        // the name: "<folder>:<name>"
        QTest::addColumn<QString>("linkTo");    // a link at the name to "<folder>:<name>", or ""
        QTest::addColumn<bool>("linkedExists"); // the file the link leads to is there
        QTest::addColumn<QString>("refused");   // "", "link", "own" or "settings"
        // Folders: data, settings, docs (the user's), datalink (a link in
        // the user's folder to the data folder).
        QTest::newRow("new export in the data folder") << "data:导出.xlsx" << "" << false << "";
        QTest::newRow("scratch project in the data folder") << "data:DATA0003.Pro" << "" << false << "";
        QTest::newRow("own name in another case") << "data:DATA.MDB" << "" << false << "";
        for (const char *own : {"data.mdb", "data.mdb-wal", "data.mdb-shm", "D_S.MDB", "D_S.MDB-journal", "PAR.DAT",
                                "DATA.Pro", "TEMP.pro", "Parameter.dat", "Para.txt", "WM_Pic.bmp", "WM_Word.bmp",
                                "Data001.MDB", "Data999.MDB", "MosvelWorklog.lock", "closing-4242"})
            QTest::newRow(qPrintable(QStringLiteral("suite's own %1").arg(QLatin1String(own))))
                << QStringLiteral("data:") + QLatin1String(own) << "" << false << "own";
        QTest::newRow("settings file") << "settings:Mosvel.ini" << "" << false << "settings";
        QTest::newRow("export in the settings folder") << "settings:导出.csv" << "" << false << "settings";
        QTest::newRow("link to a project in the data folder") << "docs:我的.Pro" << "data:项目.Pro" << true << "link";
        QTest::newRow("link into the data folder, nothing there") << "docs:导出.csv" << "data:导出.csv" << false
                                                                   << "link";
        QTest::newRow("link into the settings folder") << "docs:导出.csv" << "settings:VeDar.ini" << true << "link";
        QTest::newRow("folder link to the data folder") << "datalink:导出.xlsx" << "" << false << "link";
        QTest::newRow("link in the data folder to its database") << "data:快捷.csv" << "data:data.mdb" << true
                                                                 << "link";
        QTest::newRow("link in the data folder to the user's file") << "data:外面.csv" << "docs:外面.csv" << true
                                                                    << "";
        QTest::newRow("link to a file of the user's") << "docs:导出.csv" << "docs:旧.csv" << true << "";
        QTest::newRow("file of the user's") << "docs:导出.csv" << "" << false << "";
    }
    void userSavesKeepOutOfTheSuitesFiles()
    {
        QFETCH(QString, at);
        QFETCH(QString, linkTo);
        QFETCH(bool, linkedExists);
        QFETCH(QString, refused);
        testing::TempHome home;
        const QString docs = home.path() + QStringLiteral("/文档");
        QVERIFY(QDir().mkpath(docs));
        QVERIFY(QDir().mkpath(platform::settingsFolder()));
        QVERIFY(QFile::link(platform::dataFolder(), docs + QStringLiteral("/数据")));
        const auto place = [&](const QString &spec) {
            const QString folder = spec.section(QLatin1Char(':'), 0, 0);
            const QString name = spec.section(QLatin1Char(':'), 1);
            const QString dir = folder == QLatin1String("data")       ? platform::dataFolder()
                : folder == QLatin1String("settings") ? platform::settingsFolder()
                : folder == QLatin1String("datalink") ? docs + QStringLiteral("/数据")
                                                      : docs;
            return dir + QLatin1Char('/') + name;
        };
        const QString path = place(at);
        QString behind = path;
        if (!linkTo.isEmpty()) {
            behind = place(linkTo);
            if (linkedExists && !QFileInfo::exists(behind))
                QVERIFY(testing::writeFile(behind, "a file"));
            QVERIFY(QFile::link(behind, path));
        }
        const QString refusal = mosvel::UserSaveRefusal(path);
        const QString where = behind.startsWith(platform::settingsFolder()) ? QStringLiteral("设置文件夹")
                                                                          : QStringLiteral("数据文件夹");
        const QString real = QFileInfo(QFileInfo(behind).absolutePath()).canonicalFilePath() + QLatin1Char('/')
            + QFileInfo(behind).fileName();
        const QString expected = refused == QLatin1String("link")
            ? QStringLiteral("“%1”经链接指向本软件%2中的“%3”，不能保存到这里，请另选文件名。").arg(path, where, real)
            : refused == QLatin1String("own")
            ? QStringLiteral("“%1”是本软件自己的数据文件，不能保存到这里，请另选文件名。").arg(path)
            : refused == QLatin1String("settings")
            ? QStringLiteral("“%1”在本软件的设置文件夹中，不能保存到这里，请另选文件名。").arg(path)
            : QString();
        QCOMPARE(refusal, expected);
        // The same words at the door, before any question.
        testing::MessageRecorder messages;
        QCOMPARE(mosvel::AcceptableToSave(path), expected.isEmpty());
        QCOMPARE(messages.texts, expected.isEmpty() ? QStringList() : QStringList{expected});
    }

    // The data folder reached by the name the suite gives it (a link to
    // the real folder) or by its real path: both are the user naming a
    // file there.
    void dataFolderBehindALinkOfTheSuites_data()
    {
        QTest::addColumn<bool>("byRealPath");
        QTest::newRow("by the suite's name") << false;
        QTest::newRow("by the real path") << true;
    }
    void dataFolderBehindALinkOfTheSuites()
    {
        QFETCH(bool, byRealPath);
        testing::TempHome home;
        const QString real = home.path() + QStringLiteral("/真的数据");
        QVERIFY(QDir().mkpath(real));
        const QString linked = home.path() + QStringLiteral("/数据链接");
        QVERIFY(QFile::link(real, linked));
        const QByteArray saved = qgetenv("MOSVEL_HOME");
        qputenv("MOSVEL_HOME", linked.toUtf8());
        const QString folder = byRealPath ? real : linked;
        const QString allowed = mosvel::UserSaveRefusal(folder + QStringLiteral("/导出.xlsx"));
        const QString own = mosvel::UserSaveRefusal(folder + QStringLiteral("/data.mdb"));
        qputenv("MOSVEL_HOME", saved);
        QCOMPARE(allowed, QString());
        QCOMPARE(own, QStringLiteral("“%1/data.mdb”是本软件自己的数据文件，不能保存到这里，请另选文件名。").arg(folder));
    }

    // A user's save named in the data folder: the suite's own files there
    // are refused before any question and stay; the user's own kinds of
    // file are saved as before.
    void ownFilesNamedInTheDataFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<SaveOnto>("save");
        QTest::addColumn<bool>("refused");
        const SaveOnto saveAs = [](testing::TempHome &home, const QString &target) {
            Planner p(home.path() + QStringLiteral("/当前.Pro"));
            ChooserScope chooser(target);
            return p.w.SaveProject(QString());
        };
        const SaveOnto capture = [](testing::TempHome &, const QString &target) {
            QImage picture(40, 30, QImage::Format_RGB32);
            picture.fill(Qt::red);
            return imaging::SaveCapture(picture, target, 90, QStringLiteral("屏幕快照"));
        };
        const SaveOnto plannerExport = [](testing::TempHome &home, const QString &target) {
            Planner p(home.path() + QStringLiteral("/导出.Pro"));
            ChooserScope chooser(target);
            return projects::ExportProject(&p.w, QFileInfo(target).fileName());
        };
        QTest::newRow("planner save as onto the template") << "DATA.Pro" << saveAs << true;
        QTest::newRow("planner save as onto the column order's scratch") << "TEMP.pro" << saveAs << true;
        QTest::newRow("planner save as, a project of the user's") << "新项目.Pro" << saveAs << false;
        QTest::newRow("planner save as onto a numbered project") << "DATA0002.Pro" << saveAs << false;
        QTest::newRow("capture onto the picture watermark") << "WM_Pic.bmp" << capture << true;
        QTest::newRow("capture onto the text watermark") << "WM_Word.bmp" << capture << true;
        QTest::newRow("capture of the user's") << "截图.jpg" << capture << false;
        QTest::newRow("planner export in the data folder") << "计划.xlsx" << plannerExport << false;
    }
    void ownFilesNamedInTheDataFolder()
    {
        QFETCH(QString, name);
        QFETCH(SaveOnto, save);
        QFETCH(bool, refused);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(projects::EnsureSettingsFile());
        QVERIFY(projects::EnsureTemplateFile());
        const QString path = platform::dataFile(name);
        if (!QFileInfo::exists(path))
            QVERIFY(testing::writeFile(path, "the suite's or the user's file"));
        const QString before = testing::standingAt(path);
        testing::MessageRecorder messages; // 是 to every question
        const bool saved = save(home, path);
        const QString refusal = QStringLiteral("“%1”是本软件自己的数据文件，不能保存到这里，请另选文件名。").arg(path);
        if (refused) {
            QCOMPARE(messages.texts, QStringList{refusal});
            QVERIFY(!saved);
            QCOMPARE(testing::standingAt(path), before);
        } else {
            QVERIFY2(saved, qPrintable(messages.texts.join(" | ")));
            QVERIFY(!messages.texts.contains(refusal));
            QVERIFY(testing::standingAt(path) != before);
        }
        platform::sql::closeAllConnections();
    }

    // The names the programs give their own files in the data folder are
    // the ones no user's save may take.
    void programsOwnFilesAreKnownAsOwn()
    {
        testing::TempHome home;
        for (const QString &file : {mosvel::SharedDb().path, projects::SettingsFilePath(), projects::TemplateFilePath(),
                                    projects::ScratchFilePath(), mosvel::FreeSafetyCopyName()}) {
            QCOMPARE(QFileInfo(file).absolutePath(), platform::dataFolder());
            QVERIFY2(mosvel::IsOwnDataFileName(QFileInfo(file).fileName()), qPrintable(file));
        }
    }
};

QTEST_MAIN(TstOverwrite)
#include "tst_overwrite.moc"
