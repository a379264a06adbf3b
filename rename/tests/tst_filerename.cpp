// The rename window on a temporary folder: the list, the preview of new
// names, the clash check and the rename itself.
#include "rename/filerename.h"

#include "common/grid.h"
#include "common/filedialog.h"
#include "testing/testsupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace mosvel::rename;

namespace {

const QString kClash = QStringLiteral("文件的新名称已经有存在的文件（详见红色部分）！");

QString makeFile(const QString &folder, const QString &name, const QDate &day)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(name.toUtf8());
    f.flush(); // a later write would set the time again
    f.setFileTime(QDateTime(day, QTime(10, 0)), QFileDevice::FileModificationTime);
    return path;
}

QStringList namesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

QStringList column(FileRename &w, int col)
{
    QStringList texts;
    for (int r = 1; r < w.grid()->Rows(); ++r)
        texts << w.grid()->TextMatrix(r, col);
    return texts;
}

} // namespace

class TstFileRename : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startsEmpty();
    void addingSkipsListedPaths();
    void dialogAnswerIsAdded();
    void pickingInTheDialog_data();
    void pickingInTheDialog();
    void addDialogStartFolder();
    void options();
    void ruleButtons();
    void renamesThreeFiles();
    void clashChangesNothing_data();
    void clashChangesNothing();
    void readOnlyFolderRenamesNothing();
    void failureHalfwayIsReported();
    void removeRows();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<testing::MessageRecorder> m_messages;
    QString m_a, m_b, m_c;
};

void TstFileRename::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_messages = std::make_unique<testing::MessageRecorder>();
    m_a = makeFile(m_dir->path(), "春游.jpg", QDate(2011, 4, 5));
    m_b = makeFile(m_dir->path(), "b.jpg", QDate(2011, 4, 5));
    m_c = makeFile(m_dir->path(), "c", QDate(2011, 4, 6));
}

void TstFileRename::cleanup()
{
    m_messages.reset();
    m_dir.reset();
}

void TstFileRename::startsEmpty()
{
    FileRename w;
    QCOMPARE(w.windowTitle(), QStringLiteral("文件名批量修改"));
    QCOMPARE(w.grid()->Rows(), 1);
    QCOMPARE(w.grid()->TextMatrix(0, 0), QStringLiteral("序号"));
    QCOMPARE(w.grid()->TextMatrix(0, 1), QStringLiteral("原文件名"));
    QCOMPARE(w.grid()->TextMatrix(0, 2), QStringLiteral("新文件名"));
    // The date kind used is the one shown as chosen: the creation date.
    QVERIFY(w.option(5)->isChecked());
    QCOMPARE(w.kindText(), QStringLiteral("2"));
    QCOMPARE(w.positionText(), QStringLiteral("头"));
    QVERIFY(w.numbering()->isChecked());
    // Execute on an empty list does nothing and says nothing.
    w.COM_Click(1);
    QVERIFY(m_messages->texts.isEmpty());
}

void TstFileRename::addingSkipsListedPaths()
{
    FileRename w;
    w.AddFiles({m_a, m_b, m_a});
    w.AddFiles({m_b, m_c});
    QCOMPARE(column(w, 1), (QStringList{m_a, m_b, m_c}));
    QCOMPARE(column(w, 0), (QStringList{"1", "2", "3"}));
    QCOMPARE(column(w, 2), (QStringList{"", "", ""})); // no recompute after adding
}

void TstFileRename::dialogAnswerIsAdded()
{
    FileRename w;
    w.setFileChooser([this](QWidget *) { return QStringList{m_c, m_a}; });
    w.COM_Click(0);
    QCOMPARE(column(w, 1), (QStringList{m_c, m_a}));
    w.setFileChooser([](QWidget *) { return QStringList(); }); // cancelled
    w.COM_Click(0);
    QCOMPARE(w.grid()->Rows(), 3);
}

void TstFileRename::pickingInTheDialog_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("typed");
    // A name without an extension is one whose type only its bytes tell.
    QTest::newRow("names in quotes") << QStringList{"甲.jpg", "notes"} << "\"甲.jpg\" \"notes\"";
    QTest::newRow("a name holding a quote") << QStringList{"say \"hi\".txt"} << "say \"hi\".txt";
    // What the dialog writes for a selection in its list: each name in quotes.
    QTest::newRow("a selection holding a name with quotes")
        << QStringList{"甲.jpg", "say \"hi\".txt"} << "\"甲.jpg\" \"say \"hi\".txt\"";
    QTest::newRow("a name holding the separator itself")
        << QStringList{"a\" \"b.txt", "c.txt"} << "\"a\" \"b.txt\" \"c.txt\"";
    QTest::newRow("a typed dot-file") << QStringList{".profile"} << ".profile";
    QTest::newRow("a dot-file typed among names") << QStringList{"甲.jpg", ".hidden"} << "\"甲.jpg\" \".hidden\"";
}

// Files picked in the add dialog are listed, a name with a quote in it can
// be typed, and the dialog reads no file: every access date stays as it was
// (the access-date rule reads it).
void TstFileRename::pickingInTheDialog()
{
    QFETCH(QStringList, files);
    QFETCH(QString, typed);
    QTemporaryDir dir;
    const QDateTime longAgo(QDate(2001, 2, 3), QTime(4, 5, 6));
    QStringList paths;
    for (const QString &name : files) {
        const QString path = makeFile(dir.path(), name, QDate(2011, 4, 5));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(longAgo, QFileDevice::FileAccessTime));
        paths << path;
    }
    FileRename w;
    w.show();
    bool answered = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        // A message box over the dialog: the typed names were refused.
        if (auto *refusal = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            refusal->reject();
            return;
        }
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || answered)
            return;
        answered = true;
        dialog->setDirectory(dir.path());
        QTest::qWait(600); // the dialog lists the folder
        auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(box);
        box->setText(typed);
        QTest::keyClick(box, Qt::Key_Return);
        if (dialog->isVisible())
            dialog->reject(); // refused: the list below shows it
    });
    poll.start(50);
    w.COM_Click(0);
    QVERIFY(answered);
    QStringList listed = column(w, 1);
    listed.sort();
    paths.sort();
    QCOMPARE(listed, paths);
    for (const QString &path : paths)
        QCOMPARE(QFileInfo(path).lastRead(), longAgo);
}

// The add dialog starts in the documents folder before any file has been
// chosen (not in the program folder the tool was started in), then where
// the last files were chosen.
void TstFileRename::addDialogStartFolder()
{
    QTemporaryDir home;
    const QString docs = home.path() + QStringLiteral("/文档");
    QVERIFY(QDir().mkpath(docs));
    const QByteArray configWas = qgetenv("XDG_CONFIG_HOME");
    const QByteArray homeWas = qgetenv("HOME");
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("HOME", home.path().toUtf8());
    QFile dirs(home.path() + QStringLiteral("/user-dirs.dirs"));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write(("XDG_DOCUMENTS_DIR=\"" + docs + "\"\n").toUtf8());
    dirs.close();

    QStringList folders;
    bool realDialog = false;
    const mosvel::FileChooser previous = mosvel::SetFileChooser([&](const mosvel::FileDialogRequest &r) {
        folders << r.initialFolder;
        r.chosenFiles = {m_b, m_c};
        return std::optional<QString>(m_b);
    });
    // A dialog of the window's own would not pass the library's seam.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            realDialog = true;
            d->reject();
        }
    });
    poll.start(50);
    FileRename w;
    w.COM_Click(0);
    w.COM_Click(0);
    poll.stop();
    mosvel::SetFileChooser(previous);
    qputenv("XDG_CONFIG_HOME", configWas);
    qputenv("HOME", homeWas);
    QVERIFY(!realDialog);
    QCOMPARE(folders, (QStringList{docs, m_dir->path()}));
    QCOMPARE(column(w, 1), (QStringList{m_b, m_c}));
}

void TstFileRename::options()
{
    FileRename w;
    w.option(1)->click();
    QCOMPARE(w.positionText(), QStringLiteral("尾"));
    w.option(0)->click();
    w.option(2)->click(); // 文件中 keeps the word the others wrote
    QCOMPARE(w.positionText(), QStringLiteral("头"));
    w.option(4)->click();
    QCOMPARE(w.kindText(), QStringLiteral("1"));
    w.option(5)->click();
    QCOMPARE(w.kindText(), QStringLiteral("2"));
    w.option(3)->click();
    QCOMPARE(w.kindText(), QStringLiteral("0"));
}

void TstFileRename::ruleButtons()
{
    FileRename w;
    w.AddFiles({m_a, m_b, m_c});
    w.COM_Click(4); // empty text: no rule, but a recompute
    QCOMPARE(w.rulesText(), QString());
    QCOMPARE(column(w, 2), (QStringList{m_a, m_b, m_c}));

    w.numbering()->setChecked(false);
    w.COM_Click(3);
    QCOMPARE(w.rulesText(), QStringLiteral("日期;YYYYMMDD;2\r\n"));
    w.COM_Click(2);
    w.option(3)->click(); // 修改日期
    w.COM_Click(3);
    QCOMPARE(w.rulesText(), QStringLiteral("日期;YYYYMMDD;0\r\n"));
    w.insertText()->setText(QStringLiteral("_游"));
    w.option(1)->click();
    w.COM_Click(4);
    QCOMPARE(w.rulesText(), QStringLiteral("日期;YYYYMMDD;0\r\n插入;_游;尾\r\n"));
    const QString d = m_dir->path() + QLatin1Char('/');
    QCOMPARE(column(w, 2), (QStringList{d + "2011040501_游.jpg", d + "2011040502_游.jpg", d + "2011040601_游"}));
    // The current cell ends on the last cell of the last row.
    QCOMPARE(w.grid()->Row(), 3);
    QCOMPARE(w.grid()->Col(), 2);

    w.COM_Click(2); // clearing keeps the names until the next recompute
    QCOMPARE(w.rulesText(), QString());
    QCOMPARE(column(w, 2).at(0), d + "2011040501_游.jpg");
}

void TstFileRename::renamesThreeFiles()
{
    FileRename w;
    w.AddFiles({m_a, m_b, m_c});
    w.option(3)->click(); // 修改日期
    w.COM_Click(3);
    const FileRename::RunReport report = w.Execute();
    QVERIFY(report.checked);
    QCOMPARE(report.failed, QStringList());
    QCOMPARE(namesIn(m_dir->path()), (QStringList{"2011040501.jpg", "2011040502.jpg", "2011040601"}));
    const QString d = m_dir->path() + QLatin1Char('/');
    QCOMPARE(column(w, 1), (QStringList{d + "2011040501.jpg", d + "2011040502.jpg", d + "2011040601"}));
    QCOMPARE(column(w, 2), (QStringList{"", "", ""}));
    QVERIFY(m_messages->texts.isEmpty());
    QVERIFY(w.redRows().isEmpty());

    // A second run before any recompute: empty new names stop it.
    w.Execute();
    QCOMPARE(m_messages->texts, QStringList{kClash});
    QCOMPARE(namesIn(m_dir->path()).size(), 3);
}

void TstFileRename::clashChangesNothing_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QList<int>>("red");
    QTest::newRow("an existing file") << "existing" << QList<int>{2};
    QTest::newRow("two rows, one name") << "same" << QList<int>{1, 2};
    QTest::newRow("rules that change nothing") << "none" << QList<int>{1, 2, 3};
    QTest::newRow("added since the recompute") << "late" << QList<int>{3};
}

void TstFileRename::clashChangesNothing()
{
    QFETCH(QString, setup);
    QFETCH(QList<int>, red);
    FileRename w;
    w.option(3)->click(); // 修改日期
    if (setup == "late") {
        w.AddFiles({m_a, m_b});
        w.COM_Click(3);
        w.AddFiles({m_c});
    } else if (setup == "existing") {
        makeFile(m_dir->path(), "2011040502.jpg", QDate(2011, 4, 5));
        w.AddFiles({m_a, m_b, m_c});
        w.COM_Click(3);
    } else if (setup == "same") {
        // Two rows ask for one new name.
        w.AddFiles({m_a, m_b, m_c});
        w.COM_Click(3);
        w.grid()->setTextMatrix(2, 2, w.grid()->TextMatrix(1, 2));
    } else {
        w.AddFiles({m_a, m_b, m_c});
        w.COM_Click(4);
    }
    const QStringList before = namesIn(m_dir->path());
    const FileRename::RunReport report = w.Execute();
    QVERIFY(!report.checked);
    QCOMPARE(m_messages->texts, QStringList{kClash});
    QCOMPARE(namesIn(m_dir->path()), before);
    QCOMPARE(w.redRows(), red);
    QCOMPARE(column(w, 1).at(0), m_a);
    // A recompute turns every row black again.
    w.COM_Click(4);
    QVERIFY(w.redRows().isEmpty());
}

void TstFileRename::readOnlyFolderRenamesNothing()
{
    FileRename w;
    w.option(3)->click(); // 修改日期
    w.AddFiles({m_a, m_b, m_c});
    w.COM_Click(3);
    QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
    // The superuser ignores permissions; an immutable folder stops it too.
    const bool immutable = geteuid() == 0
                           && QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_dir->path()}) == 0;
    auto restore = qScopeGuard([&] {
        if (immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_dir->path()});
        QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    if (geteuid() == 0 && !immutable)
        QSKIP("running as the superuser on a file system without immutable folders");
    const QStringList before = namesIn(m_dir->path());
    const FileRename::RunReport report = w.Execute();
    QVERIFY(report.checked);
    QCOMPARE(report.renamed, QStringList());
    QCOMPARE(report.failed.size(), 3);
    QCOMPARE(namesIn(m_dir->path()), before);
    QCOMPARE(column(w, 1), (QStringList{m_a, m_b, m_c}));
    QCOMPARE(w.redRows(), (QList<int>{1, 2, 3}));
    QCOMPARE(m_messages->texts.size(), 1);
    QVERIFY(m_messages->texts.at(0).startsWith(QStringLiteral("已更名 0 个文件，以下 3 个文件未能更名")));
    QVERIFY(m_messages->texts.at(0).contains(m_a));
}

void TstFileRename::failureHalfwayIsReported()
{
    // The second file goes into a folder that does not exist.
    FileRename w;
    w.option(3)->click(); // 修改日期
    w.AddFiles({m_a, m_b, m_c});
    w.COM_Click(3);
    const QString missing = m_dir->path() + "/无此文件夹/b.jpg";
    w.grid()->setTextMatrix(2, 2, missing);
    const FileRename::RunReport report = w.Execute();
    QVERIFY(report.checked);
    QCOMPARE(report.renamed.size(), 2);
    QCOMPARE(report.failed.size(), 1);
    QCOMPARE(namesIn(m_dir->path()), (QStringList{"2011040501.jpg", "2011040601", "b.jpg"}));
    QCOMPARE(w.grid()->TextMatrix(2, 1), m_b);
    QCOMPARE(w.grid()->TextMatrix(2, 2), missing);
    QCOMPARE(w.redRows(), QList<int>{2});
    QCOMPARE(m_messages->texts.size(), 1);
    QVERIFY(m_messages->texts.at(0).startsWith(QStringLiteral("已更名 2 个文件，以下 1 个文件未能更名")));
    QVERIFY(m_messages->texts.at(0).contains(m_b));
}

void TstFileRename::removeRows()
{
    FileRename w;
    w.AddFiles({m_a, m_b, m_c});
    w.COM_Click(4); // the current cell moves to the last row
    m_messages->answers << mosvel::MsgResult::Yes;
    w.COM_Click(5);
    QCOMPARE(m_messages->texts, QStringList{QStringLiteral("您确定要删除第3-3行数据？")});
    QCOMPARE(column(w, 1), (QStringList{m_a, m_b}));
    w.grid()->setRow(1);
    w.grid()->setRowSel(1);
    m_messages->answers << mosvel::MsgResult::No;
    w.COM_Click(5);
    QCOMPARE(w.grid()->Rows(), 3);
    m_messages->answers << mosvel::MsgResult::Yes;
    w.COM_Click(5);
    QCOMPARE(column(w, 1), (QStringList{m_b}));
    QCOMPARE(column(w, 0), (QStringList{"1"}));
    QCOMPARE(QFileInfo::exists(m_a), true); // removing from the list leaves the file
}

QTEST_MAIN(TstFileRename)
#include "tst_filerename.moc"
