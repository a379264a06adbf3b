// The work log's windows driven as a user would, against a real database file.
#include "worklog/editsche.h"
#include "worklog/schedule.h"

#include "button/zbutton.h"
#include "common/database.h"
#include "common/grid.h"
#include "common/placement.h"
#include "common/settings.h"
#include "common/helpers.h"
#include "common/importmap.h"
#include "common/filedialog.h"
#include "common/progress.h"
#include "common/startup.h"
#include "platform/clock.h"
#include "testing/homeattime.h"
#include "testing/testsupport.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTabBar>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

using namespace mosvel;

namespace {

QDateTime dt(const QString &text)
{
    return QDateTime::fromString(text, "yyyy-MM-dd HH:mm:ss");
}

qint64 count(const QString &where = QString(), const QVariantList &params = {})
{
    Recordset rs = OpenRecordset("SELECT COUNT(*) AS n FROM 工作记录" + (where.isEmpty() ? QString() : " WHERE " + where),
                                 params);
    return rs.Field("n").toLongLong();
}

void press(ZButton *b)
{
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
}

// Presses an editor button and waits for its 10 ms action.
// The editor acts on a picture button from a short timer once the press is
// drawn; wait for that, and for a closed editor to be gone, however busy the
// machine is.
void pressAndSettle(EditSche *e, int button)
{
    QPointer<EditSche> editor(e);
    press(e->Pic[button]);
    QTRY_VERIFY_WITH_TIMEOUT(!editor || !editor->TCom->isActive(), 10000);
}

int gridRowOfId(RecordGrid *g, qint64 id)
{
    for (int r = g->FixedRows(); r < g->Rows(); ++r)
        if (g->TextMatrix(r, 0).toLongLong() == id)
            return r;
    return -1;
}

QString lastDay()
{
    return GetRegString("DovettaDesktop", "SInfo", "SchLastDay", "none");
}

} // namespace

class TstWorklogWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::HomeAtTime> m_home;

private slots:
    void init()
    {
        m_home = std::make_unique<testing::HomeAtTime>(QDateTime(QDate(2024, 5, 15), QTime(10, 20)));
        QVERIFY(m_home->start());
        EditWorkID = 0;
    }
    void cleanup()
    {
        if (auto *e = EditSche::instance())
            e->discard();
        QTest::qWait(1);
        m_home.reset();
    }

    void addSaveAndSaveAgain()
    {
        testing::MessageRecorder messages;
        Schedule list;
        list.Form_Load(false, 0);
        list.show();
        QCOMPARE(list.SST->currentIndex(), 4);
        QCOMPARE(list.SD->currentText(), QString("1900-01-01"));
        QCOMPARE(list.ED->currentText(), QString("2100-01-01"));

        press(list.ZB[1]);
        EditSche *e = EditSche::instance();
        QVERIFY(e);
        QCOMPARE(e->windowTitle(), QString("添加工作记录"));
        QVERIFY(list.isHidden());
        QCOMPARE(e->boxText(0), QString("2024-05-15 09:00:00"));
        QCOMPARE(e->boxText(1), QString("2024-05-15 17:30:00"));
        QCOMPARE(e->boxText(4), QString("尚未完成"));
        QCOMPARE(e->boxText(5), QString("0"));
        QVERIFY(!e->boxIsRed(0));

        // Saving an unchanged new record writes nothing and stamps nothing.
        pressAndSettle(e, 2);
        QCOMPARE(count(), 0LL);
        QCOMPARE(lastDay(), QString("none"));

        e->setBoxText(2, "准备周会材料");
        QVERIFY(e->boxIsRed(2));
        QTest::mouseClick(e->Opn[1], Qt::LeftButton);
        QCOMPARE(e->boxText(4), QString("部分完成"));
        QTest::mouseClick(e->CHK, Qt::LeftButton);
        QCOMPARE(e->boxText(5), QString("1"));
        pressAndSettle(e, 2); // 保存: stays open
        QCOMPARE(EditSche::instance(), e);
        QCOMPARE(count(), 1LL);
        QVERIFY(!e->boxIsRed(2));
        QCOMPARE(lastDay(), QString("2024-05-15 00:00:00"));
        const qint64 id = EditWorkID;
        QVERIFY(id > 0);
        QCOMPARE(LookupValue("工作记录", id, "ID", "Sta").toString(), QString("部分完成"));
        QCOMPARE(LookupValue("工作记录", id, "ID", "Rem").toLongLong(), 1LL);
        QCOMPARE(LookupValue("工作记录", id, "ID", "SD").toDateTime(), dt("2024-05-15 09:00:00"));
        // The hidden list was refreshed by the save.
        QVERIFY(gridRowOfId(list.MSF, id) > 0);
        QCOMPARE(list.MSF->TextMatrix(gridRowOfId(list.MSF, id), 5), QString("√"));

        // A second save of the same editor updates that record.
        e->setBoxText(2, "第二版内容");
        pressAndSettle(e, 0);
        QVERIFY(!EditSche::instance());
        QCOMPARE(count(), 1LL);
        QCOMPARE(LookupValue("工作记录", id, "ID", "Con").toString(), QString("第二版内容"));
        QVERIFY(list.isVisible());
        QVERIFY(messages.texts.isEmpty());
    }

    void modifyComposesFromTheChosenTime()
    {
        RunSql("INSERT INTO 工作记录(SD,ED,Con,Mem,Sta,Rem) VALUES(?,?,?,?,?,0)",
               {dt("2024-05-14 09:05:00"), dt("2024-05-16 18:00:00"), "旧内容", "", "搁置"});
        const qint64 id = OpenRecordset("SELECT MAX(ID) AS m FROM 工作记录").Field("m").toLongLong();
        Schedule list;
        list.Form_Load(false, 0);
        const int row = gridRowOfId(list.MSF, id);
        QVERIFY(row > 0);
        list.MSF->setRow(row);
        list.MSF->setRowSel(row);
        press(list.ZB[2]);
        EditSche *e = EditSche::instance();
        QVERIFY(e);
        QCOMPARE(e->windowTitle(), QString("修改工作记录"));
        QCOMPARE(e->boxText(0), QString("2024-05-14 09:05:00"));
        QCOMPARE(e->Cmb[0]->currentText(), QString("9"));
        QCOMPARE(e->Cmb[1]->currentText(), QString("5"));
        QCOMPARE(e->DTP[0]->date(), QDate(2024, 5, 14));
        // A status none of the options carries: no option, text kept.
        for (QRadioButton *o : e->Opn)
            QVERIFY(!o->isChecked());
        QVERIFY(!e->boxIsRed(0));
        // Typing into a time box changes nothing.
        QTest::keyClicks(e->Cmb[1], "7");
        QCOMPARE(e->Cmb[1]->currentText(), QString("5"));
        // Choosing minute 30 composes hour 09 and seconds 00.
        const int i30 = e->Cmb[1]->findText("30");
        e->Cmb[1]->setCurrentIndex(i30);
        emit e->Cmb[1]->activated(i30);
        QCOMPARE(e->boxText(0), QString("2024-05-14 09:30:00"));
        QVERIFY(e->boxIsRed(0));
        pressAndSettle(e, 0);
        QCOMPARE(LookupValue("工作记录", id, "ID", "SD").toDateTime(), dt("2024-05-14 09:30:00"));
        QCOMPARE(LookupValue("工作记录", id, "ID", "Sta").toString(), QString("搁置"));
        QCOMPARE(LookupValue("工作记录", id, "ID", "ED").toDateTime(), dt("2024-05-16 18:00:00"));
    }

    void viewChangesNothing()
    {
        RunSql("INSERT INTO 工作记录(ID,SD,ED,Con,Sta,Rem) VALUES(7,?,?,?,?,1)",
               {dt("2024-05-14 09:00:00"), dt("2024-05-14 17:30:00"), "只读", "尚未完成"});
        Schedule list;
        list.Form_Load(true, -7);
        EditSche *e = EditSche::instance();
        QVERIFY(e);
        QVERIFY(list.isHidden());
        QCOMPARE(e->windowTitle(), QString("查看工作记录"));
        QCOMPARE(e->boxText(2), QString("只读"));
        QVERIFY(e->CHK->isChecked());
        QVERIFY(!e->DTP[0]->isEnabled());
        QVERIFY(!e->Cmb[0]->isEnabled());
        QVERIFY(!e->Opn[0]->isEnabled());
        pressAndSettle(e, 2);
        QCOMPARE(EditSche::instance(), e);
        pressAndSettle(e, 0);
        QVERIFY(!EditSche::instance());
        QCOMPARE(lastDay(), QString("none"));
        QCOMPARE(count("Con=? AND Rem=1 AND SD=?", {"只读", dt("2024-05-14 09:00:00")}), 1LL);
        QCOMPARE(count(), 1LL);
        QVERIFY(list.isVisible());
    }

    void failedSaveKeepsTheTyping()
    {
        testing::MessageRecorder messages;
        RunSql("INSERT INTO 工作记录(SD,ED,Con,Sta,Rem) VALUES(?,?,?,?,0)",
               {dt("2024-05-14 09:00:00"), dt("2024-05-14 17:30:00"), "原文", "尚未完成"});
        QVERIFY(ExecuteSql("CREATE TRIGGER refuse BEFORE UPDATE ON 工作记录 BEGIN SELECT RAISE(ABORT, 'no'); END"));
        Schedule list;
        list.Form_Load(true, 1);
        EditSche *e = EditSche::instance();
        QVERIFY(e);
        e->setBoxText(2, "新写的内容");
        pressAndSettle(e, 0);
        QCOMPARE(messages.texts.size(), 1);
        QCOMPARE(EditSche::instance(), e); // still open
        QCOMPARE(e->boxText(2), QString("新写的内容"));
        QVERIFY(e->boxIsRed(2));
        QVERIFY(e->WorkRecordChanged);
        QCOMPARE(lastDay(), QString("none"));
        QCOMPARE(LookupValue("工作记录", 1, "ID", "Con").toString(), QString("原文"));
    }

    void deleteAndPresets()
    {
        testing::MessageRecorder messages;
        RunSql("INSERT INTO 工作记录(SD,ED,Con,Sta,Rem) VALUES(?,?,?,?,0)",
               {dt("2024-04-20 09:00:00"), dt("2024-06-10 17:30:00"), "跨月", "尚未完成"});
        RunSql("INSERT INTO 工作记录(SD,ED,Con,Sta,Rem) VALUES(?,?,?,?,0)",
               {dt("2024-05-15 09:00:00"), dt("2024-05-15 17:30:00"), "今天", "已经完成"});
        RunSql("INSERT INTO 工作记录(SD,ED,Con,Sta,Rem) VALUES(?,?,?,?,0)",
               {dt("2024-03-01 09:00:00"), dt("2024-03-02 17:30:00"), "三月", "尚未完成"});
        Schedule list;
        list.Form_Load(false, 0);
        list.show();
        QCOMPARE(list.MSF->Rows() - list.MSF->FixedRows(), 3);
        QTest::mouseClick(list.Op[2], Qt::LeftButton); // 本月
        QCOMPARE(list.SD->currentText(), QString("2024-05-01"));
        QCOMPARE(list.ED->currentText(), QString("2024-05-31"));
        QCOMPARE(list.MSF->Rows() - list.MSF->FixedRows(), 2);
        QTest::mouseClick(list.Op[0], Qt::LeftButton); // 当天
        QCOMPARE(list.MSF->Rows() - list.MSF->FixedRows(), 2);
        list.SST->setCurrentIndex(2); // 已完成工作
        QCOMPARE(list.MSF->Rows() - list.MSF->FixedRows(), 1);
        QCOMPARE(list.MSF->TextMatrix(list.MSF->FixedRows(), 0), QString("2"));

        list.MSF->setRow(list.MSF->FixedRows());
        list.MSF->setRowSel(list.MSF->FixedRows());
        press(list.ZB[4]);
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY(messages.texts.first().startsWith("您确定要删除"));
        QCOMPARE(count(), 2LL);
        QCOMPARE(count("ID=2"), 0LL);
        QCOMPARE(list.MSF->Rows(), list.MSF->FixedRows());
    }

    // A second change of the list's tab or range while the first change's
    // fill of hundreds of records shows its progress window: no crash, and
    // the list ends with the second change's records.
    void secondChangeDuringAFillShowsItsRecords_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("shown"); // the records' contents start so
        QTest::newRow("another tab") << "tab" << "完成";
        QTest::newRow("本月 preset") << "preset" << "五月";
    }
    void secondChangeDuringAFillShowsItsRecords()
    {
        QFETCH(QString, second);
        QFETCH(QString, shown);
        testing::MessageRecorder messages;
        QVERIFY(RunInTransaction([](platform::sql::Connection &c) {
            const QString sql = "INSERT INTO 工作记录(SD,ED,Con,Sta,Rem) VALUES(?,?,?,?,0)";
            for (int i = 0; i < 200; ++i) {
                const QDateTime may(QDate(2024, 5, 1 + i % 31), QTime(9, 0));
                const QDateTime april(QDate(2024, 4, 1 + i % 30), QTime(9, 0));
                if (!c.exec(sql, {may, may.addSecs(3600), QString("五月%1").arg(i), "尚未完成"}).ok
                    || !c.exec(sql, {april, april.addSecs(3600), QString("四月%1").arg(i), "尚未完成"}).ok
                    || !c.exec(sql, {may, may.addSecs(3600), QString("完成%1").arg(i), "已经完成"}).ok)
                    return false;
            }
            return true;
        }));
        Schedule list;
        list.Form_Load(false, 0);
        list.show();
        QCOMPARE(list.MSF->Rows() - list.MSF->FixedRows(), 600);
        bool sent = false;
        QTimer watch;
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, &list, [&] {
            if (sent || !ProgressShown())
                return;
            sent = true;
            if (second == "tab")
                list.SST->setCurrentIndex(2); // 已完成工作
            else
                QTest::mouseClick(list.Op[2], Qt::LeftButton); // 本月
        });
        watch.start();
        list.SST->setCurrentIndex(0); // 待实施工作: 400 records
        QVERIFY(sent);
        QTRY_VERIFY(!ProgressShown());
        QCoreApplication::processEvents();
        watch.stop();
        QTRY_COMPARE(list.MSF->Rows() - list.MSF->FixedRows(), 200);
        const int contentCol = [&] {
            for (int c = 0; c < list.MSF->Cols(); ++c)
                if (list.MSF->TextMatrix(0, c) == "Con")
                    return c;
            return -1;
        }();
        QVERIFY(contentCol > 0);
        for (int r = list.MSF->FixedRows(); r < list.MSF->Rows(); ++r)
            QVERIFY2(list.MSF->TextMatrix(r, contentCol).startsWith(shown),
                     qPrintable(list.MSF->TextMatrix(r, contentCol)));
        QVERIFY(messages.texts.isEmpty());
    }

    void typedEndDateRefreshesOnEnter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("rows");
        // The box lists 2024-06-10 17:30 (as 2024-06-10) and 2024-05-15; the
        // others are typed dates that are not in its list.
        QTest::newRow("listed date") << "2024-05-15" << 2;
        QTest::newRow("date not listed") << "2024-04-30" << 1;
        QTest::newRow("date far ahead, not listed") << "2030-01-01" << 3;
        QTest::newRow("no date: list kept") << "2024-13-45" << 3;
    }
    void typedEndDateRefreshesOnEnter()
    {
        QFETCH(QString, typed);
        QFETCH(int, rows);
        RunSql("INSERT INTO 工作记录(SD,ED,Con,Sta,Rem) VALUES(?,?,?,?,0)",
               {dt("2024-04-20 09:00:00"), dt("2024-06-10 17:30:00"), "跨月", "尚未完成"});
        RunSql("INSERT INTO 工作记录(SD,ED,Con,Sta,Rem) VALUES(?,?,?,?,0)",
               {dt("2024-05-15 09:00:00"), dt("2024-05-15 17:30:00"), "今天", "已经完成"});
        RunSql("INSERT INTO 工作记录(SD,ED,Con,Sta,Rem) VALUES(?,?,?,?,0)",
               {dt("2024-05-20 09:00:00"), dt("2024-05-22 17:30:00"), "下周", "尚未完成"});
        Schedule list;
        list.Form_Load(false, 0);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(list.MSF->Rows() - list.MSF->FixedRows(), 3);
        QLineEdit *box = list.ED->lineEdit();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, typed);
        // Typing alone changes nothing yet.
        QCOMPARE(list.MSF->Rows() - list.MSF->FixedRows(), 3);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(list.ED->currentText(), typed);
        QCOMPARE(list.MSF->Rows() - list.MSF->FixedRows(), rows);
    }

    void exportWritesTheListAsShown()
    {
        RunSql("INSERT INTO 工作记录(SD,ED,Con,Sta,Rem) VALUES(?,?,?,?,1)",
               {dt("2024-05-15 09:00:00"), dt("2024-05-15 17:30:00"), "导出这一条", "尚未完成"});
        QTemporaryDir dir;
        const QString csv = dir.filePath("工作记录.csv");
        const FileChooser previous = SetFileChooser([&](const FileDialogRequest &) { return std::optional<QString>(csv); });
        Schedule list;
        list.Form_Load(false, 0);
        list.show();
        press(list.ZB[5]);
        SetFileChooser(previous);
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QStringDecoder("GB18030").decode(f.readAll());
        QVERIFY(text.contains("导出这一条"));
        QVERIFY(text.contains("2024.05.15 09:00"));
        QVERIFY(text.contains("√"));
    }

    // 导出记录 writes the kind the typed name says, whichever filter the
    // dialog was left on; a name without an extension takes the filter's.
    void exportKindFollowsTheTypedName_data()
    {
        QTest::addColumn<int>("filter");   // 1 CSV, 2 workbook
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("kind");
        QTest::newRow("workbook name, CSV filter") << 1 << "工作.xlsx" << "工作.xlsx" << "workbook: ";
        QTest::newRow("CSV name, workbook filter") << 2 << "工作.csv" << "工作.csv" << "CSV: ";
        QTest::newRow("bare name, workbook filter") << 2 << "工作" << "工作.xlsx" << "workbook: ";
    }
    void exportKindFollowsTheTypedName()
    {
        QFETCH(int, filter);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QString, kind);
        RunSql("INSERT INTO 工作记录(SD,ED,Con,Sta,Rem) VALUES(?,?,?,?,1)",
               {dt("2024-05-15 09:00:00"), dt("2024-05-15 17:30:00"), "导出这一条", "尚未完成"});
        QTemporaryDir dir;
        const FileChooser previous = SetFileChooser([&](const FileDialogRequest &r) {
            r.chosenFilterIndex = filter;
            return std::optional<QString>(dir.filePath(typed));
        });
        testing::MessageRecorder messages;
        Schedule list;
        list.Form_Load(false, 0);
        list.show();
        press(list.ZB[5]);
        SetFileChooser(previous);
        QCOMPARE(messages.texts, QStringList());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
        const QString content = testing::exportedContent(dir.filePath(written), QStringLiteral("工作记录"));
        QVERIFY2(content.startsWith(kind), qPrintable(content));
        QVERIFY2(content.contains(QStringLiteral("导出这一条")), qPrintable(content));
    }

    // A search that finds nothing names the words as they were typed, tags
    // and all, in the box the user reads.
    void searchMessageShowsTheWordsAsTyped()
    {
        RunSql("INSERT INTO 工作记录(SD,ED,Con,Sta,Rem) VALUES(?,?,?,?,1)",
               {dt("2024-05-15 09:00:00"), dt("2024-05-15 17:30:00"), "zz 在这一条", "尚未完成"});
        Schedule list;
        list.Form_Load(false, 0);
        list.show();
        QTest::keyClicks(list.SKey, QStringLiteral("<b>zz</b>"));
        testing::ShownMessages shown;
        press(list.ZB[0]);
        QCOMPARE(shown.texts, QStringList{QStringLiteral("没找到含有关键词“<b>zz</b>”的记录！")});
    }

    // 导入数据 cannot start a second import while the first one's mapping
    // window is open: both would read one chosen source.
    void importCannotStartTwice_data()
    {
        QTest::addColumn<bool>("cancel");   // the mapping window's 取消, else its close box
        QTest::newRow("mapping window's cancel") << true;
        QTest::newRow("mapping window's close box") << false;
    }
    void importCannotStartTwice()
    {
        QFETCH(bool, cancel);
        QTemporaryDir dir;
        const QString csv = dir.filePath("工作.csv");
        QVERIFY(testing::writeFile(csv, QStringEncoder("GBK").encode(QStringLiteral("开始,内容\r\n2024-05-15 09:00,写报告\r\n"))));
        int asked = 0;
        const FileChooser previous = SetFileChooser([&](const FileDialogRequest &) {
            ++asked;
            return std::optional<QString>(csv);
        });
        Schedule list;
        list.Form_Load(false, 0);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        press(list.ZB[6]);
        QPointer<InputMap> map;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<InputMap *>(w); m && m->isVisible())
                map = m;
        QVERIFY(map);
        QCOMPARE(asked, 1);
        QVERIFY(!list.isEnabled());
        press(list.ZB[6]);
        QCOMPARE(asked, 1);
        if (cancel)
            press(map->Com[1]);
        else
            map->close();
        QTRY_VERIFY_WITH_TIMEOUT(map.isNull(), 10000);
        QVERIFY(list.isEnabled());
        SetFileChooser(previous);
        QCOMPARE(count(), 0);
    }

    void widthsAndPlacementSurviveARestart()
    {
        RunSql("INSERT INTO 工作记录(SD,ED,Con,Sta,Rem) VALUES(?,?,?,?,0)",
               {dt("2024-05-15 09:00:00"), dt("2024-05-15 17:30:00"), "x", "尚未完成"});
        {
            Schedule list;
            list.Form_Load(false, 0);
            list.show();
            list.MSF->setColWidth(6, 3000);
            list.close();
        }
        Schedule again;
        again.Form_Load(false, 0);
        QCOMPARE(again.MSF->ColWidth(6), 3000);
        // The closing window stored its placement; a stored placement that
        // lies inside the screen is applied as it stands.
        QCOMPARE(SettingValue("窗口参数：编辑工作表").split(';').size(), 4);
        QVERIFY(SaveSettingValue("窗口参数：编辑工作表", "1845;1155;9000;6000"));
        Schedule third;
        third.Form_Load(false, 0);
        // Placed as it shows, as in the program: moved in only as far as the screen's edge asks.
        // A window wider than the screen (the offscreen screen is narrower
        // than the list's smallest width) keeps its top and its right end,
        // where the title bar's buttons are, on the screen.
        InstallWindowPlacement();
        third.show();
        QVERIFY(QTest::qWaitForWindowExposed(&third));
        const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect frame = third.frameGeometry();
        if (123 + frame.width() <= desk.right() + 1) {
            QCOMPARE(third.pos(), QPoint(123, 77));
        } else {
            // Its inside ends on the screen; its frame no further in than
            // the screen's edge (the offscreen frame is a guess of the rule).
            QVERIFY2(third.geometry().right() <= desk.right() && frame.right() >= desk.right(),
                     qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
            QCOMPARE(third.y(), 77);
        }
    }

    // Typed work is never dropped without the user's word, whatever ends the
    // editor: its close box, the list window's closing, or a request to end the
    // program from outside (the hub's exit, a logout). 是 stores the record,
    // 否 drops it, 取消 keeps the editor (and the program) open with the text.
    void unsavedRecordAsksWhateverClosesIt_data()
    {
        testing::addUnsavedEditorCloseRows("write refused"); // the database refuses the write
    }
    void unsavedRecordAsksWhateverClosesIt()
    {
        QFETCH(QString, way);
        QFETCH(MsgResult, answer);
        QFETCH(bool, refused);
        QFETCH(qint64, stored);
        QFETCH(bool, editorStays);
        if (refused)
            QVERIFY(ExecuteSql("CREATE TRIGGER refuse BEFORE INSERT ON 工作记录 BEGIN SELECT RAISE(ABORT, 'full'); END"));
        testing::MessageRecorder messages;
        messages.answers = {answer};
        Schedule list;
        bool ended = false;
        connect(&list, &Schedule::programEnds, this, [&ended] { ended = true; });
        CloseOnTerminate(&list);
        list.Form_Load(false, 0);
        list.show();
        press(list.ZB[1]);
        QPointer<EditSche> e = EditSche::instance();
        QVERIFY(e);
        QVERIFY(QTest::qWaitForWindowExposed(e.data()));
        e->setBoxText(2, "周五前交报告");

        if (way == "close box")
            e->windowHandle()->close();
        else if (way == "list close")
            list.close(); // hidden behind the editor: only the program can close it
        else
            ::kill(::getpid(), SIGTERM);

        QTRY_VERIFY(!messages.texts.isEmpty());
        QCOMPARE(messages.texts.first(), QString("工作记录已经被修改，是否需要保存？"));
        QTRY_COMPARE(bool(e && e->isVisible()), editorStays);
        QTest::qWait(50);
        QCOMPARE(count(), stored);
        QCOMPARE(count("Con=?", {"周五前交报告"}), stored);
        if (editorStays) {
            QCOMPARE(e->boxText(2), QString("周五前交报告"));
            QVERIFY(e->WorkRecordChanged);
            QVERIFY(!ended); // the program goes on
            // Also with its list hidden behind the kept editor.
            QVERIFY(testing::EventLoopRunsFor(800));
            QVERIFY(e && e->isVisible());
        } else {
            // Closing only the editor brings the list back; the other ways end the program.
            QCOMPARE(ended, way != "close box");
            QCOMPARE(list.isVisible(), way == "close box");
            QCOMPARE(testing::EventLoopRunsFor(800), way == "close box");
        }
        // Asked once; a refused write says why.
        QCOMPARE(messages.texts.size(), refused ? 2 : 1);
    }
};

QTEST_MAIN(TstWorklogWindows)
#include "tst_worklogwindows.moc"
