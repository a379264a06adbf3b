// The card's line labels: drawn from lines laid out once, they must look
// exactly as a plain label with the same font, colour and text.
#include "hub/lineslabel.h"

#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

#include <cmath>

using namespace mosvel::hub;

namespace {

// Both labels set up as the card sets up its clock and CPU lines.
void setUpAsOnTheCard(QLabel &label, const QSize &size, const QString &text)
{
    label.setStyleSheet(QStringLiteral("font-size: 11px;"));
    QFont f = label.font();
    f.setFamilies({QStringLiteral("DejaVu Sans"), f.family()});
    label.setFont(f);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label.setWordWrap(false);
    label.setTextFormat(Qt::PlainText);
    QPalette p = label.palette();
    p.setColor(QPalette::WindowText, QColor(0xE0, 0xF0, 0xFF));
    label.setPalette(p);
    label.resize(size);
    label.setText(text);
}

// The label as it shows over the card's dark banner.
QImage drawn(QLabel &label)
{
    label.ensurePolished();
    QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x1E, 0x3C, 0x78));
    label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

class TestLinesLabel : public QObject {
    Q_OBJECT
private slots:
    void looksAsAPlainLabel_data();
    void looksAsAPlainLabel();
    void aClockChangeLaysNothingOut();
    void otherSetUpsPaintAsAPlainLabel();
    void aShownLabelRepaintsOnlyItsChangedLines_data();
    void aShownLabelRepaintsOnlyItsChangedLines();
    void aShownClockRepaintsOnlyItsChangedDigits();
};

void TestLinesLabel::looksAsAPlainLabel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");
    const QSize clock(150, 50);
    QTest::newRow("clock") << QStringLiteral("日期:26-12-13 19:07:56\n农历:丙午(马)冬月初五\n节日:") << clock;
    QTest::newRow("festivals") << QStringLiteral("日期:20-10-01 01:57:20\n农历:庚子(鼠)八月十五\n节日:中秋节国庆节")
                               << clock;
    QTest::newRow("cpu line") << QStringLiteral("CPU温度:45℃") << QSize(107, 12);
    QTest::newRow("no sensor") << QStringLiteral("CPU温度:无传感器") << QSize(107, 12);
    QTest::newRow("empty") << QString() << clock;
    QTest::newRow("empty middle line") << QStringLiteral("日期:26-12-13\n\n节日:元旦") << clock;
    QTest::newRow("trailing newline") << QStringLiteral("日期:26-12-13\n") << clock;
    QTest::newRow("clipped right and below")
        << QStringLiteral("日期:26-12-13 19:07:56 很长很长的一行\n农历\n节日\n第四行\n第五行") << QSize(90, 30);
}

void TestLinesLabel::looksAsAPlainLabel()
{
    QFETCH(QString, text);
    QFETCH(QSize, size);
    QLabel plain;
    LinesLabel lines;
    setUpAsOnTheCard(plain, size, text);
    setUpAsOnTheCard(lines, size, text);
    const QImage expected = drawn(plain);
    QCOMPARE(drawn(lines), expected);
    // Drawn again from the kept layout, still the same.
    QCOMPARE(drawn(lines), expected);
}

void TestLinesLabel::aClockChangeLaysNothingOut()
{
    LinesLabel lines;
    QLabel plain;
    const QString rest = QStringLiteral("\n农历:丙午(马)冬月初五\n节日:");
    setUpAsOnTheCard(lines, QSize(150, 50), QStringLiteral("日期:26-12-13 19:07:56") + rest);
    drawn(lines);
    QCOMPARE(lines.linesLaidOut(), 3);
    // Every digit into every other, the date's too: drawn from the kept
    // layout with the new digits, as a plain label draws the text.
    for (const char *time : {"26-12-13 19:08:01", "26-12-13 20:11:17", "26-12-13 23:59:59", "26-12-14 00:00:04",
                             "27-01-01 06:47:38", "27-09-28 12:34:56", "26-12-13 19:07:56"}) {
        const QString text = QStringLiteral("日期:") + QLatin1String(time) + rest;
        lines.setText(text);
        setUpAsOnTheCard(plain, lines.size(), text);
        QCOMPARE(drawn(lines), drawn(plain));
    }
    QCOMPARE(lines.linesLaidOut(), 3);
    // A line that reads otherwise than in digits is laid out again, alone.
    const QString festival = QStringLiteral("日期:26-12-13 19:07:56\n农历:丙午(马)冬月初五\n节日:元旦");
    lines.setText(festival);
    setUpAsOnTheCard(plain, lines.size(), festival);
    QCOMPARE(drawn(lines), drawn(plain));
    QCOMPARE(lines.linesLaidOut(), 4);
    // Another font: every line again, in the new font.
    lines.setStyleSheet(QStringLiteral("font-size: 14px;"));
    plain.setStyleSheet(QStringLiteral("font-size: 14px;"));
    QCOMPARE(drawn(lines), drawn(plain));
    QCOMPARE(lines.linesLaidOut(), 7);
}

void TestLinesLabel::otherSetUpsPaintAsAPlainLabel()
{
    const QString text = QStringLiteral("日期:26-12-13 19:07:56\n农历:丙午(马)冬月初五");
    const auto check = [&](const std::function<void(QLabel &)> &change) {
        QLabel plain;
        LinesLabel lines;
        setUpAsOnTheCard(plain, QSize(150, 50), text);
        setUpAsOnTheCard(lines, QSize(150, 50), text);
        change(plain);
        change(lines);
        QCOMPARE(drawn(lines), drawn(plain));
        QCOMPARE(lines.linesLaidOut(), 0);
    };
    check([](QLabel &l) { l.setAlignment(Qt::AlignCenter); });
    check([](QLabel &l) { l.setWordWrap(true); });
    check([](QLabel &l) { l.setEnabled(false); });
    check([](QLabel &l) { l.setMargin(3); });
}

namespace {

// A banner as the card has: a dark picture with the label on it.
class Banner : public QWidget {
public:
    Banner()
    {
        resize(200, 80);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0x1E, 0x3C, 0x78));
        setPalette(p);
    }
};

// The regions a widget was asked to paint.
class PaintSpy : public QObject {
public:
    QList<QRegion> regions;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            regions << static_cast<QPaintEvent *>(e)->region();
        return false;
    }
};

// The new layouts a widget was asked for.
class LayoutRequestSpy : public QObject {
public:
    int requests = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::LayoutRequest)
            ++requests;
        return false;
    }
};

QImage onScreen(QWidget &window)
{
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

void TestLinesLabel::aShownLabelRepaintsOnlyItsChangedLines_data()
{
    QTest::addColumn<QStringList>("texts");
    // The lines repainted: the first and how many (none: the whole label).
    QTest::addColumn<int>("firstLine");
    QTest::addColumn<int>("lineCount");
    const QString rest = QStringLiteral("\n农历:丙午(马)冬月初五\n节日:");
    QTest::newRow("a festival named") << QStringList{QStringLiteral("日期:26-12-13 19:07:56") + rest,
                                                     QStringLiteral("日期:26-12-13 19:08:01") + rest + "元旦"}
                                      << 0 << 3;
    QTest::newRow("a festival renamed") << QStringList{QStringLiteral("日期:26-12-13 19:07:56") + rest + "元旦",
                                                       QStringLiteral("日期:26-12-13 19:07:56") + rest + "春节"}
                                        << 2 << 1;
    QTest::newRow("a new day") << QStringList{QStringLiteral("日期:26-12-13 23:59:58\n农历:丙午(马)冬月初五\n节日:"),
                                              QStringLiteral("日期:26-12-14 00:00:03\n农历:丙午(马)冬月初六\n节日:")}
                               << 0 << 2;
    QTest::newRow("a festival line added") << QStringList{QStringLiteral("日期:26-12-13\n农历:冬月初五"),
                                                          QStringLiteral("日期:26-12-13\n农历:冬月初五\n节日:元旦")}
                                           << 0 << 0;
    QTest::newRow("a line emptied") << QStringList{QStringLiteral("日期:26-12-13\n节日:元旦\n备注"),
                                                   QStringLiteral("日期:26-12-13\n\n备注")}
                                    << 1 << 1;
}

void TestLinesLabel::aShownLabelRepaintsOnlyItsChangedLines()
{
    QFETCH(QStringList, texts);
    QFETCH(int, firstLine);
    QFETCH(int, lineCount);
    Banner mine, plain;
    LinesLabel lines(&mine);
    QLabel reference(&plain);
    for (QLabel *l : {static_cast<QLabel *>(&lines), &reference}) {
        setUpAsOnTheCard(*l, QSize(150, 50), texts.first());
        l->move(10, 12);
    }
    mine.show();
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mine));
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    PaintSpy spy;
    lines.installEventFilter(&spy);
    for (const QString &text : texts.mid(1)) {
        spy.regions.clear();
        lines.showText(text);
        reference.setText(text);
        QCOMPARE(lines.text(), text);
        QTRY_VERIFY(!spy.regions.isEmpty());
        QTest::qWait(20);
        const QRect painted = spy.regions.first().boundingRect();
        if (lineCount == 0) {
            QCOMPARE(painted, lines.rect());
        } else {
            // Each line of this font is 13 or 14 pixels tall (its Chinese from a fallback font).
            QVERIFY2(painted.top() >= firstLine * 13 && painted.top() <= firstLine * 14,
                     qPrintable(QString::number(painted.top())));
            QVERIFY2(painted.height() >= lineCount * 12 && painted.height() <= lineCount * 15,
                     qPrintable(QString::number(painted.height())));
            QCOMPARE(painted.width(), lines.width());
        }
        // What shows is what a plain label shows, the lines kept and the lines repainted.
        QTRY_COMPARE(onScreen(mine), onScreen(plain));
    }
    // A hidden label takes its text as setText does.
    lines.hide();
    lines.showText(QStringLiteral("隐藏"));
    QCOMPARE(lines.text(), QStringLiteral("隐藏"));
}

// The idle hub's clock: a few digits of its first line change every few
// seconds. Only their cells are repainted, from the kept layout, and the
// window is asked for no new layout; what shows is what a plain label shows.
void TestLinesLabel::aShownClockRepaintsOnlyItsChangedDigits()
{
    const QString rest = QStringLiteral("\n农历:丙午(马)冬月初五\n节日:");
    const QString date = QStringLiteral("日期:26-12-13 ");
    Banner mine, plain;
    LinesLabel lines(&mine);
    QLabel reference(&plain);
    for (QLabel *l : {static_cast<QLabel *>(&lines), &reference}) {
        setUpAsOnTheCard(*l, QSize(150, 50), date + "19:07:56" + rest);
        l->move(10, 12);
    }
    mine.show();
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mine));
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    QTRY_COMPARE(onScreen(mine), onScreen(plain));
    const int laidOut = lines.linesLaidOut();
    PaintSpy painted;
    LayoutRequestSpy layouts;
    lines.installEventFilter(&painted);
    mine.installEventFilter(&layouts);
    const QFontMetricsF metrics(lines.font());
    // From 19:07:56 on: the seconds, then the minutes too, then the hour.
    const struct {
        const char *time;
        const char *same; // the line's text before the first changed digit
    } steps[] = {{"19:07:58", "19:07:5"}, {"19:08:03", "19:0"}, {"20:00:00", ""}};
    for (const auto &step : steps) {
        painted.regions.clear();
        const QString text = date + QLatin1String(step.time) + rest;
        lines.showText(text);
        reference.setText(text);
        QCOMPARE(lines.text(), text);
        QTRY_VERIFY(!painted.regions.isEmpty());
        QTest::qWait(20);
        QCOMPARE(lines.linesLaidOut(), laidOut);
        QCOMPARE(layouts.requests, 0);
        const QRect area = painted.regions.first().boundingRect();
        const qreal from = metrics.horizontalAdvance(date + QLatin1String(step.same));
        const qreal to = metrics.horizontalAdvance(date + QLatin1String(step.time));
        QVERIFY2(area.left() >= int(from) - 2 && area.right() <= int(std::ceil(to)) + 2,
                 qPrintable(QStringLiteral("%1..%2 for %3..%4").arg(area.left()).arg(area.right()).arg(from).arg(to)));
        QVERIFY2(area.top() >= 0 && area.bottom() < 15, qPrintable(QString::number(area.bottom())));
        QTRY_COMPARE(onScreen(mine), onScreen(plain));
    }
}

QTEST_MAIN(TestLinesLabel)
#include "tst_lineslabel.moc"
