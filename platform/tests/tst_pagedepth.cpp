// The count that decides whether a page is parsed: hostile shapes (nested,
// unclosed, reopened formatting, too many nodes, attributes or dropped
// tags) are refused, shapes real pages have (unclosed paragraphs, items,
// cells) are not, and the count is checked against the depth and the size
// of the tree the HTML parser itself builds.
#include "platform/pagedepth.h"

#include "testing/hostilepages.h"

#include <QRandomGenerator>
#include <QtTest>

#include <gumbo.h>

#include <vector>

using platform::kPageDepthCap;
using platform::kPageNodeCap;
using platform::kTagAttributeCap;
using platform::measurePage;
using platform::pageBeyondLimits;
using platform::pageNestingDepth;
using platform::PageLimits;

namespace {

// The depth of the element tree the parser builds (html is 1).
int parserDepth(const QString &html)
{
    const QByteArray utf8 = html.toUtf8();
    GumboOutput *out = gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(), size_t(utf8.size()));
    int deepest = 0;
    std::vector<std::pair<const GumboNode *, int>> todo{{out->root, 1}};
    while (!todo.empty()) {
        const auto [node, depth] = todo.back();
        todo.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
            continue;
        deepest = std::max(deepest, depth);
        const GumboVector &kids = node->v.element.children;
        for (unsigned i = 0; i < kids.length; ++i)
            todo.push_back({static_cast<const GumboNode *>(kids.data[i]), depth + 1});
    }
    gumbo_destroy_output(&kGumboDefaultOptions, out);
    return deepest;
}

// What the parser builds: its nodes (elements, text, comments) and their
// attributes.
qint64 parserNodes(const QString &html)
{
    const QByteArray utf8 = html.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutput *out = gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size()));
    qint64 nodes = 0;
    std::vector<const GumboNode *> todo{out->root};
    while (!todo.empty()) {
        const GumboNode *node = todo.back();
        todo.pop_back();
        ++nodes;
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
            continue;
        nodes += node->v.element.attributes.length;
        const GumboVector &kids = node->v.element.children;
        for (unsigned i = 0; i < kids.length; ++i)
            todo.push_back(static_cast<const GumboNode *>(kids.data[i]));
    }
    gumbo_destroy_output(&options, out);
    return nodes - 1; // the document itself
}

PageLimits unlimited()
{
    PageLimits l;
    l.depth = 1 << 30;
    l.nodes = qint64(1) << 60;
    l.tagAttributes = 1 << 30;
    return l;
}

QString times(const QString &piece, int n)
{
    return piece.repeated(n);
}

} // namespace

class TstPageDepth : public QObject {
    Q_OBJECT
private slots:
    void shapes_data();
    void shapes();
    void repeatedPiecesNeverFarBelowTheParser();
    void costlyShapes_data();
    void costlyShapes();
    void builtNodesNeverAboveTheCount_data();
    void builtNodesNeverAboveTheCount();
};

void TstPageDepth::shapes_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("refused");
    // Hostile shapes, deep enough to pass the limit (the parser takes
    // seconds for each at a few thousand).
    const int deep = 800;
    const int n = 3000;
    QTest::newRow("nested div") << times("<div>", deep) + times("</div>", deep) << true;
    QTest::newRow("unclosed div") << times("<div>x", deep) << true;
    QTest::newRow("unclosed span") << times("<span>", deep) << true;
    QTest::newRow("unclosed font") << times("<font color=red>x", deep) << true;
    QTest::newRow("span end stopped by a block") << times("<span><div></span>", deep) << true;
    QTest::newRow("button inside formatting") << times("<b><button>", deep) << true;
    QTest::newRow("formatting opened again after a paragraph")
        << [deep] {
               QString s;
               for (int i = 0; i < deep; ++i)
                   s += QStringLiteral("<p><b id=%1>x</p>").arg(i);
               return s;
           }()
        << true;
    QTest::newRow("nested tables") << times("<table><tr><td>", deep) << true;
    QTest::newRow("nested lists") << times("<ul><li>", deep) << true;
    QTest::newRow("svg inside svg") << "<svg>" + times("<g>", deep) << true;
    QTest::newRow("elements inside a select") << times("<div><select>", 2 * deep) << true;
    // The limit itself: html and body are the first two levels.
    QTest::newRow("as deep as pages go") << times("<div>", kPageDepthCap - 2) << false;
    QTest::newRow("one level deeper") << times("<div>", kPageDepthCap - 1) << true;
    QTest::newRow("unclosed, as deep as pages go") << times("<div>x", kPageDepthCap - 2) + "end" << false;
    QTest::newRow("unclosed, one level deeper") << times("<div>x", kPageDepthCap - 1) + "end" << true;
    // What real pages do, many times over.
    QTest::newRow("unclosed paragraphs") << times("<p>text", n) << false;
    QTest::newRow("unclosed list items") << "<ul>" + times("<li>item", n) << false;
    QTest::newRow("table with unclosed rows and cells") << "<table>" + times("<tr><td>a<td>b", n) << false;
    QTest::newRow("cells with unclosed font") << "<table>" + times("<tr><td><font size=2>x</td></tr>", n) + "</table>"
                                              << false;
    QTest::newRow("paragraphs with unclosed font") << times("<p><font color=red>x", n) << false;
    QTest::newRow("bold misnested across paragraphs") << times("<b>x<p>y</b>z</p>", n) << false;
    QTest::newRow("unclosed options") << "<select>" + times("<option>x", n) + "</select>" << false;
    QTest::newRow("definition list") << "<dl>" + times("<dt>a<dd>b", n) << false;
    QTest::newRow("forms in table rows") << "<table>" + times("<form><tr><td><input></td></tr></form>", n) + "</table>"
                                         << false;
    QTest::newRow("tags inside script and comment")
        << "<script>" + times("<div>", n) + "</script><!--" + times("<div>", n) + "-->" << false;
    QTest::newRow("unclosed headings") << times("<h2>title<h3>sub", n) << false;
}

void TstPageDepth::shapes()
{
    QFETCH(QString, html);
    QFETCH(bool, refused);
    QCOMPARE(pageNestingDepth(html) > kPageDepthCap, refused);
    QCOMPARE(pageBeyondLimits(html), refused);
    // Never below the parser's own depth (counting stops above the limit).
    const int counted = pageNestingDepth(html, 100000);
    const int parsed = parserDepth(html);
    QVERIFY2(counted >= parsed, qPrintable(QStringLiteral("counted %1, parsed %2").arg(counted).arg(parsed)));
    // A refused page is one the parser would really nest that deep; what
    // real pages do is counted near the parser's depth.
    if (refused)
        QVERIFY2(parsed > kPageDepthCap, qPrintable(QString::number(parsed)));
    else
        QVERIFY2(counted <= parsed + 8, qPrintable(QStringLiteral("counted %1, parsed %2").arg(counted).arg(parsed)));
}

// Small random pieces of tag soup, each repeated until any growth the
// parser has shows: the count grows with it, never far behind.
void TstPageDepth::repeatedPiecesNeverFarBelowTheParser()
{
    const char *tags[] = {"div", "p", "span", "b", "i", "font", "a", "li", "ul", "table", "tr", "td", "th",
                          "tbody", "svg", "math", "mi", "foreignObject", "script", "style", "title", "textarea",
                          "select", "option", "h1", "h2", "button", "form", "nobr", "em", "strong", "br", "img",
                          "noscript", "template", "caption", "dd", "dt", "dl", "ol", "center", "pre", "object",
                          "desc", "iframe", "xmp"};
    const int count = int(sizeof(tags) / sizeof(*tags));
    QRandomGenerator random(1214);
    for (int round = 0; round < 200; ++round) {
        QString piece;
        const int length = random.bounded(1, 8);
        for (int k = 0; k < length; ++k) {
            const int kind = random.bounded(100);
            const QString tag = QString::fromLatin1(tags[random.bounded(count)]);
            if (kind < 55)
                piece += QStringLiteral("<%1%2%3>")
                             .arg(tag, random.bounded(4) == 0 ? QStringLiteral(" id=%1").arg(random.bounded(5)) : "",
                                  random.bounded(10) == 0 ? "/" : "");
            else if (kind < 92)
                piece += QStringLiteral("</%1>").arg(tag);
            else
                piece += QStringLiteral("x");
        }
        const QString html = piece.repeated(100);
        const int counted = pageNestingDepth(html, 100000);
        const int parsed = parserDepth(html);
        QVERIFY2(parsed <= 2 * counted + 8,
                 qPrintable(QStringLiteral("%1: counted %2, parsed %3").arg(piece).arg(counted).arg(parsed)));
    }
}


// Pages within the depth bound that would make the parser build too much:
// refused, and the count stops soon after the bound.
void TstPageDepth::costlyShapes_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("refused");
    const int nodes = int(kPageNodeCap);
    QTest::newRow("misnested formatting, 10 kinds") << testing::misnestedFormattingPage(10, nodes / 30 + 100) << true;
    QTest::newRow("misnested formatting, 50 kinds") << testing::misnestedFormattingPage(50, nodes / 150 + 100) << true;
    QTest::newRow("misnested formatting, few paragraphs") << testing::misnestedFormattingPage(10, 1000) << false;
    QTest::newRow("sibling paragraphs") << testing::siblingParagraphsPage(nodes + 1000) << true;
    QTest::newRow("sibling paragraphs, as many as real pages have") << times("<p>x", 20000) << false;
    QTest::newRow("one tag of many attributes") << testing::wideTagPage(kTagAttributeCap + 1) << true;
    QTest::newRow("one tag of as many attributes as allowed") << testing::wideTagPage(kTagAttributeCap) << false;
    QTest::newRow("end tag of many attributes") << "<div></div" + testing::wideTagPage(kTagAttributeCap + 1).mid(4) << true;
    QTest::newRow("html tags adding attributes")
        << [] {
               QString s;
               for (int i = 0; i <= kTagAttributeCap; ++i)
                   s += QStringLiteral("<html a%1=1>").arg(i);
               return s;
           }()
        << true;
    QTest::newRow("stray end tags under 500 div") << testing::strayEndTagsPage(500, nodes + 1000) << true;
    QTest::newRow("stray end tags, a few") << testing::strayEndTagsPage(500, 1000) << false;
    QTest::newRow("comments") << times("<!---->", nodes + 1000) << true;
    QTest::newRow("attributes on many tags") << times("<span a=1 b=2 c=3 d=4></span>", nodes / 5 + 1000) << true;
}

void TstPageDepth::costlyShapes()
{
    QFETCH(QString, html);
    QFETCH(bool, refused);
    QVERIFY2(pageNestingDepth(html) <= kPageDepthCap, "within the depth bound");
    QCOMPARE(pageBeyondLimits(html), refused);
    const platform::PageShape shape = measurePage(html);
    QCOMPARE(!shape.withinLimits, refused);
    // The count stops within a tag of its bound, so its own work is bounded.
    QVERIFY2(shape.nodes <= kPageNodeCap + 1000, qPrintable(QString::number(shape.nodes)));
    if (!refused) {
        const qint64 built = parserNodes(html);
        QVERIFY2(shape.nodes >= built, qPrintable(QStringLiteral("counted %1, built %2").arg(shape.nodes).arg(built)));
    }
}

// What the parser builds is never far above the count, even in tag soup
// made of every kind of tag (in tables it parts from the count a little;
// the page class holds the parser's own memory to the bound as well).
void TstPageDepth::builtNodesNeverAboveTheCount_data()
{
    QTest::addColumn<QString>("html");
    const char *tags[] = {"div", "p", "span", "b", "i", "font", "a", "li", "ul", "table", "tr", "td", "th",
                          "tbody", "svg", "math", "mi", "foreignObject", "script", "style", "title", "textarea",
                          "select", "option", "h1", "h2", "button", "form", "nobr", "em", "strong", "br", "img",
                          "noscript", "template", "caption", "dd", "dt", "dl", "ol", "center", "pre", "object",
                          "desc", "iframe", "xmp", "html", "body", "head", "frameset", "col", "colgroup"};
    const int count = int(sizeof(tags) / sizeof(*tags));
    QRandomGenerator random(5107);
    for (int round = 0; round < 300; ++round) {
        QString piece;
        const int length = random.bounded(1, 9);
        for (int k = 0; k < length; ++k) {
            const int kind = random.bounded(100);
            const QString tag = QString::fromLatin1(tags[random.bounded(count)]);
            if (kind < 50)
                piece += QStringLiteral("<%1%2%3>")
                             .arg(tag,
                                  random.bounded(3) == 0 ? QStringLiteral(" id=%1 c=2").arg(random.bounded(5)) : "",
                                  random.bounded(10) == 0 ? "/" : "");
            else if (kind < 85)
                piece += QStringLiteral("</%1>").arg(tag);
            else if (kind < 90)
                piece += QStringLiteral("<!--c-->");
            else
                piece += QStringLiteral("x ");
        }
        QTest::newRow(qPrintable(piece)) << piece.repeated(60);
    }
}

void TstPageDepth::builtNodesNeverAboveTheCount()
{
    QFETCH(QString, html);
    const qint64 counted = measurePage(html, unlimited()).nodes;
    const qint64 built = parserNodes(html);
    QVERIFY2(built <= 2 * counted + 16, qPrintable(QStringLiteral("counted %1, built %2").arg(counted).arg(built)));
}

QTEST_GUILESS_MAIN(TstPageDepth)
#include "tst_pagedepth.moc"
