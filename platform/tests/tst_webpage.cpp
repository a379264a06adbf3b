// The page class: the body text in its fixed serialisation, elements by id,
// forms by name and index, and the fields a form sends.
#include "platform/pagedepth.h"
#include "platform/webpage.h"
#include "platform/webpage_arena.h"

#include "testing/hostilepages.h"
#include "testing/loopserver.h"

#include <QTimer>
#include <QtTest>

using platform::WebPage;

class TstWebPage : public QObject {
    Q_OBJECT
private slots:
    void serialisation_data();
    void serialisation();
    void noDocument();
    void elementsAndForms();
    void selectAndTextarea();
    void plainTextOfAnElement();
    void hostilePageStaysText();
    void onlyWebAddressesLoad();
    void deepPagesAreRefused_data();
    void deepPagesAreRefused();
    void costlyPagesAreRefused_data();
    void costlyPagesAreRefused();
    void parserHeldToItsBound();
    void onlyAnAnswerIsLoaded_data();
    void onlyAnAnswerIsLoaded();
    void eventsRunWhileALargePageIsParsed();
    void packedPages_data();
    void packedPages();
};

void TstWebPage::serialisation_data()
{
    // The html column is the fragment placed inside the body, and the body column is the exact
    // text bodyText() must give back for it.
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("body");
    // Tag names come out in upper case and attribute names in lower case, and a value of plain
    // characters loses its quotes whichever quote mark it had.
    QTest::newRow("tags upper, attributes lower")
        << "<div ID=\"x\" Class='a'>t</div>" << "<DIV id=x class=a>t</DIV>";
    // Chinese characters alone still count as a bare value; blanks, as in the next row, are what
    // bring the quotes back.
    QTest::newRow("simple value bare, Chinese too") << "<input value=\"查询航班时刻表\" id=\"from\">"
                                                    << "<INPUT value=查询航班时刻表 id=from>";
    QTest::newRow("value with blanks quoted") << "<input value=\"预  订\">" << "<INPUT value=\"预  订\">";
    // href is written quoted even though x.htm would pass as a bare value elsewhere; the next row
    // shows its & written back as &amp;.
    QTest::newRow("href always quoted") << "<a href=x.htm>a</a>" << "<A href=\"x.htm\">a</A>";
    QTest::newRow("ampersand in link") << "<a href=\"q?a=1&b=2\">a</a>" << "<A href=\"q?a=1&amp;b=2\">a</A>";
    // An empty value keeps its pair of quotes, so the attribute is never written as a bare name.
    QTest::newRow("empty value quoted") << "<input value=\"\">" << "<INPUT value=\"\">";
    // The parser adds the TBODY the source left out, and a value with parentheses still counts as
    // bare.
    QTest::newRow("parentheses stay bare") << "<table><tr><th onclick=\"sortColumn(event)\">车次</th></tr></table>"
                                           << "<TABLE><TBODY><TR><TH onclick=sortColumn(event)>车次</TH></TR></TBODY></TABLE>";
    // Text made only of blanks and line ends between table tags is dropped, while the blanks
    // inside a cell's own text stay.
    QTest::newRow("table frame without blanks")
        << "<table>\n <tr>\n  <td>a</td>\n  <td> b </td>\n </tr>\n</table>"
        << "<TABLE><TBODY><TR><TD>a</TD><TD> b </TD></TR></TBODY></TABLE>";
    // Entities are written back as entities, the no-break space included, not as the characters
    // they stand for.
    QTest::newRow("entities and no-break space") << "<p>a&nbsp;&amp;&lt;b&gt;</p>" << "<P>a&nbsp;&amp;&lt;b&gt;</P>";
    // A bare LF and a CR LF both come out as CR LF, so the three lines end alike.
    QTest::newRow("line ends CR LF") << "<p>a\nb\r\nc</p>" << "<P>a\r\nb\r\nc</P>";
    // Void elements get no end tag, and src is quoted like href.
    QTest::newRow("empty elements") << "a<br>b<img src=\"p.gif\">" << "a<BR>b<IMG src=\"p.gif\">";
    QTest::newRow("comments left out") << "<p>a<!-- x -->b</p>" << "<P>ab</P>";
    // Script text keeps its < unescaped, just as it stood in the source.
    QTest::newRow("script text as it stands") << "<script>if (a < b) x();</script>"
                                              << "<SCRIPT>if (a < b) x();</SCRIPT>";
    QTest::newRow("bold") << "<b>名词</b>" << "<B>名词</B>";
}

void TstWebPage::serialisation()
{
    QFETCH(QString, html);
    QFETCH(QString, body);
    WebPage page;
    // The fragment is wrapped in a whole document with a head and title, and no expected text
    // holds anything of them, so bodyText() gives only what is inside the body.
    page.setHtml(QStringLiteral("<html><head><title>t</title></head><body>") + html + QStringLiteral("</body></html>"),
                 QUrl(QStringLiteral("http://127.0.0.1/")));
    QCOMPARE(page.bodyText(), body);
}

void TstWebPage::noDocument()
{
    // A page never given HTML answers each query with its empty value: no document, an empty body,
    // -1 for an element and Refused for a click.
    WebPage page;
    QVERIFY(!page.hasDocument());
    QCOMPARE(page.bodyText(), QString());
    QCOMPARE(page.elementById(QStringLiteral("x")), -1);
    // -1 is the handle a lookup gives when no element matches, so value and setValue must take it
    // and do nothing.
    QCOMPARE(page.value(-1), QString());
    page.setValue(-1, QStringLiteral("x")); // nothing to set, nothing happens
    QCOMPARE(page.click(-1, 100), WebPage::Result::Refused);
}

void TstWebPage::elementsAndForms()
{
    WebPage page;
    page.setHtml(QStringLiteral(
                     "<body><form name=a><input name=q id=q value=1><input type=submit id=s></form>"
                     "<form name=b><input name=x><input name=y value=2><button id=go>go</button></form></body>"),
                 QUrl(QStringLiteral("http://127.0.0.1/p/")));
    // Forms are found by name or by their place among the page's forms counted from 0, and both
    // ways give the same handle for form b.
    QCOMPARE(page.formByName(QStringLiteral("b")), page.formByIndex(1));
    QVERIFY(page.formByIndex(0) >= 0);
    // Only two forms exist, so index 2 gives -1.
    QCOMPARE(page.formByIndex(2), -1);
    // Element handles are plain ints that value, setValue, tagName and outerText all take.
    const int q = page.elementById(QStringLiteral("q"));
    QCOMPARE(page.value(q), QStringLiteral("1"));
    // setValue changes what value() reads and also what the body serialises, as the next check
    // shows.
    page.setValue(q, QStringLiteral("中 文"));
    QCOMPARE(page.value(q), QStringLiteral("中 文"));
    // The new value holds a blank, so it is written quoted while name and id stay bare.
    QVERIFY(page.bodyText().contains(QStringLiteral("<INPUT name=q id=q value=\"中 文\">")));
    // formField counts a form's fields from 0, the button included: form b holds x at 0, y at 1
    // and the button at 2, so 3 gives -1.
    QCOMPARE(page.formField(page.formByIndex(1), 1), page.formField(page.formByName(QStringLiteral("b")), 1));
    QCOMPARE(page.value(page.formField(page.formByIndex(1), 1)), QStringLiteral("2"));
    QCOMPARE(page.tagName(page.formField(page.formByIndex(1), 2)), QStringLiteral("BUTTON"));
    QCOMPARE(page.formField(page.formByIndex(1), 3), -1);
}

void TstWebPage::selectAndTextarea()
{
    WebPage page;
    page.setHtml(QStringLiteral("<body><form><select id=s><option value=a>A<option value=b selected>B</select>"
                                "<select id=t><option>一</option><option>二</option></select>"
                                "<textarea id=x>原文</textarea></form></body>"),
                 QUrl(QStringLiteral("http://127.0.0.1/")));
    // With one option marked selected, the select's value is that option's value attribute, b.
    QCOMPARE(page.value(page.elementById(QStringLiteral("s"))), QStringLiteral("b"));
    // With none selected the first option counts, and an option with no value attribute gives its
    // text.
    QCOMPARE(page.value(page.elementById(QStringLiteral("t"))), QStringLiteral("一"));
    // A textarea's value is its text content.
    QCOMPARE(page.value(page.elementById(QStringLiteral("x"))), QStringLiteral("原文"));
}

void TstWebPage::plainTextOfAnElement()
{
    WebPage page;
    page.setHtml(QStringLiteral("<body><div id=fyContent>Hello <b>world</b></div></body>"),
                 QUrl(QStringLiteral("http://127.0.0.1/")));
    // outerText joins the text of the element and its descendants with the tags dropped: "Hello "
    // and "world" make "Hello world".
    QCOMPARE(page.outerText(page.elementById(QStringLiteral("fyContent"))), QStringLiteral("Hello world"));
}

void TstWebPage::hostilePageStaysText()
{
    // Nesting as deep as pages go and unclosed tags are parsed without
    // recursion (html and body are the first two levels, the script the last).
    QString html = QStringLiteral("<body>");
    // html and body take two levels and the script one, so cap − 3 divs bring the deepest element
    // to exactly kPageDepthCap; for a cap of 100 that is 2 + 97 + 1 = 100 levels.
    for (int i = 0; i < platform::kPageDepthCap - 3; ++i)
        html += QStringLiteral("<div>");
    html += QStringLiteral("<script>alert(1)</script>end");
    WebPage page;
    page.setHtml(html, QUrl(QStringLiteral("http://127.0.0.1/")));
    // No div was closed in the source; the serialiser closes every one, so the body ends in end
    // tags.
    QVERIFY(page.bodyText().endsWith(QStringLiteral("</DIV></DIV>")));
    // The script stays text inside the body, with "end" after it in the innermost div.
    QVERIFY(page.bodyText().contains(QStringLiteral("<SCRIPT>alert(1)</SCRIPT>end")));
}

void TstWebPage::onlyWebAddressesLoad()
{
    WebPage page;
    page.setHtml(QStringLiteral("<body><a id=l href=\"file:///etc/passwd\">x</a></body>"),
                 QUrl(QStringLiteral("http://127.0.0.1/")));
    // A link to a file: address is not followed, and the click returns Refused.
    QCOMPARE(page.click(page.elementById(QStringLiteral("l")), 1000), WebPage::Result::Refused);
    // The refused click still leaves the page without its document; the page it was on does not
    // survive.
    QVERIFY(!page.hasDocument());
    // navigate refuses an ftp: address the same way.
    QCOMPARE(page.navigate(QUrl(QStringLiteral("ftp://127.0.0.1/")), 1000), WebPage::Result::Refused);
}

// A page nested past any real one is refused before it is parsed (no
// document, at once); one just within the limit is read whole.
void TstWebPage::deepPagesAreRefused_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("read");
    // The cap is used to build one page exactly at the limit and one just past it.
    const int cap = platform::kPageDepthCap;
    QTest::newRow("nested 20,000 deep") << QStringLiteral("<div>").repeated(20000) + QStringLiteral("end")
                                                   + QStringLiteral("</div>").repeated(20000)
                                        << false;
    QTest::newRow("unclosed 20,000 deep") << QStringLiteral("<div>x").repeated(20000) << false;
    // 700,000 copies of the five characters "<div>" make 3,500,000 characters, the 3.5 MB of the
    // row name.
    QTest::newRow("unclosed, 3.5 MB") << QStringLiteral("<div>").repeated(700000) << false;
    // Unclosed font tags pile up levels just as unclosed divs do.
    QTest::newRow("unclosed formatting, 20,000") << QStringLiteral("<font color=red>x").repeated(20000) << false;
    // html and body are the first two levels, the b the last.
    QTest::newRow("just within the limit") << QStringLiteral("<div>").repeated(cap - 3) + QStringLiteral("<b>end</b>")
                                           << true;
    // cap − 2 divs give 2 + (cap − 2) + 1 = cap + 1 levels, one past the limit, where the row
    // before gives exactly cap.
    QTest::newRow("one level past it") << QStringLiteral("<div>").repeated(cap - 2) + QStringLiteral("<b>end</b>")
                                       << false;
}

void TstWebPage::deepPagesAreRefused()
{
    QFETCH(QString, html);
    QFETCH(bool, read);
    WebPage page;
    // A first page is loaded so that a refused second page can be shown to drop it too.
    page.setHtml(QStringLiteral("<body><p id=old>before</p></body>"), QUrl(QStringLiteral("http://127.0.0.1/")));
    QVERIFY(page.hasDocument());
    page.setHtml(html, QUrl(QStringLiteral("http://127.0.0.1/")));
    QCOMPARE(page.hasDocument(), read);
    // Nothing of the page before is left to be read as the answer.
    QCOMPARE(page.elementById(QStringLiteral("old")), -1);
    // A page read whole has its b and all its divs closed by the serialiser; a refused one leaves
    // bodyText empty.
    if (read)
        QVERIFY(page.bodyText().contains(QStringLiteral("<B>end</B></DIV></DIV>")));
    else
        QCOMPARE(page.bodyText(), QString());
}

// Pages within the nesting bound that would make the parser build more than
// any real page (millions of elements, a tag of thousands of attributes,
// hundreds of thousands of dropped tags) are refused before it starts; the
// same shapes at the size of real pages are read.
void TstWebPage::costlyPagesAreRefused_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("read");
    const int nodes = int(platform::kPageNodeCap);
    // The paragraph count falls as the kinds rise: 10 × (nodes / 30) and 50 × (nodes / 150) both
    // come to about nodes / 3 before the margin of 100 paragraphs.
    QTest::newRow("misnested formatting, 10 kinds") << testing::misnestedFormattingPage(10, nodes / 30 + 100) << false;
    QTest::newRow("misnested formatting, 50 kinds") << testing::misnestedFormattingPage(50, nodes / 150 + 100) << false;
    // The same 10 kinds over 200 paragraphs are the size of a real page and are read.
    QTest::newRow("misnested formatting, 200 paragraphs") << testing::misnestedFormattingPage(10, 200) << true;
    // nodes + 1000 sibling paragraphs pass the node bound with no nesting at all, so the depth
    // bound alone would not stop this page.
    QTest::newRow("sibling paragraphs past the bound") << testing::siblingParagraphsPage(nodes + 1000) << false;
    QTest::newRow("10,000 sibling paragraphs") << testing::siblingParagraphsPage(10000) << true;
    // One attribute more than kTagAttributeCap is refused, while 100 attributes are read.
    QTest::newRow("one tag of too many attributes") << testing::wideTagPage(platform::kTagAttributeCap + 1) << false;
    QTest::newRow("one tag of 100 attributes") << testing::wideTagPage(100) << true;
    // The second argument is put past the node bound in one row and at 1,000 in the other.
    QTest::newRow("stray end tags past the bound") << testing::strayEndTagsPage(500, nodes + 1000) << false;
    QTest::newRow("1,000 stray end tags") << testing::strayEndTagsPage(500, 1000) << true;
}

void TstWebPage::costlyPagesAreRefused()
{
    QFETCH(QString, html);
    QFETCH(bool, read);
    WebPage page;
    page.setHtml(QStringLiteral("<body><p id=old>before</p></body>"), QUrl(QStringLiteral("http://127.0.0.1/")));
    page.setHtml(html, QUrl(QStringLiteral("http://127.0.0.1/")));
    QCOMPARE(page.hasDocument(), read);
    // Whether or not the new page was read, the element of the page before is gone.
    QCOMPARE(page.elementById(QStringLiteral("old")), -1);
    QCOMPARE(page.bodyText().isEmpty(), !read);
    // The count that refused it stopped soon after its bound.
    const platform::PageShape shape = platform::measurePage(html);
    QVERIFY2(shape.nodes <= platform::kPageNodeCap + 1000, qPrintable(QString::number(shape.nodes)));
}

// The parser's own memory is bounded too, whatever the count made of the
// page: past the bound it is left at once, and all it took is freed.
void TstWebPage::parserHeldToItsBound()
{
    // Each row is 41 bytes of UTF-8, so 5,000 rows make about 205,000 bytes of input.
    const QByteArray table = QStringLiteral("<table>")
                                 .append(QStringLiteral("<tr><td class=c>甲</td><td>乙</td></tr>").repeated(5000))
                                 .toUtf8();
    {
        // The inner block ends this 1 MiB arena, and everything it took, before the larger arena
        // is made.
        platform::ParseArena small(1 << 20);
        // The parse needs more than the arena may hold, so parse returns null.
        QVERIFY(!small.parse(table));
        // held() stays at or below the arena's limit even though the parse failed partway.
        QVERIFY2(small.held() <= size_t(1 << 20), qPrintable(QString::number(small.held())));
    }
    // The same input in an arena of kLimit parses, and what it holds shows the tree needs well
    // over 1 MiB for about 205,000 bytes of input.
    platform::ParseArena enough(platform::ParseArena::kLimit);
    const GumboOutput *out = enough.parse(table);
    QVERIFY(out);
    QVERIFY(enough.held() > size_t(1 << 20));
    // root is the Gumbo tree's top node, an element once the parse succeeds.
    QCOMPARE(out->root->type, GUMBO_NODE_ELEMENT);
}

// Only a page that came with no error status and nests no deeper than real
// pages is loaded; anything else leaves no document.
void TstWebPage::onlyAnAnswerIsLoaded_data()
{
    // status is what the loopback server answers with, body the content it sends, and result the
    // navigate result expected, kept as an int.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("result");
    const QByteArray answer = QStringLiteral("<body><p id=r>结果</p></body>").toUtf8();
    QTest::newRow("200") << 200 << answer << int(WebPage::Result::Loaded);
    // An error status fails the load even when the body is a good page.
    QTest::newRow("404") << 404 << answer << int(WebPage::Result::Failed);
    QTest::newRow("500") << 500 << answer << int(WebPage::Result::Failed);
    // A 200 answer whose body nests too deep gives NotAPage, a result apart from Failed.
    QTest::newRow("200, nested 20,000 deep") << 200 << QByteArray("<div>").repeated(20000) + answer
                                             << int(WebPage::Result::NotAPage);
    // A body within the depth limit but too costly to build gives NotAPage the same way.
    QTest::newRow("200, misnested formatting of 50 kinds")
        << 200 << testing::misnestedFormattingPage(50, int(platform::kPageNodeCap) / 150 + 100).toUtf8() + answer
        << int(WebPage::Result::NotAPage);
}

void TstWebPage::onlyAnAnswerIsLoaded()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, result);
    testing::LoopbackHttpServer server;
    QVERIFY(server.listen());
    // The server answers /p with the row's body and status, labelled as UTF-8 HTML.
    server.serve(QStringLiteral("/p"), body, "text/html; charset=utf-8", status);
    WebPage page;
    // The enum is compared as an int because the data column holds an int.
    QCOMPARE(int(page.navigate(QUrl(server.base() + QStringLiteral("/p")), 10000)), result);
    const bool loaded = result == int(WebPage::Result::Loaded);
    QCOMPARE(page.hasDocument(), loaded);
    // outerText of a missing element, handle -1, is empty, so a page that did not load shows no
    // 结果.
    QCOMPARE(page.outerText(page.elementById(QStringLiteral("r"))), loaded ? QStringLiteral("结果") : QString());
}

// A large page is parsed aside: the thread that asked keeps running its
// events (a window's paint and input) until the page is there.
void TstWebPage::eventsRunWhileALargePageIsParsed()
{
    // The p after 20,000 table rows lets the test see that the whole page arrived.
    const QString html = QStringLiteral("<table>")
                         + QStringLiteral("<tr><td>甲</td><td><a href=\"/x\">乙</a></td><td>丙</td></tr>").repeated(20000)
                         + QStringLiteral("</table><p id=end>完</p>");
    int ticks = 0;
    QTimer tick;
    // A zero-interval timer fires on each pass of the event loop, so ticks counts the passes that
    // ran.
    tick.setInterval(0);
    connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
    tick.start();
    WebPage page;
    page.setHtml(html, QUrl(QStringLiteral("http://127.0.0.1/")));
    // The timer starts with no event loop running, so any tick counted by here ran inside setHtml.
    const int during = ticks;
    tick.stop();
    QVERIFY(page.hasDocument());
    // The element after the table proves the large page was parsed to its end.
    QCOMPARE(page.outerText(page.elementById(QStringLiteral("end"))), QStringLiteral("完"));
    QVERIFY2(during > 0, "no event ran while the page was parsed");
}

// The look-ups' pages pass the same capped reader: a packed page loads, a
// packed bomb is cut at the cap at once and loads nothing.
void TstWebPage::packedPages_data()
{
    // reply is handed to serveRaw as packedReply built it, and result is the navigate result
    // expected, kept as an int.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result");
    const QByteArray answer = QStringLiteral("<body><p id=r>结果</p></body>").toUtf8();
    // A gzip-packed copy of the same answer loads like a plain one.
    QTest::newRow("gzip page") << testing::packedReply(testing::packed(answer, "gzip"), "gzip")
                               << int(WebPage::Result::Loaded);
    // The packed zeros fail rather than load.
    QTest::newRow("10 GiB of zeros in 10 MB") << testing::packedReply(testing::packedZeros(10240, "gzip"), "gzip")
                                              << int(WebPage::Result::Failed);
}

void TstWebPage::packedPages()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, result);
    testing::LoopbackHttpServer server;
    QVERIFY(server.listen());
    server.serveRaw(QStringLiteral("/p"), reply);
    WebPage page;
    // navigate returns Loaded only for the gzip page.
    QCOMPARE(int(page.navigate(QUrl(server.base() + QStringLiteral("/p")), 20000)), result);
    const bool loaded = result == int(WebPage::Result::Loaded);
    // Only the gzip page yields the 结果 paragraph; the failed one leaves nothing to find.
    QCOMPARE(page.outerText(page.elementById(QStringLiteral("r"))), loaded ? QStringLiteral("结果") : QString());
}

// QTEST_GUILESS_MAIN runs every slot under a QCoreApplication, which gives the timer and server an
// event loop with no window system.
QTEST_GUILESS_MAIN(TstWebPage)
#include "tst_webpage.moc"
