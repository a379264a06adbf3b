// Queries on a file the caller holds, the file dialogs, file dates and the
// pointer position.
#include "projects/dbaccess.h"

#include "common/transfer.h"
#include "platform/clock.h"
#include "platform/sqldb.h"
#include "testing/testsupport.h"

#include <QCursor>
#include <QFile>
#include <QtTest>

using namespace projects;

class TestDbAccess : public QObject {
    Q_OBJECT
private:
    // A keyed file with one table 任务 holding the given titles.
    static QString makeFile(const QString &path, const QStringList &titles, const QByteArray &key = "46382417")
    {
        QString error;
        auto c = platform::sql::Connection::create(path, key, &error);
        if (!c)
            return error;
        c->exec("CREATE TABLE 任务 (ID INTEGER PRIMARY KEY AUTOINCREMENT, Tit TEXT, SDAT TEXT)");
        for (const QString &t : titles)
            c->exec("INSERT INTO 任务 (Tit, SDAT) VALUES (?, '2024-03-01 15:00:00')", {t});
        c.reset();
        platform::sql::closeConnection(path);
        return QString();
    }

private slots:
    void query_data()
    {
        QTest::addColumn<QString>("file"); // "", "good", "missing", "otherkey"
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("normalise");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("firstTitle");
        QTest::addColumn<QString>("message");

        QTest::newRow("rows") << "good" << "SELECT * FROM 任务 ORDER BY ID" << true << 2 << "甲" << "";
        QTest::newRow("no rows, no message") << "good" << "SELECT * FROM 任务 WHERE ID=99" << true << 0 << "" << "";
        QTest::newRow("no path") << "" << "SELECT * FROM 任务" << true << 0 << ""
                                 << "数据库打开错误(SELECT * FROM 任务)！";
        QTest::newRow("missing file") << "missing" << "SELECT * FROM 任务" << true << 0 << ""
                                      << "数据库打开错误(SELECT * FROM 任务)！";
        QTest::newRow("other key") << "otherkey" << "SELECT * FROM 任务" << true << 0 << ""
                                   << "数据库打开错误(SELECT * FROM 任务)！";
        QTest::newRow("bad sql, normalised text shown")
            << "good" << "SELECT * FROM 无此表 WHERE D=#2024-03-01 下午 3:05:00#" << true << 0 << ""
            << "数据库打开错误(SELECT * FROM 无此表 WHERE D=#2024-03-01 15:05:00#)！";
        QTest::newRow("bad sql, text unchanged without normalising")
            << "good" << "SELECT * FROM 无此表 WHERE D=#2024-03-01 下午 3:05:00#" << false << 0 << ""
            << "数据库打开错误(SELECT * FROM 无此表 WHERE D=#2024-03-01 下午 3:05:00#)！";
    }
    void query()
    {
        QFETCH(QString, file);
        QFETCH(QString, sql);
        QFETCH(bool, normalise);
        QFETCH(int, rows);
        QFETCH(QString, firstTitle);
        QFETCH(QString, message);
        testing::TempHome home;
        testing::MessageRecorder messages;
        QString path;
        if (file == "good" || file == "otherkey") {
            path = home.file("a.pro");
            QCOMPARE(makeFile(path, {"甲", "乙"}, file == "good" ? "46382417" : "11111111"), QString());
        } else if (file == "missing") {
            path = home.file("gone.pro");
        }
        mosvel::DbBinding db = ProjectDb(path);
        db.normaliseDates = normalise;
        mosvel::Recordset rs = OpenCurrentDbRecordset(db, sql);
        QCOMPARE(rs.RecordCount(), rows);
        QCOMPARE(rs.EOF_(), rows == 0);
        if (rows > 0)
            QCOMPARE(rs.Field("Tit").toString(), firstTitle);
        QCOMPARE(messages.texts, message.isEmpty() ? QStringList() : QStringList{message});
        QVERIFY(!QFile::exists(home.file("gone.pro")));
    }

    // The working path decides which file a query reads; switching it to a
    // settings file and back reads each in turn.
    void workingPathSwitches()
    {
        testing::TempHome home;
        testing::MessageRecorder messages;
        QCOMPARE(makeFile(home.file("p.pro"), {"项目"}), QString());
        QCOMPARE(makeFile(home.file("PAR.DAT"), {"设置"}), QString());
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

    void connection()
    {
        testing::TempHome home;
        testing::MessageRecorder messages;
        QCOMPARE(makeFile(home.file("p.pro"), {}), QString());
        QVERIFY(OpenCurrentDbConnection(ProjectDb(home.file("p.pro"))));
        QVERIFY(messages.texts.isEmpty());
        QVERIFY(!OpenCurrentDbConnection(ProjectDb(QString())));
        QVERIFY(!OpenCurrentDbConnection(ProjectDb(home.file("none.pro"))));
        QCOMPARE(messages.texts, QStringList({"无法建立数据库连接！", "无法建立数据库连接！"}));
    }

    void dialogs_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expectedFilter");
        QTest::newRow("save, project filter") << true << QString() << "项目文件 (*.Pro)|*.Pro";
        QTest::newRow("save, caller's filter") << true << "JPEG 文件(*.jpg)|*.jpg" << "JPEG 文件(*.jpg)|*.jpg";
        QTest::newRow("open") << false << kProjectOpenFilter << kProjectOpenFilter;
    }
    void dialogs()
    {
        QFETCH(bool, save);
        QFETCH(QString, filter);
        QFETCH(QString, expectedFilter);
        QList<mosvel::FileDialogRequest> asked;
        std::optional<QString> answer = QString("/tmp/x/第一.pro");
        mosvel::FileChooser previous = mosvel::SetFileChooser([&](const mosvel::FileDialogRequest &r) {
            asked << r;
            return answer;
        });
        mosvel::CommonDialog dialog;
        dialog.FilterIndex = 2;
        auto ask = [&] {
            if (!save)
                return AskOpenFileName(dialog, filter);
            return filter.isEmpty() ? AskSaveFileName(dialog) : AskSaveFileName(dialog, filter);
        };
        QCOMPARE(ask(), QString("/tmp/x/第一.pro"));
        answer.reset();
        // Cancelling gives "" although the dialog still holds the last name,
        // which it offered again.
        QCOMPARE(ask(), QString());
        mosvel::SetFileChooser(previous);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[0].open, !save);
        QCOMPARE(asked[0].filter, expectedFilter);
        QCOMPARE(asked[0].filterIndex, 1);
        QCOMPARE(asked[1].fileName, QString("/tmp/x/第一.pro"));
    }

    // A name typed without an extension is saved with the chosen filter's;
    // one typed with its own extension, and names picked to open, stay.
    void savedNameTakesFilterExtension_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("chosenFilter");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        const QString pictures = QStringLiteral("JPEG (*.jpg)|*.jpg|BMP (*.bmp)|*.bmp");
        QTest::newRow("project") << kProjectSaveFilter << 1 << true << "/d/计划" << "/d/计划.Pro";
        QTest::newRow("project, trailing full stop") << kProjectSaveFilter << 1 << true << "/d/计划." << "/d/计划.Pro";
        QTest::newRow("project, dialog does not say") << kProjectSaveFilter << 0 << true << "/d/计划" << "/d/计划.Pro";
        QTest::newRow("picture, JPEG chosen") << pictures << 1 << true << "/d/图" << "/d/图.jpg";
        QTest::newRow("picture, BMP chosen") << pictures << 2 << true << "/d/图" << "/d/图.bmp";
        QTest::newRow("own extension stays") << pictures << 2 << true << "/d/图.png" << "/d/图.png";
        QTest::newRow("folder with a full stop") << kProjectSaveFilter << 1 << true << "/d/v1.2/计划"
                                                 << "/d/v1.2/计划.Pro";
        QTest::newRow("all files: nothing added") << QStringLiteral("所有文件(*.*)|*.*") << 1 << true << "/d/计划"
                                                  << "/d/计划";
        QTest::newRow("open: as chosen") << kProjectOpenFilter << 1 << false << "/d/计划" << "/d/计划";
    }
    void savedNameTakesFilterExtension()
    {
        QFETCH(QString, filter);
        QFETCH(int, chosenFilter);
        QFETCH(bool, save);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        testing::TempHome home;
        mosvel::FileChooser previous = mosvel::SetFileChooser([&](const mosvel::FileDialogRequest &r) {
            r.chosenFilterIndex = chosenFilter;
            return std::optional<QString>(typed);
        });
        mosvel::CommonDialog dialog;
        const QString chosen = save ? AskSaveFileName(dialog, filter) : AskOpenFileName(dialog, filter);
        // The library's ChooseFile goes through the same dialog.
        QString shared = filter;
        mosvel::PopMenu::instance()->Comm.FilterIndex = 1;
        const QString viaChooseFile = mosvel::ChooseFile(shared, !save, QString());
        mosvel::SetFileChooser(previous);
        QCOMPARE(chosen, expected);
        QCOMPARE(dialog.FileName, expected);
        QCOMPARE(viaChooseFile, expected);
    }

    void fileDate_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("last change, time dropped") << 0 << QDate(2020, 5, 6);
        QTest::newRow("last access") << 1 << QDate(2021, 7, 8);
        QTest::newRow("other kind is today") << 3 << QDate(2011, 4, 2);
        QTest::newRow("negative kind is today") << -1 << QDate(2011, 4, 2);
    }
    void fileDate()
    {
        QFETCH(int, kind);
        QFETCH(QDate, expected);
        testing::TempHome home;
        platform::FakeClock clock(QDateTime(QDate(2011, 4, 2), QTime(23, 59)));
        platform::ScopedClock scoped(&clock);
        QFile f(home.file("d.pro"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush();
        QVERIFY(f.setFileTime(QDateTime(QDate(2020, 5, 6), QTime(23, 30)), QFileDevice::FileModificationTime));
        QVERIFY(f.setFileTime(QDateTime(QDate(2021, 7, 8), QTime(0, 10)), QFileDevice::FileAccessTime));
        f.close();
        bool ok = false;
        QCOMPARE(GetFileDate(home.file("d.pro"), kind, &ok), expected);
        QVERIFY(ok);
        QVERIFY(!GetFileDate(home.file("none.pro"), kind, &ok).isValid());
        QVERIFY(!ok);
    }

    void creationDateIsADay()
    {
        testing::TempHome home;
        QFile f(home.file("c.pro"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QDate d = GetFileDate(home.file("c.pro"), 2);
        QVERIFY(d.isValid());
        QVERIFY(qAbs(d.daysTo(QDate::currentDate())) <= 1);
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
