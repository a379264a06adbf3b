// The depth count that decides whether a page is parsed: hostile shapes
// (nested, unclosed, reopened formatting) are refused, shapes real pages
// have (unclosed paragraphs, items, cells) are not, and the count is checked
// against the depth of the tree the HTML parser itself builds.
#include "platform/pagedepth.h"

#include <QRandomGenerator>
#include <QtTest>

#include <gumbo.h>

#include <vector>

using platform::kPageDepthCap;
using platform::pageNestingDepth;
using platform::pageTooDeep;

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
    QCOMPARE(pageTooDeep(html), refused);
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

QTEST_GUILESS_MAIN(TstPageDepth)
#include "tst_pagedepth.moc"
