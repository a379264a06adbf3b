// The balance, chart, list, transfer, export, database, calculator and
// version-check windows of the bookkeeping program, on real book files.
#include "bookkeeping/bkgrid.h"
#include "bookkeeping/charts.h"
#include "bookkeeping/dialogs.h"
#include "bookkeeping/importer.h"
#include "bookkeeping/financedb.h"
#include "bookkeeping/mainwindow.h"
#include "bookkeeping/parameterfile.h"
#include "bookkeeping/qqbutton.h"
#include "bookkeeping/stats.h"
#include "bookkeeping/textfuncs.h"
#include "bookkeeping/tools.h"
#include "bookkeeping/versioncheck.h"

#include "common/filedialog.h"
#include "common/placement.h"
#include "common/progress.h"
#include "common/startup.h"
#include "common/transfer.h"
#include "platform/workbook.h"
#include "platform/registry.h"
#include "platform/sqldb.h"
#include "platform/webfetch.h"
#include "testing/loopserver.h"
#include "testing/testsupport.h"
#include "testing/xlsxfiles.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPointer>
#include "common/settings.h"

#include <QTimer>
#include <QtTest>

using namespace finance;

// Tests of the bookkeeping windows against real book files. QtTest calls init before each slot and
// cleanup after it, so every test starts in a new temporary home with a newly loaded and shown MF
// window and an empty message recorder. The private helpers write records straight into the open
// book with RunSql and read single figures back. Slots ending in _data add rows, and QtTest runs
// the matching test once per row.
class TestFinancePages : public QObject {
    Q_OBJECT
private slots:
    // init and cleanup bracket every test function, so no book file, setting or open window
    // carries from one test into the next.
    void init();
    void cleanup();
    void balancePage();
    void sumsThatOverflow_data();
    void sumsThatOverflow();
    void monthlyChart();
    void barChartTextsKeepApart_data();
    void barChartTextsKeepApart();
    void barValuesNotCrossedByBars_data();
    void barValuesNotCrossedByBars();
    void compositionPie();
    void listPages();
    void listEditorAsksAboutTypedText_data();
    void listEditorAsksAboutTypedText();
    void listEditorShowsTheOpenedEntryOnly_data();
    void listEditorShowsTheOpenedEntryOnly();
    void transferDialog();
    void importRowBoxesRefuseWhatDoesNotFit_data();
    void importRowBoxesRefuseWhatDoesNotFit();
    void importReadsBesideTheProgressWindow_data();
    void importReadsBesideTheProgressWindow();
    void exportReadBack_data();
    void exportReadBack();
    void exportKeepsLargeAmounts_data();
    void exportKeepsLargeAmounts();
    void failedExportSaysSo_data();
    void failedExportSaysSo();
    void exportKindFollowsTheTypedName_data();
    void exportKindFollowsTheTypedName();
    void databaseWindowRefusals();
    void bookCopiesNeverReplaceWhatIsNoFile_data();
    void bookCopiesNeverReplaceWhatIsNoFile();
    void dialogsKeepTheirSize_data();
    void dialogsKeepTheirSize();
    void transferFitsA640Screen();
    void bookChangesReachSettingsAtOnce_data();
    void bookChangesReachSettingsAtOnce();
    void calculator_data();
    void calculator();
    void salaryTax_data();
    void salaryTax();
    void versionCheck_data();
    void versionCheck();
    void versionCheckEndlessPage();
    void versionTimerStopsOnceChecked_data();
    void versionTimerStopsOnceChecked();

private:
    // Inserts one record with the amount in cents, the date in the book's stored form, and the
    // subject written into both the subject and the item columns. A failed insert marks the
    // running test failed, but QVERIFY returns only from this helper, so the caller's next lines
    // still run.
    void add(const QString &account, const QString &subject, qint64 cents, const QDate &date);
    // Returns the first cell of the query's first row as a 64-bit integer; a cell that holds no
    // number reads 0 through toLongLong.
    qint64 sql(const QString &text, const QVariantList &values = {});
    // Counts pixels exactly equal to c. A blended edge pixel of a bar or slice is not counted, so
    // the areas measured below come out slightly under the geometric ones.
    int countColour(const QImage &img, const QColor &c);
    // The three fixture objects are held by unique_ptr so cleanup can destroy them one by one, in
    // the reverse of the order init makes them.
    std::unique_ptr<testing::TempHome> m_home;
    std::unique_ptr<testing::MessageRecorder> m_messages;
    std::unique_ptr<MF> m_window;
};

void TestFinancePages::init()
{
    // The temporary home comes first and the recorder second, so files written by Form_Load land
    // in the home and its messages land in the recorder.
    m_home = std::make_unique<testing::TempHome>();
    m_messages = std::make_unique<testing::MessageRecorder>();
    m_window = std::make_unique<MF>();
    // Form_Load runs before show. The fixed 1280x860 size gives the pixel tests a known picture
    // area; they still take every length from ScaleWidth and ScaleHeight rather than from these
    // numbers.
    m_window->Form_Load();
    m_window->resize(1280, 860);
    m_window->show();
}

void TestFinancePages::cleanup()
{
    // Teardown runs in the reverse of init: the window and any windows it left behind go first,
    // then the recorder, then the temporary home. That way the home is removed only after nothing
    // built on it is left.
    testing::deleteWindowAndLeftovers(m_window);
    m_messages.reset();
    m_home.reset();
}

void TestFinancePages::add(const QString &account, const QString &subject, qint64 cents, const QDate &date)
{
    QVERIFY(RunSql(QStringLiteral("INSERT INTO 收支列表(资金库名, 收支科目, 收支金额, 收支日期, 收支项目) VALUES(?, ?, ?, ?, ?)"),
                   {account, subject, cents, DateToStored(date), subject}).ok);
}

qint64 TestFinancePages::sql(const QString &text, const QVariantList &values)
{
    return RunSql(text, values).value(0, 0).toLongLong();
}

int TestFinancePages::countColour(const QImage &img, const QColor &c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == c)
                ++n;
    return n;
}

void TestFinancePages::balancePage()
{
    // Opening amounts in cents: 现金 has ￥1,000.00 and 银行 has nothing. The only 银行 record, 0.10 of
    // interest on 1 February, falls before the March period the pickers set.
    QVERIFY(RunSql(QStringLiteral("INSERT INTO 资金库列表(资金库名, 初始额) VALUES('现金', 100000), ('银行', 0)")).ok);
    add(QStringLiteral("现金"), QStringLiteral("餐饮"), -2550, QDate(2024, 3, 2));
    add(QStringLiteral("现金"), QStringLiteral("工资"), 800000, QDate(2024, 3, 5));
    add(QStringLiteral("银行"), QStringLiteral("利息"), 10, QDate(2024, 2, 1));
    MF &w = *m_window;
    w.DTP5[4]->setDate(QDate(2024, 3, 1));
    w.DTP5[5]->setDate(QDate(2024, 3, 31));
    // The period is set on pickers 4 and 5 before the click, so the page is built from it; the
    // click must bring up page 4.
    w.List_ItemClick(1, 2);
    QCOMPARE(w.visiblePage(), 4);
    mosvel::RecordGrid *g = w.MSF[0];
    QCOMPARE(g->Cols(), 3);
    QCOMPARE(g->TextMatrix(0, 1), QStringLiteral("银行")); // names descending
    QCOMPARE(g->TextMatrix(1, 2), QStringLiteral("￥1,000.00"));
    // The closing figure is worked out from the records rather than written as a literal, so the
    // grid must agree with CentsMoneyLabel(100000 − 2550 + 800000).
    const qint64 closing = 100000 + sql(QStringLiteral("SELECT SUM(收支金额) FROM 收支列表 WHERE 资金库名='现金'"));
    QCOMPARE(g->TextMatrix(2, 2), CentsMoneyLabel(closing));
    QCOMPARE(g->TextMatrix(3, 1), QStringLiteral("￥0.00"));
    QCOMPARE(w.MSF[1]->Rows() - 2, 1);
    QCOMPARE(w.M[4]->Rows() - 2, 1);
    // The income and expense labels print their figure bare, without grouping or trailing zeros
    // (8000, -25.5). The totals label in the next check uses grouped, two-decimal amounts.
    QCOMPARE(w.LBL[0]->text(), QStringLiteral("总收入：￥8000"));
    QCOMPARE(w.LBL[1]->text(), QStringLiteral("总支出：￥-25.5"));
    // Trace: the opening total is 100000 + 10 = 100010 cents, since the bank's February interest
    // precedes the period. The closing total is 100010 − 2550 + 800000 = 897460, and the change is
    // 797450. These print as ￥1,000.10, ￥8,974.60 and ￥7,974.50.
    QCOMPARE(w.LBL[2]->text(), QStringLiteral("期初总额：￥1,000.10 期末总额：￥8,974.60 期间变化：￥7,974.50"));
    // Reversed pickers give the same.
    w.DTP5[4]->setDate(QDate(2024, 3, 31));
    // No click follows, so the labels must update from the pickers' own change. They must also
    // take the period between the earlier and later date, whichever picker holds which.
    w.DTP5[5]->setDate(QDate(2024, 3, 1));
    QCOMPARE(w.LBL[2]->text(), QStringLiteral("期初总额：￥1,000.10 期末总额：￥8,974.60 期间变化：￥7,974.50"));
}

// Sums beyond the cent counter (100 records of 999,999,999,999,999.99) are
// reported, never shown as a figure.
void TestFinancePages::sumsThatOverflow_data()
{
    // Each row is the navigation item clicked with List_ItemClick(1, item): 2 balances, 3 monthly
    // and 4 composition, the same items the single-page tests below click.
    QTest::addColumn<int>("item");
    QTest::newRow("balances") << 2;
    QTest::newRow("monthly") << 3;
    QTest::newRow("composition") << 4;
}

void TestFinancePages::sumsThatOverflow()
{
    QFETCH(int, item);
    QVERIFY(RunSql(QStringLiteral("INSERT INTO 资金库列表(资金库名, 初始额) VALUES('现金', 0)")).ok);
    // 100 × 99,999,999,999,999,999 cents is 9,999,999,999,999,999,900, past the int64 maximum of
    // 9,223,372,036,854,775,807. Any sum over all the records therefore overflows.
    for (int i = 0; i < 100; ++i)
        add(QStringLiteral("现金"), QStringLiteral("工资"), 99999999999999999LL, QDate(2024, 3, 2));
    MF &w = *m_window;
    // Pickers 0, 4 and 6 take the start and 1, 5 and 7 the end: the pairs monthlyChart,
    // balancePage and compositionPie set. Whichever item is clicked, its period covers every
    // record.
    for (int i : {0, 4, 6})
        w.DTP5[i]->setDate(QDate(2024, 3, 1));
    for (int i : {1, 5, 7})
        w.DTP5[i]->setDate(QDate(2024, 3, 31));
    // All records are positive 工资 amounts, so the composition item needs 收入 chosen before it sums
    // them.
    if (item == 4)
        w.CMB[5]->setCurrentText(QStringLiteral("收入"));
    // Messages from setup are dropped, so the click must raise exactly the one overflow message
    // and no other.
    m_messages->texts.clear();
    w.List_ItemClick(1, item);
    QCOMPARE(m_messages->texts, QStringList{kSumOverflowText});
    QStringList shown;
    if (item == 2) {
        shown << w.LBL[0]->text() << w.LBL[1]->text() << w.LBL[2]->text();
        QCOMPARE(w.MSF[0]->Cols(), 1);
        // Every figure on the balance page is replaced by the word 无法统计, and the grid keeps a
        // single column.
        QCOMPARE(shown.join('|'), QStringLiteral("总收入：无法统计|总支出：无法统计|期初总额：无法统计 期末总额：无法统计 期间变化：无法统计"));
        // With eight records fewer the sums fit: the figures come back, exact to the cent.
        QVERIFY(RunSql(QStringLiteral("DELETE FROM 收支列表 WHERE ID IN (SELECT ID FROM 收支列表 LIMIT 8)")).ok);
        m_messages->texts.clear();
        // BalanceStatistics is called directly to redo the page on the 92 records left, without
        // another navigation click.
        w.BalanceStatistics();
        QVERIFY(m_messages->texts.isEmpty());
        // 92 × 99,999,999,999,999,999 = 9,199,999,999,999,999,908 cents, under the int64 maximum,
        // which prints as 91999999999999999.08 with every cent kept.
        QCOMPARE(w.LBL[0]->text(), QStringLiteral("总收入：￥91999999999999999.08"));
        return;
    }
    // Item 3 fills the grid monthlyChart reads and item 4 the one compositionPie reads; only their
    // cells past row 0 and column 0 are checked.
    mosvel::RecordGrid *g = item == 3 ? w.M[5] : w.M[7];
    for (int r = 1; r < g->Rows(); ++r)
        for (int c = 1; c < g->Cols(); ++c)
            shown << g->TextMatrix(r, c);
    // Every such cell must be empty, so an overflowing sum leaves no figure at all, not even a
    // wrapped or partial one. On failure the message shows the joined cell texts.
    QVERIFY2(shown.join(QString()).isEmpty(), qPrintable(shown.join('|')));
}

// Month labels and bar values never overlap: with many months they are
// thinned out, with few every one is written.
void TestFinancePages::barChartTextsKeepApart_data()
{
    QTest::addColumn<int>("months");
    QTest::newRow("three months") << 3;
    QTest::newRow("ten years") << 120;
}

void TestFinancePages::barChartTextsKeepApart()
{
    QFETCH(int, months);
    mosvel::RecordGrid grid;
    // One header row and one row per month. Column 0 holds the month, column 1 income and column 2
    // expense.
    grid.setRows(months + 1);
    grid.setCols(3);
    grid.setTextMatrix(0, 1, QStringLiteral("收入"));
    grid.setTextMatrix(0, 2, QStringLiteral("支出"));
    QStringList labels;
    for (int i = 0; i < months; ++i) {
        labels << QDate(2015, 1, 1).addMonths(i).toString(QStringLiteral("yyyy-MM"));
        grid.setTextMatrix(i + 1, 0, labels.last());
        // The values change by month (12000 + 37i and 8000 + 11i). Incomes start at 12000 and
        // expenses stay under 9310, so the two series never share a text. A drawn text that is not
        // a month label is therefore a value.
        grid.setTextMatrix(i + 1, 1, QString::number(12000 + 37 * i));
        grid.setTextMatrix(i + 1, 2, QString::number(8000 + 11 * i));
    }
    ChartPicture picture;
    picture.resize(900, 600);
    picture.Cls();
    QList<ChartText> drawn;
    // The drawn list receives each text the chart writes with the rectangle it took, and that list
    // is all this test inspects.
    DrawBarChart(&picture, &grid, 800, 900, picture.ScaleWidth() - 800, picture.ScaleHeight() - 900, QStringLiteral("图"),
                 1, months, &drawn);
    QStringList shownLabels;
    int values = 0;
    for (int i = 0; i < drawn.size(); ++i) {
        if (labels.contains(drawn[i].text))
            shownLabels << drawn[i].text;
        else
            ++values;
        // Each text is compared with every earlier one, so any pair that overlaps fails and both
        // texts are named in the message.
        for (int k = 0; k < i; ++k)
            QVERIFY2(!drawn[i].rect.intersects(drawn[k].rect),
                     qPrintable(drawn[i].text + QStringLiteral(" over ") + drawn[k].text));
    }
    // Whatever thinning is applied, the first month's label is always written.
    QCOMPARE(shownLabels.value(0), labels.first());
    if (months == 3) {
        QCOMPARE(shownLabels, labels);
        // With three months nothing is thinned: all 3 labels and 6 values, two per month.
        QCOMPARE(values, 6);
    } else {
        // Ten years of months must be thinned but not emptied: more than 5 and fewer than 120
        // labels, and more than 5 and fewer than 240 values.
        QVERIFY(shownLabels.size() > 5 && shownLabels.size() < months);
        QVERIFY(values > 5 && values < 2 * months);
    }
}

// No bar paints over a value written above another bar: the pixels under
// every value written hold no bar colour, with the values wider than their
// bars and the next bar taller.
void TestFinancePages::barValuesNotCrossedByBars_data()
{
    QTest::addColumn<int>("months");
    QTest::addColumn<QStringList>("income");  // repeated over the months
    QTest::addColumn<QStringList>("expense");
    QTest::addColumn<QSize>("size");
    QTest::newRow("small income beside large expense")
        << 12 << QStringList{"666.57"} << QStringList{"8000.57"} << QSize(900, 600);
    QTest::newRow("rising and falling") << 24 << QStringList{"120.5", "9800", "4400.25", "30"}
                                        << QStringList{"9000", "10.75", "7700", "12345.6"} << QSize(900, 600);
    // A 420x320 picture with ten-character values makes each value much wider than its bar, so
    // neighbouring bars could reach under it.
    QTest::newRow("narrow picture") << 6 << QStringList{"1234567.89"} << QStringList{"99.99", "2345678.9"}
                                    << QSize(420, 320);
    QTest::newRow("ten years") << 120 << QStringList{"12000", "300.5"} << QStringList{"800", "15000.25"}
                               << QSize(900, 600);
}

void TestFinancePages::barValuesNotCrossedByBars()
{
    QFETCH(int, months);
    QFETCH(QStringList, income);
    QFETCH(QStringList, expense);
    QFETCH(QSize, size);
    mosvel::RecordGrid grid;
    grid.setRows(months + 1);
    grid.setCols(3);
    grid.setTextMatrix(0, 1, QStringLiteral("收入"));
    grid.setTextMatrix(0, 2, QStringLiteral("支出"));
    QStringList values;
    for (int i = 0; i < months; ++i) {
        grid.setTextMatrix(i + 1, 0, QDate(2015, 1, 1).addMonths(i).toString(QStringLiteral("yyyy-MM")));
        grid.setTextMatrix(i + 1, 1, income[i % income.size()]);
        grid.setTextMatrix(i + 1, 2, expense[i % expense.size()]);
        // Values lists both series' texts month by month. A drawn text missing from it can only be
        // a month label.
        values << income[i % income.size()] << expense[i % expense.size()];
    }
    ChartPicture picture;
    picture.resize(size);
    picture.Cls();
    QList<ChartText> drawn;
    DrawBarChart(&picture, &grid, 800, 900, picture.ScaleWidth() - 800, picture.ScaleHeight() - 900, QStringLiteral("图"),
                 1, months, &drawn);
    const QImage &img = picture.image();
    // The two series colours are compared exactly, pixel by pixel; text anti-aliasing does not
    // produce these colours.
    const QList<QColor> barColours = {SeriesColour(1), SeriesColour(2)};
    int written = 0;
    for (const ChartText &t : drawn) {
        if (!values.contains(t.text))
            continue; // a month label under the baseline
        ++written;
        // toAlignedRect rounds the text's rectangle out to whole pixels. Intersecting it with the
        // image and comparing the result proves the text lies wholly inside the picture.
        const QRect inside = t.rect.toAlignedRect() & img.rect();
        QVERIFY2(inside == t.rect.toAlignedRect(), qPrintable(t.text + QStringLiteral(" outside the picture")));
        int ink = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                QVERIFY2(!barColours.contains(c), qPrintable(QStringLiteral("%1 crossed by a bar at %2,%3")
                                                                 .arg(t.text).arg(x).arg(y)));
                // Pixels with lightness under 120 count as ink. More than 5 of them show the text
                // was really drawn in its rectangle, so an empty rectangle cannot pass the colour
                // check.
                ink += c.lightness() < 120 ? 1 : 0;
            }
        QVERIFY2(ink > 5, qPrintable(t.text + QStringLiteral(" not written where told")));
    }
    // At least three values must be written and checked, so a chart that writes almost no values
    // does not pass.
    QVERIFY2(written >= 3, qPrintable(QString::number(written)));
}

void TestFinancePages::monthlyChart()
{
    // January holds ￥1,000 of income and March ￥500 of expense; February has no record.
    add(QStringLiteral("现金"), QStringLiteral("工资"), 100000, QDate(2024, 1, 10));
    add(QStringLiteral("现金"), QStringLiteral("餐饮"), -50000, QDate(2024, 3, 10));
    MF &w = *m_window;
    w.DTP5[0]->setDate(QDate(2024, 1, 1));
    w.DTP5[1]->setDate(QDate(2024, 12, 31));
    w.List_ItemClick(1, 3);
    QCOMPARE(w.visiblePage(), 5);
    mosvel::RecordGrid *g = w.M[5];
    // Four rows: the header, then January, February and March, so the grid ends with March though
    // the end picker says 31 December.
    QCOMPARE(g->Rows(), 4);
    QCOMPARE(g->TextMatrix(2, 0), QStringLiteral("2024-02"));
    // February has no record but still gets a row, with its income written as 0.
    QCOMPARE(g->TextMatrix(2, 1), QStringLiteral("0"));
    // The expense is stored as −50000 cents but shown as a positive 500.
    QCOMPARE(g->TextMatrix(3, 2), QStringLiteral("500"));
    const QImage img = w.PIC[0]->image();
    // The income bar of January fills nine tenths of the plot height; the
    // expense bar of March half of that; February has no bar.
    const int plotTop = 900 / 15, plotBottom = (w.PIC[0]->ScaleHeight() - 900) / 15;
    // G is the width of one month's group: the picture's width less 1600 units of margin, shared
    // by three months. barW is half of five sixths of G, one of the group's two bars.
    const double G = (w.PIC[0]->ScaleWidth() - 1600) / 3.0;
    const double barW = 5.0 / 6.0 * G / 2;
    auto columnHeight = [&](double xTwips, const QColor &c) {
        // The sampled pixel column is the middle of a bar: its start plus half its width, divided
        // by 15 and truncated.
        const int x = int((xTwips + barW / 2) / 15);
        int h = 0;
        // Only pixels of exactly the series colour between the plot's top and bottom are counted,
        // so the result is the filled height of that one bar.
        for (int y = plotTop; y <= plotBottom; ++y)
            if (img.pixelColor(x, y) == c)
                ++h;
        return h;
    };
    const int plotH = plotBottom - plotTop;
    const int jan = columnHeight(800 + 20, SeriesColour(1));
    const int febIncome = columnHeight(800 + 20 + G, SeriesColour(1));
    const int mar = columnHeight(800 + 20 + 2 * G + barW, SeriesColour(2));
    // January, the largest value, fills nine tenths of the plot height, and March's 500 of 1000
    // fills half of that, 9/20. For example, plotH = 400 expects 360 and 180, within 3 pixels
    // either way.
    QVERIFY2(qAbs(jan - plotH * 9 / 10) <= 3, qPrintable(QStringLiteral("%1 of %2").arg(jan).arg(plotH)));
    QCOMPARE(febIncome, 0);
    QVERIFY2(qAbs(mar - plotH * 9 / 20) <= 3, qPrintable(QStringLiteral("%1 of %2").arg(mar).arg(plotH)));
}

void TestFinancePages::compositionPie()
{
    // Three equal subjects: each share reads 0.3333, which together fall short of 1.
    add(QStringLiteral("现金"), QStringLiteral("a"), -100, QDate(2024, 1, 1));
    add(QStringLiteral("现金"), QStringLiteral("b"), -100, QDate(2024, 1, 1));
    add(QStringLiteral("现金"), QStringLiteral("c"), -100, QDate(2024, 1, 1));
    MF &w = *m_window;
    w.DTP5[6]->setDate(QDate(2024, 1, 1));
    w.DTP5[7]->setDate(QDate(2024, 1, 31));
    w.CMB[5]->setCurrentIndex(1); // 支出
    w.List_ItemClick(1, 4);
    QCOMPARE(w.visiblePage(), 7);
    // Four rows: the header and the three subjects.
    QCOMPARE(w.M[7]->Rows(), 4);
    // One third rounded to four places is 0.3333, so the three written shares add to 0.9999, not
    // 1.
    QCOMPARE(w.M[7]->TextMatrix(3, 1), QStringLiteral("0.3333"));
    const QImage img = w.PIC[1]->image();
    // Each slice colour also fills a legend box, counted here as 1500 × 300 / 225 = 2000 pixels
    // and subtracted from every colour's count.
    const int legend = 1500 * 300 / 225; // legend box pixels
    QList<int> areas;
    for (int i = 1; i <= 3; ++i)
        areas << countColour(img, SliceColour(i)) - legend;
    // Every slice is drawn, the last too, each about a third of the disc.
    const double W = w.PIC[1]->ScaleWidth(), H = w.PIC[1]->ScaleHeight();
    const double cx = (W - 1200) / 2, cy = (H - 600) / 2 + 600;
    // The disc's centre and radius follow the picture's size in its own units, divided by 15 into
    // pixels as in monthlyChart.
    const double r = (cy - 600 > cx ? cx - 600 : cy - 1000) / 15.0;
    // A third of the disc's area is the expected count per slice, with 10% allowed for blended
    // edges and rounding.
    const double third = M_PI * r * r / 3;
    for (int a : areas)
        QVERIFY2(qAbs(a - third) < third * 0.1, qPrintable(QStringLiteral("%1 vs %2").arg(a).arg(third)));
    const auto angles = SliceAngles(w.composition);
    // The last slice ends exactly at 2π even though the shares add to 0.9999, so the disc closes
    // with no gap.
    QCOMPARE(angles.last().second, 2 * M_PI);
}

void TestFinancePages::listPages()
{
    MF &w = *m_window;
    w.List_ItemClick(2, 1);
    QCOMPARE(w.visiblePage(), 0);
    // Button 0 on page 0 opens the account editor checked by its title.
    w.QQ0_Click(0);
    auto *e = w.findChild<ListEditor *>();
    QVERIFY(e);
    QCOMPARE(e->windowTitle(), QStringLiteral("编辑账号"));
    e->QQB_Click(0);
    // Saving with an empty name gives exactly this message, and nothing is stored.
    QCOMPARE(m_messages->texts, QStringList{QStringLiteral("内容“资金库名”不能为空！")});
    e->T[0]->setText(QStringLiteral("现金"));
    // The amount is typed with a thousands separator, which must be accepted.
    e->T[4]->setText(QStringLiteral("1,234.5"));
    e->QQB_Click(0);
    QTRY_VERIFY(!w.findChild<ListEditor *>() || !w.findChild<ListEditor *>()->isVisible());
    // "1,234.5" is stored as 123450 cents.
    QCOMPARE(sql(QStringLiteral("SELECT 初始额 FROM 资金库列表 WHERE 资金库名='现金'")), qint64(123450));
    QCOMPARE(w.M[0]->Rows() - 2, 1);
    // The list shows the amount with two decimals and no separator. Rows() − 2 counts entry rows,
    // so exactly one account is listed.
    QCOMPARE(w.M[0]->TextMatrix(2, 5), QStringLiteral("1234.50"));
    // The password row is never a person in the list.
    QCOMPARE(ChangeUserPassword(QString(), QStringLiteral("pw")), PasswordChange::Done);
    UnlockDatabase();
    QVERIFY(RunSql(QStringLiteral("INSERT INTO 人员列表(人员名称) VALUES('张三')")).ok);
    w.List_ItemClick(2, 3);
    // Only 张三 is listed, although setting the password added a row of its own in the book.
    QCOMPARE(w.M[1]->Rows() - 2, 1);
    QCOMPARE(w.M[1]->TextMatrix(2, 2), QStringLiteral("张三"));
}

void TestFinancePages::listEditorAsksAboutTypedText_data()
{
    QTest::addColumn<int>("button"); // the page's 添加 button
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("way");
    QTest::addColumn<mosvel::MsgResult>("answer");
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<bool>("stays");
    using mosvel::MsgResult;
    // Buttons 0, 5 and 12 open the account, subject and person editors. Each asks its own question
    // when closed with typed text.
    const struct {
        const char *name;
        int button;
        QString table, field, question;
    } editors[] = {{"account", 0, kAccountTable, QStringLiteral("资金库名"), QStringLiteral("账号信息已经被修改，是否需要保存？")},
                   {"subject", 5, kSubjectTable, QStringLiteral("科目名称"), QStringLiteral("科目信息已经被修改，是否需要保存？")},
                   {"person", 12, kPersonTable, QStringLiteral("人员名称"), QStringLiteral("人员信息已经被修改，是否需要保存？")}};
    // For each way of leaving: the answer queued for the question, how many NewItem rows must be
    // stored (1 only on 是), and whether the editor must stay open (only on 取消).
    const struct {
        const char *way, *answerName;
        MsgResult answer;
        qint64 stored;
        bool stays;
    } ways[] = {{"close box", "是", MsgResult::Yes, 1, false},   {"close box", "否", MsgResult::No, 0, false},
                {"close box", "取消", MsgResult::Cancel, 0, true}, {"Escape", "是", MsgResult::Yes, 1, false},
                {"Escape", "取消", MsgResult::Cancel, 0, true},    {"list close", "是", MsgResult::Yes, 1, false},
                {"list close", "取消", MsgResult::Cancel, 0, true}, {"取   消 button", "-", MsgResult::Yes, 0, false}};
    // Three editors times eight ways gives 24 rows, each named after its editor, way and answer.
    for (const auto &e : editors)
        for (const auto &w : ways)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3").arg(QLatin1String(e.name), QString::fromUtf8(w.way),
                                                                      QString::fromUtf8(w.answerName))))
                << e.button << e.table << e.field << e.question << QString::fromUtf8(w.way) << w.answer << w.stored
                << w.stays;
}

void TestFinancePages::listEditorAsksAboutTypedText()
{
    QFETCH(int, button);
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, question);
    QFETCH(QString, way);
    QFETCH(mosvel::MsgResult, answer);
    QFETCH(qint64, stored);
    QFETCH(bool, stays);
    MF &w = *m_window;
    w.QQ0_Click(button);
    QPointer<ListEditor> e = w.findChild<ListEditor *>();
    QVERIFY(e);
    // The editor must be on screen before typing, so the key clicks reach its name box.
    QVERIFY(QTest::qWaitForWindowExposed(e.data()));
    e->T[0]->setFocus();
    QTest::keyClicks(e->T[0], QStringLiteral("NewItem"));
    // The answer is queued before the close, so the question that the close raises finds it
    // waiting.
    m_messages->answers << answer;
    const QString count = QStringLiteral("SELECT count(*) FROM %1 WHERE %2='NewItem'").arg(table, field);

    if (way == "close box")
        e->close();
    else if (way == "Escape")
        QTest::keyClick(e->T[0], Qt::Key_Escape);
    else if (way == "list close") {
        mosvel::CloseOnTerminate(&w); // the program's own close path, as it starts
        w.close();
    } else
        e->QQB_Click(1);

    // QTRY waits for a question raised from later events. Every way asks, except the 取   消 button,
    // which drops the typed text silently even though an answer is queued.
    QTRY_COMPARE(m_messages->texts.contains(question), !way.startsWith(QStringLiteral("取")));
    // The stored count follows the answer: 1 row after 是, none after 否 or 取消.
    QCOMPARE(sql(count), stored);
    // After 取消 the editor stays with its text. If the whole window was being closed, that window
    // stays open too.
    if (stays) {
        QVERIFY(e && e->isVisible());
        QCOMPARE(e->T[0]->text(), QStringLiteral("NewItem"));
        if (way == "list close")
            QVERIFY(w.isVisible()); // the program stays with its editor
        return;
    }
    // e is a QPointer, so an editor deleted on close reads as null here instead of dangling.
    QTRY_VERIFY(!e || !e->isVisible());
}

// Opening one entry after another: every box shows the opened entry's own
// value, empty where the book holds none, and 确定 stores nothing of the
// entry opened before. 添加 while an entry is open gives empty boxes for a
// new entry, which never overwrites the one shown before.
void TestFinancePages::listEditorShowsTheOpenedEntryOnly_data()
{
    QTest::addColumn<int>("item");   // navigation item of the page
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("modify"); // the page's 修改 button
    QTest::addColumn<int>("add");    // the page's 添加 button
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("insert"); // entry A full, entry B with empty fields
    QTest::addColumn<bool>("typedFirst"); // text typed into A, dropped with 否
    QTest::addColumn<bool>("addNext");    // 添加 instead of 修改 on B
    // item is the entry of navigation group 2 that shows the list, page the index of its grid, and
    // modify and add the buttons that open the editor. Entry A has every field filled; entry B
    // leaves its optional fields NULL.
    const struct {
        const char *name;
        int item, page, modify, add;
        QString table, insert;
    } lists[] = {
        {"accounts", 1, 0, 2, 0, kAccountTable,
         QStringLiteral("INSERT INTO 资金库列表(资金库名, 账户名, 账号, 初始额, 备注) "
                        "VALUES('EntryA', 'NameA', '111', 1000000, 'memoA'), ('EntryB', 'NameB', '222', NULL, NULL)")},
        {"subjects", 2, 2, 4, 5, kSubjectTable,
         QStringLiteral("INSERT INTO 科目列表(科目名称, 备注) VALUES('EntryA', 'memoA'), ('EntryB', NULL)")},
        {"persons", 3, 1, 11, 12, kPersonTable,
         QStringLiteral("INSERT INTO 人员列表(人员名称, 备注) VALUES('EntryA', 'memoA'), ('EntryB', NULL)")}};
    // Three lists, with or without typed text, then 修改 on B or 添加: 12 rows.
    for (const auto &l : lists)
        for (const bool typed : {false, true})
            for (const bool addNext : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1%2, then %3")
                                             .arg(QLatin1String(l.name), typed ? QStringLiteral(", typed text dropped") : QString(),
                                                  addNext ? QStringLiteral("添加") : QStringLiteral("修改 on B"))))
                    << l.item << l.page << l.modify << l.add << l.table << l.insert << typed << addNext;
}

void TestFinancePages::listEditorShowsTheOpenedEntryOnly()
{
    QFETCH(int, item);
    QFETCH(int, page);
    QFETCH(int, modify);
    QFETCH(int, add);
    QFETCH(QString, table);
    QFETCH(QString, insert);
    QFETCH(bool, typedFirst);
    QFETCH(bool, addNext);
    QVERIFY(RunSql(insert).ok);
    const QString nameField = table == kAccountTable ? QStringLiteral("资金库名")
                              : table == kSubjectTable ? QStringLiteral("科目名称")
                                                       : QStringLiteral("人员名称");
    // An entry's texts as the book file holds them (an empty field reads "").
    auto entryTexts = [&](const QString &name) {
        // SELECT * takes every column the table has, with NULL reading as an empty string. The
        // same lists taken after the save prove that A and B are unchanged.
        QStringList texts;
        for (const QVariantList &row : RunSql(QStringLiteral("SELECT * FROM %1 WHERE %2=?").arg(table, nameField), {name}).rows)
            for (const QVariant &v : row)
                texts << v.toString();
        return texts;
    };
    const QStringList entryA = entryTexts(QStringLiteral("EntryA"));
    const QStringList entryB = entryTexts(QStringLiteral("EntryB"));
    // Entry B's row has 6 columns in the account table and 3 in the others, confirming the insert
    // filled the whole row.
    QCOMPARE(entryB.size(), table == kAccountTable ? 6 : 3);
    MF &w = *m_window;
    w.List_ItemClick(2, item);
    mosvel::RecordGrid *grid = w.M[page];
    // Searches the rows below the fixed ones for the name in column 2. It returns −1 when the name
    // is absent, which fails the check that follows.
    auto rowOf = [grid](const QString &name) {
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
            if (grid->TextMatrix(r, 2) == name)
                return r;
        return -1;
    };
    QVERIFY(rowOf(QStringLiteral("EntryA")) > 0 && rowOf(QStringLiteral("EntryB")) > 0);

    // Selecting A's row and pressing 修改 opens the editor on A, whose memo must be shown.
    grid->setRow(rowOf(QStringLiteral("EntryA")));
    w.QQ0_Click(modify);
    QPointer<ListEditor> e = w.findChild<ListEditor *>();
    QVERIFY(e);
    QCOMPARE(e->T[1]->text(), QStringLiteral("memoA"));
    // Text typed into A makes the editor unsaved. Opening B must then ask about it, and the queued
    // 否 drops it.
    if (typedFirst) {
        e->T[1]->setText(QStringLiteral("typedA"));
        m_messages->answers << mosvel::MsgResult::No;
    }
    // The same editor object stays in e: opening B refills it rather than making a new one.
    grid->setRow(rowOf(QStringLiteral("EntryB")));
    w.QQ0_Click(addNext ? add : modify);
    // Exactly one question when text was typed into A, and none otherwise.
    QCOMPARE(m_messages->texts.size(), typedFirst ? 1 : 0); // the question about the typed text
    for (int i = 0; i < e->T.size(); ++i) {
        const QString shown = e->T[i]->text();
        QString expected;
        // Modifying B shows only B's name, account name and number. B's NULL amount and memo show
        // empty, so nothing of A's 1000000 or memoA survives. With 添加 every box is empty.
        if (!addNext && i == 0)
            expected = QStringLiteral("EntryB");
        else if (!addNext && e->fields[i] == QStringLiteral("账户名"))
            expected = QStringLiteral("NameB");
        else if (!addNext && e->fields[i] == QStringLiteral("账号"))
            expected = QStringLiteral("222");
        QVERIFY2(shown == expected, qPrintable(e->fields[i] + QStringLiteral(" shows ") + shown));
    }
    // Boxes just filled from the book do not count as unsaved changes.
    QVERIFY(!e->hasUnsavedChanges());
    if (addNext) {
        e->T[0]->setText(QStringLiteral("EntryC"));
        if (table == kAccountTable) {
            // A part of a cent is refused, not rounded away.
            e->T[4]->setText(QStringLiteral("1.005"));
            m_messages->clear();
            e->QQB_Click(0);
            // An amount with three decimals gives this message and nothing else, the editor stays,
            // and no EntryC row is stored.
            QCOMPARE(m_messages->texts, QStringList{QStringLiteral("初始额必须是数字，最多两位小数！")});
            QVERIFY(e && e->isVisible());
            QCOMPARE(entryTexts(QStringLiteral("EntryC")), QStringList());
            // Two decimals are accepted, so the save below stores EntryC with 2.50.
            e->T[4]->setText(QStringLiteral("2.50"));
        }
    }
    e->QQB_Click(0);
    QTRY_VERIFY(!e || !e->isVisible());
    // Read back from the book file: A and B as they were.
    QCOMPARE(entryTexts(QStringLiteral("EntryA")), entryA);
    QCOMPARE(entryTexts(QStringLiteral("EntryB")), entryB);
    const QStringList entryC = entryTexts(QStringLiteral("EntryC"));
    // EntryC exists only after 添加. 修改 on B wrote B back to exactly what it held.
    QCOMPARE(entryC.isEmpty(), !addNext);
    if (addNext)
        QVERIFY2(!entryC.contains(QStringLiteral("memoA")) && !entryC.contains(QStringLiteral("typedA")), qPrintable(entryC.join('|')));
}

void TestFinancePages::transferDialog()
{
    MF &w = *m_window;
    w.List_ItemClick(1, 1);
    // On the page opened by item 1 of group 1, button 4 opens the transfer dialog.
    w.QQ3_Click(4);
    auto *t = w.findChild<TransferDialog *>();
    QVERIFY(t);
    t->TXT[0]->setText(QStringLiteral("存钱"));
    // Column 0 takes the account and column 2 the amount in both grids. The stored signs below
    // show the first grid pays out and the second receives.
    t->MSF[0]->setTextMatrix(1, 0, QStringLiteral("A"));
    t->MSF[0]->setTextMatrix(1, 2, QStringLiteral("500"));
    t->MSF[1]->setTextMatrix(1, 0, QStringLiteral("B"));
    t->MSF[1]->setTextMatrix(1, 2, QStringLiteral("500"));
    // The total repeats the 500 typed, written without decimals.
    QCOMPARE(t->Lbl[0]->text(), QStringLiteral("总计：￥500"));
    t->QQ_Click(0);
    // The transfer stores one record per side in entry order: −50000 cents for A, +50000 for B,
    // both with the item text 存钱.
    QCOMPARE(RunSql(QStringLiteral("SELECT 资金库名, 收支金额, 收支项目 FROM 收支列表 ORDER BY ID")).rows,
             (QList<QVariantList>{{QStringLiteral("A"), qint64(-50000), QStringLiteral("存钱")},
                                  {QStringLiteral("B"), qint64(50000), QStringLiteral("存钱")}}));
}

// A row number is kept as typed: one the import cannot reach is refused
// with a word and the window stays, never cut to fewer digits unseen.
void TestFinancePages::importRowBoxesRefuseWhatDoesNotFit_data()
{
    QTest::addColumn<int>("box");       // 2 起始行, 3 终止行
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("refusal"); // "" when the import goes on
    const QString last = QStringLiteral("终止行必须是1至9999之间的数字！");
    // The end row allows 1 to 9999, so 12000 is refused whether typed key by key or pasted at
    // once.
    QTest::newRow("end row 12000 typed") << 3 << "12000" << false << last;
    QTest::newRow("end row 12000 pasted") << 3 << "12000" << true << last;
    QTest::newRow("end row empty") << 3 << "" << false << last;
    // A start row of 0 falls below 1 and gives the start row's own message.
    QTest::newRow("start row 0") << 2 << "0" << false << QStringLiteral("起始行必须是1至9999之间的数字！");
    // 9999 is accepted even though the file holds only two data rows; the import stops at the
    // file's end.
    QTest::newRow("end row 9999") << 3 << "9999" << false << QString();
}

void TestFinancePages::importRowBoxesRefuseWhatDoesNotFit()
{
    QFETCH(int, box);
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    QFETCH(QString, refusal);
    const QString file = m_home->file(QStringLiteral("三行.csv"));
    // A header line and two comma-separated data rows, each with a sequence number, account, item,
    // subject, amount and date.
    QVERIFY(testing::writeFile(file, "h\r\n1,A,x,s,10,2024-01-01,p,\r\n2,A,y,s,20,2024-01-02,p,\r\n"));
    MF &w = *m_window;
    w.List_ItemClick(1, 1);
    w.QQ3_Click(5);
    QPointer<ImportDialog> d = w.findChild<ImportDialog *>();
    QVERIFY(d);
    QVERIFY(QTest::qWaitForWindowExposed(d.data()));
    d->TXT[0]->setText(file);
    QLineEdit *rowBox = d->TXT[box];
    // The box's text is selected so the typed or pasted text replaces it. One Backspace on the
    // selection empties it.
    rowBox->selectAll();
    if (pasted)
        rowBox->insert(typed);
    else if (typed.isEmpty())
        QTest::keyClick(rowBox, Qt::Key_Backspace);
    else
        QTest::keyClicks(rowBox, typed);
    QCOMPARE(rowBox->text(), typed); // shown as typed
    m_messages->clear();
    // A real mouse click on the import button, so the refusal comes from the button's own handler.
    QTest::mouseClick(d->Command2[0], Qt::LeftButton, {}, d->Command2[0]->rect().center());
    QVERIFY(!m_messages->texts.isEmpty());
    if (refusal.isEmpty()) {
        QCOMPARE(m_messages->texts.last(), QStringLiteral("数据导入成功（共导入2行数据）！"));
        QCOMPARE(RunSql(QStringLiteral("SELECT COUNT(*) FROM 收支列表")).value(0, 0).toLongLong(), 2LL);
        return;
    }
    // Exactly one message, the refusal. The window stays with the text as typed and nothing is
    // imported.
    QCOMPARE(m_messages->texts, QStringList{refusal});
    QVERIFY(d && d->isVisible());
    QCOMPARE(rowBox->text(), typed);
    QCOMPARE(RunSql(QStringLiteral("SELECT COUNT(*) FROM 收支列表")).value(0, 0).toLongLong(), 0LL);
}

// Exported amounts are numbers in the workbook: a spreadsheet adds them up.
void TestFinancePages::exportReadBack_data()
{
    QTest::addColumn<int>("page");   // 3 records, 0 accounts
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("firstRow");
    QTest::addColumn<int>("amountColumn");   // 1-based, as the sheet counts
    QTest::addColumn<double>("sum");
    // The sheet writes the date as 2024.05.06 and leaves the empty handler and memo cells blank.
    // The amount column sums to 1234567.89 − 28.5 = 1234539.39.
    QTest::newRow("records") << 3 << "序号|资金库|收支项目|收支科目|收支金额|收支日期|经手人|备注"
                             << "1|现金|餐饮|餐饮|-28.5|2024.05.06||" << 5 << 1234567.89 - 28.5;
    // Only 现金 has an account entry. Its 100010 cents export as 1000.1, which is also the column's
    // sum.
    QTest::newRow("accounts") << 0 << "序号|资金库名|账户名|账号|初始额|备注" << "1|现金|||1000.1|" << 5 << 1000.1;
}

void TestFinancePages::exportReadBack()
{
    QFETCH(int, page);
    QFETCH(QString, header);
    QFETCH(QString, firstRow);
    QFETCH(int, amountColumn);
    QFETCH(double, sum);
    add(QStringLiteral("现金"), QStringLiteral("餐饮"), -2850, QDate(2024, 5, 6));
    add(QStringLiteral("银行"), QStringLiteral("工资"), 123456789, QDate(2024, 5, 1));
    QVERIFY(RunSql(QStringLiteral("INSERT INTO 资金库列表(资金库名, 初始额) VALUES('现金', 100010)")).ok);
    MF &w = *m_window;
    w.DTP5[2]->setDate(QDate(2024, 1, 1));
    w.DTP5[3]->setDate(QDate(2024, 12, 31));
    // Page 3 comes from item 1 of group 1 and page 0 from item 1 of group 2.
    if (page == 3)
        w.List_ItemClick(1, 1);
    else
        w.List_ItemClick(2, 1);
    mosvel::RecordGrid *grid = w.M[page];
    const QString file = m_home->file(QStringLiteral("导出.xlsx"));
    // MoneyColumns(grid) tells the export which grid columns carry money, so those cells are
    // written as numbers.
    QVERIFY(mosvel::ExportGridToExcel(grid, file, QStringLiteral("Mosvel理财"), MoneyColumns(grid)));
    // The script prints every sheet row joined with |, then the set of type names in the amount
    // column with the first cell's number format, then the column's sum rounded to two places.
    const QByteArray out = testing::runPython(QStringLiteral(
        "import sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "ws = wb['Mosvel理财']\n"
        "col = int(sys.argv[2])\n"
        "for row in ws.iter_rows(values_only=True):\n"
        "    print('|'.join('' if v is None else str(v) for v in row))\n"
        "cells = [ws.cell(row=r, column=col) for r in range(2, ws.max_row + 1)]\n"
        "print('types', ','.join(sorted({type(c.value).__name__ for c in cells})), cells[0].number_format)\n"
        "print('sum', round(sum(c.value for c in cells), 2))\n"), {file, QString::number(amountColumn)});
    const QStringList lines = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), header);
    QCOMPARE(lines.value(1), firstRow);
    // Every amount cell must read back as a float with the number format 0.00, so a spreadsheet
    // can add them.
    QCOMPARE(lines.value(lines.size() - 2), QStringLiteral("types float 0.00"));
    // Fixed two decimals with trailing zeros stripped match Python's str of the rounded sum:
    // 1000.10 becomes 1000.1, and 1234539.39 stays as it is.
    QCOMPARE(lines.value(lines.size() - 1), QStringLiteral("sum ") + QString::number(sum, 'f', 2).remove(QRegularExpression(QStringLiteral("0+$"))));
}

// An amount a double cannot hold to the cent (more than 15 digits with its
// cents) goes into the workbook as its own digits; the others as numbers.
void TestFinancePages::exportKeepsLargeAmounts_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("readBack"); // openpyxl's value: its type, then the value
    // 17 significant digits are more than a double keeps, so the amount goes in as text with every
    // digit.
    QTest::newRow("largest amount the editor takes") << Q_INT64_C(99999999999999999) << "str 999999999999999.99";
    QTest::newRow("largest, negative") << Q_INT64_C(-99999999999999999) << "str -999999999999999.99";
    // 16 digits also exceed 15, so they go in as text.
    QTest::newRow("14 whole digits and cents") << Q_INT64_C(9999999999999999) << "str 99999999999999.99";
    // 15 digits fit in a double and go in as a number, which openpyxl reads back as a float.
    QTest::newRow("13 whole digits and cents") << Q_INT64_C(999999999999999) << "float 9999999999999.99";
    // A whole amount of 15 digits with no cents goes in as a number that openpyxl reads back as an
    // int.
    QTest::newRow("15 whole digits, no cents") << Q_INT64_C(99999999999999900) << "int 999999999999999";
    QTest::newRow("small") << Q_INT64_C(-2850) << "float -28.5";
}

void TestFinancePages::exportKeepsLargeAmounts()
{
    QFETCH(qint64, cents);
    QFETCH(QString, readBack);
    add(QStringLiteral("现金"), QStringLiteral("餐饮"), cents, QDate(2024, 5, 6));
    MF &w = *m_window;
    w.DTP5[2]->setDate(QDate(2024, 1, 1));
    w.DTP5[3]->setDate(QDate(2024, 12, 31));
    w.List_ItemClick(1, 1);
    mosvel::RecordGrid *grid = w.M[3];
    const QString file = m_home->file(QStringLiteral("大额.xlsx"));
    QVERIFY(mosvel::ExportGridToExcel(grid, file, QStringLiteral("Mosvel理财"), MoneyColumns(grid)));
    // Row 2, column 5 is the first record's amount, under the header row. repr shows a float's
    // full precision, so a rounded value would not match.
    const QByteArray out = testing::runPython(QStringLiteral(
        "import sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1])['Mosvel理财']\n"
        "v = ws.cell(row=2, column=5).value\n"
        "print(type(v).__name__, repr(v) if isinstance(v, float) else v)\n"), {file});
    QCOMPARE(QString::fromUtf8(out).trimmed(), readBack);
}

// A list export that writes nothing (a folder that is not there) says so.
void TestFinancePages::failedExportSaysSo_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("CSV") << "没有的文件夹/收支.csv";
    QTest::newRow("workbook") << "没有的文件夹/收支.xlsx";
}

void TestFinancePages::failedExportSaysSo()
{
    QFETCH(QString, name);
    add(QStringLiteral("现金"), QStringLiteral("餐饮"), -2850, QDate(2024, 5, 6));
    MF &w = *m_window;
    w.DTP5[2]->setDate(QDate(2024, 1, 1));
    w.DTP5[3]->setDate(QDate(2024, 12, 31));
    w.List_ItemClick(1, 1);
    const QString path = m_home->file(name);
    // The chooser hands back a path inside a folder that does not exist, without showing a dialog.
    // The chooser it replaces is kept and put back after the click.
    const mosvel::FileChooser before =
        mosvel::SetFileChooser([path](const mosvel::FileDialogRequest &) { return std::optional(path); });
    m_messages->clear();
    w.QQ3_Click(6); // 导出
    mosvel::SetFileChooser(before);
    // Exactly one message for the failed write, and no file at the path.
    QCOMPARE(m_messages->texts, QStringList{QStringLiteral("文件保存出错！")});
    QVERIFY(!QFileInfo::exists(path));
}

// 导出数据 writes the kind the typed name says, whichever filter the dialog
// was left on; a name without an extension takes the filter's.
void TestFinancePages::exportKindFollowsTheTypedName_data()
{
    QTest::addColumn<int>("filter");   // 1 CSV, 2 workbook
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("workbook");
    QTest::newRow("workbook name, CSV filter") << 1 << "收支.xlsx" << "收支.xlsx" << true;
    QTest::newRow("CSV name, workbook filter") << 2 << "收支.csv" << "收支.csv" << false;
    QTest::newRow("bare name, workbook filter") << 2 << "收支" << "收支.xlsx" << true;
    QTest::newRow("bare name, CSV filter") << 1 << "收支" << "收支.csv" << false;
}

void TestFinancePages::exportKindFollowsTheTypedName()
{
    QFETCH(int, filter);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(bool, workbook);
    add(QStringLiteral("现金"), QStringLiteral("餐饮"), -2850, QDate(2024, 5, 6));
    MF &w = *m_window;
    w.DTP5[2]->setDate(QDate(2024, 1, 1));
    w.DTP5[3]->setDate(QDate(2024, 12, 31));
    w.List_ItemClick(1, 1);
    const QString folder = m_home->path() + QStringLiteral("/导出");
    QVERIFY(QDir().mkpath(folder));
    // The request's chosenFilterIndex is set as if the dialog had been left on that filter. The
    // typed name decides the kind unless it has no extension.
    const mosvel::FileChooser before = mosvel::SetFileChooser([&](const mosvel::FileDialogRequest &r) {
        r.chosenFilterIndex = filter;
        return std::optional(folder + QLatin1Char('/') + typed);
    });
    m_messages->clear();
    w.QQ3_Click(6); // 导出
    mosvel::SetFileChooser(before);
    QCOMPARE(m_messages->texts, QStringList());
    // Exactly one file is written, under the expected name and extension.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{written});
    const QString file = folder + QLatin1Char('/') + written;
    if (workbook) {
        platform::workbook::SheetData data;
        // Reads rows 1 and 2 of the sheet; the header's second cell and the first record's amount
        // are checked.
        QCOMPARE(platform::workbook::readSheet(file, QStringLiteral("Mosvel理财"), 1, 2, &data),
                 int(platform::workbook::NoError));
        QCOMPARE(data.text(1, 2), QStringLiteral("资金库"));
        QCOMPARE(data.text(2, 2), QStringLiteral("现金"));
        QCOMPARE(data.number(2, 5), -28.5);
    } else {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The CSV is decoded as GB18030 and must start with the header and contain the account
        // name.
        const QString text = QStringDecoder("GB18030").decode(f.readAll());
        QVERIFY2(text.startsWith(QStringLiteral("序号,资金库,")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("现金")), qPrintable(text));
    }
}

// The import reads its file off the window thread, beside the progress
// window: the window shows while the file is read, and closing it stops a
// long reading with nothing stored.
void TestFinancePages::importReadsBesideTheProgressWindow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<QString>("caption");
    QTest::newRow("CSV") << "csv" << false << "正在读取CSV数据……";
    QTest::newRow("workbook") << "xlsx" << false << "正在读取EXCEL数据……";
    QTest::newRow("workbook of millions of empty cells, stopped") << "slow" << true << "正在读取EXCEL数据……";
}

void TestFinancePages::importReadsBesideTheProgressWindow()
{
    QFETCH(QString, kind);
    QFETCH(bool, stop);
    QFETCH(QString, caption);
    // One row is read, with source columns 1 to 7 in order, from the sheet named Sheet1.
    ImportRequest req;
    req.firstRow = 1;
    req.lastRow = 1;
    for (int i = 0; i < 7; ++i)
        req.columns[i] = i + 1;
    req.sheet = QStringLiteral("Sheet1");
    // A sheet row with cells in A, D and E only. The 3,000,000 empty <c/> cells appended for the
    // slow case sit after these in the same row.
    const QByteArray row = "<c r=\"A1\" t=\"inlineStr\"><is><t>现金</t></is></c><c r=\"D1\"><v>5</v></c>"
                           "<c r=\"E1\" t=\"inlineStr\"><is><t>2024-01-02</t></is></c>";
    if (kind == QLatin1String("csv")) {
        req.file = m_home->file(QStringLiteral("r.csv"));
        QVERIFY(testing::writeFile(req.file, "现金,午饭,餐费,5,2024-01-02,我,\r\n"));
    } else {
        req.file = m_home->file(QStringLiteral("r.xlsx"));
        // Three million empty cells after the row's own take the reader seconds.
        QVERIFY(testing::writeXlsx(req.file, testing::oneSheetXlsx(testing::sheetXml(
                                                 {kind == QLatin1String("slow") ? row + QByteArray("<c/>").repeated(3000000) : row}))));
    }
    // Notes the progress window as events run; closes it when asked to.
    QString seen;
    // An interval of 0 fires on every pass of the event loop, so the lambda runs only while
    // ImportRecords lets events run.
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, this, [&] {
        if (!mosvel::ProgressShown())
            return;
        seen = mosvel::CurrentProgress().caption;
        // Closing the progress window while the slow workbook is read is the user's stop.
        if (stop)
            mosvel::ProgressWindow()->close();
    });
    watch.start();
    const ImportResult res = ImportRecords(req);
    watch.stop();
    // The caption seen must be the one for the file's kind, which proves the progress window was
    // shown while reading.
    QCOMPARE(seen, caption);
    if (stop) {
        // A stopped import reports platform::workbook::Stopped and stores nothing. The two quick
        // imports store their one record.
        QCOMPARE(res.errorNumber, int(platform::workbook::Stopped));
        QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM 收支列表")), qint64(0));
    } else {
        QCOMPARE(res.errorNumber, 0);
        QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM 收支列表")), qint64(1));
    }
}

// The dialogs have the size of their contents and cannot be resized: a
// window manager then hangs no resize handle (the strip seen along their
// bottom edge) under them.
// 资金账内转移 keeps its 798 px where there is room, and on a 640x480
// screen (a 24-px panel at the top) the rule narrows it into the work area,
// its title bar's buttons on the screen.
void TestFinancePages::transferFitsA640Screen()
{
    TransferDialog d(m_window.get());
    // The dialog lives on the stack, so closing it must not delete it.
    d.setAttribute(Qt::WA_DeleteOnClose, false);
    // At 780 or more pixels wide the dialog cannot fit a 640-pixel screen unchanged, so the
    // placement below must narrow it.
    QVERIFY2(d.sizeHint().width() >= 780, qPrintable(QString::number(d.sizeHint().width())));
    // The frame adds 1 pixel at the sides, 24 for the title bar and 4 at the bottom around the
    // client area.
    const QMargins frame(1, 24, 1, 4);
    // The work area is the whole 640x480 screen below a 24-pixel panel: 456 pixels high from y =
    // 24.
    const QRect desk(0, 24, 640, 456);
    const QSize minimum = d.minimumSizeHint();
    // The client rectangle starts at x = −79, partly off the screen, so it must be moved as well
    // as narrowed.
    const QRect client(QPoint(-79, 40), d.sizeHint());
    const QRect placed = mosvel::PlaceWindow(client, minimum, frame, QRect(), desk);
    // The placed client plus its frame lies wholly in the work area. On failure the placed
    // geometry and smallest size are printed.
    QVERIFY2(desk.contains(placed.marginsAdded(frame)),
             qPrintable(QStringLiteral("%1,%2 %3x%4, smallest %5x%6")
                            .arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())
                            .arg(minimum.width()).arg(minimum.height())));
}

void TestFinancePages::dialogsKeepTheirSize_data()
{
    QTest::addColumn<QString>("dialog");
    // Eight dialogs, each row naming one. The last is the password prompt for an encrypted book.
    for (const char *d : {"record editor", "transfer", "import", "database", "calculator", "account editor",
                          "password", "password prompt"})
        QTest::newRow(d) << d;
}

void TestFinancePages::dialogsKeepTheirSize()
{
    QFETCH(QString, dialog);
    MF *main = m_window.get();
    std::unique_ptr<QDialog> d;
    if (dialog == QLatin1String("record editor"))
        d.reset(new RecordEditor(main));
    else if (dialog == QLatin1String("transfer"))
        d.reset(new TransferDialog(main));
    else if (dialog == QLatin1String("import"))
        d.reset(new ImportDialog(main));
    else if (dialog == QLatin1String("database"))
        d.reset(new DatabaseDialog(main));
    else if (dialog == QLatin1String("calculator"))
        d.reset(new CalculatorWindow(main));
    else if (dialog == QLatin1String("account editor"))
        d.reset(new ListEditor(main, kAccountTable));
    else if (dialog == QLatin1String("password"))
        d.reset(new PasswordDialog(main));
    else
        d.reset(new InputForm(QStringLiteral("数据库已经被加密，请输入密码！"), main));
    // The unique_ptr owns the dialog, so closing must not delete it as well.
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    // Equal minimum and maximum sizes mean the dialog cannot be resized, and it must be shown at
    // exactly that size.
    QCOMPARE(d->minimumSize(), d->maximumSize());
    QCOMPARE(d->size(), d->minimumSize());
    // Every control shows whole.
    for (QWidget *w : d->findChildren<QWidget *>()) {
        // Only visible direct children are checked, and each must lie wholly inside the dialog.
        if (!w->isVisible() || w->parentWidget() != d.get())
            continue;
        QVERIFY2(d->rect().contains(w->geometry()), qPrintable(w->objectName() + QStringLiteral(" cut off")));
    }
    d->hide();
    main->show();
}

void TestFinancePages::databaseWindowRefusals()
{
    MF &w = *m_window;
    // Item 4 of group 2 opens the database window on the current book.
    w.List_ItemClick(2, 4);
    auto *d = w.findChild<DatabaseDialog *>();
    QVERIFY(d);
    const QString book = Parameter(kDatabasePathEntry);
    QCOMPARE(d->T->text(), book);
    // A name of blanks is refused and the book stays where it was.
    QVERIFY(!d->renameTo(QStringLiteral("   ")));
    QVERIFY(QFileInfo::exists(book));
    m_messages->clear();
    // Moving the book into its own folder finds its own name taken there and refuses with this
    // message.
    QVERIFY(!d->moveToFolder(QFileInfo(book).absolutePath()));
    QCOMPARE(m_messages->texts, QStringList{QStringLiteral("目标目录下已存在该文件，请重新选择目录！")});
    m_messages->clear();
    // A backup onto the book itself finds the name taken and is refused.
    QVERIFY(!d->backupTo(book));
    QCOMPARE(m_messages->texts, QStringList{QStringLiteral("该文件已存在，请重新选择文件名及目录。")});
    m_messages->clear();
    // Opening a file that does not exist gives this message, and the book in use stays.
    d->openOther(m_home->file(QStringLiteral("没有.dat")));
    QCOMPARE(m_messages->texts, QStringList{QStringLiteral("该文件不存在！")});
    // Rename within the folder: the book moves and the settings file follows at once.
    QVERIFY(d->renameTo(QStringLiteral("家庭账本.dat")));
    const QString renamed = m_home->file(QStringLiteral("家庭账本.dat"));
    QCOMPARE(Parameter(kDatabasePathEntry), renamed);
    QVERIFY(!QFileInfo::exists(book));
    QVERIFY(IsFinanceDatabase(renamed));
    // Closing the window makes the renamed path the first recent book.
    d->close();
    QCOMPARE(Parameter(kFirstRecentEntry), renamed);
}

// The book's backup, move and new name, onto each kind of thing that may
// stand at the name: a device, a pipe or a socket (or a link to one) is
// refused with the message an open of it gives, once and first, and stays
// as it was; a file or a link to one is taken, as before (a book is never
// written over). The book stays where it was, and the settings name it.
void TestFinancePages::bookCopiesNeverReplaceWhatIsNoFile_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("target");  // what stands at the name (testing::saveTargetChoice)
    QTest::addColumn<QString>("taken");   // the message for a name taken, "" for the refusal
    for (const char *target : {"device", "pipe", "socket", "pipe link", "file link", "file"}) {
        // Only "file link" and "file" contain "file". Those names count as taken and get the usual
        // message; the other four kinds get the refusal. That makes 12 backup and move rows plus 4
        // rename rows.
        const bool file = QByteArray(target).contains("file");
        QTest::newRow(qPrintable(QStringLiteral("backup onto %1").arg(QLatin1String(target))))
            << "backup" << target << (file ? QStringLiteral("该文件已存在，请重新选择文件名及目录。") : QString());
        QTest::newRow(qPrintable(QStringLiteral("move onto %1").arg(QLatin1String(target))))
            << "move" << target << (file ? QStringLiteral("目标目录下已存在该文件，请重新选择目录！") : QString());
        // A name taken asks for another one: only the refusals here.
        if (!file)
            QTest::newRow(qPrintable(QStringLiteral("new name onto %1").arg(QLatin1String(target))))
                << "rename" << target << QString();
    }
}

void TestFinancePages::bookCopiesNeverReplaceWhatIsNoFile()
{
    QFETCH(QString, operation);
    QFETCH(QString, target);
    QFETCH(QString, taken);
    add(QStringLiteral("现金"), QStringLiteral("工资"), 12300, QDate(2024, 3, 2));
    const QString book = Parameter(kDatabasePathEntry);
    // The new name lies beside the book; a backup or a move goes to a
    // folder of the user's.
    const QString folder = operation == QLatin1String("rename") ? QFileInfo(book).absolutePath()
                                                                  : m_home->path() + QStringLiteral("/备份处");
    QVERIFY(QDir().mkpath(folder));
    // A move keeps the book's own file name. A backup and a new name use 副本.dat.
    const QString name = operation == QLatin1String("move") ? QFileInfo(book).fileName() : QStringLiteral("副本.dat");
    const QString path = testing::saveTargetChoice(target, folder, name);
    QVERIFY2(!path.isEmpty(), "the target could not be made");
    // A snapshot of what stands at the path, compared after the call to prove it was left as it
    // was.
    const QString before = testing::standingAt(path);
    // The folder's full listing, hidden and system entries included, so a temporary file left
    // beside the target also fails the test.
    const QStringList entriesBefore = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    MF &w = *m_window;
    w.List_ItemClick(2, 4);
    auto *d = w.findChild<DatabaseDialog *>();
    QVERIFY(d);
    m_messages->clear();
    // A name taken asks for another one: that question is answered with
    // 取消 and kept, so a refusal that does not come shows as a failure.
    QStringList askedForAnotherName;
    // Every 30 ms any visible input dialog has its label recorded and is rejected, which is
    // answering 取消. None may appear.
    QTimer inputAnswerer;
    connect(&inputAnswerer, &QTimer::timeout, this, [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *input = qobject_cast<QInputDialog *>(top); input && input->isVisible()) {
                askedForAnotherName << input->labelText();
                input->reject();
            }
    });
    inputAnswerer.start(30);
    bool done = true;
    const bool pipe = target.startsWith(QLatin1String("pipe"));
    // Each operation must return within 20 seconds, so a call that blocks fails its row instead of
    // stalling the run.
    QVERIFY(testing::returnsWithin(20000, [&] {
        if (operation == QLatin1String("backup"))
            done = d->backupTo(path);
        else if (operation == QLatin1String("move"))
            done = d->moveToFolder(folder);
        else
            done = d->renameTo(name);
    }, pipe ? path : folder + QStringLiteral("/never-a-pipe")));
    // Every row is refused: no backup, move or new name is made.
    QVERIFY(!done);
    QCOMPARE(testing::standingAt(path), before);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), entriesBefore);
    // The refusal names the path in native form and the kind of thing found there.
    const QString refusal = QDir::toNativeSeparators(path) + QStringLiteral(" 不是普通文件，而是")
        + testing::irregularKindWord(target) + QStringLiteral("，不能读写。");
    // Exactly one message: the taken-name message for the file kinds, the refusal for the others.
    QCOMPARE(m_messages->texts, QStringList{taken.isEmpty() ? refusal : taken});
    QCOMPARE(askedForAnotherName, QStringList());
    QCOMPARE(Parameter(kDatabasePathEntry), book);
    QCOMPARE(d->T->text(), book);
    // The book and its one record stay where they were, in the settings and in the window.
    QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM 收支列表")), 1);
    d->close();
}

// Every change of book is in Parameter.dat the moment it is made: a run that
// ends without closing (a crash, a power cut) starts next time on the book
// where it now is.
void TestFinancePages::bookChangesReachSettingsAtOnce_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("move") << "move";
    QTest::newRow("rename") << "rename";
    QTest::newRow("recent book") << "recent";
    QTest::newRow("another file") << "open";
}

void TestFinancePages::bookChangesReachSettingsAtOnce()
{
    QFETCH(QString, change);
    MF &w = *m_window;
    add(QStringLiteral("现金"), QStringLiteral("工资"), 12300, QDate(2024, 3, 2));
    const QString other = m_home->file(QStringLiteral("另一本.dat"));
    // An empty second book that the recent and open rows switch to.
    QVERIFY(CreateFinanceDatabase(other, nullptr));
    w.List_ItemClick(2, 4);
    auto *d = w.findChild<DatabaseDialog *>();
    QVERIFY(d);
    QString now;
    if (change == QLatin1String("move")) {
        const QString folder = m_home->path() + QStringLiteral("/移到这里");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(d->moveToFolder(folder));
        // A move keeps the book's file name, which is 收支记录.dat in this home.
        now = folder + QStringLiteral("/收支记录.dat");
    } else if (change == QLatin1String("rename")) {
        QVERIFY(d->renameTo(QStringLiteral("家庭账本.dat")));
        now = m_home->file(QStringLiteral("家庭账本.dat"));
    } else if (change == QLatin1String("recent")) {
        d->chooseRecent(other);
        now = other;
    } else {
        d->openOther(other);
        now = other;
    }
    QCOMPARE(Parameter(kDatabasePathEntry), now);
    // Read from the disk while every window is still open.
    QFile f(ParameterFilePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file on disk is decoded as GB18030 and parsed into kParameterCount entries. The book's
    // entry must already name the new place.
    const QStringList stored = ParseParameterText(QStringDecoder("GB18030").decode(f.readAll()), kParameterCount);
    QCOMPARE(stored.value(kDatabasePathEntry), now);
    // The next start, as after a crash: the book is where it now is.
    platform::sql::closeAllConnections();
    // All connections are closed and the settings reloaded, as a new start would do after a crash.
    m_messages->clear();
    LoadParameterFile();
    QCOMPARE(Parameter(kDatabasePathEntry), now);
    QVERIFY(EnsureFinanceDatabase());
    QVERIFY(m_messages->texts.isEmpty());
    const qint64 records = sql(QStringLiteral("SELECT COUNT(*) FROM 收支列表"));
    // A moved or renamed book still holds its one record. The recent and open rows switched to the
    // empty second book.
    QCOMPARE(records, change == QLatin1String("move") || change == QLatin1String("rename") ? 1 : 0);
}

void TestFinancePages::calculator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reciprocal");
    QTest::addColumn<QString>("result");
    // A sum's reciprocal wraps it in brackets, and a plain number takes 1/ directly.
    QTest::newRow("sum") << "5+3" << "1/(5+3)" << "8";
    QTest::newRow("number") << "8" << "1/8" << "8";
    // A percent sign just before a closing bracket is refused with this message, not evaluated.
    QTest::newRow("percent before bracket") << "(50%)" << "1/((50%))" << "错误：百分号语法错！";
}

void TestFinancePages::calculator()
{
    QFETCH(QString, text);
    QFETCH(QString, reciprocal);
    QFETCH(QString, result);
    QCOMPARE(ReciprocalText(text), reciprocal);
    QCOMPARE(EvaluateCalculatorText(text), result);
    CalculatorWindow c;
    c.TXT->setText(QStringLiteral("5+3"));
    // Selection starting at 2 with length 1 covers the "3" of "5+3".
    c.TXT->setSelection(2, 1);
    // The operator puts 1/ before the selected text, giving 5+1/3.
    c.Op_Click(6);
    QCOMPARE(c.TXT->text(), QStringLiteral("5+1/3"));
    c.TXT->setText(QStringLiteral("12+3"));
    // With the cursor after "1", the function removes the final character, not the one at the
    // cursor, and the cursor stays at 1.
    c.TXT->setCursorPosition(1);
    c.Fun_Click(1);
    QCOMPARE(c.TXT->text(), QStringLiteral("12+"));
    QCOMPARE(c.TXT->cursorPosition(), 1);
}

void TestFinancePages::salaryTax_data()
{
    QTest::addColumn<QString>("income");
    QTest::addColumn<QString>("tax");
    // The rows agree with a 2000 threshold and bands of 500, 1500, 3000, 15000 and then 20000
    // taxed at 5%, 10%, 15% and so on. For 7000: 25 + 150 + 450 = 625.
    QTest::newRow("2000") << "2000" << "0";
    QTest::newRow("2500") << "2500" << "25";
    QTest::newRow("3000") << "3000" << "75";
    QTest::newRow("4000") << "4000" << "175";
    QTest::newRow("7000") << "7000" << "625";
    QTest::newRow("22000") << "22000" << "3625";
    QTest::newRow("102000") << "102000" << "29625";
    QTest::newRow("112000") << "112000" << "34125";
    // 3000.55 over the threshold: 25 + 150 + 1000.55 × 15% = 325.0825, written with two decimals
    // as 325.08.
    QTest::newRow("5000.55") << "5000.55" << "325.08";
    // A negative income owes nothing rather than a negative tax.
    QTest::newRow("negative") << "-100" << "0";
}

void TestFinancePages::salaryTax()
{
    QFETCH(QString, income);
    QFETCH(QString, tax);
    QCOMPARE(SalaryTaxText(income), tax);
}

void TestFinancePages::versionCheck_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<QByteArray>("encoding");     // of the page's bytes
    QTest::addColumn<QByteArray>("contentType");  // the header as sent
    const QByteArray utf8 = "text/html; charset=utf-8";
    // The page announces V1.60 against the owner's 1.55; the row with 1.55 on the page asks
    // nothing.
    const QString newer = QStringLiteral("<p>软件版本：V1.60</p><p>软件售价：免费</p>");
    QTest::newRow("newer") << newer << 200 << true << QByteArray("UTF-8") << utf8;
    QTest::newRow("same") << "<p>软件版本：1.55</p><p>软件售价：免费</p>" << 200 << false << QByteArray("UTF-8") << utf8;
    QTest::newRow("no markers") << "<p>hello</p>" << 200 << false << QByteArray("UTF-8") << utf8;
    // The offline row serves nothing and points the check at port 1 on the loopback address, where
    // nothing listens.
    QTest::newRow("offline") << "" << 200 << false << QByteArray("UTF-8") << utf8;
    // An error page is no answer; a page nested past any real one is not read.
    QTest::newRow("newer, as 404") << newer << 404 << false << QByteArray("UTF-8") << utf8;
    // 20,000 nested divs before the version text: such a page is not read, so no question comes.
    QTest::newRow("newer, nested 20,000 deep") << QStringLiteral("<div>").repeated(20000) + newer << 200 << false
                                               << QByteArray("UTF-8") << utf8;
    // Pages that name their code page in a <meta> alone.
    const auto declaring = [](const QString &charset, const QString &body) {
        return QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=%1\">"
                              "<title>product</title></head><body>%2</body></html>").arg(charset, body);
    };
    // The header names no charset, so only the page's meta tag tells which code page its bytes
    // use.
    QTest::newRow("GB2312 page, charset in a meta")
        << declaring(QStringLiteral("gb2312"), newer) << 200 << true << QByteArray("GB18030") << QByteArray("text/html");
    QTest::newRow("GBK page, charset in a meta")
        << declaring(QStringLiteral("GBK"), QStringLiteral("<p>喆软件版本：V1.60</p><p>软件售价：免费</p>")) << 200 << true
        << QByteArray("GBK") << QByteArray("text/html");
    // Big5 has no simplified 软 and 价: the page writes them as references.
    QTest::newRow("Big5 page, charset in a meta")
        << declaring(QStringLiteral("big5"), QStringLiteral("<p>&#36719;件版本：V1.60</p><p>&#36719;件售&#20215;：免費</p>"))
        << 200 << true << QByteArray("Big5") << QByteArray("text/html");
}

void TestFinancePages::versionCheck()
{
    QFETCH(QString, page);
    QFETCH(int, status);
    QFETCH(bool, asks);
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, contentType);
    // The main window's own once-per-run check stays out of the count.
    if (auto *timer = m_window->findChild<QTimer *>(QStringLiteral("TestNewEdition")))
        timer->stop();
    // The owner's title carries the running version that the page's version is compared with.
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("MosvelFinance1.55"));
    testing::LoopbackHttpServer server;
    QVERIFY(server.listen());
    if (!page.isEmpty())
        server.serve(QStringLiteral("/product"), QStringEncoder(encoding.constData()).encode(page), contentType, status);
    // An empty page row uses the unreachable address, so no request reaches the server.
    const QString base = page.isEmpty() ? QStringLiteral("http://127.0.0.1:1/product?ID=") : server.base() + QStringLiteral("/product?ID=");
    platform::setSuiteSetting(QStringLiteral("Finance/VersionPage"), base);
    // The answer 否 waits for the upgrade question, so the check does not block.
    m_messages->answers << mosvel::MsgResult::No;
    VersionCheck check;
    QSignalSpy done(&check, &VersionCheck::finished);
    check.CheckNewVersion(&owner, 16);
    // finished may have fired already during the call; otherwise wait up to 10 seconds.
    QVERIFY(done.count() == 1 || done.wait(10000));
    QCOMPARE(m_messages->texts.size(), asks ? 1 : 0);
    if (asks)
        QVERIFY(m_messages->texts.first().startsWith(QStringLiteral("本软件已升级，最新版本号为：1.60")));
    // Once per run.
    check.CheckNewVersion(&owner, 16);
    // The second call fetches nothing: one hit in all, or none when offline.
    QCOMPARE(server.hits(QStringLiteral("/product")), page.isEmpty() ? 0 : 1);
}

void TestFinancePages::versionCheckEndlessPage()
{
    if (auto *timer = m_window->findChild<QTimer *>(QStringLiteral("TestNewEdition")))
        timer->stop();
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("MosvelFinance1.55"));
    testing::LoopbackHttpServer server;
    QVERIFY(server.listen());
    // A page that starts like a version page and never ends.
    server.serveEndless(QStringLiteral("/product"),
                        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>");
    // The version setting points the check at the endless page.
    platform::setSuiteSetting(QStringLiteral("Finance/VersionPage"), server.base() + QStringLiteral("/product?ID="));
    // What the client took in from the connection, as its reply counts it
    // when it ends, and how it ended.
    qint64 taken = -1;
    // Set by the reply's own signals, which are connected right after the request starts.
    QNetworkReply::NetworkError ending = QNetworkReply::NoError;
    VersionCheck check;
    QSignalSpy done(&check, &VersionCheck::finished);
    check.CheckNewVersion(&owner, 16);
    // The reply is a child of the check, present as soon as CheckNewVersion returns.
    auto *reply = check.findChild<QNetworkReply *>();
    QVERIFY(reply);
    // The reply is the context, so both lambdas are dropped with it.
    connect(reply, &QNetworkReply::downloadProgress, reply, [&taken](qint64 received, qint64) { taken = received; });
    connect(reply, &QNetworkReply::finished, reply, [&ending, reply] { ending = reply->error(); });
    // The check gives up at the size cap, closes the connection and asks nothing.
    QVERIFY(done.count() == 1 || done.wait(30000));
    // The cut is the client's own: it ended the transfer itself, having taken
    // no more than the cap and the little its reply holds ahead of the
    // reading. What the server wrote meanwhile into the connection depends
    // only on how fast the system moved it.
    QCOMPARE(ending, QNetworkReply::OperationCanceledError);
    // The client takes in more than the cap but no more than the cap plus four read buffers before
    // ending the transfer.
    QVERIFY2(taken > platform::kPageSizeCap && taken <= platform::kPageSizeCap + 4 * platform::kReplyReadBuffer,
             qPrintable(QString::number(taken)));
    // A cut-off page yields no version, so the text stays 0.
    QCOMPARE(check.NewVersionText(), QStringLiteral("0"));
    // The server sees its endless connection closed within 10 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(server.endlessOpen, 0, 10000);
    QCOMPARE(m_messages->texts.size(), 0);
}

void TestFinancePages::versionTimerStopsOnceChecked_data()
{
    QTest::addColumn<bool>("pageSet");
    QTest::newRow("no product page set") << false;
    QTest::newRow("product page read") << true;
}

// The window's 500 ms timer is there for the one check of a run: once it is
// done the program has nothing to wake up for.
void TestFinancePages::versionTimerStopsOnceChecked()
{
    QFETCH(bool, pageSet);
    if (auto *own = m_window->findChild<QTimer *>(QStringLiteral("TestNewEdition")))
        own->stop(); // the fixture's window stays out of the count
    testing::LoopbackHttpServer server;
    QVERIFY(server.listen());
    server.serve(QStringLiteral("/product"), QStringLiteral("<p>软件版本：1.55</p><p>软件售价：免费</p>").toUtf8());
    // An empty setting leaves the check with no page to fetch.
    platform::setSuiteSetting(QStringLiteral("Finance/VersionPage"),
                              pageSet ? server.base() + QStringLiteral("/product?ID=") : QString());
    // A second window with its own timer, separate from the fixture's.
    auto w = std::make_unique<MF>();
    w->Form_Load();
    w->show();
    auto *timer = w->findChild<QTimer *>(QStringLiteral("TestNewEdition"));
    // Right after show the check's timer is running.
    QVERIFY(timer && timer->isActive());
    // It must stop within 10 seconds whether or not a page was set.
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 10000);
    QCOMPARE(server.hits(QStringLiteral("/product")), pageSet ? 1 : 0);
    // A page read gives 1.55, equal to the running version, so nothing is asked. With no page the
    // text stays 0.
    QCOMPARE(w->versionCheck->NewVersionText(), pageSet ? QStringLiteral("1.55") : QStringLiteral("0"));
    QVERIFY(m_messages->texts.isEmpty());
}

// QTEST_MAIN builds the application object and runs every slot of the class, each _data row as its
// own run.
QTEST_MAIN(TestFinancePages)
#include "tst_finance_pages.moc"
