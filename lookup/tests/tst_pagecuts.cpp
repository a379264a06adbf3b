// What the look-ups cut out of their pages, on page texts written the way
// the page class serialises them.
#include "lookup/pagecuts.h"

#include <QtTest>

using namespace mosvel::lookup;

// Qt Test fixture: each private slot runs as a test, and each slot ending in _data fills the rows
// its namesake reads with QFETCH.
class TstPageCuts : public QObject {
    Q_OBJECT
private slots:
    void cleanTrainInput_data();
    void cleanTrainInput();
    void stationRows();
    void stationPageWithoutTableEnd();
    void trainNumberRows();
    void routeRows();
    void trainDetails();
    void violationRows();
    void plateRows();
    void timetable();
    void fares_data();
    void fares();
    void currency_data();
    void currency();
    void inputCodes();
    void direction_data();
    void direction();
    void englishResult_data();
    void englishResult();
    void answerFoundOnlyWithItsPart_data();
    void answerFoundOnlyWithItsPart();
};

void TstPageCuts::cleanTrainInput_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("clean");
    // Spaces at both ends are trimmed, and apostrophes and double quotes are removed wherever they
    // stand.
    QTest::newRow("blanks around") << "  北京西 " << "北京西";
    QTest::newRow("apostrophe and quote inside") << " 北'京\"西 " << "北京西";
    // A leading tab is kept, so the trim covers plain spaces only, not every whitespace character.
    QTest::newRow("tab stays") << "\t上海" << "\t上海";
}

void TstPageCuts::cleanTrainInput()
{
    QFETCH(QString, typed);
    QFETCH(QString, clean);
    QCOMPARE(CleanTrainInput(typed), clean);
}

void TstPageCuts::stationRows()
{
    // Two body rows are short (one and two cells) and must be skipped; each full row has nine
    // cells, the first holding the link.
    const QString page = QStringLiteral(
        "<DIV>head</DIV><TABLE><THEAD><TR><TH onclick=sortColumn(event)>车次</TH></TR></THEAD><TBODY>"
        "<TR><TD>x</TD></TR>"
        "<TR class=a><TD><A href=\"/train/T1.htm\">T 1</A></TD><TD>特快</TD><TD>北京西</TD><TD>08:00</TD>"
        "<TD>石家庄</TD><TD>10:00</TD><TD>10:05</TD><TD>长沙</TD><TD>20:00</TD></TR>"
        "<TR><TD>短</TD><TD>行</TD></TR>"
        "<TR><TD><A href=\"/train/K2.htm\">K2</A></TD><TD>快速</TD><TD>北京</TD><TD>09:00</TD>"
        "<TD>石家庄</TD><TD>12:00</TD><TD>12:10</TD><TD>广州</TD><TD>次日</TD></TR>"
        "</TBODY></TABLE><P>tail</P>");
    const QString kept = CutStationPage(page);
    // The kept text starts just after the opening tag of the sortable header cell, and nothing
    // after the table survives.
    QVERIFY(kept.startsWith(QStringLiteral("车次</TH>")));
    QVERIFY(!kept.contains(QStringLiteral("tail")));
    // Each href is joined to the given site root, and kept rows are numbered from 1 in page order,
    // so K2 gets 2 although a short row lies between.
    const QList<QStringList> rows = StationRows(kept, QStringLiteral("http://site"));
    QCOMPARE(rows.size(), 2);
    // The link text T 1 loses its inner blank to give T1, then the eight other cells follow
    // unchanged: eleven fields, as many as StationTitles() has.
    QCOMPARE(rows.at(0), (QStringList{"http://site/train/T1.htm", "1", "T1", "特快", "北京西", "08:00", "石家庄",
                                      "10:00", "10:05", "长沙", "20:00"}));
    QCOMPARE(rows.at(1).mid(0, 3), (QStringList{"http://site/train/K2.htm", "2", "K2"}));
    QCOMPARE(rows.at(0).size(), StationTitles().size());
}

void TstPageCuts::stationPageWithoutTableEnd()
{
    // A bare table without the page head and sortable header cuts to an empty string, and an empty
    // cut gives no rows.
    QCOMPARE(CutStationPage(QStringLiteral("<TABLE><TR><TD>x</TD></TR></TABLE>")), QString());
    QVERIFY(StationRows(QString(), QStringLiteral("http://site")).isEmpty());
}

void TstPageCuts::trainNumberRows()
{
    // The link text packs the number, the two ends split by " - " and the type, padded with runs
    // of blanks; duration and distance follow a full-width colon in their cells.
    const QString page = QStringLiteral(
        "<A>首页</A><TABLE><TR><TD><A href=\"T1.htm\">  T1次   北京西 - 长沙   空调特快 </A></TD><TD>x</TD>"
        "<TD>全程耗时：13小时</TD><TD>全程距离：1587 公里</TD></TR></TABLE>"
        "<TABLE><TR><TD>特别列车</TD><TD>y</TD><TD>没有冒号</TD><TD>z</TD></TR></TABLE>"
        "<A>按车站名称查询</A>");
    // The cut ends before the trailing navigation link, so its text is never parsed.
    const QString kept = CutTrainNumberPage(page);
    QVERIFY(!kept.contains(QStringLiteral("按车站名称查询")));
    const QList<QStringList> rows = TrainNumberRows(kept, QStringLiteral("http://site/train/"));
    QCOMPARE(rows.size(), 2);
    // The trailing 次 is dropped from the number, the distance keeps only the figure before its
    // space, and the duration keeps its unit.
    QCOMPARE(rows.at(0), (QStringList{"http://site/train/T1.htm", "1", "T1", "北京西", "长沙", "空调特快",
                                      "13小时", "1587"}));
    // A row without a link still gives a row: the number is empty, its first cell fills the type
    // field, and cells without a colon leave duration and distance empty.
    QCOMPARE(rows.at(1).at(2), QString());
    QCOMPARE(rows.at(1).at(5), QStringLiteral("特别列车"));
    QCOMPARE(rows.at(1).at(6), QString());
    QCOMPARE(rows.at(1).at(7), QString());
    // Without its markers the whole page is kept.
    QCOMPARE(CutTrainNumberPage(QStringLiteral("plain")), QStringLiteral("plain"));
}

void TstPageCuts::routeRows()
{
    // The THEAD row is not data, and the second class=r row, having a single cell, is dropped.
    const QString page = QStringLiteral(
        "<TABLE><THEAD><TR><TD>h</TD></TR></THEAD>"
        "<TR class=r><TD><A href=\"G1.htm\">G 1</A></TD><TD>北京南</TD><TD>上海虹桥</TD><TD>高速</TD><TD>北京南</TD>"
        "<TD>09:00</TD><TD>上海虹桥</TD><TD>13:48</TD><TD>4:48</TD><TD>1318</TD></TR>"
        "<TR class=r><TD>缺</TD></TR></TABLE>");
    const QList<QStringList> rows = RouteRows(CutRoutePage(page), QStringLiteral("http://site/train/"));
    QCOMPARE(rows.size(), 1);
    // Link from base plus href, running number, number with its blank removed, then the nine other
    // cells in page order.
    QCOMPARE(rows.at(0), (QStringList{"http://site/train/G1.htm", "1", "G1", "北京南", "上海虹桥", "高速", "北京南",
                                      "09:00", "上海虹桥", "13:48", "4:48", "1318"}));
    QCOMPARE(CutRoutePage(QStringLiteral("<THEAD></THEAD><TR>")), QString());
}

void TstPageCuts::trainDetails()
{
    // The first table is navigation; the H1 title is split by BR and CRLF, then come the summary
    // table and the stop table, whose one-cell heading row is skipped.
    const QString page = QStringLiteral(
        "<A>列车时刻首页</A><TABLE><TR><TD>nav</TD></TR></TABLE>"
        "<H1>T1次<BR>\r\n列车时刻表</H1><TABLE><TBODY><TR><TD>北京西&nbsp;</TD><TD> 长沙 </TD><TD>特快</TD></TR>"
        "</TBODY></TABLE><TABLE><TBODY><TR><TD>站次</TD></TR>"
        "<TR><TD>1</TD><TD><A>北京西</A></TD><TD>--</TD><TD>08:00</TD><TD>0</TD><TD>0</TD></TR>"
        "<TR><TD>2</TD><TD>长沙</TD><TD>20:00</TD><TD>--</TD><TD>12</TD><TD>1587</TD></TR></TBODY></TABLE>");
    const TrainDetails d = ParseTrainDetails(CutTrainDetailsPage(page));
    QCOMPARE(d.title, QStringLiteral("T1次列车时刻表"));
    // Each summary cell is trimmed of blanks and &nbsp; and then given two trailing spaces, so "
    // 长沙 " becomes "长沙  ".
    QCOMPARE(d.summary, (QStringList{"北京西  ", "长沙  ", "特快  "}));
    QCOMPARE(d.stops.size(), 2);
    QCOMPARE(d.stops.at(0), (QStringList{"1", "北京西", "--", "08:00", "0", "0"}));
    QCOMPARE(d.stops.at(1).at(5), QStringLiteral("1587"));
    // Without a summary table the summary stays empty, which TrainDetailsWindow::showDetails
    // checks before writing its summary grid.
    QVERIFY(ParseTrainDetails(QStringLiteral("<H1>x</H1><TBODY><TD>a</TD></TBODY>")).summary.isEmpty());
}

void TstPageCuts::violationRows()
{
    const QString page = QStringLiteral(
        "<P>全国车辆交通违章查询表</P><TABLE><TBODY>"
        "<TR><TD>北京违章查询</TD><TD>上海违章查询</TD><TD>天津违章查询</TD></TR>"
        "<TR><TD>只有</TD><TD>两格</TD></TR>"
        "<TR><TD>x<A href=\"http://bj.example/q?a=1&amp;b=2\">北京&nbsp;</A></TD><TD>没有链接</TD>"
        "<TD>y<A href=\"http://tj.example/\">天津</A></TD></TR></TBODY></TABLE>");
    // CutVehicleTable keeps the table after the given heading marker; ViolationRows turns each TR
    // into cells carrying text, link and a head flag.
    const auto rows = ViolationRows(CutVehicleTable(page, QStringLiteral(">全国车辆交通违章查询表</")));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).at(0).head, true);
    QCOMPARE(rows.at(0).at(0).text, QStringLiteral("北京违章查询"));
    // A two-cell row gives an empty list instead of vanishing, so later rows keep their indexes.
    QVERIFY(rows.at(1).isEmpty());
    // With a link present, the text is the link's own text with &nbsp; gone, and the x before the
    // A is left out; &amp; in the href comes back as &.
    QCOMPARE(rows.at(2).at(0).text, QStringLiteral("北京"));
    QCOMPARE(rows.at(2).at(0).link, QStringLiteral("http://bj.example/q?a=1&b=2"));
    QCOMPARE(rows.at(2).at(1).link, QString());
    QCOMPARE(rows.at(2).at(2).link, QStringLiteral("http://tj.example/"));
    QCOMPARE(rows.at(2).at(0).head, false);
}

void TstPageCuts::plateRows()
{
    // Rows of TH cells only are headings, rows mixing TH and TD cells hold the data, and the row
    // of two TD cells holds nothing.
    const QString table = QStringLiteral(
        "<TR><TH>北京</TH><TH>天津</TH></TR>"
        "<TR><TH>京A</TH><TD>市区</TD><TH>津A</TH><TD>市区</TD></TR>"
        "<TR><TD>a</TD><TD>b</TD></TR>"
        "<TR><TH>河北</TH><TH>山西</TH><TH>内蒙</TH><TH>辽宁</TH></TR>");
    const auto rows = PlateRows(table);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.at(0).size(), 5); // two heads doubled and the empty tail
    QCOMPARE(rows.at(0).at(0).text, QStringLiteral("北京"));
    QCOMPARE(rows.at(0).at(1).text, QStringLiteral("北京"));
    QCOMPARE(rows.at(0).at(1).head, true);
    QCOMPARE(rows.at(0).at(2).text, QStringLiteral("天津"));
    QCOMPARE(rows.at(1).at(0).text, QStringLiteral("京A"));
    QCOMPARE(rows.at(1).at(1).text, QStringLiteral("市区"));
    QCOMPARE(rows.at(1).at(1).head, false);
    QVERIFY(rows.at(2).isEmpty());
    // Heading k fills positions 2k and 2k+1, so the fourth heading lands at 6 and 7.
    QCOMPARE(rows.at(3).at(6).text, QStringLiteral("辽宁"));
}

void TstPageCuts::timetable()
{
    // One flight row: BR splits the airline cell, the times and the airports into pairs, and the
    // day cell holds one number image per day, some of them grey.
    const QString block = QStringLiteral(
        "<TR><TD>x</TD><TD>国航<BR>CA1501</TD><TD>08:00<BR>10:10</TD><TD>首都机场<BR>虹桥机场</TD><TD>738</TD>"
        "<TD>0</TD><TD><IMG src=\"num_1.gif\"><IMG src=\"num_grey2.gif\"><IMG src=\"num_3.gif\"><IMG "
        "src=\"num_grey4.gif\"><IMG src=\"num_5.gif\"><IMG src=\"num_grey6.gif\"><IMG src=\"num_7.gif\"></TD>"
        "<TD>2011-03-27</TD><TD><INPUT type=button value=\"预  订\"></TD></TR>");
    // Heading plus full block, a table with a one-cell row, the block again, and a table with only
    // a button input: two rows come out.
    const QString page = QStringLiteral("<TABLE><TR><TH>有效期</TH></TR><TBODY>") + block
                         + QStringLiteral("</TBODY></TABLE><TABLE><TBODY><TR><TD>短</TD></TR></TBODY></TABLE>")
                         + QStringLiteral("<TABLE><TBODY>") + block + QStringLiteral("</TBODY></TABLE>")
                         + QStringLiteral("<TABLE><TBODY><TR><TD><INPUT value=\"预  订\"></TD></TR></TBODY></TABLE>");
    const QList<QStringList> rows = TimetableRows(page);
    QCOMPARE(rows.size(), 2);
    // Field 0 is empty and field 1 the running number; each BR cell gives two fields, only the
    // non-grey images give the days 1 3 5 7, and the button cell adds nothing.
    QCOMPARE(rows.at(0), (QStringList{"", "1", "国航", "CA1501", "08:00", "10:10", "首都机场", "虹桥机场", "738",
                                      "0", "1 3 5 7", "2011-03-27"}));
    QCOMPARE(rows.at(1).at(1), QStringLiteral("3")); // the short block keeps its place
}

void TstPageCuts::fares_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("times");
    QTest::addColumn<QStringList>("expected");
    // The price is read after the ¥ sign, and the times cell splits at BR into two fields.
    QTest::newRow("plain") << "¥1230" << "08:00<BR>10:10"
                           << QStringList{"1230", "08:00", "10:10"};
    // Only the figure before the comma is taken, so ¥1,230 gives 1.
    QTest::newRow("thousands comma") << "¥1,230" << "08:00<BR>10:10" << QStringList{"1", "08:00", "10:10"};
    // With no BR the first time is empty and the whole cell becomes the second.
    QTest::newRow("no line break") << "¥800" << "08:00" << QStringList{"800", "", "08:00"};
}

void TstPageCuts::fares()
{
    QFETCH(QString, price);
    QFETCH(QString, times);
    QFETCH(QStringList, expected);
    // Nine cells: price, times, airports, a dash, airline with flight, two figures, another dash,
    // and a class cell split by BR.
    const QString page = QStringLiteral("<TABLE><TR><TH>价格</TH></TR><TBODY class=x><TR><TD>") + price
                         + QStringLiteral("</TD><TD>") + times
                         + QStringLiteral("</TD><TD>首都<BR>虹桥</TD><TD>-</TD><TD>国航<BR>CA1501</TD><TD>738</TD>"
                                          "<TD>50</TD><TD>-</TD><TD>Y<BR>舱</TD></TR></TBODY></TABLE>");
    const QList<QStringList> rows = FareRows(page);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).mid(2, 3), expected);
    // The two dash cells add nothing, and only the part of the last cell before BR is kept.
    QCOMPARE(rows.at(0).mid(5), (QStringList{"首都", "虹桥", "国航", "CA1501", "738", "50", "Y"}));
    QCOMPARE(rows.at(0).at(1), QStringLiteral("1"));
}

void TstPageCuts::currency_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("code");
    // The code is the text after the full stop, trimmed; with no stop the entry is used as typed,
    // case included, and a stop at the very end leaves nothing.
    QTest::newRow("entry") << "美元USDollar.USD" << "USD";
    QTest::newRow("typed code") << "usd" << "usd";
    QTest::newRow("full stop at the end") << "美元." << "";
    QTest::newRow("blanks") << " 欧元. EUR " << "EUR";
}

void TstPageCuts::currency()
{
    QFETCH(QString, entry);
    QFETCH(QString, code);
    QCOMPARE(CurrencyCode(entry), code);
    // The list holds 159 entries with the AUD entry at index 13; inserting or reordering entries
    // changes what these checks see.
    QCOMPARE(CurrencyEntries().size(), 159);
    QCOMPARE(CurrencyCode(CurrencyEntries().at(13)), QStringLiteral("AUD"));
    // The amount is 683.52 from the second cell, not the 100 leading the first; a lone result cell
    // opening with words returns "0".
    QCOMPARE(CurrencyResult(QStringLiteral("<P>汇率兑换结果</P><TABLE><TR><TD>100美元</TD><TD>683.52</TD></TR></TABLE>")),
             QStringLiteral("683.52"));
    QCOMPARE(CurrencyResult(QStringLiteral("<P>汇率兑换结果</P><TABLE><TR><TD>约 683</TD></TR></TABLE>")),
             QStringLiteral("0"));
}

void TstPageCuts::inputCodes()
{
    QString pinyin, wubi;
    // The two cells after the character give the codes, and the CRLF after the pinyin is trimmed
    // off.
    InputCodes(QStringLiteral("<TABLE><TR><TD>汉语拼音</TD><TD>中</TD><TD>zhong\r\n</TD><TD>khk</TD></TR></TABLE>"),
               &pinyin, &wubi);
    QCOMPARE(pinyin, QStringLiteral("zhong"));
    QCOMPARE(wubi, QStringLiteral("khk"));
}

void TstPageCuts::direction_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("english");
    // Plain ASCII letters in either case read as English; a leading digit, a full-width Latin
    // letter or Chinese text do not.
    QTest::newRow("lower case") << "hello" << true;
    QTest::newRow("upper case") << "Hello" << true;
    QTest::newRow("digit") << "1 apple" << false;
    QTest::newRow("full-width letter") << "ａpple" << false;
    QTest::newRow("Chinese") << "你好" << false;
}

void TstPageCuts::direction()
{
    QFETCH(QString, text);
    QFETCH(bool, english);
    QCOMPARE(IsEnglishText(text), english);
}

void TstPageCuts::englishResult_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("result");
    QTest::newRow("no end marker") << "<P>将英语译成中文</P><DIV>你好</DIV>" << ">";
    // Blank lines and the SPAN text inside the result are dropped, and the result stops before the
    // gt-ft-text link.
    QTest::newRow("plain") << "<P>将英语译成中文</P>\r\n\r\n\r\n\r\n<DIV>你好<SPAN>朗读</SPAN></DIV><A "
                              "class=gt-ft-text>Google</A>"
                           << "你好";
    // Dictionary lines follow a blank line as the part of speech, a full-width colon and the
    // meanings joined by 、.
    QTest::newRow("dictionary") << "<P>将英语译成中文</P><DIV>苹果</DIV>\r\n<B>名词</B>\r\n\r\n苹果\r\n苹果树"
                                   "<A class=gt-ft-text>Google</A>"
                                << "苹果\r\n\r\n名词：苹果、苹果树";
}

void TstPageCuts::englishResult()
{
    QFETCH(QString, page);
    QFETCH(QString, result);
    QCOMPARE(EnglishResult(page), result);
}

void TstPageCuts::answerFoundOnlyWithItsPart_data()
{
    QTest::addColumn<QString>("cut");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("found");
    // Every cut must report not found on this page, which has a table and a figure but none of the
    // heads the cuts look for.
    const QString front = QStringLiteral("<P>走势图</P><TABLE><TR><TD>帮助</TD><TD>登录</TD><TD>12.5</TD></TR></TABLE>");
    QTest::newRow("currency: result") << "currency"
                                      << "<P>汇率兑换结果</P><TABLE><TR><TD>100美元</TD><TD>683.52</TD></TR></TABLE>"
                                      << true;
    // A result cell without a figure gives no amount (no "0").
    QTest::newRow("currency: cell starting with words") << "currency"
                                                        << "<P>汇率兑换结果</P><TABLE><TR><TD>约 683</TD></TR></TABLE>"
                                                        << false;
    // Empty, blank or worded result cells are not amounts, while a leading minus still counts as a
    // figure.
    QTest::newRow("currency: empty result cell")
        << "currency" << "<P>汇率兑换结果</P><TABLE><TR><TD>100美元</TD><TD></TD></TR></TABLE>" << false;
    QTest::newRow("currency: blank result cell")
        << "currency" << "<P>汇率兑换结果</P><TABLE><TR><TD>100美元</TD><TD> </TD></TR></TABLE>" << false;
    QTest::newRow("currency: words in the result cell")
        << "currency" << "<P>汇率兑换结果</P><TABLE><TR><TD>100美元</TD><TD>暂停服务</TD></TR></TABLE>" << false;
    QTest::newRow("currency: negative figure") << "currency"
                                               << "<P>汇率兑换结果</P><TABLE><TR><TD>-1.5</TD></TR></TABLE>" << true;
    QTest::newRow("currency: front page") << "currency" << front << false;
    QTest::newRow("currency: head, no table") << "currency" << "<P>汇率兑换结果</P><P>暂停</P>" << false;
    QTest::newRow("currency: head, table without cells") << "currency" << "<P>汇率兑换结果</P><TABLE></TABLE>"
                                                         << false;
    QTest::newRow("codes: result") << "codes"
                                   << "<TABLE><TR><TD>汉语拼音</TD><TD>中</TD><TD>zhong</TD><TD>khk</TD></TR></TABLE>"
                                   << true;
    QTest::newRow("codes: front page") << "codes" << front << false;
    QTest::newRow("codes: head, no code cells") << "codes" << "<TABLE><TR><TD>汉语拼音</TD><TD>中</TD></TR></TABLE>"
                                                << false;
    // An empty list body counts as found: the heading with its TBODY is the part, not any row.
    QTest::newRow("timetable: list") << "timetable" << "<TABLE><TR><TH>有效期</TH></TR><TBODY></TBODY></TABLE>" << true;
    QTest::newRow("timetable: front page") << "timetable" << front << false;
    QTest::newRow("timetable: head, no body") << "timetable" << "<P>有效期</P>" << false;
    QTest::newRow("fares: list") << "fares" << "<TABLE><TR><TH>价格</TH></TR><TBODY class=f></TBODY></TABLE>" << true;
    QTest::newRow("fares: front page") << "fares" << front << false;
    QTest::newRow("English: result") << "English" << "<P>将英语译成中文</P><DIV>你好</DIV><A class=gt-ft-text>Google</A>"
                                     << true;
    QTest::newRow("English: no end marker") << "English" << "<P>将英语译成中文</P><DIV>你好</DIV>" << false;
    QTest::newRow("English: front page") << "English" << front << false;
}

// Each cut says whether the page held the part it reads; the look-ups take
// no answer from a page without it.
void TstPageCuts::answerFoundOnlyWithItsPart()
{
    QFETCH(QString, cut);
    QFETCH(QString, page);
    QFETCH(bool, found);
    // The flag starts as the opposite of the expected answer, so a cut that never writes it fails
    // the comparison.
    bool there = !found;
    QString pinyin, wubi;
    // Each cut takes the flag as a trailing pointer argument; what they return is not checked
    // here.
    if (cut == u"currency")
        CurrencyResult(page, &there);
    else if (cut == u"codes")
        InputCodes(page, &pinyin, &wubi, &there);
    else if (cut == u"timetable")
        TimetableRows(page, &there);
    else if (cut == u"fares")
        FareRows(page, &there);
    else
        EnglishResult(page, &there);
    QCOMPARE(there, found);
}

// No application object is built for these string-only tests; the .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_APPLESS_MAIN(TstPageCuts)
#include "tst_pagecuts.moc"
