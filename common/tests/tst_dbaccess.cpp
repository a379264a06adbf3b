// Queries on a file the caller holds, the file dialogs and file dates.
#include "common/dbaccess.h"
#include "common/popmenu.h"
#include "common/settings.h"
#include "common/transfer.h"

#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "testing/taskfile.h"
#include "testing/testsupport.h"

#include <QFile>
#include <QtTest>

using namespace mosvel;
using testing::makeTaskFile;

namespace {
// The planner's project file filters, as it passes them.
const QString kOpenFilter = QStringLiteral("项目文件(*.pro)|*.pro|所有文件(*.*)|*.*");
// Each filter is pairs of description and pattern joined by '|'; the single kind here is written
// ".Pro" with a capital, and a saved name without an extension gets ".Pro" exactly as written
// here, so "/d/计划" becomes "/d/计划.Pro".
const QString kSaveFilter = QStringLiteral("项目文件 (*.Pro)|*.Pro");

// Only the path is set; every other field keeps its default, so callers change fields such as
// normaliseDates afterwards, and an empty path gives the binding for the "no path" row.
DbBinding Binding(const QString &path)
{
    DbBinding db;
    db.path = path;
    return db;
}

// What a program says, once, of a file the key in the settings does not open.
QString keyRefusedText(const QString &path)
{
    // The expected text names the file, the settings file and the Database/Password entry but
    // never the key's value, which keyRefusalToldOncePerFile checks on every message.
    return ConnectionFailureText(
        path + QStringLiteral(" 不是本软件的数据库，或者数据库的密钥不对。\n数据库的密钥是设置文件 ")
        + platform::suiteSettingsFile() + QStringLiteral(" 中的 Database/Password，必须是建立该文件时所用的密钥。"));
}
} // namespace

class TestDbAccess : public QObject {
    Q_OBJECT
private slots:
    // "good" is a file made with the key the settings open, "otherkey" one made with a different
    // key, "missing" a path never created, and "" no path at all. An empty message means no
    // message may appear; "<key refused>" is a marker replaced at run time, because that text
    // holds the temporary path.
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
        QTest::newRow("other key, said as such") << "otherkey" << "SELECT * FROM 任务" << true << 0 << ""
                                                << "<key refused>";
        // With normalising on, the error repeats the query with its date in 24-hour form: 下午 3:05
        // is 3 + 12 = 15, so the text shows 15:05:00.
        QTest::newRow("bad sql, normalised text shown")
            << "good" << "SELECT * FROM 无此表 WHERE D=#2024-03-01 下午 3:05:00#" << true << 0 << ""
            << "数据库打开错误(SELECT * FROM 无此表 WHERE D=#2024-03-01 15:05:00#)！";
        // Same query with normalising off: the message echoes the date exactly as written.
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
        // Both kinds hold the rows 甲 and 乙, so "good" returns two rows with 甲 first under ORDER BY
        // ID; only the key differs.
        if (file == "good" || file == "otherkey") {
            path = home.file("a.pro");
            // makeTaskFile returns an empty string on success, so comparing with QString() prints
            // its error text if building the file fails.
            QCOMPARE(makeTaskFile(path, {"甲", "乙"}, file == "good" ? "46382417" : "11111111"), QString());
        } else if (file == "missing") {
            path = home.file("gone.pro");
        }
        DbBinding db = Binding(path);
        db.normaliseDates = normalise;
        // Swapped in here, once the path is known.
        if (message == "<key refused>")
            message = keyRefusedText(path);
        Recordset rs = OpenCurrentDbRecordset(db, sql);
        QCOMPARE(rs.RecordCount(), rows);
        // EOF_ must be true exactly when the result has no rows, including every failure row.
        QCOMPARE(rs.EOF_(), rows == 0);
        if (rows > 0)
            QCOMPARE(rs.Field("Tit").toString(), firstTitle);
        QCOMPARE(messages.texts, message.isEmpty() ? QStringList() : QStringList{message});
        // A failed open of a missing file must not leave a file behind at that path.
        QVERIFY(!QFile::exists(home.file("gone.pro")));
    }

    // A successful open is silent. An empty path gives only the bare message; a missing file gives
    // the same words plus a second line naming the file.
    void connection()
    {
        testing::TempHome home;
        testing::MessageRecorder messages;
        QCOMPARE(makeTaskFile(home.file("p.pro"), {}), QString());
        QVERIFY(OpenCurrentDbConnection(Binding(home.file("p.pro"))));
        QVERIFY(messages.texts.isEmpty());
        QVERIFY(!OpenCurrentDbConnection(Binding(QString())));
        QVERIFY(!OpenCurrentDbConnection(Binding(home.file("none.pro"))));
        QCOMPARE(messages.texts.size(), 2);
        QCOMPARE(messages.texts.at(0), QStringLiteral("无法建立数据库连接！"));
        // Why, on the next line: the file is not there.
        QCOMPARE(messages.texts.at(1),
                 QStringLiteral("无法建立数据库连接！\n找不到数据库文件：") + home.file("none.pro"));
    }

    // A file the key in the settings does not open fails every query alike:
    // the program says so once, naming the file and where the key is set,
    // instead of a box per query; a second such file is named once too. With
    // the right key the file reads again, and a bad query is told as always.
    void keyRefusalToldOncePerFile()
    {
        testing::TempHome home;
        testing::MessageRecorder messages;
        const QString first = home.file("甲.pro"), second = home.file("乙.pro");
        QCOMPARE(makeTaskFile(first, {"甲"}, "11111111"), QString());
        QCOMPARE(makeTaskFile(second, {"乙"}, "11111111"), QString());
        const DbBinding a = Binding(first), b = Binding(second);
        // Three failing queries on the same file must together add only one message.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!OpenCurrentDbRecordset(a, "SELECT * FROM 任务").isOpen());
        // A refused lookup yields an empty value instead of throwing or prompting.
        QCOMPARE(LookupValue(a, "任务", 1, "ID", "Tit").toString(), QString());
        QVERIFY(!ForEachRecord(a, "SELECT * FROM 任务", {}, [](const platform::sql::RowView &) { return true; }).ok);
        QVERIFY(!OpenCurrentDbConnection(a));
        // SaveSettingValue writes through the current database, so pointing it at the refused file
        // makes the save fail too, still without a new message.
        SetCurrentDb(a);
        QVERIFY(!SaveSettingValue("窗口参数：甲", "1;2;3;4"));
        // A second refused file earns its own single message, even across two different queries.
        QVERIFY(!OpenCurrentDbRecordset(b, "SELECT * FROM 任务").isOpen());
        QVERIFY(!OpenCurrentDbRecordset(b, "SELECT Tit FROM 任务").isOpen());
        // Exactly two messages, in the order the files were first refused.
        QCOMPARE(messages.texts, QStringList({keyRefusedText(first), keyRefusedText(second)}));
        for (const QString &t : messages.texts)
            QVERIFY(!t.contains("11111111") && !t.contains("46382417"));

        // Giving the settings the key the files were made with lets the same binding open, so an
        // earlier refusal does not keep the file shut.
        platform::setSuiteSetting("Database/Password", "11111111");
        messages.texts.clear();
        const Recordset rs = OpenCurrentDbRecordset(a, "SELECT * FROM 任务");
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(rs.Field("Tit").toString(), QStringLiteral("甲"));
        // Once the file opens, a bad query is reported with the ordinary error text, not the key
        // message.
        QVERIFY(!OpenCurrentDbRecordset(a, "SELECT * FROM 无此表").isOpen());
        QCOMPARE(messages.texts, QStringList{"数据库打开错误(SELECT * FROM 无此表)！"});
        // Restores the shared database as current, so later tests do not write to this file.
        SetCurrentDb(SharedDb());
    }

    // expectedFilter is what the chooser must receive; in both rows it is the caller's filter
    // unchanged.
    void dialogs_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expectedFilter");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("save, caller's filter") << true << "JPEG 文件(*.jpg)|*.jpg" << "JPEG 文件(*.jpg)|*.jpg"
                                               << "/tmp/x/第一.jpg";
        QTest::newRow("open") << false << kOpenFilter << kOpenFilter << "/tmp/x/第一.pro";
    }
    void dialogs()
    {
        QFETCH(bool, save);
        QFETCH(QString, filter);
        QFETCH(QString, expectedFilter);
        QFETCH(QString, chosen);
        // The hook records every request and answers with answer; an empty optional acts as a
        // cancelled dialog.
        QList<FileDialogRequest> asked;
        std::optional<QString> answer = chosen;
        FileChooser previous = SetFileChooser([&](const FileDialogRequest &r) {
            asked << r;
            return answer;
        });
        CommonDialog dialog;
        // Set to 2 before asking, yet the first request must carry filterIndex 1, so this value is
        // not passed to the chooser as it stands.
        dialog.FilterIndex = 2;
        auto ask = [&] {
            if (!save)
                return AskOpenFileName(dialog, filter);
            return AskSaveFileName(dialog, filter);
        };
        QCOMPARE(ask(), chosen);
        // From here on, the hook cancels.
        answer.reset();
        // Cancelling gives "" although the dialog still holds the last name,
        // which it offered again.
        QCOMPARE(ask(), QString());
        SetFileChooser(previous);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[0].open, !save);
        QCOMPARE(asked[0].filter, expectedFilter);
        QCOMPARE(asked[0].filterIndex, 1);
        // The second request offers the name chosen the first time.
        QCOMPARE(asked[1].fileName, chosen);
    }

    // What is not a file to read (a pipe, a folder, a device) chosen in any
    // open dialog of the library is refused at once with a message naming
    // it, and never opened; a link the user keeps to a file is that file.
    void openDialogsRefuseWhatIsNoFile_data()
    {
        // Five kinds crossed with three ways to ask gives fifteen rows.
        QTest::addColumn<QString>("what"); // "pipe", "folder", "device", a device's path, "link to a file"
        QTest::addColumn<QString>("way");
        for (const char *what : {"pipe", "folder", "device", "/dev/zero", "link to a file"})
            for (const char *way : {"AskOpenFileName", "AskOpenFileNames", "ChooseFile"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(what, way))) << what << way;
    }
    void openDialogsRefuseWhatIsNoFile()
    {
        QFETCH(QString, what);
        QFETCH(QString, way);
        testing::TempHome home;
        QString chosen;
        // A real file plus a link to it; the link must be accepted as that file.
        if (what == "link to a file") {
            QVERIFY(testing::writeFile(home.file("本子.pro"), "x"));
            chosen = home.file("链接.pro");
            QVERIFY(testing::plantAt(chosen, "link", home.file("本子.pro")));
        } else if (what.startsWith(QLatin1Char('/'))) {
            chosen = what;
        } else {
            chosen = testing::irregularChoice(what, home.path(), QStringLiteral("x.pro"));
        }
        QVERIFY(!chosen.isEmpty());
        FileChooser previous = SetFileChooser([&](const FileDialogRequest &r) {
            // The hook fills both the list of chosen files and the single answer, so the single-
            // and multi-file calls see the same choice.
            r.chosenFiles = {chosen};
            return std::optional<QString>(chosen);
        });
        testing::MessageRecorder messages;
        // Left at this value only if the call never returns an answer.
        QString answer = QStringLiteral("unanswered");
        // Each call must return within a second, so a choice that would wait when opened (such as
        // a pipe) is refused before any read.
        QVERIFY(testing::returnsWithin(1000, [&] {
            CommonDialog dialog;
            QString filter = kOpenFilter;
            if (way == "AskOpenFileName")
                answer = AskOpenFileName(dialog, filter);
            else if (way == "AskOpenFileNames")
                answer = AskOpenFileNames(dialog, filter).join(QLatin1Char('|'));
            else
                answer = ChooseFile(filter, true, QString());
        }, chosen));
        SetFileChooser(previous);
        if (what == "link to a file") {
            // The link's own path is returned, not its target's.
            QCOMPARE(answer, chosen);
            QVERIFY(messages.texts.isEmpty());
            return;
        }
        QCOMPARE(answer, QString());
        QCOMPARE(messages.texts.size(), 1);
        // The single message must name the kind of thing chosen and its path.
        QVERIFY2(messages.texts.first().contains(testing::irregularKindWord(what))
                     && messages.texts.first().contains(chosen),
                 qPrintable(messages.texts.first()));
    }

    // A name typed without an extension of the filter's kinds is saved with
    // the chosen filter's; one ending in one of the kinds, and names picked
    // to open, stay.
    void savedNameTakesFilterExtension_data()
    {
        // chosenFilter is the 1-based index of the kind the dialog reports; 0 means it reports
        // none, and the first kind is used.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("chosenFilter");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        const QString pictures = QStringLiteral("JPEG (*.jpg)|*.jpg|BMP (*.bmp)|*.bmp");
        QTest::newRow("project") << kSaveFilter << 1 << true << "/d/计划" << "/d/计划.Pro";
        // A trailing full stop is not doubled: "计划." becomes "计划.Pro".
        QTest::newRow("project, trailing full stop") << kSaveFilter << 1 << true << "/d/计划." << "/d/计划.Pro";
        QTest::newRow("project, dialog does not say") << kSaveFilter << 0 << true << "/d/计划" << "/d/计划.Pro";
        QTest::newRow("picture, JPEG chosen") << pictures << 1 << true << "/d/图" << "/d/图.jpg";
        QTest::newRow("picture, BMP chosen") << pictures << 2 << true << "/d/图" << "/d/图.bmp";
        QTest::newRow("own extension stays") << pictures << 2 << true << "/d/图.bmp" << "/d/图.bmp";
        QTest::newRow("own extension in capitals stays") << pictures << 2 << true << "/d/图.BMP" << "/d/图.BMP";
        QTest::newRow("another offered kind stays") << pictures << 2 << true << "/d/图.jpg" << "/d/图.jpg";
        // ".png" is not among the offered kinds, so the chosen one is appended after it:
        // "/d/图.png" becomes "/d/图.png.bmp".
        QTest::newRow("a kind not offered gets the chosen one") << pictures << 2 << true << "/d/图.png"
                                                                << "/d/图.png.bmp";
        // ".5" is not an offered kind, so ".Pro" is added after it.
        QTest::newRow("project, number in the name") << kSaveFilter << 1 << true << "/d/计划 12.5"
                                                     << "/d/计划 12.5.Pro";
        QTest::newRow("project, version in the name") << kSaveFilter << 1 << true << "/d/计划.v2"
                                                      << "/d/计划.v2.Pro";
        // Extensions match without regard to case: ".pro" counts as ".Pro" and stays.
        QTest::newRow("project, own extension in small letters") << kSaveFilter << 1 << true << "/d/计划.pro"
                                                                 << "/d/计划.pro";
        // Only the last part of the path is looked at, so the full stop in the folder "v1.2" does
        // not count as an extension.
        QTest::newRow("folder with a full stop") << kSaveFilter << 1 << true << "/d/v1.2/计划"
                                                 << "/d/v1.2/计划.Pro";
        // The "*.*" pattern has no extension to add.
        QTest::newRow("all files: nothing added") << QStringLiteral("所有文件(*.*)|*.*") << 1 << true << "/d/计划"
                                                  << "/d/计划";
        QTest::newRow("open: as chosen") << kOpenFilter << 1 << false << "/d/计划" << "/d/计划";
    }
    void savedNameTakesFilterExtension()
    {
        QFETCH(QString, filter);
        QFETCH(int, chosenFilter);
        QFETCH(bool, save);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        testing::TempHome home;
        // Every request is answered with the typed name and the row's filter index.
        FileChooser previous = SetFileChooser([&](const FileDialogRequest &r) {
            r.chosenFilterIndex = chosenFilter;
            return std::optional<QString>(typed);
        });
        CommonDialog dialog;
        const QString chosen = save ? AskSaveFileName(dialog, filter) : AskOpenFileName(dialog, filter);
        // The library's ChooseFile goes through the same dialog.
        QString shared = filter;
        PopMenu::instance()->Comm.FilterIndex = 1;
        // The second argument says whether this is an open dialog, so !save asks the same kind of
        // question as above.
        const QString viaChooseFile = ChooseFile(shared, !save, QString());
        SetFileChooser(previous);
        QCOMPARE(chosen, expected);
        // The dialog keeps the completed name, extension included.
        QCOMPARE(dialog.FileName, expected);
        QCOMPARE(viaChooseFile, expected);
    }

    // Kind 0 is the last change and kind 1 the last access; kind 2 is checked in
    // creationDateIsADay; any other kind, negative ones too, gives the clock's today.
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
        // The fake clock fixes today at 2011-04-02, far from both file dates, so a fall back to
        // today cannot pass for a file date.
        platform::FakeClock clock(QDateTime(QDate(2011, 4, 2), QTime(23, 59)));
        platform::ScopedClock scoped(&clock);
        QFile f(home.file("d.pro"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush();
        // Times are set after the write and flush, so the write cannot move the change time
        // afterwards. Its 23:30 is dropped: the result is only 2020-05-06.
        QVERIFY(f.setFileTime(QDateTime(QDate(2020, 5, 6), QTime(23, 30)), QFileDevice::FileModificationTime));
        QVERIFY(f.setFileTime(QDateTime(QDate(2021, 7, 8), QTime(0, 10)), QFileDevice::FileAccessTime));
        f.close();
        bool ok = false;
        QCOMPARE(GetFileDate(home.file("d.pro"), kind, &ok), expected);
        QVERIFY(ok);
        // A missing file gives an invalid date and clears ok for every kind, including those that
        // would give today.
        QVERIFY(!GetFileDate(home.file("none.pro"), kind, &ok).isValid());
        QVERIFY(!ok);
    }

    void creationDateIsADay()
    {
        testing::TempHome home;
        QFile f(home.file("c.pro"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Creation time is not set here, so the date is only required to be valid and near today;
        // this call passes no ok flag.
        const QDate d = GetFileDate(home.file("c.pro"), 2);
        QVERIFY(d.isValid());
        // One day's leeway covers a run that crosses midnight.
        QVERIFY(qAbs(d.daysTo(QDate::currentDate())) <= 1);
    }
};

QTEST_MAIN(TestDbAccess)
#include "tst_dbaccess.moc"
