// The timers program's windows driven as a user would, against a real database file.
#include "timers/edittimer.h"
#include "timers/timerwindow.h"

#include "button/zbutton.h"
#include "common/database.h"
#include "common/grid.h"
#include "common/placement.h"
#include "common/settings.h"
#include "common/importmap.h"
#include "common/filedialog.h"
#include "common/startup.h"
#include "common/transfer.h"
#include "platform/clock.h"
#include "testing/homeattime.h"
#include "testing/testsupport.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QPointer>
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

// Counts rows of 定时器, optionally limited by a where text with bound parameters.
qint64 count(const QString &where = QString(), const QVariantList &params = {})
{
    Recordset rs = OpenRecordset("SELECT COUNT(*) AS n FROM 定时器" + (where.isEmpty() ? QString() : " WHERE " + where),
                                 params);
    return rs.Field("n").toLongLong();
}

// A press and release at (5, 5), then a 20 ms wait so that queued events, such as a close or a
// list refresh, run before the next check.
void press(ZButton *b)
{
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::qWait(20);
}

// Searches only the rows below the fixed ones, matching column 0 as an integer; returns -1 when no
// row matches.
int gridRowOfId(RecordGrid *g, qint64 id)
{
    for (int r = g->FixedRows(); r < g->Rows(); ++r)
        if (g->TextMatrix(r, 0).toLongLong() == id)
            return r;
    return -1;
}

qint64 addTimer(const QString &title, const QString &first, const QString &next, bool periodic, const QString &unit)
{
    // Inserts with count 1, method 只弹出窗口 and an empty memo, and returns the new row's ID.
    return RunSql("INSERT INTO 定时器(Tit,sTim,nTim,Cyc,cTim,cUnit,Meth,Mem) VALUES(?,?,?,?,1,?,'只弹出窗口','')",
                  {title, dt(first), dt(next), periodic, unit})
        .lastInsertId;
}

} // namespace

class TstTimerWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::HomeAtTime> m_home;

private slots:
    void init()
    {
        // Each test starts in a fresh home whose clock reads 2024-03-05 09:05; the new-timer
        // editor's "9" and "5" come from this.
        m_home = std::make_unique<testing::HomeAtTime>(QDateTime(QDate(2024, 3, 5), QTime(9, 5)));
        QVERIFY(m_home->start());
        // Reset so that a new-timer editor never picks up an ID left by an earlier test.
        EditTimerID = 0;
    }
    void cleanup()
    {
        // Any editor still open is discarded, so no question is asked. The 1 ms wait lets its
        // deferred deletion run before the home is torn down.
        if (auto *e = EditTimer::instance())
            e->discard();
        QTest::qWait(1);
        m_home.reset();
    }

    void addNewOneTimeTimer()
    {
        testing::MessageRecorder messages;
        MF list;
        list.Form_Load(false, 0);
        list.show();
        QCOMPARE(list.SST->currentIndex(), 0);
        QCOMPARE(list.MSF->Rows(), list.MSF->FixedRows());
        press(list.ZB[0]);
        EditTimer *e = EditTimer::instance();
        QVERIFY(e);
        QCOMPARE(e->windowTitle(), QString("编辑定时记录"));
        QCOMPARE(e->Com[0]->currentText(), QString("9"));
        QCOMPARE(e->Com[1]->currentText(), QString("5"));
        QCOMPARE(e->txtText(1), QString("2024-03-05 9:5:00"));
        QCOMPARE(e->txtText(3), QString("2024-03-05 9:5:00"));
        // One-time is the default choice, so the count combo starts disabled.
        QVERIFY(!e->Com[3]->isEnabled());
        // The composed texts written during Form_Load are not red; the first change typed
        // afterwards is.
        QVERIFY(!e->txtIsRed(1));
        e->TXT[0]->setText("开会");
        QVERIFY(e->txtIsRed(0));
        // With nothing refused, 确定 saves and closes the editor without any message.
        press(e->ZB[0]);
        QVERIFY(!EditTimer::instance());
        QVERIFY(messages.texts.isEmpty());
        QCOMPARE(count(), 1LL);
        Recordset rs = OpenRecordset("SELECT * FROM 定时器");
        QCOMPARE(rs.Field("Tit").toString(), QString("开会"));
        QCOMPARE(rs.Field("sTim").toDateTime(), dt("2024-03-05 09:05:00"));
        QCOMPARE(rs.Field("nTim").toDateTime(), dt("2024-03-05 09:05:00"));
        QCOMPARE(rs.Field("Cyc").toBool(), false);
        QCOMPARE(rs.Field("cTim").toDouble(), 1.0);
        QCOMPARE(rs.Field("cUnit").toString(), QString("天"));
        // Combos left untouched save their defaults: count 1, unit 天, method 声音&窗口.
        QCOMPARE(rs.Field("Meth").toString(), QString("声音&窗口"));
        // The list was refreshed: today's tab shows the new timer.
        QCOMPARE(list.MSF->Rows() - list.MSF->FixedRows(), 1);
    }

    void periodicWithoutUnitIsRefused()
    {
        testing::MessageRecorder messages;
        MF list;
        list.Form_Load(false, 0);
        list.show();
        press(list.ZB[0]);
        EditTimer *e = EditTimer::instance();
        QVERIFY(e);
        QTest::mouseClick(e->Op[1], Qt::LeftButton);
        QVERIFY(e->Com[3]->isEnabled());
        QVERIFY(e->Com[4]->isEnabled());
        // setEditText can empty the unit, because the read-only line edit may show text that
        // matches no item.
        e->Com[4]->setEditText(QString());
        press(e->ZB[0]);
        QCOMPARE(messages.texts, QStringList{"周期及单位不能为空！"});
        // The refused save shows the same editor again, and it is still the registered instance.
        QCOMPARE(EditTimer::instance(), e);
        QVERIFY(e->isVisible());
        QCOMPARE(count(), 0LL);
        // Choosing a unit lets it through.
        const int week = e->Com[4]->findText("周");
        e->Com[4]->setCurrentIndex(week);
        press(e->ZB[0]);
        QCOMPARE(count("Cyc=1 AND cUnit='周'"), 1LL);
    }

    void modifyRearmsFromTheFirstTime()
    {
        const qint64 id = addTimer("月报", "2024-01-01 08:00:00", "2024-03-01 08:00:00", true, "月");
        MF list;
        list.Form_Load(false, 0);
        list.show();
        const int row = gridRowOfId(list.MSF, id);
        QVERIFY(row > 0);
        list.MSF->setRow(row);
        list.MSF->setRowSel(row);
        // ZB[1] with that row selected opens an editor for it, as the timerId check below
        // confirms.
        press(list.ZB[1]);
        EditTimer *e = EditTimer::instance();
        QVERIFY(e);
        QCOMPARE(e->timerId(), id);
        QCOMPARE(e->DTP->date(), QDate(2024, 1, 1));
        QCOMPARE(e->Com[0]->currentText(), QString("8"));
        QCOMPARE(e->Com[1]->currentText(), QString("0"));
        // The next-time text is composed from sTim, 1 January, not from the stored nTim of 1
        // March.
        QCOMPARE(e->txtText(1), QString("2024-01-01 8:0:00"));
        QCOMPARE(e->Com[4]->currentText(), QString("月"));
        QCOMPARE(e->Com[5]->currentText(), QString("只弹出窗口"));
        QVERIFY(e->Op[1]->isChecked());
        QVERIFY(!e->txtIsRed(0));
        // Keys in a combo box change nothing.
        QTest::keyClicks(e->Com[4], "x");
        QTest::keyClick(e->Com[4], Qt::Key_Down);
        QCOMPARE(e->Com[4]->currentText(), QString("月"));
        // One-time greys the period but keeps its texts, which are saved.
        QTest::mouseClick(e->Op[0], Qt::LeftButton);
        QVERIFY(!e->Com[4]->isEnabled());
        // Saving rewrites nTim from the first time, so 1 March becomes 1 January; the disabled
        // unit 月 is still written.
        press(e->ZB[0]);
        QCOMPARE(count(), 1LL);
        QCOMPARE(LookupValue("定时器", id, "ID", "nTim").toDateTime(), dt("2024-01-01 08:00:00"));
        QCOMPARE(LookupValue("定时器", id, "ID", "sTim").toDateTime(), dt("2024-01-01 08:00:00"));
        QCOMPARE(LookupValue("定时器", id, "ID", "cUnit").toString(), QString("月"));
        QCOMPARE(LookupValue("定时器", id, "ID", "Cyc").toBool(), false);
    }

    void cancelWritesNothing()
    {
        const qint64 id = addTimer("备份", "2024-03-05 12:00:00", "2100-01-01 00:00:00", false, "天");
        MF list;
        list.Form_Load(false, 0);
        // OpenEditor reads EditTimerID, which is set here to the existing row.
        EditTimerID = id;
        list.OpenEditor();
        EditTimer *e = EditTimer::instance();
        QVERIFY(e);
        e->TXT[0]->setText("改了标题");
        // 取消 discards the typed title; the row keeps its old title and its 2100 nTim.
        press(e->ZB[1]);
        QVERIFY(!EditTimer::instance());
        QCOMPARE(LookupValue("定时器", id, "ID", "Tit").toString(), QString("备份"));
        QCOMPARE(LookupValue("定时器", id, "ID", "nTim").toDateTime(), dt("2100-01-01 00:00:00"));
    }

    void commandLineOpensTheEditorFirst()
    {
        const qint64 id = addTimer("闹钟", "2024-03-05 07:00:00", "2024-03-06 07:00:00", true, "天");
        MF list;
        // Starting with a record opens its editor while the list stays hidden. 取消 then shows the
        // list, which is still on tab 0.
        list.Form_Load(true, id);
        EditTimer *e = EditTimer::instance();
        QVERIFY(e);
        QVERIFY(list.isHidden());
        QCOMPARE(e->TXT[0]->text(), QString("闹钟"));
        press(e->ZB[1]);
        QVERIFY(list.isVisible());
        QCOMPARE(list.SST->currentIndex(), 0);
    }

    void deleteAndKinds()
    {
        testing::MessageRecorder messages;
        const qint64 once = addTimer("一次", "2024-03-05 07:00:00", "2024-03-05 07:00:00", false, "天");
        addTimer("每天", "2024-03-05 08:00:00", "2024-03-05 08:00:00", true, "天");
        addTimer("失效", "2024-03-01 08:00:00", "2100-01-01 00:00:00", false, "天");
        MF list;
        list.Form_Load(false, 0);
        list.show();
        // At 09:05 on 5 March, tab 0 shows 一次 and 每天, both due today, but not 失效, whose nTim is in
        // 2100.
        QCOMPARE(list.MSF->Rows() - list.MSF->FixedRows(), 2);
        // Op[2] narrows today's two rows to one. On tab 4 that kind has no rows, and Op[0] then
        // brings back 失效.
        QTest::mouseClick(list.Op[2], Qt::LeftButton);
        QCOMPARE(list.MSF->Rows() - list.MSF->FixedRows(), 1);
        list.SST->setCurrentIndex(4);
        QCOMPARE(list.MSF->Rows() - list.MSF->FixedRows(), 0);
        QTest::mouseClick(list.Op[0], Qt::LeftButton);
        QCOMPARE(list.MSF->Rows() - list.MSF->FixedRows(), 1);
        list.SST->setCurrentIndex(5);
        QCOMPARE(list.MSF->Rows() - list.MSF->FixedRows(), 3);
        const int row = gridRowOfId(list.MSF, once);
        list.MSF->setRow(row);
        list.MSF->setRowSel(row);
        // Deleting the selected row records exactly one message, removes only that ID and leaves
        // two rows in the list.
        press(list.ZB[2]);
        QCOMPARE(messages.texts.size(), 1);
        QCOMPARE(count(), 2LL);
        QCOMPARE(count("ID=?", {once}), 0LL);
        QCOMPARE(list.MSF->Rows() - list.MSF->FixedRows(), 2);
    }

    void failedSaveKeepsTheEditorOpen()
    {
        testing::MessageRecorder messages;
        // The trigger aborts every insert, so the save fails after the question-free 确定.
        QVERIFY(ExecuteSql("CREATE TRIGGER refuse BEFORE INSERT ON 定时器 BEGIN SELECT RAISE(ABORT, 'no'); END"));
        MF list;
        list.Form_Load(false, 0);
        press(list.ZB[0]);
        EditTimer *e = EditTimer::instance();
        QVERIFY(e);
        e->TXT[0]->setText("写不进去");
        press(e->ZB[0]);
        QCOMPARE(messages.texts.size(), 1);
        QCOMPARE(EditTimer::instance(), e);
        QVERIFY(e->isVisible());
        // The failed save keeps the typed title in the reshown editor, with one message and no row
        // written.
        QCOMPARE(e->TXT[0]->text(), QString("写不进去"));
        QCOMPARE(count(), 0LL);
    }

    // 导出记录 writes the kind the typed name says, whichever filter the
    // dialog was left on.
    void exportKindFollowsTheTypedName_data()
    {
        QTest::addColumn<int>("filter");   // 1 CSV, 2 workbook
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kind");
        QTest::newRow("workbook name, CSV filter") << 1 << "定时.xlsx" << "workbook: ";
        QTest::newRow("CSV name, workbook filter") << 2 << "定时.csv" << "CSV: ";
    }
    void exportKindFollowsTheTypedName()
    {
        QFETCH(int, filter);
        QFETCH(QString, typed);
        QFETCH(QString, kind);
        QVERIFY(addTimer("交房租", "2030-03-10 08:00:00", "2030-03-10 08:00:00", false, "天") > 0);
        QTemporaryDir dir;
        // The stub sets the dialog's filter index and returns the typed name inside a temporary
        // folder; the previous chooser is put back after the press.
        const FileChooser previous = SetFileChooser([&](const FileDialogRequest &r) {
            r.chosenFilterIndex = filter;
            return std::optional<QString>(dir.filePath(typed));
        });
        testing::MessageRecorder messages;
        MF list;
        list.Form_Load(false, 0);
        list.show();
        list.SST->setCurrentIndex(5);
        QCOMPARE(list.MSF->Rows() - list.MSF->FixedRows(), 1);
        press(list.ZB[3]);
        SetFileChooser(previous);
        QCOMPARE(messages.texts, QStringList());
        // Exactly the typed file name is written; no extension is added from the chosen filter.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{typed});
        const QString content = testing::exportedContent(dir.filePath(typed), QStringLiteral("定时记录"));
        QVERIFY2(content.startsWith(kind), qPrintable(content));
        QVERIFY2(content.contains(QStringLiteral("交房租")), qPrintable(content));
    }

    void importRefreshesTheList()
    {
        QTemporaryDir dir;
        const QString csv = dir.filePath("timers.csv");
        {
            QFile f(csv);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Written GBK-encoded with CRLF line ends: two rows, the second with an empty third
            // column.
            QStringEncoder gbk("GBK");
            f.write(gbk.encode(QString("交房租,2024-03-10 08:00:00,每月\r\n买票,2024-04-01 09:30:00,\r\n")));
        }
        // Stores a mapping from columns A, B and C to Tit, to both sTim and nTim, and to Mem.
        QVERIFY(StoreImportMapping("定时器", {{"Tit", "A"}, {"sTim", "B"}, {"nTim", "B"}, {"Mem", "C"}}));
        const FileChooser previous = SetFileChooser([&](const FileDialogRequest &) { return std::optional<QString>(csv); });
        MF list;
        list.Form_Load(false, 0);
        list.show();
        list.SST->setCurrentIndex(5);
        QCOMPARE(list.MSF->Rows() - list.MSF->FixedRows(), 0);
        press(list.ZB[4]);
        InputMap *map = nullptr;
        // Takes the visible InputMap among the top-level widgets, which ZB[4] opened.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<InputMap *>(w); m && m->isVisible())
                map = m;
        QVERIFY(map);
        // The list stays disabled while the mapping window is up; QTRY waits for it to be enabled
        // once the import ends.
        QVERIFY(!list.isEnabled());
        map->T[0]->setText("1");
        map->T[1]->setText("2");
        testing::MessageRecorder messages;
        map->Com_MouseDown(0);
        QTRY_VERIFY(list.isEnabled());
        SetFileChooser(previous);
        QCOMPARE(messages.texts, QStringList{QStringLiteral("导入完成，共导入2条记录。")});
        QCOMPARE(count(), 2LL);
        QCOMPARE(count("Tit=? AND nTim=?", {"交房租", dt("2024-03-10 08:00:00")}), 1LL);
        // The list was refreshed on its tab through the mapping window's hook.
        QCOMPARE(list.SST->currentIndex(), 5);
        QCOMPARE(list.MSF->Rows() - list.MSF->FixedRows(), 2);
    }

    void widthsAndPlacementSurviveARestart()
    {
        addTimer("x", "2024-03-05 07:00:00", "2024-03-05 07:00:00", false, "天");
        {
            MF list;
            list.Form_Load(false, 0);
            list.show();
            // A column width set before closing is read back by a list built afterwards.
            list.MSF->setColWidth(3, 2400);
            list.close();
        }
        MF again;
        again.Form_Load(false, 0);
        QCOMPARE(again.MSF->ColWidth(3), 2400);
        // The closing window stored its placement; a stored placement that
        // lies inside the screen is applied as it stands.
        QCOMPARE(SettingValue("窗口参数：Mosvel定时设置列表").split(';').size(), 4);
        QVERIFY(SaveSettingValue("窗口参数：Mosvel定时设置列表", "1845;1155;9000;6000"));
        MF third;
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
        // If the frame fits to the right of x 123, the stored position is kept exactly. Otherwise
        // only the top and the right-edge rule are checked.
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
    // editor: its close box, the list window's close box, or a request to end
    // the program from outside (the hub's exit, a logout). 是 stores the
    // timer, 否 drops it, 取消 keeps the editor (and the program) open.
    void unsavedTimerAsksWhateverClosesIt_data()
    {
        testing::addUnsavedEditorCloseRows("save refused"); // periodic without a unit: the save is refused
    }
    void unsavedTimerAsksWhateverClosesIt()
    {
        QFETCH(QString, way);
        QFETCH(MsgResult, answer);
        QFETCH(bool, refused);
        QFETCH(qint64, stored);
        QFETCH(bool, editorStays);
        testing::MessageRecorder messages;
        // The recorder answers the first question with the row's answer.
        messages.answers = {answer};
        MF list;
        bool ended = false;
        connect(&list, &MF::programEnds, this, [&ended] { ended = true; });
        CloseOnTerminate(&list);
        list.Form_Load(false, 0);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        press(list.ZB[0]);
        QPointer<EditTimer> e = EditTimer::instance();
        QVERIFY(e);
        QVERIFY(QTest::qWaitForWindowExposed(e.data()));
        QTest::keyClicks(e->TXT[0], "pay rent");
        // For the refused rows the timer is made periodic with an empty unit. A 是 answer then runs
        // SaveChecked, which records the period message as the second text.
        if (refused) {
            QTest::mouseClick(e->Op[1], Qt::LeftButton);
            e->Com[4]->setEditText(QString());
        }

        if (way == "close box")
            e->windowHandle()->close();
        else if (way == "list close")
            list.windowHandle()->close();
        else
            ::kill(::getpid(), SIGTERM);

        QTRY_VERIFY(!messages.texts.isEmpty());
        QCOMPARE(messages.texts.first(), QString("定时记录已经被修改，是否需要保存？"));
        // The QPointer becomes null once the editor is deleted, so an editor that is gone counts
        // as not visible.
        QTRY_COMPARE(bool(e && e->isVisible()), editorStays);
        QTest::qWait(50);
        QCOMPARE(count(), stored);
        QCOMPARE(count("Tit=?", {"pay rent"}), stored);
        if (editorStays) {
            QCOMPARE(e->txtText(0), QString("pay rent"));
            QVERIFY(e->hasUnsavedChanges());
            QVERIFY(!ended); // the program goes on
            QVERIFY(list.isVisible());
            QVERIFY(testing::EventLoopRunsFor(800));
        } else {
            // Closing only the editor leaves the list; the other ways end the program.
            QCOMPARE(ended, way != "close box");
            QCOMPARE(list.isVisible(), way == "close box");
            QCOMPARE(testing::EventLoopRunsFor(800), way == "close box");
        }
        // A refused save adds its message after the question; otherwise the question is the only
        // text.
        QCOMPARE(messages.texts.size(), refused ? 2 : 1);
        if (refused)
            QCOMPARE(messages.texts.last(), QString("周期及单位不能为空！"));
    }

    // Started with a record, the list hides behind its editor. A close of
    // the hidden list (the program closing it) asks through the editor; 取消
    // keeps the editor and the program runs on, 是 and 否 end it.
    void startedWithARecordEndsOnlyWhenClosed_data()
    {
        QTest::addColumn<MsgResult>("answer");
        QTest::addColumn<bool>("runsOn");
        QTest::newRow("取消") << MsgResult::Cancel << true;
        QTest::newRow("是") << MsgResult::Yes << false;
        QTest::newRow("否") << MsgResult::No << false;
    }
    void startedWithARecordEndsOnlyWhenClosed()
    {
        QFETCH(MsgResult, answer);
        QFETCH(bool, runsOn);
        testing::EventLoopRunsFor(0); // spends an end an earlier case may have left
        const qint64 id = addTimer("闹钟", "2024-03-05 07:00:00", "2024-03-06 07:00:00", true, "天");
        testing::MessageRecorder messages;
        messages.answers = {answer};
        MF list;
        CloseOnTerminate(&list);
        list.Form_Load(true, id);
        QPointer<EditTimer> e = EditTimer::instance();
        QVERIFY(e);
        QVERIFY(QTest::qWaitForWindowExposed(e.data()));
        QVERIFY(list.isHidden());
        e->TXT[0]->setText("改了");

        // close() returns false when the editor's 取消 keeps the program running, and true for 是 and
        // 否.
        QCOMPARE(list.close(), !runsOn);
        QCOMPARE(messages.texts, QStringList{"定时记录已经被修改，是否需要保存？"});
        QCOMPARE(testing::EventLoopRunsFor(800), runsOn);
        QCOMPARE(bool(e && e->isVisible()), runsOn);
        // The list is not brought back on the way out.
        QVERIFY(list.isHidden());
        // Only 是 writes the edited title; 否 and 取消 leave the stored 闹钟.
        QCOMPARE(LookupValue("定时器", id, "ID", "Tit").toString(), QString(answer == MsgResult::Yes ? "改了" : "闹钟"));
        if (e) {
            // A leftover editor is closed with the answer 否, so it writes nothing.
            messages.answers = {MsgResult::No};
            e->close();
        }
    }

    // Nothing changed, nothing asked: opening and closing an editor, or
    // changing a box and changing it back.
    void untouchedTimerClosesWithoutAQuestion()
    {
        testing::MessageRecorder messages;
        const qint64 id = addTimer("原样", "2024-03-06 08:00:00", "2024-03-06 08:00:00", false, "天");
        MF list;
        list.Form_Load(false, 0);
        list.show();
        EditTimerID = id;
        list.OpenEditor();
        QPointer<EditTimer> e = EditTimer::instance();
        QVERIFY(e);
        e->TXT[0]->setText("改了");
        // Putting the title back makes values() equal the snapshot, so the close box asks nothing.
        e->TXT[0]->setText("原样");
        e->windowHandle()->close();
        QTRY_VERIFY(!e || !e->isVisible());
        QVERIFY(messages.texts.isEmpty());
        QVERIFY(list.isVisible());
    }
};

// Needs a full GUI application because these tests create and show windows.
QTEST_MAIN(TstTimerWindows)
#include "tst_timerwindows.moc"
