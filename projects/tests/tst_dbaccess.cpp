// The planner's working file, its save dialog and the pointer position.
#include "projects/dbaccess.h"

#include "testing/taskfile.h"
#include "testing/testsupport.h"

#include <QCursor>
#include <QtTest>

using namespace projects;
using testing::makeTaskFile;

class TestDbAccess : public QObject {
    Q_OBJECT
private slots:
    // The working path decides which file a query reads; switching it to a
    // settings file and back reads each in turn.
    void workingPathSwitches()
    {
        testing::TempHome home;
        testing::MessageRecorder messages;
        QCOMPARE(makeTaskFile(home.file("p.pro"), {"项目"}), QString());
        QCOMPARE(makeTaskFile(home.file("PAR.DAT"), {"设置"}), QString());
        SetCurrentDbPath(home.file("p.pro"));
        QCOMPARE(OpenCurrentDbRecordset("SELECT Tit FROM 任务").Field("Tit").toString(), QString("项目"));
        const QString previous = CurrentDbPath();
        SetCurrentDbPath(home.file("PAR.DAT"));
        QCOMPARE(OpenCurrentDbRecordset("SELECT Tit FROM 任务").Field("Tit").toString(), QString("设置"));
        SetCurrentDbPath(previous);
        QCOMPARE(OpenCurrentDbRecordset("SELECT Tit FROM 任务 WHERE Tit=?", {"项目"}).RecordCount(), 1);
        QVERIFY(messages.texts.isEmpty());
        SetCurrentDbPath(QString());
    }

    // The planner's save dialog offers the project filter, first entry
    // selected.
    void projectSaveFilter()
    {
        QList<mosvel::FileDialogRequest> asked;
        mosvel::FileChooser previous = mosvel::SetFileChooser([&](const mosvel::FileDialogRequest &r) {
            asked << r;
            return std::optional<QString>(QString("/tmp/x/第一.pro"));
        });
        mosvel::CommonDialog dialog;
        dialog.FilterIndex = 2;
        QCOMPARE(AskSaveFileName(dialog), QString("/tmp/x/第一.pro"));
        mosvel::SetFileChooser(previous);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].open, false);
        QCOMPARE(asked[0].filter, QString("项目文件 (*.Pro)|*.Pro"));
        QCOMPARE(asked[0].filterIndex, 1);
    }

    void cursorInTwips()
    {
        QCursor::setPos(40, 70);
        int x = -1, y = -1;
        CursorPositionTwips(x, y);
        QCOMPARE(x, QCursor::pos().x() * 15);
        QCOMPARE(y, QCursor::pos().y() * 15);
        QCOMPARE(QCursor::pos(), QPoint(40, 70));
    }
};

QTEST_MAIN(TestDbAccess)
#include "tst_dbaccess.moc"
