// The shared helper procedures: text cutting, span replacing, the event pause
// and the two database look-ups.

#include "common/database.h"
#include "common/hubhelpers.h"
#include "testing/testsupport.h"

#include <QPainter>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace mosvel;

namespace {
// A window whose background is a picture stretched over it, as the hub's.
class PictureWindow : public QWidget
{
public:
    // The fixed 40×30 size makes (39,29) the bottom-right pixel that the mask tests check.
    explicit PictureWindow(const QImage &picture) : m_picture(QPixmap::fromImage(picture)) { resize(40, 30); }

protected:
    // The picture is stretched over the whole window, so a smaller picture is scaled up and its
    // corner pixels grow with it.
    void paintEvent(QPaintEvent *) override { QPainter(this).drawPixmap(rect(), m_picture); }

private:
    QPixmap m_picture;
};

// A picture of the given size in blue, with the key colour (red) or a
// see-through red in its corners.
QImage cornersPicture(QSize size, QImage::Format format, QRgb corner)
{
    // The blue fill is never the key colour. Only the three top-left pixels and the bottom-right
    // pixel take the corner colour.
    QImage picture(size, format);
    picture.fill(QColor(22, 44, 92));
    for (const QPoint p : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(size.width() - 1, size.height() - 1)})
        picture.setPixelColor(p, QColor::fromRgba(corner));
    return picture;
}
} // namespace

// Tests the text helpers, the event pause, row colouring, the two database look-ups and the
// colour-key window mask.
class TstHubHelpers : public QObject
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
    void delayPasses_data();
    void delayPasses();
    void colorGridRow();
    void fieldExists();
    void lookupValueWhere();
    void colorKeyFromThePictureMatchesTheDrawnWindow_data();
    void colorKeyFromThePictureMatchesTheDrawnWindow();
};

void TstHubHelpers::cutAt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<bool>("fromStart");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("rest");
    // CutAt returns the piece before the first marker, or after the last one when fromStart is
    // false, and removes that piece and the marker from text. With no marker it returns empty and
    // leaves text as it was.
    QTest::newRow("first item") << "a,b,c" << "," << true << "a" << "b,c";
    QTest::newRow("last item") << "a,b,c" << "," << false << "c" << "a,b";
    QTest::newRow("missing marker") << "abc" << ";" << true << "" << "abc";
    QTest::newRow("missing marker backwards") << "abc" << ";" << false << "" << "abc";
    QTest::newRow("only marker at end") << "abc〗★〖" << "〗★〖" << true << "abc" << "";
    QTest::newRow("long marker") << "3〗★〖北京〗★〖结果" << "〗★〖" << true << "3" << "北京〗★〖结果";
}

void TstHubHelpers::cutAt()
{
    QFETCH(QString, text);
    QFETCH(QString, marker);
    QFETCH(bool, fromStart);
    QFETCH(QString, result);
    QFETCH(QString, rest);
    QCOMPARE(CutAt(text, marker, fromStart), result);
    QCOMPARE(text, rest);
}

void TstHubHelpers::replaceBetween_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("close");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("result");
    // Each span from the opening mark through the closing mark is replaced, text is changed in
    // place, and the result is also returned. An empty opening or closing mark leaves text
    // unchanged, and an opening mark with no close after it stays.
    QTest::newRow("brackets to dashes") << "a[1]b[22]c" << "[" << "]" << "-" << "a-b-c";
    QTest::newRow("tags removed") << "<b>x</b>y" << "<" << ">" << "" << "xy";
    QTest::newRow("empty text") << "" << "[" << "]" << "-" << "";
    QTest::newRow("empty open") << "a[1]" << "" << "]" << "-" << "a[1]";
    QTest::newRow("empty close") << "a[1]" << "[" << "" << "-" << "a[1]";
    QTest::newRow("open without close") << "a[1]b[2" << "[" << "]" << "-" << "a-b[2";
    // The replacement is searched again: "x((a)b)" becomes "x(b)" and then "x(". A replacement
    // that forms a whole span itself, as "[x]" does, still ends the loop.
    QTest::newRow("replacement seen again") << "x((a)b)" << "(" << ")" << "(" << "x(";
    QTest::newRow("self-spanning replacement ends") << "a[1]b[2]" << "[" << "]" << "[x]" << "a[x]b[x]";
    // The replacement and the text after it form a new opening mark.
    QTest::newRow("span across the replacement") << "<!x>!y>z" << "<!" << ">" << "<" << "<z";
    // The replacement ">" alone is not the opening mark ">新!", so it is kept, and each span
    // shrinks to it.
    QTest::newRow("long marks, replacement kept") << "a>新!x其他翻译。b>新!y其他翻译。" << ">新!" << "其他翻译。" << ">"
                                                  << "a>b>";
    // A span runs from the first opening mark to the first closing mark after it, so "<a<b>" goes
    // whole and leaves "c>".
    QTest::newRow("nested opening") << "<a<b>c>" << "<" << ">" << "" << "c>";
}

void TstHubHelpers::replaceBetween()
{
    QFETCH(QString, text);
    QFETCH(QString, open);
    QFETCH(QString, close);
    QFETCH(QString, replacement);
    QFETCH(QString, result);
    QCOMPARE(ReplaceBetween(text, open, close, replacement), result);
    QCOMPARE(text, result);
}

void TstHubHelpers::replaceBetweenManyTags_data()
{
    QTest::addColumn<QString>("replacement");
    QTest::newRow("tags removed") << QString();
    QTest::newRow("tags to line breaks") << QStringLiteral("\r\n");
}

// A page as large as a download may be, with 400,000 tags, as the weather
// and look-up pages come: every tag goes, every text between them stays in order.
void TstHubHelpers::replaceBetweenManyTags()
{
    QFETCH(QString, replacement);
    QString page;
    QString expected;
    for (int i = 0; i < 400000; ++i) {
        // Every third tag (i divisible by 3) is "</tr>" and the rest are "<td>". The "<尾" added at
        // the end has no closing mark, so it must stay as it is.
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

void TstHubHelpers::repeatChar_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("ch");
    QTest::addColumn<QString>("result");
    // Only the first character of ch is used, and a count of zero or less gives empty text.
    QTest::newRow("negative") << -2 << "x" << "";
    QTest::newRow("first of two") << 3 << "ab" << "aaa";
    QTest::newRow("zero") << 0 << " " << "";
}

void TstHubHelpers::repeatChar()
{
    QFETCH(int, count);
    QFETCH(QString, ch);
    QFETCH(QString, result);
    QCOMPARE(RepeatChar(count, ch), result);
}

void TstHubHelpers::siteRoot_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("root");
    // Blanks around the address are trimmed, then trailing slashes are removed, so an address of
    // slashes only gives empty text.
    QTest::newRow("as it is") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080";
    QTest::newRow("slashes at the end") << "http://host/base//" << "http://host/base";
    QTest::newRow("blanks around") << "  http://host/ \t" << "http://host";
    QTest::newRow("slashes only") << " // " << "";
    QTest::newRow("empty") << "" << "";
}

void TstHubHelpers::siteRoot()
{
    QFETCH(QString, address);
    QFETCH(QString, root);
    QCOMPARE(SiteRoot(address), root);
}

void TstHubHelpers::delayPasses_data()
{
    QTest::addColumn<int>("passes");
    QTest::addColumn<bool>("exitSet");
    QTest::addColumn<bool>("eventRan");
    // Delay(0) still makes one pass, which runs the queued call. A negative count makes no pass. A
    // set exit flag returns before any pass, even with 2000 asked.
    QTest::newRow("zero runs one pass") << 0 << false << true;
    QTest::newRow("negative runs none") << -1 << false << false;
    QTest::newRow("exit flag gives up") << 2000 << true << false;
}

void TstHubHelpers::delayPasses()
{
    QFETCH(int, passes);
    QFETCH(bool, exitSet);
    QFETCH(bool, eventRan);
    bool exitFlag = exitSet;
    SetDelayExitFlag(&exitFlag);
    bool ran = false;
    QMetaObject::invokeMethod(this, [&] { ran = true; }, Qt::QueuedConnection);
    Delay(passes);
    QCOMPARE(ran, eventRan);
    // The queued lambda holds `ran` by reference, so any call still pending is run here while
    // `ran` is alive. The flag pointer is then cleared because exitFlag is local.
    QCoreApplication::processEvents();
    SetDelayExitFlag(nullptr);
}

void TstHubHelpers::colorGridRow()
{
    QTableWidget grid(4, 3);
    ColorGridRow(&grid, 2, Qt::red);
    for (int c = 0; c < 3; ++c)
        QCOMPARE(grid.item(2, c)->foreground().color(), QColor(Qt::red));
    QCOMPARE(grid.currentRow(), 2);
    QCOMPARE(grid.currentColumn(), 2);
    QVERIFY(!grid.item(1, 0));
}

void TstHubHelpers::fieldExists()
{
    testing::TempHome home;
    QVERIFY(home.makeSharedDatabase());
    // Column names match case-sensitively ("mtime" fails), and a missing table gives false rather
    // than an error.
    QVERIFY(FieldExists("便笺", "ID"));
    QVERIFY(FieldExists("便笺", "MTime"));
    QVERIFY(!FieldExists("便笺", "mtime"));
    QVERIFY(!FieldExists("便笺", "Nope"));
    QVERIFY(!FieldExists("没有的表", "ID"));
}

void TstHubHelpers::lookupValueWhere()
{
    testing::TempHome home;
    QVERIFY(home.makeSharedDatabase());
    // The recorder collects any message shown, and the final check proves that none of these
    // look-ups showed one.
    testing::MessageRecorder messages;
    QVERIFY(ExecuteSql("INSERT INTO 日历备注(DAT,MEM) VALUES(?,?)", {"2011-04-02", "生日"}));
    QVERIFY(ExecuteSql("INSERT INTO 日历备注(DAT,MEM) VALUES(?,NULL)", {"2011-04-03"}));
    QCOMPARE(LookupValueWhere("日历备注", "DAT=?", "MEM", {"2011-04-02"}).toString(), QStringLiteral("生日"));
    // No matching row gives a non-null empty value. A row whose column holds NULL gives a null
    // QVariant instead.
    const QVariant none = LookupValueWhere("日历备注", "DAT=?", "MEM", {"2011-05-01"});
    QVERIFY(!none.isNull());
    QCOMPARE(none.toString(), QString());
    QVERIFY(LookupValueWhere("日历备注", "DAT=?", "MEM", {"2011-04-03"}).isNull());
    // A value that would change the statement stays a value.
    QCOMPARE(LookupValueWhere("日历备注", "DAT=?", "MEM", {"x' OR '1'='1"}).toString(), QString());
    // A table name carrying a second statement finds nothing, and the table it names is still
    // there afterwards.
    QCOMPARE(LookupValueWhere("日历备注; DROP TABLE 便笺", "DAT=?", "MEM", {"2011-04-02"}).toString(), QString());
    QVERIFY(TableExists("便笺"));
    QVERIFY(messages.texts.isEmpty());
}

// The mask made from the picture the window shows is the mask made by
// drawing the window: pixels of the key colour go, any other stays.
void TstHubHelpers::colorKeyFromThePictureMatchesTheDrawnWindow_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<bool>("keyed");
    const QSize window(40, 30);
    // The key must match exactly: half see-through red and red 254 leave no mask. Opaque,
    // premultiplied, stretched and 8-bit indexed pictures are all keyed.
    QTest::newRow("opaque picture, red corners") << cornersPicture(window, QImage::Format_RGB32, qRgb(255, 0, 0)) << true;
    QTest::newRow("see-through picture, red corners")
        << cornersPicture(window, QImage::Format_ARGB32_Premultiplied, qRgb(255, 0, 0)) << true;
    QTest::newRow("half see-through red stays")
        << cornersPicture(window, QImage::Format_ARGB32, qRgba(255, 0, 0, 128)) << false;
    QTest::newRow("smaller picture, stretched") << cornersPicture(QSize(20, 15), QImage::Format_RGB32, qRgb(255, 0, 0))
                                                << true;
    QTest::newRow("8-bit picture") << cornersPicture(window, QImage::Format_RGB32, qRgb(255, 0, 0))
                                          .convertToFormat(QImage::Format_Indexed8)
                                   << true;
    QTest::newRow("no key colour") << cornersPicture(window, QImage::Format_RGB32, qRgb(254, 0, 0)) << false;
}

void TstHubHelpers::colorKeyFromThePictureMatchesTheDrawnWindow()
{
    QFETCH(QImage, picture);
    QFETCH(bool, keyed);
    // Both windows show the same picture. One mask is made by drawing the window and the other
    // from the picture passed in, and the two must match.
    PictureWindow drawn(picture), fromPicture(picture);
    SetWindowColorKey(&drawn, 0xFF);
    SetWindowColorKey(&fromPicture, 0xFF, picture);
    QCOMPARE(fromPicture.mask(), drawn.mask());
    QCOMPARE(fromPicture.mask().isEmpty(), !keyed);
    if (keyed) {
        // Under the key the corners are cut out of the mask while the centre stays. (39,29) is the
        // bottom-right pixel even when a 20×15 picture is stretched.
        QVERIFY(!fromPicture.mask().contains(QPoint(0, 0)));
        QVERIFY(!fromPicture.mask().contains(QPoint(39, 29)));
        QVERIFY(fromPicture.mask().contains(QPoint(20, 15)));
    }
}

QTEST_MAIN(TstHubHelpers)
#include "tst_hubhelpers.moc"
