// Grid rules that need no window: row limits, stored layouts, look-up columns.
#include "common/database.h"
#include "common/grid.h"
#include "testing/testsupport.h"

#include <QtTest>

using namespace mosvel;

// Checks grid rules that run without a window: the row cap for a given number of columns, how a
// stored column layout is parsed, how look-up column names are split, and how a mark cell toggles.
class TstGridLogic : public QObject {
    Q_OBJECT
private slots:
    // The product of columns and limit stays just under 350,000 in every non-empty row (10 × 34998
    // = 349,980; 7 × 49998 = 349,986; 16 × 21872 = 349,952), and zero columns give zero rows.
    void rowLimit_data()
    {
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("limit");
        QTest::newRow("10 columns") << 10 << 34998;
        QTest::newRow("7 columns") << 7 << 49998;
        QTest::newRow("16 columns") << 16 << 21872;
        QTest::newRow("no columns") << 0 << 0;
    }
    void rowLimit()
    {
        QFETCH(int, cols);
        QFETCH(int, limit);
        QCOMPARE(GridRowLimit(cols), limit);
    }

    void fieldLayout_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("shownOnly");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("titles");
        // Entries are split by ';' and each one is name,title,mark. An entry with an empty mark
        // ("Corp") is dropped when only shown columns are asked for. Entries with the wrong number
        // of parts ("a,b,c,d", "bad") and empty entries never appear.
        const QString text = "Name,姓名,√;Corp,单位,;a,b,c,d;;Mob,手机,√;bad;";
        // Every result starts with the two fixed columns "ID" and an empty name, with their own
        // titles, before any stored entry.
        QTest::newRow("shown only") << text << true << QStringList{"ID", "", "Name", "Mob"}
                                    << QStringList{"ID", "序号", "姓名", "手机"};
        QTest::newRow("all") << text << false << QStringList{"ID", "", "Name", "Corp", "Mob"}
                             << QStringList{"ID", "序号", "姓名", "单位", "手机"};
        // A null layout skips the INSERT, so no row is stored, and only the two fixed columns come
        // back.
        QTest::newRow("no row") << QString() << true << QStringList{"ID", ""} << QStringList{"ID", "序号"};
    }
    void fieldLayout()
    {
        QFETCH(QString, layout);
        QFETCH(bool, shownOnly);
        QFETCH(QStringList, names);
        QFETCH(QStringList, titles);
        // Each data row builds its own home and database. The DELETE clears any layout already
        // stored under the key, so a "no row" case really finds none.
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QVERIFY(ExecuteSql("DELETE FROM 参数 WHERE Var=?", {"测试表"}));
        if (!layout.isNull())
            QVERIFY(ExecuteSql("INSERT INTO 参数(Var, Con) VALUES (?, ?)", {"测试表", layout}));
        // gotNames starts as {"stale"}, so the compare proves that LoadFieldLayout replaces the
        // list rather than appending to it.
        QStringList gotNames{"stale"}, gotTitles;
        LoadFieldLayout("测试表", gotNames, gotTitles, shownOnly);
        QCOMPARE(gotNames, names);
        QCOMPARE(gotTitles, titles);
    }

    // The database as built already holds a layout for the 通讯录 table. Its shown columns, the two
    // fixed ones included, number ten, and index 2 is the first stored entry.
    void shippedContactsLayoutGivesTenColumns()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QStringList names, titles;
        LoadFieldLayout("通讯录", names, titles, true);
        QCOMPARE(names.size(), 10);
        QCOMPARE(titles.value(2), QString("姓名"));
    }

    void lookupColumnNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("table");
        // Only a name of four colon-separated parts is valid, and its table is the second part.
        // Three parts or a plain name give an invalid spec with an empty table.
        QTest::newRow("four parts") << "PID:人员:ID:Name" << true << "人员";
        QTest::newRow("three parts") << "PID:人员:ID" << false << "";
        QTest::newRow("plain") << "Name" << false << "";
    }
    void lookupColumnNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QFETCH(QString, table);
        const LookupColumnSpec s = ParseLookupColumn(name);
        QCOMPARE(s.valid, valid);
        QCOMPARE(s.table, table);
    }

    void markToggles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toggled");
        // The mark is set only on empty text. Both the mark itself and any other text ("x") toggle
        // to empty.
        QTest::newRow("empty") << "" << "√";
        QTest::newRow("mark") << "√" << "";
        QTest::newRow("other") << "x" << "";
    }
    void markToggles()
    {
        QFETCH(QString, text);
        QFETCH(QString, toggled);
        QCOMPARE(ToggleMarkText(text), toggled);
    }
};

QTEST_GUILESS_MAIN(TstGridLogic)
#include "tst_grid_logic.moc"
