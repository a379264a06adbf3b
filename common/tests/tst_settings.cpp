/*
 * Exercises the settings helpers: saving one named value per key in the 参数 table, turning column
 * widths into text and back, deciding where a stored window placement may be restored, and writing
 * settings from two processes at once. The tests that touch the database each build a TempHome
 * with a shared database first. The width-list and placement tests are pure functions of their
 * text and need no database.
 */
#include "common/database.h"
#include "common/settings.h"
#include "testing/testsupport.h"

#include <QProcess>
#include <QtTest>

using namespace mosvel;

class TstSettings : public QObject {
    Q_OBJECT
private slots:
    void saveSettingValueAddsOrReplacesOneRow()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(SaveSettingValue("主窗口卡片编号", "3"));
        QCOMPARE(SettingValue("主窗口卡片编号"), QString("3"));
        QVERIFY(SaveSettingValue("主窗口卡片编号", "5"));
        QCOMPARE(SettingValue("主窗口卡片编号"), QString("5"));
        // Saving the same key a second time must leave exactly one row for it, so a save replaces
        // the earlier value instead of adding a row.
        QCOMPARE(OpenRecordset("SELECT * FROM 参数 WHERE Var=?", {"主窗口卡片编号"}).RecordCount(), 1);
        // Both key and value hold an apostrophe, and both must come back unchanged.
        QVERIFY(SaveSettingValue("it's", "O'Neil"));
        QCOMPARE(SettingValue("it's"), QString("O'Neil"));
    }

    void columnWidthList_data()
    {
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QString>("text");
        // Widths are joined by 〗★〖 with nothing after the last one, and a zero width is written as
        // 0. A single width gives a list with no separator at all.
        QTest::newRow("six") << QList<int>{0, 500, 1200, 0, 800, 800} << "0〗★〖500〗★〖1200〗★〖0〗★〖800〗★〖800";
        QTest::newRow("one") << QList<int>{1500} << "1500";
    }
    void columnWidthList()
    {
        QFETCH(QList<int>, widths);
        QFETCH(QString, text);
        QCOMPARE(ColumnWidthListText(widths), text);
        QList<int> back;
        // The parser is told how many widths to expect. A count one too many, or an empty text, is
        // refused, so a stored list never fills a grid only partly.
        QVERIFY(ParseColumnWidthList(text, widths.size(), &back));
        QCOMPARE(back, widths);
        QVERIFY(!ParseColumnWidthList(text, widths.size() + 1, &back));
        QVERIFY(!ParseColumnWidthList(QString(), widths.size(), &back));
    }

    void storedWidthsRoundHalfToEven()
    {
        QList<int> w;
        // Fractions round half to even, so 10.5 gives 10 and 11.5 gives 12. A part that is no
        // number reads as 0 instead of refusing the whole list.
        QVERIFY(ParseColumnWidthList("10.5〗★〖11.5〗★〖x", 3, &w));
        QCOMPARE(w, (QList<int>{10, 12, 0}));
    }

    void widthListRoundTripsThroughTheTable()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(SaveColumnWidthList({0, 500, 1200}, "列宽：测试"));
        QList<int> w;
        QVERIFY(LoadColumnWidthList("列宽：测试", 3, &w));
        QCOMPARE(w, (QList<int>{0, 500, 1200}));
        // A list stored with 3 widths is refused when 4 are expected, and a key that was never
        // stored is refused too.
        QVERIFY(!LoadColumnWidthList("列宽：测试", 4, &w));
        QVERIFY(!LoadColumnWidthList("列宽：没有", 3, &w));
    }

    void placementDecision_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("move");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<bool>("resize");
        QTest::addColumn<QSize>("size");
        // Screen 19200 x 15360 twips (1280 x 1024 pixels).
        QTest::newRow("normal") << "1500;1200;6000;4500" << true << QPoint(1500, 1200) << true << QSize(6000, 4500);
        // 0;0;0;0 is what a window as wide as the screen saves, and it leads to neither a move nor
        // a resize.
        QTest::newRow("full width marker") << "0;0;0;0" << false << QPoint() << false << QSize();
        // A left edge of 20000 lies past the 19200-twip screen width, so the move is dropped but
        // the stored size is still applied.
        QTest::newRow("beyond right edge") << "20000;100;6000;4500" << false << QPoint() << true << QSize(6000, 4500);
        // The window runs from -3000 to 3000, so part of it is still on screen and the negative
        // position is kept.
        QTest::newRow("negative left still visible") << "-3000;100;6000;4500" << true << QPoint(-3000, 100) << true
                                                     << QSize(6000, 4500);
        // The window runs from -7000 to -1000 and is wholly off the left edge, so only the size is
        // applied.
        QTest::newRow("fully off left") << "-7000;100;6000;4500" << false << QPoint() << true << QSize(6000, 4500);
        // Fewer than four parts, or an empty text, gives neither a move nor a resize.
        QTest::newRow("too few parts") << "1;2;3" << false << QPoint() << false << QSize();
        QTest::newRow("empty") << "" << false << QPoint() << false << QSize();
        // A part that is no number reads as 0, as in the width list.
        QTest::newRow("text reads as 0") << "a;100;6000;4500" << true << QPoint(0, 100) << true << QSize(6000, 4500);
        // Positions round half to even: 100.5 gives 100 and 101.5 gives 102.
        QTest::newRow("halves to even") << "100.5;101.5;6000;4500" << true << QPoint(100, 102) << true
                                        << QSize(6000, 4500);
    }
    void placementDecision()
    {
        QFETCH(QString, stored);
        QFETCH(bool, move);
        QFETCH(QPoint, pos);
        QFETCH(bool, resize);
        QFETCH(QSize, size);
        const PlacementDecision d = DecidePlacement(stored, QSize(19200, 15360));
        QCOMPARE(d.move, move);
        // Position and size are compared only when the decision applies them; when move or resize
        // is false, their values are left unchecked.
        if (move)
            QCOMPARE(d.position, pos);
        QCOMPARE(d.resize, resize);
        if (resize)
            QCOMPARE(d.size, size);
    }

    // A window at least as wide as the screen saves the marker, which then
    // restores neither place nor size.
    void placementText()
    {
        QCOMPARE(WindowPlacementText(QRect(0, 0, 19200, 3000), 19200), QString("0;0;0;0"));
        // A window narrower than the screen saves its left, top, width and height in that order,
        // separated by semicolons.
        QCOMPARE(WindowPlacementText(QRect(15, 30, 6000, 3000), 19200), QString("15;30;6000;3000"));
    }

    void twoProcessesWritingSettingsLoseNothing()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        // This process closes its own connections first, so only the two probe processes write
        // while they run.
        platform::sql::closeAllConnections();
        QProcess a, b;
        // Each probe writes 200 settings under its own prefix, and both run at the same time
        // against the same database file.
        a.start(PROBE_PATH, {"settings", "A-", "200"});
        b.start(PROBE_PATH, {"settings", "B-", "200"});
        QVERIFY(a.waitForFinished(120000));
        QVERIFY(b.waitForFinished(120000));
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);
        // The two prefixes together must count 400 rows, so neither process lost a write to the
        // other.
        Recordset rs = OpenRecordset("SELECT count(*) AS n FROM 参数 WHERE Var LIKE 'A-%' OR Var LIKE 'B-%'");
        QCOMPARE(rs.Field("n").toInt(), 400);
    }
};

QTEST_MAIN(TstSettings)
#include "tst_settings.moc"
