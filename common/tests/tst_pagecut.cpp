// Cutting a page's text: text cutting, span replacing, repeated characters
// and the site address.

#include "common/pagecut.h"

#include <QtTest>

using namespace mosvel;

class TstPageCut : public QObject
{
    Q_OBJECT
private slots:
    void cutAt_data();
    void cutAt();
    void replaceBetween_data();
    void replaceBetween();
    void replaceBetweenManyTags_data();
    void replaceBetweenManyTags();
    void repeatChar_data();
    void repeatChar();
    void siteRoot_data();
    void siteRoot();
};

void TstPageCut::cutAt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<bool>("fromStart");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("rest");
    // With fromStart the cut is at the first marker and the part before it is returned; otherwise
    // it is at the last marker and the part after it is returned, so "a,b,c" gives "c" and leaves
    // "a,b".
    QTest::newRow("first item") << "a,b,c" << "," << true << "a" << "b,c";
    QTest::newRow("last item") << "a,b,c" << "," << false << "c" << "a,b";
    // A missing marker returns an empty string and leaves the text whole either way.
    QTest::newRow("missing marker") << "abc" << ";" << true << "" << "abc";
    QTest::newRow("missing marker backwards") << "abc" << ";" << false << "" << "abc";
    // The whole multi-character marker is removed, and a marker at the very end leaves nothing.
    QTest::newRow("only marker at end") << "abc〗★〖" << "〗★〖" << true << "abc" << "";
    QTest::newRow("long marker") << "3〗★〖北京〗★〖结果" << "〗★〖" << true << "3" << "北京〗★〖结果";
}

void TstPageCut::cutAt()
{
    QFETCH(QString, text);
    QFETCH(QString, marker);
    QFETCH(bool, fromStart);
    QFETCH(QString, result);
    QFETCH(QString, rest);
    // CutAt edits its text argument in place, so the remainder left in text is checked too.
    QCOMPARE(CutAt(text, marker, fromStart), result);
    QCOMPARE(text, rest);
}

void TstPageCut::replaceBetween_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("close");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("result");
    // A span runs from an opening mark to the nearest closing mark after it, marks included, and
    // becomes the replacement.
    QTest::newRow("brackets to dashes") << "a[1]b[22]c" << "[" << "]" << "-" << "a-b-c";
    QTest::newRow("tags removed") << "<b>x</b>y" << "<" << ">" << "" << "xy";
    QTest::newRow("empty text") << "" << "[" << "]" << "-" << "";
    // An empty opening or closing mark leaves the text unchanged.
    QTest::newRow("empty open") << "a[1]" << "" << "]" << "-" << "a[1]";
    QTest::newRow("empty close") << "a[1]" << "[" << "" << "-" << "a[1]";
    QTest::newRow("open without close") << "a[1]b[2" << "[" << "]" << "-" << "a-b[2";
    // Text the replacement forms is searched again: "((a)" becomes "(", giving "x(b)", and then
    // "(b)" becomes "(", leaving "x(".
    QTest::newRow("replacement seen again") << "x((a)b)" << "(" << ")" << "(" << "x(";
    // A replacement that is itself a whole span is not replaced again, so the call ends.
    QTest::newRow("self-spanning replacement ends") << "a[1]b[2]" << "[" << "]" << "[x]" << "a[x]b[x]";
    // The replacement and the text after it form a new opening mark.
    QTest::newRow("span across the replacement") << "<!x>!y>z" << "<!" << ">" << "<" << "<z";
    QTest::newRow("long marks, replacement kept") << "a>新!x其他翻译。b>新!y其他翻译。" << ">新!" << "其他翻译。" << ">"
                                                  << "a>b>";
    // Spans do not nest: "<a<b>" goes as one span from the first "<", leaving "c>".
    QTest::newRow("nested opening") << "<a<b>c>" << "<" << ">" << "" << "c>";
}

void TstPageCut::replaceBetween()
{
    QFETCH(QString, text);
    QFETCH(QString, open);
    QFETCH(QString, close);
    QFETCH(QString, replacement);
    QFETCH(QString, result);
    // The result is returned and also written back into text.
    QCOMPARE(ReplaceBetween(text, open, close, replacement), result);
    QCOMPARE(text, result);
}

void TstPageCut::replaceBetweenManyTags_data()
{
    QTest::addColumn<QString>("replacement");
    QTest::newRow("tags removed") << QString();
    QTest::newRow("tags to line breaks") << QStringLiteral("\r\n");
}

// A page as large as a download may be, with 400,000 tags, as the weather
// and look-up pages come: every tag goes, every text between them stays in order.
void TstPageCut::replaceBetweenManyTags()
{
    QFETCH(QString, replacement);
    QString page;
    QString expected;
    for (int i = 0; i < 400000; ++i) {
        // Every third tag, from the first, is "</tr>" and the rest are "<td>", so span lengths
        // vary.
        const QString tag = i % 3 ? QStringLiteral("<td>") : QStringLiteral("</tr>");
        const QString words = QStringLiteral("车%1").arg(i);
        page += tag + words;
        expected += replacement + words;
    }
    page += QStringLiteral("<尾");
    expected += QStringLiteral("<尾");
    QString text = page;
    QCOMPARE(ReplaceBetween(text, QStringLiteral("<"), QStringLiteral(">"), replacement), expected);
    QCOMPARE(text, expected);
}

void TstPageCut::repeatChar_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("ch");
    QTest::addColumn<QString>("result");
    // A zero or negative count gives nothing, and only the first character is repeated, so 3 and
    // "ab" give "aaa".
    QTest::newRow("negative") << -2 << "x" << "";
    QTest::newRow("first of two") << 3 << "ab" << "aaa";
    QTest::newRow("zero") << 0 << " " << "";
}

void TstPageCut::repeatChar()
{
    QFETCH(int, count);
    QFETCH(QString, ch);
    QFETCH(QString, result);
    QCOMPARE(RepeatChar(count, ch), result);
}

void TstPageCut::siteRoot_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("root");
    QTest::newRow("as it is") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080";
    QTest::newRow("slashes at the end") << "http://host/base//" << "http://host/base";
    QTest::newRow("blanks around") << "  http://host/ \t" << "http://host";
    QTest::newRow("slashes only") << " // " << "";
    QTest::newRow("empty") << "" << "";
}

void TstPageCut::siteRoot()
{
    QFETCH(QString, address);
    QFETCH(QString, root);
    QCOMPARE(SiteRoot(address), root);
}

QTEST_MAIN(TstPageCut)
#include "tst_pagecut.moc"
