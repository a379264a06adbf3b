// The look-up window against fixture pages served on 127.0.0.1: every
// look-up fills its grid or boxes, the cache spares requests, a fresh
// download replaces the kept row, and a page that does not arrive shows
// nothing and keeps nothing.
#include "lookup/lookupdb.h"
#include "lookup/lookupwindow.h"
#include "lookup/traindetails.h"

#include "common/grid.h"
#include "common/progress.h"
#include "common/settings.h"
#include "platform/registry.h"
#include "platform/sqldb.h"
#include "testing/loopserver.h"
#include "testing/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QtTest>

using namespace mosvel;
using namespace mosvel::lookup;

namespace {

QByteArray html(const QString &body, const char *charset = "utf-8")
{
    // The meta tag names the charset the bytes are encoded in below.
    const QString page = QStringLiteral("<html><head><meta charset=\"%1\"><title>t</title></head><body>%2</body></html>")
                             .arg(QString::fromLatin1(charset), body);
    // Only "gbk" gets its own encoder; any other charset name still produces UTF-8 bytes.
    if (QByteArray(charset) == "gbk") {
        QStringEncoder enc("GBK");
        return enc.encode(page);
    }
    return page.toUtf8();
}

// The three forms the train look-ups fill and submit; each look-up finds its form by its input ids
// and sends it to that form's action.
const QString kTrainForms = QStringLiteral(
    "<form name=bystation action=\"/train/station.asp\"><input id=stationname name=stationname></form>"
    "<form name=bytrain action=\"/train/train.asp\"><input id=trainname name=trainname></form>"
    "<form name=byroute action=\"/train/route.asp\"><input id=from name=from><input id=to name=to></form>");

QString stationPage(const QString &train)
{
    // The first body row is a header row, so the train's row comes out as the grid's first result.
    // The train number fills both the link and its text, so serving another number gives a page
    // whose rows differ.
    return QStringLiteral(
               "<table><thead><tr><th onclick=\"sortColumn(event)\">车次</th></tr></thead><tbody>"
               "<tr><td>表头</td></tr>"
               "<tr><td><a href=\"/train/%1.htm\">%1</a></td><td>特快</td><td>北京西</td><td>08:00</td>"
               "<td>石家庄</td><td>10:00</td><td>10:05</td><td>长沙</td><td>20:00</td></tr>"
               "</tbody></table><p>我们留言</p>")
        .arg(train);
}

// A single link text carries number, both ends and type; the two labelled cells carry the time and
// the distance, and the expected row in trainLookups_data shows how each is split.
const QString kTrainNumberPage = QStringLiteral(
    "<a>首页</a><table><tr><td><a href=\"T1.htm\">T1次 北京西 - 长沙 空调特快</a></td><td>x</td>"
    "<td>全程耗时：13小时</td><td>全程距离：1587 公里</td></tr></table><a>按车站名称查询</a>");

const QString kRoutePage = QStringLiteral(
    "<table><thead><tr><td>车次</td></tr></thead>"
    "<tr class=r><td><a href=\"G1.htm\">G1</a></td><td>北京南</td><td>上海虹桥</td><td>高速</td><td>北京南</td>"
    "<td>09:00</td><td>上海虹桥</td><td>13:48</td><td>4:48</td><td>1318</td></tr></table>");

// A navigation table comes before the heading, so the cut has to skip it. Then come a summary
// table of three cells and a stops table whose first row is its header.
const QString kDetailsPage = QStringLiteral(
    "<a>列车时刻首页</a><table><tr><td>导航</td></tr></table><h1>T1次列车时刻表</h1>"
    "<table><tbody><tr><td>北京西</td><td>长沙</td><td>空调特快</td></tr></tbody></table>"
    "<table><tbody><tr><td>站次</td></tr><tr><td>1</td><td>北京西</td><td>--</td><td>08:00</td><td>0</td><td>0</td></tr>"
    "<tr><td>2</td><td>长沙</td><td>20:00</td><td>--</td><td>13</td><td>1587</td></tr></tbody></table>");

// Button1 submits the timetable to the form's action; btnSearch carries its own formaction, so
// fares go to another page.
const QString kFlightForm = QStringLiteral(
    "<form action=\"/flights/time.aspx\"><input id=DEPART_CITY_input name=dep><input id=DEST_CITY_input name=dst>"
    "<input id=FLY_DATE name=date><input type=submit id=Button1 value=查询航班时刻表>"
    "<input type=submit id=btnSearch formaction=\"/flights/price.aspx\" value=查询机票价格></form>");

// A second table holding only a booking button follows the flight table; the expected row in
// flights_data shows how the number images are read.
const QString kTimetable = QStringLiteral(
    "<table><tr><th>有效期</th></tr><tbody><tr><td>1</td><td>国航<br>CA1501</td><td>08:00<br>10:10</td>"
    "<td>首都机场<br>虹桥机场</td><td>738</td><td>0</td><td><img src=\"num_1.gif\"><img src=\"num_grey2.gif\">"
    "<img src=\"num_3.gif\"></td><td>2026-03-27</td><td><input type=button value=\"预  订\"></td></tr></tbody></table>"
    "<table><tbody><tr><td><input type=button value=\"预  订\"></td></tr></tbody></table>");

// Fare rows sit in a TBODY with a class. Cells that hold two values split at the BR, and the price
// cell's currency sign is dropped in the expected row.
const QString kFares = QStringLiteral(
    "<table><tr><th>价格</th></tr><tbody class=f><tr><td>¥1230</td><td>08:00<br>10:10</td><td>首都<br>虹桥</td>"
    "<td>-</td><td>国航<br>CA1501</td><td>738</td><td>50</td><td>-</td><td>Y<br>经济舱</td></tr></tbody></table>");

const QString kPlates = QStringLiteral(
    "<p>全国各地车牌查询表</p><table><tbody><tr><th>北京</th><th>天津</th></tr>"
    "<tr><th>京A</th><td>市区</td><th>津A</th><td>市区</td></tr></tbody></table><p>备案号</p>");

const QString kViolations = QStringLiteral(
    "<p>全国车辆交通违章查询表</p><table><tbody><tr><td>北京违章查询</td><td>上海违章查询</td><td>天津违章查询</td></tr>"
    "<tr><td><a href=\"http://bj.example/q?a=1&amp;b=2\">北京</a></td><td>上海</td><td>天津</td></tr></tbody></table>");

// Only the last two forms answer: the Chinese-to-English form sends its field named text, the
// English-to-Chinese form sends q.
const QString kTranslateForms = QStringLiteral(
    "<p>选择八</p><form><input name=a0></form><form><input name=b0></form>"
    "<form action=\"/tran_zh.asp\"><input name=c0><input name=text><input name=c2><input name=c3>"
    "<input type=submit></form>"
    "<form action=\"/tran_en.asp\"><input name=q><input name=d1><input name=d2><input name=d3><input name=d4>"
    "<input name=d5><input type=submit></form>");

// The texts a table row of the grid shows: the view's own cells (the fixed
// rows live elsewhere), each with room on screen inside the viewport.
QStringList shownRowTexts(RecordGrid *g, int viewRow)
{
    // Only cells that are visible and whose centre falls inside the viewport count, so the list
    // matches what a user sees, not what the model holds.
    QStringList texts;
    for (int c = 0; c < g->model()->columnCount(); ++c) {
        const QModelIndex i = g->model()->index(viewRow, c);
        const QRect cell = g->visualRect(i);
        if (!i.isValid() || g->isColumnHidden(c) || cell.width() <= 0 || cell.height() <= 0
            || !g->viewport()->rect().contains(cell.center()))
            continue;
        texts << i.data(Qt::DisplayRole).toString();
    }
    return texts;
}

QStringList gridRow(RecordGrid *g, int row)
{
    QStringList cells;
    // Every column is read through TextMatrix, hidden ones included, so column 0's address is part
    // of the row.
    for (int c = 0; c < g->Cols(); ++c)
        cells << g->TextMatrix(row, c);
    return cells;
}

int cachedRows()
{
    // The look-up cache table; each kept page is one row.
    return RunSql(QStringLiteral("SELECT count(*) FROM 查询结果")).value(0, 0).toInt();
}

// Kept texts holding characters that could not be decoded.
int cachedRowsWithReplacementCharacters()
{
    // The replacement character is bound as a parameter, and instr finds it anywhere in the kept
    // text.
    return RunSql(QStringLiteral("SELECT count(*) FROM 查询结果 WHERE instr(Res, ?) > 0"), {QString(QChar::ReplacementCharacter)})
        .value(0, 0)
        .toInt();
}

// A picture's bytes: the PNG signature, then 8 KB that are no text.
QByteArray pictureBytes()
{
    // The length is given explicitly so all eight signature bytes are taken, followed by 8192
    // bytes from a fixed formula, so every call gives the same bytes.
    QByteArray b("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; i < 8192; ++i)
        b.append(char((i * 131 + 7) % 256));
    return b;
}

// Shows the window on the unit page holding the box and types the text
// into the emptied box key by key, as a user does.
bool typeIntoUnitBox(LookupWindow *w, QLineEdit *box, const QString &text)
{
    // The window has to be exposed so font metrics and cursor rectangles come from a real layout.
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        return false;
    w->tabs()->setCurrentIndex(5); // 单位换算
    // Picks the unit sub-page whose widget holds the box, so the box is on screen when typed into.
    for (int i = 0; i < w->unitTabs()->count(); ++i) {
        if (w->unitTabs()->widget(i)->isAncestorOf(box))
            w->unitTabs()->setCurrentIndex(i);
    }
    box->setFocus();
    box->clear();
    // Typed one key at a time, so the box's own handling runs after each key as it would for a
    // user.
    QTest::keyClicks(box, text);
    return true;
}

} // namespace

// Each test gets a new home, message recorder, fixture server and window in init(); the window is
// not loaded unless a test calls Form_Load itself.
class TstLookupWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstStart();
    void trainLookups_data();
    void trainLookups();
    void reDownloadRefreshesTheKeptRow();
    void stoppedServerKeepsNothing();
    void redirectNotFollowedKeepsNothing_data();
    void redirectNotFollowedKeepsNothing();
    void replyThatIsNoPage_data();
    void replyThatIsNoPage();
    void pageWithoutItsPartIsNoAnswer_data();
    void pageWithoutItsPartIsNoAnswer();
    void pageInAnotherCharsetIsKeptReadable();
    void closingTheProgressWindowStopsAWait();
    void trainDetails();
    void trainDetailsPageWithoutItsPartShowsNothing();
    void flights_data();
    void flights();
    void vehicles();
    void translation_data();
    void translation();
    void currencyAndCodes();
    void carriers();
    void unitBoxesShowTheFirstDigit_data();
    void unitBoxesShowTheFirstDigit();
    void temperatureBoxKeepsWhatIsTyped_data();
    void temperatureBoxKeepsWhatIsTyped();
    void inputsKeptAcrossRestarts();
    void storedPlacement_data();
    void storedPlacement();
    void lastTrainLookupRunsAgainAtStart();
    void formSentInThePagesCharset();

private:
    void serveAll();
    std::unique_ptr<testing::TempHome> m_home;
    std::unique_ptr<testing::MessageRecorder> m_messages;
    std::unique_ptr<testing::LoopbackHttpServer> m_server;
    // Destroyed first in cleanup, before the server and the database connections it may use.
    std::unique_ptr<LookupWindow> m_window;
};

void TstLookupWindow::unitBoxesShowTheFirstDigit_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("typedInto");
    QTest::addColumn<QString>("typed");
    // Inputs whose values in some boxes of the group are longer than the
    // box even at ten digits.
    QTest::newRow("acre-feet") << "UV" << 33 << "9E20";
    QTest::newRow("minims") << "UV" << 23 << "7";
    QTest::newRow("imperial barrels") << "UV" << 8 << "-9E20";
}

// Values longer than their box are shown from the start: the first digit is
// at the box's left edge and the text runs on beyond the right one.
void TstLookupWindow::unitBoxesShowTheFirstDigit()
{
    QFETCH(QString, group);
    QFETCH(int, typedInto);
    QFETCH(QString, typed);
    QLineEdit *typedBox = m_window->unitBox(group, typedInto);
    QVERIFY(typeIntoUnitBox(m_window.get(), typedBox, typed));
    int longValues = 0;
    // The loop ends when unitBox returns null, so it walks every box of the group whatever their
    // count.
    for (int i = 0; QLineEdit *e = m_window->unitBox(group, i); ++i) {
        if (e == typedBox)
            continue;
        // Eight pixels are left for the frame and margins; a text wider than the rest counts as
        // long.
        const int room = e->contentsRect().width() - 8;
        if (e->fontMetrics().horizontalAdvance(e->text()) <= room)
            continue;
        ++longValues;
        // A cursor rectangle starting under 8 pixels from the left means the view is scrolled to
        // the text's start, not its end.
        QVERIFY2(e->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() < 8, qPrintable(e->objectName() + QLatin1Char(' ') + e->text()));
    }
    // At least one long value is required, or the row would check nothing.
    QVERIFY(longValues > 0);
    const QString shots = qEnvironmentVariable("MOSVEL_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        m_window->grab().save(
            QDir(shots).filePath(QStringLiteral("lookup-units-%1.png").arg(QTest::currentDataTag())));
}

void TstLookupWindow::serveAll()
{
    m_server->serve("/train/", html(kTrainForms));
    m_server->serve("/train/station.asp", html(stationPage("T1")));
    m_server->serve("/train/train.asp", html(kTrainNumberPage));
    m_server->serve("/train/route.asp", html(kRoutePage));
    m_server->serve("/train/T1.htm", html(kDetailsPage));
    m_server->serve("/flights/Default.aspx", html(kFlightForm));
    m_server->serve("/flights/time.aspx", html(kTimetable));
    m_server->serve("/flights/price.aspx", html(kFares));
    m_server->serve("/carlist.htm", html(kPlates));
    m_server->serve("/weizhang.htm", html(kViolations));
    m_server->serve("/tran.htm", html(kTranslateForms));
    m_server->serve("/tran_en.asp", html(QStringLiteral(
        "<p>将英语译成中文</p><div>你好，世界</div><a class=gt-ft-text>Google</a>")));
    m_server->serve("/tran_zh.asp", html(QStringLiteral("<div id=fyContent>Hello, world</div>")));
    m_server->serve("/hl.asp", html(QStringLiteral(
        "<p>走势图</p><p>汇率兑换结果</p><table><tr><td>100美元</td><td>683.52</td></tr></table>")));
    // Both input-code pages are GBK bytes under a content type with no charset, so only the page's
    // own meta names the encoding.
    m_server->serve("/wb/wb.asp", html(QStringLiteral(
        "<form name=form1 action=\"/wb/result.asp\"><input id=querykey name=querykey>"
        "<input type=submit name=Submit value=开始查询></form>"), "gbk"), "text/html");
    m_server->serve("/wb/result.asp", html(QStringLiteral(
        "<table><tr><td>汉语拼音</td><td>中</td><td>zhong</td><td>khk</td></tr></table>"), "gbk"), "text/html");
}

void TstLookupWindow::init()
{
    // A new temporary home per test, so neither settings nor kept results leak between tests.
    m_home = std::make_unique<testing::TempHome>();
    m_messages = std::make_unique<testing::MessageRecorder>();
    m_server = std::make_unique<testing::LoopbackHttpServer>();
    QVERIFY(m_server->listen());
    serveAll();
    // Every look-up site setting names this test's server, so every request lands on it.
    for (const char *key : {"TrainSite", "FlightSite", "CurrencySite", "InputCodeSite", "VehicleSite", "TranslateSite"})
        platform::setSuiteSetting(QStringLiteral("Lookup/") + QLatin1String(key), m_server->base());
    // The look-up database has to be open before the window is made.
    QVERIFY(OpenLookupDatabase());
    m_window = std::make_unique<LookupWindow>();
}

void TstLookupWindow::cleanup()
{
    m_window.reset();
    m_server.reset();
    platform::sql::closeAllConnections();
    // Every test must end without any recorded message text.
    QCOMPARE(m_messages->texts, QStringList());
    m_messages.reset();
    // The current database is set back to the shared one before the home that holds it is removed.
    SetCurrentDb(SharedDb());
    m_home.reset();
}

void TstLookupWindow::firstStart()
{
    // Form_Load on a fresh home shows the defaults: the first tab, an amount of 100, and US
    // dollars to renminbi.
    m_window->Form_Load();
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Mosvelzev"));
    QCOMPARE(m_window->tabs()->count(), 7);
    QCOMPARE(m_window->tabs()->currentIndex(), 0);
    QCOMPARE(m_window->unitTabs()->count(), 6);
    QCOMPARE(m_window->text(8)->text(), QStringLiteral("100"));
    QCOMPARE(m_window->combo(0)->currentText(), QStringLiteral("美元USDollar.USD"));
    QCOMPARE(m_window->combo(1)->currentText(), QStringLiteral("人民币ChineseYuanRenminbi.CNY"));
    QCOMPARE(m_window->combo(0)->count(), 159);
    QCOMPARE(m_window->date()->date(), QDate::currentDate());
    // Two fixed title rows; fewer than two data-and-title rows means no look-up ran at load.
    QVERIFY(m_window->grid(0)->Rows() < 2); // no train look-up ran
    QCOMPARE(m_server->requests.size(), 0);
}

void TstLookupWindow::trainLookups_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("firstRow");
    const QString train = QStringLiteral("/train/");
    // The key is what the look-up is kept under: the station with its blanks and quote taken out,
    // the train number, or from and to joined by "|".
    QTest::newRow("by station") << 0 << "/train/station.asp" << kClsStation << "北京西"
                                << QStringList{"/train/T1.htm", "1", "T1", "特快", "北京西", "08:00", "石家庄",
                                               "10:00", "10:05", "长沙", "20:00"};
    QTest::newRow("by number") << 1 << "/train/train.asp" << kClsTrain << "T1"
                               << QStringList{"/train/T1.htm", "1", "T1", "北京西", "长沙", "空调特快", "13小时",
                                              "1587"};
    QTest::newRow("by route") << 2 << "/train/route.asp" << kClsTrain << "北京南|上海虹桥"
                              << QStringList{"/train/G1.htm", "1", "G1", "北京南", "上海虹桥", "高速", "北京南",
                                             "09:00", "上海虹桥", "13:48", "4:48", "1318"};
}

void TstLookupWindow::trainLookups()
{
    QFETCH(int, button);
    QFETCH(QString, path);
    QFETCH(QString, cls);
    QFETCH(QString, key);
    QFETCH(QStringList, firstRow);
    // Blanks and a quote in the station box: the kept key "北京西" shows they are taken out of what
    // is sent, while the box itself keeps them.
    m_window->text(0)->setText(QStringLiteral(" 北'京西 "));
    m_window->text(1)->setText(QStringLiteral("T1"));
    m_window->text(2)->setText(QStringLiteral("北京南"));
    m_window->text(3)->setText(QStringLiteral("上海虹桥"));
    m_window->Com_Click(button);
    RecordGrid *g = m_window->grid(0);
    // Two fixed title rows plus the one train of the fixture.
    QCOMPARE(g->Rows(), 3);
    // The fixture link is relative, so the expected address is built on the server's base.
    firstRow[0] = m_server->base() + firstRow.at(0);
    QCOMPARE(gridRow(g, 2), firstRow);
    QCOMPARE(m_server->hits(path), 1);
    QVERIFY(!LoadCachedResult(cls, key).isEmpty());
    // The last train look-up's button number is saved, so a restart can run it again.
    QCOMPARE(SettingValue(QStringLiteral("Mosvelzev：最近的列车查询")), QString::number(button));
    // The route look-up reads two boxes and bolds the first of them, box 2.
    QCOMPARE(m_window->text(button == 2 ? 2 : button)->font().bold(), true);
    QCOMPARE(m_window->text(0)->text(), QStringLiteral(" 北'京西 ")); // the box keeps what was typed

    // The same query again reads the kept text: no request.
    const int before = m_server->requests.size();
    m_window->Com_Click(button);
    QCOMPARE(m_server->requests.size(), before);
    QCOMPARE(gridRow(m_window->grid(0), 2), firstRow);
    // Reading from the cache leaves the status line empty.
    QCOMPARE(m_window->statusText(), QString());
}

void TstLookupWindow::reDownloadRefreshesTheKeptRow()
{
    m_window->text(0)->setText(QStringLiteral("北京西"));
    m_window->Com_Click(0);
    QCOMPARE(m_window->grid(0)->TextMatrix(2, 2), QStringLiteral("T1"));
    // The server now answers with Z9, but the unchecked re-download box keeps the kept T1 page in
    // use.
    m_server->serve("/train/station.asp", html(stationPage("Z9")));
    m_window->Com_Click(0);
    QCOMPARE(m_window->grid(0)->TextMatrix(2, 2), QStringLiteral("T1")); // from the cache
    m_window->reDownload(0)->setChecked(true);
    m_window->Com_Click(0);
    QCOMPARE(m_window->grid(0)->TextMatrix(2, 2), QStringLiteral("Z9"));
    // The fresh page replaces the kept row under the same key rather than adding a second one.
    QCOMPARE(cachedRows(), 1);
    QVERIFY(LoadCachedResult(kClsStation, QStringLiteral("北京西")).contains(QStringLiteral("Z9")));
}

void TstLookupWindow::stoppedServerKeepsNothing()
{
    m_window->text(0)->setText(QStringLiteral("北京西"));
    m_window->Com_Click(0);
    QCOMPARE(m_window->grid(0)->Rows(), 3);
    // The server object is destroyed, so the next request finds no listener.
    m_server.reset(); // the site is gone
    m_window->text(0)->setText(QStringLiteral("上海"));
    m_window->Com_Click(0);
    // The grid is emptied to its two title rows rather than left showing the earlier station's
    // trains.
    QCOMPARE(m_window->grid(0)->Rows(), 2); // titles only, no stale rows
    QCOMPARE(LoadCachedResult(kClsStation, QStringLiteral("上海")), QString());
    QCOMPARE(cachedRows(), 1);
    QVERIFY(!m_window->statusText().isEmpty());
    QVERIFY(!m_window->lookups().busy());
    // A web look-up without a cache leaves its result empty as well.
    m_window->text(10)->setText(QStringLiteral("中"));
    m_window->Com_Click(8);
    QCOMPARE(m_window->text(11)->text(), QString());
    m_window->Cmb_Click(0);
    QCOMPARE(m_window->text(9)->text(), QString());
}

void TstLookupWindow::redirectNotFollowedKeepsNothing_data()
{
    QTest::addColumn<QByteArray>("location");
    // A redirect to a local file is not followed.
    QTest::newRow("to a file") << QByteArray("file:///etc/passwd");
    // A redirect to the same page is not followed either.
    QTest::newRow("to itself") << QByteArray("/train/station.asp");
}

// A redirect the page loader does not follow brings no page: the look-up
// says the page was not opened and keeps nothing.
void TstLookupWindow::redirectNotFollowedKeepsNothing()
{
    QFETCH(QByteArray, location);
    // A bare 302 with no body; the page loader is given nothing to read.
    m_server->serveRaw("/train/station.asp", "HTTP/1.1 302 Found\r\nLocation: " + location
                                                 + "\r\nContent-Type: text/html\r\nContent-Length: 0\r\n\r\n");
    m_window->text(0)->setText(QStringLiteral("北京西"));
    m_window->Com_Click(0);
    QCOMPARE(m_window->statusText(), QStringLiteral("网页没有打开，请检查网络连接或网址设置。"));
    QCOMPARE(m_window->grid(0)->Rows(), 2);
    QCOMPARE(cachedRows(), 0);
}

void TstLookupWindow::replyThatIsNoPage_data()
{
    QTest::addColumn<int>("button");       // the look-up's button
    QTest::addColumn<QString>("path");     // the page the reply stands in for
    QTest::addColumn<int>("gridIndex");
    QTest::addColumn<int>("rows");         // grid rows afterwards, titles included
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<int>("status");       // the HTTP status of the reply
    QTest::addColumn<QString>("shown");    // the status line afterwards
    QTest::addColumn<bool>("kept");        // a row in the cache afterwards
    struct LookUp {
        const char *name;
        int button;
        const char *path;
        int grid;
        int goodRows;
        int failedRows;
        QByteArray good;
    };
    // goodRows counts a success; failedRows is two title rows for the train grid and zero rows for
    // the vehicle grid.
    const LookUp lookUps[] = {
        {"station", 0, "/train/station.asp", 0, 3, 2, html(stationPage("T1"))},
        {"number", 1, "/train/train.asp", 0, 3, 2, html(kTrainNumberPage)},
        {"route", 2, "/train/route.asp", 0, 3, 2, html(kRoutePage)},
        {"plates", 6, "/carlist.htm", 3, 2, 0, html(kPlates)},
        {"violations", 7, "/weizhang.htm", 3, 2, 0, html(kViolations)},
    };
    struct Reply {
        const char *name;
        QByteArray body;
        QByteArray type;
        int status;
        QString shown;
        bool kept;
        bool good;   // the look-up's own page (body unused)
    };
    const QString notOpened = QStringLiteral("网页没有打开，请检查网络连接或网址设置。");
    const QString noResult = QStringLiteral("网页中没有查询结果。");
    // Past the 4 MB cap: cut there, and said so.
    const QByteArray huge = html(QStringLiteral("<p>%1</p>").arg(QString(5 << 20, QLatin1Char('x'))));
    const Reply replies[] = {
        {"page of 5 MB", huge, "text/html; charset=utf-8", 200, QStringLiteral("网页太大（超过4MB），没有打开。"), false,
         false},
        {"picture", pictureBytes(), "image/png", 200, notOpened, false, false},
        {"download", pictureBytes(), "application/octet-stream", 200, notOpened, false, false},
        {"empty", QByteArray(), "text/html; charset=utf-8", 200, notOpened, false, false},
        {"page without its table", html(QStringLiteral("<p>系统维护中，请稍后再来</p>")), "text/html; charset=utf-8",
         200, noResult, false, false},
        {"right page", QByteArray(), "text/html; charset=utf-8", 200, QString(), true, true},
        // An error status is no answer, whatever page comes with it.
        {"right page as 404", QByteArray(), "text/html; charset=utf-8", 404, notOpened, false, true},
        {"right page as 500", QByteArray(), "text/html; charset=utf-8", 500, notOpened, false, true},
        {"error page as 404", html(QStringLiteral("<h1>404 NOT FOUND 找不到页面</h1>")), "text/html; charset=utf-8",
         404, notOpened, false, false},
    };
    for (const LookUp &l : lookUps) {
        for (const Reply &r : replies) {
            // Rows appear only for the look-up's own page with status 200; the same page as a 404
            // or a 500 shows none.
            const bool shows = r.good && r.status == 200;
            // Five look-ups times nine replies make forty-five data rows.
            QTest::addRow("%s: %s", l.name, r.name)
                << l.button << QString::fromLatin1(l.path) << l.grid << (shows ? l.goodRows : l.failedRows)
                << (r.good ? l.good : r.body) << r.type << r.status << r.shown << r.kept;
        }
    }
}

// A reply that is no page (a picture, a download, nothing, an error status)
// says the page did not open (one past the size cap, that it is too large)
// and keeps nothing; a page without what the
// look-up cuts out of it shows no rows, says it held no result and is not
// kept either, so the next look-up asks again.
void TstLookupWindow::replyThatIsNoPage()
{
    QFETCH(int, button);
    QFETCH(QString, path);
    QFETCH(int, gridIndex);
    QFETCH(int, rows);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, type);
    QFETCH(int, status);
    QFETCH(QString, shown);
    QFETCH(bool, kept);
    // The body, content type and status of this row stand in for the look-up's page.
    m_server->serve(path, body, type, status);
    // All four train boxes are filled, so whichever button the row names has its input.
    m_window->text(0)->setText(QStringLiteral("北京西"));
    m_window->text(1)->setText(QStringLiteral("T1"));
    m_window->text(2)->setText(QStringLiteral("北京南"));
    m_window->text(3)->setText(QStringLiteral("上海虹桥"));
    m_window->Com_Click(button);
    QCOMPARE(m_window->statusText(), shown);
    QCOMPARE(m_window->grid(gridIndex)->Rows(), rows);
    QCOMPARE(cachedRows(), kept ? 1 : 0);
    // Nothing undecodable is ever kept, even from the picture and download replies.
    QCOMPARE(cachedRowsWithReplacementCharacters(), 0);
    QCOMPARE(m_server->hits(path), 1);
    // Nothing kept: the same look-up asks the site again.
    m_window->Com_Click(button);
    // A kept answer spares the second request; anything else asks the site again.
    QCOMPARE(m_server->hits(path), kept ? 1 : 2);
}

void TstLookupWindow::pageWithoutItsPartIsNoAnswer_data()
{
    // -1 sends the row through Cmb_Click(0) instead of a button.
    QTest::addColumn<int>("button");      // -1: the currency conversion
    QTest::addColumn<QString>("source");  // the text to translate
    QTest::addColumn<QString>("path");    // the page the reply stands in for
    QTest::addColumn<QByteArray>("page"); // a page of the site without the part the look-up reads
    const QByteArray notice = html(QStringLiteral("<p>系统维护中，请稍后再来</p>"));
    // Pages that hold cells and numbers, only not the look-up's own.
    const QByteArray front = html(QStringLiteral(
        "<p>走势图</p><table><tr><td><a href=/help>帮助</a></td><td>登录</td><td>注册</td><td>12.5</td></tr></table>"));
    struct LookUp {
        const char *name;
        int button;
        const char *source;
        const char *path;
        // The result's head without its cells: the check must depend on the cells, not only on the
        // marker.
        QByteArray own; // near the right page: its head without its cells
    };
    const LookUp lookUps[] = {
        {"currency", -1, "", "/hl.asp",
         html(QStringLiteral("<p>走势图</p><p>汇率兑换结果</p><p>暂停服务</p>"))},
        {"input codes", 8, "", "/wb/result.asp",
         html(QStringLiteral("<table><tr><td>汉语拼音</td><td>中</td></tr></table>"))},
        {"timetable", 3, "", "/flights/time.aspx", html(QStringLiteral("<p>有效期</p><p>没有航班信息</p>"))},
        {"fares", 4, "", "/flights/price.aspx", html(QStringLiteral("<p>价格</p><p>没有票价信息</p>"))},
        {"English to Chinese", 5, "hello", "/tran_en.asp", html(QStringLiteral("<p>将英语译成中文</p><div>你好</div>"))},
        {"Chinese to English", 5, "你好", "/tran_zh.asp", html(QStringLiteral("<div id=other>Hello</div>"))},
    };
    // Three replies for each of six look-ups, plus the two currency rows below: twenty rows in
    // all.
    for (const LookUp &l : lookUps) {
        QTest::addRow("%s: notice", l.name) << l.button << QString::fromUtf8(l.source) << QString::fromLatin1(l.path)
                                            << notice;
        QTest::addRow("%s: front page", l.name) << l.button << QString::fromUtf8(l.source)
                                                << QString::fromLatin1(l.path) << front;
        QTest::addRow("%s: head without cells", l.name) << l.button << QString::fromUtf8(l.source)
                                                        << QString::fromLatin1(l.path) << l.own;
    }
    // The currency's result cell there, but without a figure.
    QTest::newRow("currency: empty result cell")
        << -1 << QString() << "/hl.asp"
        << html(QStringLiteral("<p>走势图</p><p>汇率兑换结果</p><table><tr><td>100美元</td><td></td></tr></table>"));
    QTest::newRow("currency: words in the result cell")
        << -1 << QString() << "/hl.asp"
        << html(QStringLiteral("<p>走势图</p><p>汇率兑换结果</p><table><tr><td>100美元</td><td>暂停服务</td></tr></table>"));
}

// A 200 page without the part a look-up cuts out of it (a notice, the
// site's front page, the result's head with no cells) is no answer: the
// look-up says the page held no result, shows nothing and keeps nothing.
void TstLookupWindow::pageWithoutItsPartIsNoAnswer()
{
    QFETCH(int, button);
    QFETCH(QString, source);
    QFETCH(QString, path);
    QFETCH(QByteArray, page);
    // The same page stands in for whichever result page this row's look-up reads.
    m_server->serve(path, page);
    // The inputs of every look-up are filled, so any of them can run from the same setup.
    m_window->text(4)->setText(QStringLiteral("北京"));
    m_window->text(5)->setText(QStringLiteral("上海"));
    m_window->text(10)->setText(QStringLiteral("中"));
    m_window->translationBox(6)->setPlainText(source);
    if (button < 0)
        m_window->Cmb_Click(0);
    else
        m_window->Com_Click(button);
    QCOMPARE(m_server->hits(path), 1);
    QCOMPARE(m_window->statusText(), QStringLiteral("网页中没有查询结果。"));
    QCOMPARE(m_window->text(9)->text(), QString());
    QCOMPARE(m_window->text(11)->text(), QString());
    QCOMPARE(m_window->text(12)->text(), QString());
    QCOMPARE(m_window->translationBox(7)->toPlainText(), QString());
    // The flight grid keeps only its fixed title rows.
    QCOMPARE(m_window->grid(1)->Rows(), m_window->grid(1)->FixedRows()); // titles, no flights
    QCOMPARE(cachedRows(), 0);
    QVERIFY(!m_window->lookups().busy());
}

// A site that names one charset and sends another (GBK bytes under a
// utf-8 label) is read in what it sent: shown and kept readable.
void TstLookupWindow::pageInAnotherCharsetIsKeptReadable()
{
    // The page's own meta names utf-8.
    const QString page = QString::fromUtf8(html(stationPage("T1")));
    QVERIFY(page.contains(QStringLiteral("charset=\"utf-8\"")));
    QStringEncoder gbk("GBK");
    // GBK bytes under a header that also names utf-8; the readable result below shows the bytes,
    // not the labels, decided the decoding.
    m_server->serve("/train/station.asp", gbk.encode(page), "text/html; charset=utf-8");
    m_window->text(0)->setText(QStringLiteral("北京西"));
    m_window->Com_Click(0);
    QCOMPARE(m_window->statusText(), QString());
    // Column 4 is the departure station, which only reads right if the GBK bytes were decoded as
    // GBK.
    QCOMPARE(m_window->grid(0)->TextMatrix(2, 4), QStringLiteral("北京西"));
    const QString kept = LoadCachedResult(kClsStation, QStringLiteral("北京西"));
    QVERIFY(kept.contains(QStringLiteral("北京西")));
    QVERIFY(!kept.contains(QChar::ReplacementCharacter));
}

void TstLookupWindow::closingTheProgressWindowStopsAWait()
{
    // The site takes the question and never answers.
    m_server->serveNothing("/train/station.asp");
    m_window->text(0)->setText(QStringLiteral("北京西"));
    bool triedSecond = false;
    // The timer fires during the blocking Com_Click(0) below, inside its wait.
    QTimer::singleShot(300, [&] {
        // Another look-up inside the wait does not start.
        triedSecond = m_window->lookups().busy();
        // Must not send a request; the check on train.asp hits below proves it.
        m_window->Com_Click(1);
        QVERIFY(ProgressWindow());
        ProgressWindow()->close();
    });
    QElapsedTimer clock;
    clock.start();
    m_window->Com_Click(0);
    QVERIFY(triedSecond);
    // Ending well under 10 seconds shows the wait was stopped by closing the window, not ended by
    // a time-out.
    QVERIFY(clock.elapsed() < 10000); // stopped, not timed out
    QCOMPARE(m_server->hits("/train/train.asp"), 0);
    QCOMPARE(m_window->grid(0)->Rows(), 2);
    QCOMPARE(cachedRows(), 0);
    QCOMPARE(m_window->statusText(), QStringLiteral("查询已停止。"));
    // The stopped look-up's button is usable again afterwards.
    QVERIFY(m_window->button(0)->isEnabled());
}

void TstLookupWindow::trainDetails()
{
    m_window->text(1)->setText(QStringLiteral("T1"));
    m_window->Com_Click(1);
    RecordGrid *g = m_window->grid(0);
    // Row 2 is the first result row; its hidden column 0 holds the details page's address.
    g->setRow(2);
    m_window->MSF_DblClick(0);
    TrainDetailsWindow *d = m_window->lookups().detailsWindow();
    QVERIFY(d);
    QCOMPARE(d->windowTitle(), QStringLiteral("列车时刻表"));
    QCOMPARE(d->LBL->text(), QStringLiteral("T1次列车时刻表"));
    // The summary as the window shows it: cells of the table part, in view.
    d->show();
    // Each summary cell ends in two blanks as the window shows it.
    QCOMPARE(shownRowTexts(d->MSF0, 0), (QStringList{"北京西  ", "长沙  ", "空调特快  "}));
    // Each summary column is at least as wide as its text.
    for (int c = 0; c < 3; ++c)
        QVERIFY(d->MSF0->columnWidth(c) >= d->MSF0->fontMetrics().horizontalAdvance(d->MSF0->TextMatrix(0, c)));
    const QString shots = qEnvironmentVariable("MOSVEL_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        d->grab().save(QDir(shots).filePath(QStringLiteral("lookup-train-details.png")));
    // Two fixed rows plus the fixture's two stops.
    QCOMPARE(d->MSF1->Rows(), 4);
    QCOMPARE(gridRow(d->MSF1, 3), (QStringList{"2", "长沙", "20:00", "--", "13", "1587"}));
    QCOMPARE(LoadCachedResult(kClsDetails, QStringLiteral("T1")).isEmpty(), false);
    const int before = m_server->requests.size();
    // The second double click reads the kept details page and sends nothing.
    m_window->MSF_DblClick(0);
    QCOMPARE(m_server->requests.size(), before);
}

// A details page without the part the look-up cuts out says so, opens no
// details window and keeps nothing; the next double click asks again.
void TstLookupWindow::trainDetailsPageWithoutItsPartShowsNothing()
{
    // Only the details page is a notice; the train-number list still answers as usual.
    m_server->serve("/train/T1.htm", html(QStringLiteral("<p>系统维护中，请稍后再来</p>")));
    m_window->text(1)->setText(QStringLiteral("T1"));
    m_window->Com_Click(1);
    RecordGrid *g = m_window->grid(0);
    g->setRow(2);
    m_window->MSF_DblClick(0);
    QCOMPARE(m_server->hits("/train/T1.htm"), 1);
    QCOMPARE(m_window->statusText(), QStringLiteral("网页中没有查询结果。"));
    TrainDetailsWindow *d = m_window->lookups().detailsWindow();
    // Either no details window was ever made or it stays hidden.
    QVERIFY(!d || !d->isVisible());
    QCOMPARE(LoadCachedResult(kClsDetails, QStringLiteral("T1")), QString());
    // The only kept row is the train-number list from the click above.
    QCOMPARE(cachedRows(), 1); // the train's list only
    m_window->MSF_DblClick(0);
    QCOMPARE(m_server->hits("/train/T1.htm"), 2);
}

void TstLookupWindow::flights_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("row");
    QTest::newRow("timetable") << 3
                               << QStringList{"", "1", "国航", "CA1501", "08:00", "10:10", "首都机场", "虹桥机场",
                                              "738", "0", "1 3    ", "2026-03-27"};
    QTest::newRow("fares") << 4
                           << QStringList{"", "1", "1230", "08:00", "10:10", "首都", "虹桥", "国航", "CA1501", "738",
                                          "50", "Y"};
}

void TstLookupWindow::flights()
{
    QFETCH(int, button);
    QFETCH(QStringList, row);
    m_window->text(4)->setText(QStringLiteral("北京"));
    m_window->text(5)->setText(QStringLiteral("上海"));
    m_window->date()->setDate(QDate(2026, 3, 27));
    // Button 3 fetches the timetable and button 4 the fares, from the same three inputs.
    m_window->Com_Click(button);
    QCOMPARE(m_window->grid(1)->Rows(), 3);
    QCOMPARE(gridRow(m_window->grid(1), 2), row);
    const auto &sent = m_server->requests.last();
    // The departure city goes out in the request's address as percent-encoded UTF-8.
    QVERIFY(sent.target.contains("dep=%E5%8C%97%E4%BA%AC"));
    // The date is sent with a time part after it, so only its start is checked.
    QVERIFY2(sent.target.contains("date=2026-03-27+00"), sent.target.constData());
}

void TstLookupWindow::vehicles()
{
    // Showing the tab runs the plate look-up.
    m_window->tabs()->setCurrentIndex(3);
    RecordGrid *g = m_window->grid(3);
    QCOMPARE(g->Rows(), 2);
    QCOMPARE(g->TextMatrix(0, 0), QStringLiteral("北京"));
    QCOMPARE(g->TextMatrix(0, 1), QStringLiteral("北京"));
    // The province heading spans two columns: the plate code and its area.
    QCOMPARE(g->columnSpan(0, 0), 2);
    QCOMPARE(g->TextMatrix(1, 1), QStringLiteral("市区"));
    // The colour is packed red | green << 8 | blue << 16: 229 + 248 × 256 + 203 × 65536 =
    // 13,367,525.
    QCOMPARE(g->CellBackColorAt(1, 0), qint64(229 | (248 << 8) | (203 << 16)));
    QCOMPARE(m_server->hits("/carlist.htm"), 1);
    m_window->Com_Click(6);
    // The plate button reads the page the tab already kept.
    QCOMPARE(m_server->hits("/carlist.htm"), 1); // kept

    m_window->Com_Click(7);
    QCOMPARE(g->Rows(), 2);
    QCOMPARE(g->TextMatrix(1, 3), QStringLiteral("北京"));
    // Column 0 holds the violation link with "&amp;" turned back into "&".
    QCOMPARE(g->TextMatrix(1, 0), QStringLiteral("http://bj.example/q?a=1&b=2"));
    // The link column is zero wide, so it is kept but not shown.
    QCOMPARE(g->ColWidth(0), 0);
    // One kept row each for the plate and the violation pages.
    QCOMPARE(cachedRows(), 2);
}

void TstLookupWindow::translation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("sent");
    // Leading blanks are trimmed before the first character decides the direction, and the space
    // inside is sent as "+".
    QTest::newRow("English") << "  hello world" << "你好，世界" << "/tran_en.asp" << QByteArray("q=hello+world");
    QTest::newRow("Chinese") << "你好" << "Hello, world" << "/tran_zh.asp" << QByteArray("text=%E4%BD%A0%E5%A5%BD");
    // A text of blanks alone sends nothing and still clears the old translation.
    QTest::newRow("blanks only") << "   " << "" << "" << QByteArray();
}

void TstLookupWindow::translation()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    QFETCH(QString, path);
    QFETCH(QByteArray, sent);
    // An old translation is put in place first, so every row shows the result box is replaced.
    m_window->translationBox(7)->setPlainText(QStringLiteral("旧的译文"));
    m_window->translationBox(6)->setPlainText(text);
    m_window->Com_Click(5);
    QCOMPARE(m_window->translationBox(7)->toPlainText(), result);
    if (path.isEmpty()) {
        QCOMPARE(m_server->requests.size(), 0);
        return;
    }
    QCOMPARE(m_server->hits(path), 1);
    QVERIFY2(m_server->requests.last().target.contains(sent), m_server->requests.last().target.constData());
}

void TstLookupWindow::currencyAndCodes()
{
    // Only the number is sent: "100元" goes out as q=100.
    m_window->text(8)->setText(QStringLiteral("100元"));
    m_window->Cmb_Click(0);
    QCOMPARE(m_window->text(9)->text(), QStringLiteral("683.52"));
    // The codes come from the two currency boxes, each taken after the last full stop.
    QVERIFY(m_server->requests.last().target.endsWith("/hl.asp?from=USD&to=CNY&q=100"));
    // A code that ends in a full stop asks nothing.
    const int before = m_server->requests.size();
    // A code that ends in a full stop is empty, so the result box is cleared instead.
    m_window->combo(1)->setCurrentText(QStringLiteral("人民币."));
    m_window->Cmb_Click(1);
    QCOMPARE(m_window->text(9)->text(), QString());
    QCOMPARE(m_server->requests.size(), before);

    m_window->text(10)->setText(QStringLiteral("中"));
    m_window->Com_Click(8);
    QCOMPARE(m_window->text(11)->text(), QStringLiteral("zhong"));
    QCOMPARE(m_window->text(12)->text(), QStringLiteral("khk"));

    // A three-character name gives three initials in box 13.
    m_window->text(14)->setText(QStringLiteral("王小明"));
    m_window->Com_Click(9);
    QCOMPARE(m_window->text(13)->text(), QStringLiteral("wxm"));
}

void TstLookupWindow::carriers()
{
    // The carrier list is read from the database when its tab is shown.
    m_window->tabs()->setCurrentIndex(4);
    RecordGrid *g = m_window->grid(4);
    QVERIFY(g->Rows() > 10);
    QCOMPARE(g->TextMatrix(1, 2), QStringLiteral("快递"));
    QCOMPARE(g->TextMatrix(1, 3), QStringLiteral("查询网址"));
    QVERIFY(g->TextMatrix(2, 3).startsWith(QStringLiteral("https://")));
}

void TstLookupWindow::temperatureBoxKeepsWhatIsTyped_data()
{
    QTest::addColumn<int>("typedInto");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown"); // 摄氏度, 开氏度, 列氏度, 华氏度, 兰氏度
    // From 98.6 °C: kelvin 98.6 + 273.15 = 371.75; Réaumur 98.6 × 0.8 = 78.88; Fahrenheit 98.6 ×
    // 1.8 + 32 = 209.48; Rankine 371.75 × 1.8 = 669.15.
    QTest::newRow("98.6 C") << 0 << "98.6" << QStringList{"98.6", "371.75", "78.88", "209.48", "669.15"};
    // −40 is the same in Celsius and Fahrenheit.
    QTest::newRow("-40 C") << 0 << "-40" << QStringList{"-40", "233.15", "-32", "-40", "419.67"};
    QTest::newRow("98.6 K") << 1 << "98.6" << QStringList{"-174.55", "98.6", "-139.64", "-282.19", "177.48"};
    QTest::newRow("-40 K") << 1 << "-40" << QStringList{"-313.15", "-40", "-250.52", "-531.67", "-72"};
    QTest::newRow("98.6 Re") << 2 << "98.6" << QStringList{"123.25", "396.4", "98.6", "253.85", "713.52"};
    QTest::newRow("-40 Re") << 2 << "-40" << QStringList{"-50", "223.15", "-40", "-58", "401.67"};
    QTest::newRow("98.6 F") << 3 << "98.6" << QStringList{"37", "310.15", "29.6", "98.6", "558.27"};
    QTest::newRow("-40 F") << 3 << "-40" << QStringList{"-40", "233.15", "-32", "-40", "419.67"};
    // Rankine rows show up to ten significant digits.
    QTest::newRow("98.6 Ra") << 4 << "98.6"
                             << QStringList{"-218.3722222", "54.77777778", "-174.6977778", "-361.07", "98.6"};
    QTest::newRow("-40 Ra") << 4 << "-40"
                            << QStringList{"-295.3722222", "-22.22222222", "-236.2977778", "-499.67", "-40"};
}

// Typing into any temperature box leaves that box as typed (its "." and
// "-" included, the cursor where the typing goes on); the other four follow.
void TstLookupWindow::temperatureBoxKeepsWhatIsTyped()
{
    QFETCH(int, typedInto);
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QLineEdit *box = m_window->unitBox(QStringLiteral("UT"), typedInto);
    // Typing goes into the box emptied first, one key at a time.
    QVERIFY(typeIntoUnitBox(m_window.get(), box, typed));
    QStringList texts;
    for (int i = 0; i < 5; ++i)
        texts << m_window->unitBox(QStringLiteral("UT"), i)->text();
    QCOMPARE(texts, shown);
    // The cursor stays after the last character typed, so typing can go on.
    QCOMPARE(box->cursorPosition(), int(typed.size()));
}

void TstLookupWindow::inputsKeptAcrossRestarts()
{
    m_window->Form_Load();
    // Only boxes 0, 1, 4 and 10 are changed; the amount box, box 8, is left alone.
    for (int i : {0, 1, 4, 10})
        m_window->text(i)->setText(QStringLiteral("输入%1").arg(i));
    m_window->translationBox(6)->setPlainText(QStringLiteral("原文"));
    m_window->combo(0)->setCurrentText(QStringLiteral("欧元Euro.EUR"));
    // Saves the inputs; the new window below has to restore them in its own Form_Load.
    m_window->Form_Unload();
    m_window = std::make_unique<LookupWindow>();
    m_window->Form_Load();
    QCOMPARE(m_window->text(0)->text(), QStringLiteral("输入0"));
    QCOMPARE(m_window->text(10)->text(), QStringLiteral("输入10"));
    // Box 8 was never changed, so its default comes back.
    QCOMPARE(m_window->text(8)->text(), QStringLiteral("100"));
    QCOMPARE(m_window->translationBox(6)->toPlainText(), QStringLiteral("原文"));
    QCOMPARE(m_window->combo(0)->currentText(), QStringLiteral("欧元Euro.EUR"));
    // The saved box texts form one setting, each followed by the field separator, the last one
    // included.
    QVERIFY(SettingValue(QStringLiteral("Mosvelzev：TEXT")).endsWith(kFieldSeparator));
}

void TstLookupWindow::storedPlacement_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("sized");
    QTest::addColumn<QSize>("size");   // pixels
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QPoint>("place"); // pixels
    // The stored figures are divided by 15 to give pixels: 1500 and 750 give the place (100, 50),
    // and 10500 and 6750 the size 700 × 450.
    QTest::newRow("size, then place") << "1500;750;10500;6750" << true << QSize(700, 450) << true << QPoint(100, 50);
    QTest::newRow("four zeros") << "0;0;0;0" << false << QSize() << false << QPoint();
    // 200000 / 15 is about 13,333 pixels, off every screen, so the window is sized but not moved.
    QTest::newRow("left beyond the screen") << "200000;750;10500;6750" << true << QSize(700, 450) << false << QPoint();
    // Below the smallest size its controls need: that size.
    QTest::newRow("smaller than its controls need") << "1500;750;3000;1500" << true << QSize(660, 400) << true
                                                    << QPoint(100, 50);
    // Fewer than four parts, like four zeros, leave both size and place untouched.
    QTest::newRow("fewer than four parts") << "1500;750" << false << QSize() << false << QPoint();
    QTest::newRow("empty") << "" << false << QSize() << false << QPoint();
}

void TstLookupWindow::storedPlacement()
{
    QFETCH(QString, stored);
    QFETCH(bool, sized);
    QFETCH(QSize, size);
    QFETCH(bool, moved);
    QFETCH(QPoint, place);
    // An empty row saves no setting, so the load finds none at all.
    if (!stored.isEmpty())
        QVERIFY(SaveSettingValue(QStringLiteral("窗口参数：Mosvelzev"), stored));
    // Where it stands before its load: the placement rule places it as it shows.
    const QRect before = m_window->geometry();
    m_window->Form_Load();
    QCOMPARE(m_window->size(), sized ? size : before.size());
    QCOMPARE(m_window->pos(), moved ? place : before.topLeft());
}

void TstLookupWindow::lastTrainLookupRunsAgainAtStart()
{
    m_window->text(2)->setText(QStringLiteral("北京南"));
    m_window->text(3)->setText(QStringLiteral("上海虹桥"));
    // A route look-up, the last train look-up before the unload.
    m_window->Com_Click(2);
    m_window->Form_Unload();
    const int before = m_server->requests.size();
    m_window = std::make_unique<LookupWindow>();
    m_window->Form_Load();
    // The new window runs the route look-up again at load and shows G1 from the kept page.
    QCOMPARE(m_window->grid(0)->TextMatrix(2, 2), QStringLiteral("G1"));
    QCOMPARE(m_server->requests.size(), before); // from the cache
    // The bold box shows which train look-up ran at start.
    QVERIFY(m_window->text(2)->font().bold());
    QVERIFY(!m_window->text(0)->font().bold());
}

void TstLookupWindow::formSentInThePagesCharset()
{
    // The input-code page is a GBK page, so its form must go out in GBK.
    m_window->text(10)->setText(QStringLiteral("喆"));
    m_window->Com_Click(8);
    // The page is GBK: the field goes out in GBK.
    QStringEncoder gbk("GBK");
    // The expected field is the GBK bytes of the character, percent-encoded.
    const QByteArray expected = "querykey=" + QByteArray(gbk.encode(QStringLiteral("喆"))).toPercentEncoding();
    QVERIFY2(m_server->requests.last().target.contains(expected), m_server->requests.last().target.constData());
}

QTEST_MAIN(TstLookupWindow)
#include "tst_lookupwindow.moc"
