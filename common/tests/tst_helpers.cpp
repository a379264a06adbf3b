/*
 * Tests the shared helpers that turn values into display text: field values, list dates, second
 * counts, date-times and check marks. It also tests ordering a pair and converting between BGR
 * numbers and colours. The settings test checks that a string saved or read here agrees with the
 * probe program run as a separate process. The process test checks that the probe, started under a
 * known name, is found by program name and no longer found once it is killed.
 */
#include "common/helpers.h"
#include "testing/testsupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace mosvel;

class TstHelpers : public QObject {
    Q_OBJECT
private slots:
    void fieldDisplayText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("dateOnly");
        QTest::addColumn<QVariant>("expected");
        // Doubles round to two places, half to even: 2.125 becomes 2.12 and 2.375 becomes 2.38.
        QTest::newRow("half down to even") << QVariant(2.125) << false << QVariant(2.12);
        QTest::newRow("half up to even") << QVariant(2.375) << false << QVariant(2.38);
        QTest::newRow("date and time") << QVariant(QDateTime(QDate(2011, 4, 2), QTime(15, 5, 9))) << false
                                       << QVariant("2011.04.02 15:05");
        QTest::newRow("date only") << QVariant(QDateTime(QDate(2011, 4, 2), QTime(15, 5))) << true
                                   << QVariant("2011.04.02");
        // A date-time of 1900-01-01 00:00 counts as no date and gives empty text.
        QTest::newRow("absent date") << QVariant(QDateTime(QDate(1900, 1, 1), QTime(0, 0))) << false << QVariant("");
        // Years are padded to four digits (812 becomes 0812) and longer years are kept whole
        // (12000).
        QTest::newRow("early year padded") << QVariant(QDateTime(QDate(812, 3, 4), QTime(0, 7))) << false
                                           << QVariant("0812.03.04 00:07");
        QTest::newRow("date value") << QVariant(QDate(2020, 12, 31)) << true << QVariant("2020.12.31");
        QTest::newRow("five-digit year") << QVariant(QDateTime(QDate(12000, 1, 2), QTime(3, 4))) << false
                                         << QVariant("12000.01.02 03:04");
        QTest::newRow("true") << QVariant(true) << false << QVariant("√");
        QTest::newRow("false") << QVariant(false) << false << QVariant("");
        QTest::newRow("text") << QVariant("张三") << false << QVariant("张三");
        QTest::newRow("integer") << QVariant(qlonglong(12)) << false << QVariant("12");
        QTest::newRow("null") << QVariant() << false << QVariant("");
    }
    void fieldDisplayText()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, dateOnly);
        QFETCH(QVariant, expected);
        const QVariant got = FieldDisplayText(value, dateOnly);
        // A double result is compared as a number, every other result as text.
        if (expected.typeId() == QMetaType::Double)
            QCOMPARE(got.toDouble(), expected.toDouble());
        else
            QCOMPARE(got.toString(), expected.toString());
    }

    void listDateText_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("usual") << QDate(2011, 4, 2) << "2011.04.02";
        QTest::newRow("year end") << QDate(1999, 12, 31) << "1999.12.31";
        QTest::newRow("early year padded") << QDate(812, 3, 4) << "0812.03.04";
        QTest::newRow("five-digit year") << QDate(12000, 1, 2) << "12000.01.02";
        QTest::newRow("no date") << QDate() << "";
    }
    void listDateText()
    {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(ListDateText(date), text);
    }

    void secondsText_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        // Negative counts clamp to "0:0". Below an hour the text is m:s, with no padding (65 gives
        // "1:5"). Hours do not wrap at 24: 90000 s = 25 h gives "25:0:0".
        QTest::newRow("zero") << qint64(0) << "0:0";
        QTest::newRow("negative") << qint64(-4) << "0:0";
        QTest::newRow("five") << qint64(5) << "0:5";
        QTest::newRow("minute") << qint64(65) << "1:5";
        QTest::newRow("hour") << qint64(3725) << "1:2:5";
        QTest::newRow("25 hours") << qint64(90000) << "25:0:0";
        QTest::newRow("past 59 hours") << qint64(61 * 3600 + 7) << "61:0:7";
    }
    void secondsText()
    {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(SecondsText(n), text);
    }

    void dateTimeAndCheckMark()
    {
        // Date-time text uses dashes and seconds, unlike the dotted list-date form above.
        QCOMPARE(DateTimeText(QDateTime(QDate(2011, 4, 2), QTime(15, 5))), QString("2011-04-02 15:05:00"));
        // Any non-zero value, not only true, gives the mark.
        QCOMPARE(CheckMarkText(QVariant(3)), QString("√"));
        QCOMPARE(CheckMarkText(QVariant(0)), QString(""));
        QCOMPARE(CheckMarkText(QVariant(true)), QString("√"));
    }

    void orderPair()
    {
        int a = 3, b = 7;
        // OrderPair leaves the larger value first: 3,7 becomes 7,3. "b","a" are already in that
        // order and stay.
        OrderPair(a, b);
        QCOMPARE(a, 7);
        QCOMPARE(b, 3);
        QString x = "b", y = "a";
        OrderPair(x, y);
        QCOMPARE(x, QString("b"));
    }

    void bgrColours()
    {
        // The low byte holds red, so 0x0000FF is pure red, and (1,2,3) packs as 0x030201.
        QCOMPARE(ColorFromBgr(0x0000FF), QColor(255, 0, 0));
        QCOMPARE(BgrFromColor(QColor(1, 2, 3)), qint64(0x030201));
    }

    void registryRoundTripBetweenProcesses()
    {
        // The temporary home starts with no saved value, so the default "none" comes back first.
        testing::TempHome home;
        QCOMPARE(GetRegString("DovettaDesktop", "SInfo", "SchLastDay", "none"), QString("none"));
        // The probe writes the value from its own process, and the read that follows must see it.
        QCOMPARE(QProcess::execute(PROBE_PATH, {"regset", "DovettaDesktop", "SInfo", "SchLastDay",
                                                "2011-04-02 00:00:00"}),
                 0);
        QCOMPARE(GetRegString("DovettaDesktop", "SInfo", "SchLastDay", "none"), QString("2011-04-02 00:00:00"));
        QVERIFY(SaveRegString("DovettaDesktop", "Para", "iDir", "/tmp/通讯录.csv"));
        QProcess p;
        p.start(PROBE_PATH, {"regget", "DovettaDesktop", "Para", "iDir", "none"});
        QVERIFY(p.waitForFinished());
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), QString("/tmp/通讯录.csv"));
        // An empty value reads as absent.
        QVERIFY(SaveRegString("DovettaDesktop", "Para", "iDir", ""));
        QCOMPARE(GetRegString("DovettaDesktop", "Para", "iDir", "dflt"), QString("dflt"));
    }

    void isProcessRunningMapsProgramNames()
    {
        // Only a lower-case ".exe" is stripped; ".EXE" stays part of the name.
        QCOMPARE(ProgramFileName("MosvelTimer.exe"), QString("MosvelTimer"));
        QCOMPARE(ProgramFileName("MosvelTimer.EXE"), QString("MosvelTimer.EXE"));
        QTemporaryDir dir;
        const QString probe = dir.filePath("helperprobe");
        // The probe is copied under a fixed name so its process can be looked up by it. Its
        // permissions are copied so the copy stays executable.
        QVERIFY(QFile::copy(PROBE_PATH, probe));
        QFile::setPermissions(probe, QFile::permissions(PROBE_PATH));
        QProcess p;
        p.start(probe, {"sleep", "3000"});
        QVERIFY(p.waitForStarted());
        // A match is by file name, with or without ".exe". Letter case must match, and a full path
        // never matches.
        QVERIFY(IsProcessRunning("helperprobe.exe"));
        QVERIFY(IsProcessRunning("helperprobe"));
        QVERIFY(!IsProcessRunning("HELPERPROBE.exe"));
        QVERIFY(!IsProcessRunning(probe));
        p.kill();
        p.waitForFinished();
        // Once the child is killed and reaped, the same name is no longer found.
        QVERIFY(!IsProcessRunning("helperprobe.exe"));
    }
};

QTEST_GUILESS_MAIN(TstHelpers)
#include "tst_helpers.moc"
