// Draws the hub's skin pictures, weather pictures, window background, icon and
// about picture into a folder as PNG files; gen-hub-skins.sh turns the skins
// and weather pictures into the GIF files the hub loads.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

// Output folder taken from the command line in main; save() writes every picture into it.
QString g_out;
QImage g_background; // the window background, the ground of every button

const QColor kNavy(22, 44, 92);
const QColor kNavyLight(44, 86, 160);
const QColor kAccent(255, 138, 36);
const QColor kPaper(250, 251, 254);
const QColor kKey(255, 0, 0); // the see-through colour of the main window

// A failed save only prints the path to stderr; drawing goes on, and main still returns 0.
void save(const QImage &img, const QString &name)
{
    const QString path = g_out + '/' + name;
    if (!img.save(path, "PNG"))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// background() starts from the key colour here, so any pixel left unpainted stays see-through.
QImage canvas(int w, int h, const QColor &fill)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(fill);
    return img;
}

// ---- card button glyphs, drawn in a 27x30 box ----------------------------
using Glyph = std::function<void(QPainter &, const QRectF &, const QColor &)>;

// Each glyph is drawn around the centre of r, so it fits the 27x30 button whatever offset the box
// has; the clock is a ring of radius 8 one pixel below centre, hands 5.5 up and 4 right, and two
// small filled circles 7 to each side and 8 up.
void glyphClock(QPainter &p, const QRectF &r, const QColor &c)
{
    const QPointF ctr = r.center() + QPointF(0, 1);
    const qreal rad = 8;
    p.setPen(QPen(c, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ctr, rad, rad);
    p.drawLine(ctr, ctr + QPointF(0, -5.5));
    p.drawLine(ctr, ctr + QPointF(4, 1.5));
    p.setBrush(c);
    p.drawEllipse(ctr + QPointF(-7, -8), 2.4, 2.4);
    p.drawEllipse(ctr + QPointF(7, -8), 2.4, 2.4);
}

void glyphPerson(QPainter &p, const QRectF &r, const QColor &c)
{
    // The head is a circle of radius 4.5 set 5 above centre; the body curve runs from 8.5 left to
    // 8.5 right at 9 below, with control points 0.5 below centre, and closeSubpath draws its flat
    // base.
    const QPointF ctr = r.center();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(ctr + QPointF(0, -5), 4.5, 4.5);
    QPainterPath body;
    body.moveTo(ctr + QPointF(-8.5, 9));
    body.cubicTo(ctr + QPointF(-8.5, 0.5), ctr + QPointF(8.5, 0.5), ctr + QPointF(8.5, 9));
    body.closeSubpath();
    p.drawPath(body);
}

void glyphChecklist(QPainter &p, const QRectF &r, const QColor &c)
{
    // A 15x19 board with a 7x3 bar across its top edge; the three rows sit 4.5 apart, each a
    // two-stroke tick followed by a line ending 2.5 short of the right edge.
    const QRectF board(r.center().x() - 7.5, r.center().y() - 9, 15, 19);
    p.setPen(QPen(c, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(board, 2, 2);
    p.setBrush(c);
    p.drawRect(QRectF(board.center().x() - 3.5, board.top() - 1.5, 7, 3));
    p.setPen(QPen(c, 1.5));
    for (int i = 0; i < 3; ++i) {
        const qreal y = board.top() + 5.5 + i * 4.5;
        p.drawLine(QPointF(board.left() + 3, y), QPointF(board.left() + 4.5, y + 1.5));
        p.drawLine(QPointF(board.left() + 4.5, y + 1.5), QPointF(board.left() + 7, y - 1.5));
        p.drawLine(QPointF(board.left() + 8.5, y), QPointF(board.right() - 2.5, y));
    }
}

void glyphNote(QPainter &p, const QRectF &r, const QColor &c)
{
    // A 16x17 page with its bottom right corner cut 5 pixels each way; the two lines after the
    // outline draw the folded corner, and three rules 3.5 apart fill its top.
    const QRectF n(r.center().x() - 8, r.center().y() - 8.5, 16, 17);
    QPainterPath path;
    path.moveTo(n.topLeft());
    path.lineTo(n.topRight());
    path.lineTo(n.right(), n.bottom() - 5);
    path.lineTo(n.right() - 5, n.bottom());
    path.lineTo(n.bottomLeft());
    path.closeSubpath();
    p.setPen(QPen(c, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.drawLine(QPointF(n.right(), n.bottom() - 5), QPointF(n.right() - 5, n.bottom() - 5));
    p.drawLine(QPointF(n.right() - 5, n.bottom() - 5), QPointF(n.right() - 5, n.bottom()));
    p.setPen(QPen(c, 1.3));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(n.left() + 3, n.top() + 4.5 + i * 3.5), QPointF(n.right() - 3, n.top() + 4.5 + i * 3.5));
}

void glyphCalculator(QPainter &p, const QRectF &r, const QColor &c)
{
    // An outline of 15x19, a display bar 4 high inside a 3-pixel margin, then a 3 by 3 grid of
    // 2.2-pixel squares stepping 3.5 across and 3.3 down.
    const QRectF b(r.center().x() - 7.5, r.center().y() - 9.5, 15, 19);
    p.setPen(QPen(c, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(b, 2, 2);
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(b.left() + 3, b.top() + 3, b.width() - 6, 4));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawRect(QRectF(b.left() + 3 + col * 3.5, b.top() + 9 + row * 3.3, 2.2, 2.2));
}

void glyphSearch(QPainter &p, const QRectF &r, const QColor &c)
{
    // The lens of radius 6 sits 2 up and left of centre, so the handle, running diagonally from
    // 4.6 to 9.5 out, still fits in the box.
    const QPointF ctr = r.center() + QPointF(-2, -2);
    p.setPen(QPen(c, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ctr, 6, 6);
    p.setPen(QPen(c, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(ctr + QPointF(4.6, 4.6), ctr + QPointF(9.5, 9.5));
}

void glyphCalendar(QPainter &p, const QRectF &r, const QColor &c)
{
    // An 18x17 body with a filled header 4.5 high, two rings rising 2.5 above the top at 4.5 in
    // from each side, and a 2 by 4 grid of day squares.
    const QRectF b(r.center().x() - 9, r.center().y() - 8, 18, 17);
    p.setPen(QPen(c, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(b, 2, 2);
    p.setBrush(c);
    p.drawRect(QRectF(b.left(), b.top(), b.width(), 4.5));
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(b.left() + 4.5, b.top() - 2.5), QPointF(b.left() + 4.5, b.top() + 1.5));
    p.drawLine(QPointF(b.right() - 4.5, b.top() - 2.5), QPointF(b.right() - 4.5, b.top() + 1.5));
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col)
            p.drawRect(QRectF(b.left() + 2.5 + col * 3.6, b.top() + 7 + row * 4, 2.2, 2.2));
}

// The three looks of a card button. The button sits on the window's navy
// left column; pressed joins it to the white card area like a tab.
QImage ground(int x, int y, int w, int h)
{
    // Copies the part of the window background a picture will cover, so its transparent and
    // rounded edges blend with the window; g_background must already be drawn, which is why main
    // calls background() first.
    return g_background.copy(x, y, w, h).convertToFormat(QImage::Format_ARGB32);
}

// Card buttons lie at pixel x 4 and these tops on the window.
const int kCardTops[8] = {0, 95, 132, 169, 205, 242, 279, 316};

void cardButton(int index, const Glyph &glyph)
{
    const int w = 27, h = 30;
    // Look 0 is the navy face, look 1 the accent face and look 2 the pressed tab; the files are
    // BIMG<index>.png and then _1 and _2, so index 3 in look 2 writes BIMG3_2.png.
    for (int look = 0; look < 3; ++look) {
        // The button sits at window x 4 with its top taken from kCardTops; main passes indexes 1
        // to 7.
        QImage img = ground(4, kCardTops[index], w, h);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF face(1.5, 1.5, w - 3, h - 3);
        QColor ink;
        if (look == 0) {
            QLinearGradient g(0, 0, 0, h);
            g.setColorAt(0, kNavyLight.lighter(110));
            g.setColorAt(1, kNavyLight.darker(120));
            p.setPen(QPen(QColor(255, 255, 255, 60), 1));
            p.setBrush(g);
            p.drawRoundedRect(face, 5, 5);
            ink = QColor(225, 234, 255);
        } else if (look == 1) {
            QLinearGradient g(0, 0, 0, h);
            g.setColorAt(0, kAccent.lighter(125));
            g.setColorAt(1, kAccent.darker(110));
            p.setPen(QPen(QColor(255, 230, 200), 1));
            p.setBrush(g);
            p.drawRoundedRect(face, 5, 5);
            ink = Qt::white;
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(kPaper);
            // Drawn 33 wide in a 27-pixel image, the tab loses its right rounded corners outside
            // the image and ends square at window x 31, next to the card frame that starts at
            // 31.5.
            p.drawRoundedRect(QRectF(1.5, 1.5, w + 6, h - 3), 5, 5);
            p.setBrush(kAccent);
            // A thin accent bar runs down the left edge of the tab.
            p.drawRect(QRectF(1.5, 5, 2.5, h - 10));
            ink = kNavy;
        }
        glyph(p, QRectF(0, 0, w, h), ink);
        p.end();
        const QString suffix = look == 0 ? QString() : QStringLiteral("_%1").arg(look);
        save(img, QStringLiteral("BIMG%1%2.png").arg(index).arg(suffix));
    }
}

void closeButton()
{
    const int s = 10;
    // One face colour per look; the files are numbered from 1, CLOSE1 to CLOSE3, whereas the card
    // buttons number their looks from 0.
    const QColor faces[3] = {QColor(120, 140, 190), QColor(232, 72, 60), QColor(170, 40, 30)};
    for (int look = 0; look < 3; ++look) {
        // A 10-pixel square at window position 243, 7.
        QImage img = ground(243, 7, s, s);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(faces[look]);
        p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
        p.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 3), QPointF(s - 3, s - 3));
        p.drawLine(QPointF(s - 3, 3), QPointF(3, s - 3));
        p.end();
        save(img, QStringLiteral("CLOSE%1.png").arg(look + 1));
    }
}

// Sixteen flat segments alternate between the outer radius on even i and the inner one on odd i;
// each spans plus or minus pi/20 around the angle i·pi/8, and the lines joining neighbours form
// the tooth flanks; with inner 6.5 the hole has radius 2.73.
void drawGear(QPainter &p, const QPointF &c, qreal outer, qreal inner, const QColor &ink)
{
    QPainterPath path;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal a0 = (i * M_PI) / teeth - M_PI / (teeth * 2.5);
        const qreal a1 = (i * M_PI) / teeth + M_PI / (teeth * 2.5);
        const qreal r = (i % 2 == 0) ? outer : inner;
        const QPointF p0 = c + QPointF(r * qCos(a0), r * qSin(a0));
        const QPointF p1 = c + QPointF(r * qCos(a1), r * qSin(a1));
        if (i == 0)
            path.moveTo(p0);
        else
            path.lineTo(p0);
        path.lineTo(p1);
    }
    path.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, inner * 0.42, inner * 0.42);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(path.subtracted(hole));
}

void settingsButton()
{
    const int s = 23;
    for (int look = 0; look < 3; ++look) {
        // A 23-pixel square at window position 6, 24.
        QImage img = ground(6, 24, s, s);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // Alpha 0 in look 0 draws no visible ring, leaving only the gear on the background.
        QColor ring = look == 0 ? QColor(255, 255, 255, 0) : (look == 1 ? kAccent : kAccent.darker(130));
        p.setPen(Qt::NoPen);
        p.setBrush(ring);
        p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
        // Look 2 lowers the gear by 0.7 pixel.
        const QPointF c(s / 2.0, s / 2.0 + (look == 2 ? 0.7 : 0));
        drawGear(p, c, 8.5, 6.5, look == 0 ? QColor(220, 230, 255) : Qt::white);
        p.end();
        // The names are Set.png, Set1.png and Set2.png.
        const QString name = look == 0 ? QStringLiteral("Set.png") : QStringLiteral("Set%1.png").arg(look);
        save(img, name);
    }
}

// ---- the main window's background ------------------------------------------
// 263 x 388 pixels (3940 x 5820 twips). Pure red marks the see-through corners.
void background()
{
    const int w = 263, h = 388;
    // Because the canvas starts as pure key red, every pixel outside the rounded shape keeps the
    // key colour.
    QImage img = canvas(w, h, kKey);
    QPainter p(&img);
    // Antialiasing is off for the outline, so each corner pixel is either exactly key red or
    // window colour; a blended edge pixel would match neither.
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, w, h), 9, 9);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(30, 58, 118));
    g.setColorAt(0.25, kNavy);
    g.setColorAt(1, QColor(16, 32, 70));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(shape);
    // Antialiasing comes back on only for shapes drawn inside the window outline.
    p.setRenderHint(QPainter::Antialiasing, true);
    // Banner: a soft sky band with the suite's wave.
    QLinearGradient sky(0, 20, 0, 87);
    sky.setColorAt(0, QColor(58, 108, 196));
    sky.setColorAt(1, QColor(28, 58, 124));
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(3, 20, 254, 67), 6, 6);
    QPainterPath wave;
    // The wave's top edge curves between y 70 and 62 across the banner, and its lower edge follows
    // the banner's rounded bottom corners, so the faint white wash stays inside the banner.
    wave.moveTo(3, 70);
    wave.cubicTo(70, 52, 150, 92, 257, 62);
    wave.lineTo(257, 81);
    wave.quadTo(257, 87, 251, 87);
    wave.lineTo(9, 87);
    wave.quadTo(3, 87, 3, 81);
    wave.closeSubpath();
    p.setBrush(QColor(255, 255, 255, 28));
    p.drawPath(wave);
    // Card area with a thin frame; the pressed card button joins it.
    p.setBrush(QColor(9, 22, 52));
    // A larger dark rounded rectangle behind the paper one shows as the card area's frame.
    p.drawRoundedRect(QRectF(31.5, 85.5, 228, 274), 5, 5);
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(33, 87, 224, 270), 4, 4);
    // Footer line.
    p.setPen(QPen(QColor(255, 255, 255, 50), 1));
    // At y 368.5 the 1-pixel pen covers exactly one pixel row, so the line stays sharp.
    p.drawLine(QPointF(34, 368.5), QPointF(255, 368.5));
    p.end();
    // Kept for ground(), which every button and weather picture copies from; the file is saved
    // afterwards.
    g_background = img;
    save(img, QStringLiteral("MFBack.png"));
}

// ---- the hub's icon ---------------------------------------------------------
QImage drawIcon(int s)
{
    // Every coordinate is a fraction of s, so one drawing serves both the 64-pixel icon and the
    // 160-pixel copy in the about picture.
    QImage img(s, s, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, s);
    g.setColorAt(0, kNavyLight.lighter(120));
    g.setColorAt(1, kNavy);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), s * 0.2, s * 0.2);
    // A dovetail "M" in the accent colour.
    QPainterPath m;
    // With s at 64 the stroke is 7.68 pixels wide and the letter spans 38.4 by 32 pixels.
    m.moveTo(s * 0.2, s * 0.76);
    m.lineTo(s * 0.2, s * 0.26);
    m.lineTo(s * 0.5, s * 0.56);
    m.lineTo(s * 0.8, s * 0.26);
    m.lineTo(s * 0.8, s * 0.76);
    p.setPen(QPen(kAccent, s * 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(m);
    p.end();
    return img;
}

// ---- weather pictures, 40 x 40 on the banner's sky ---------------------------
QImage weatherCanvas()
{
    // The first weather picture's place on the banner.
    return ground(144, 21, 40, 40);
}

void sun(QPainter &p, const QPointF &c, qreal r)
{
    // Eight rays, one every 45 degrees, reach from 2.5 to 6 pixels beyond the disc's radius.
    p.setPen(QPen(QColor(255, 200, 40), 2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        p.drawLine(c + QPointF((r + 2.5) * qCos(a), (r + 2.5) * qSin(a)),
                   c + QPointF((r + 6) * qCos(a), (r + 6) * qSin(a)));
    }
    // The disc's gradient runs from a pale centre to deeper orange at radius r.
    QRadialGradient g(c, r);
    g.setColorAt(0, QColor(255, 236, 120));
    g.setColorAt(1, QColor(255, 176, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, r, r);
}

void cloud(QPainter &p, const QPointF &o, qreal s, const QColor &top, const QColor &bottom)
{
    QPainterPath path;
    // Three circles and a rounded base, all scaled by s from o, make a cloud 26·s wide and 16·s
    // high.
    path.addEllipse(QRectF(o.x(), o.y() + 6 * s, 12 * s, 10 * s));
    path.addEllipse(QRectF(o.x() + 6 * s, o.y(), 14 * s, 14 * s));
    path.addEllipse(QRectF(o.x() + 15 * s, o.y() + 5 * s, 11 * s, 11 * s));
    path.addRoundedRect(QRectF(o.x() + 4 * s, o.y() + 8 * s, 18 * s, 8 * s), 3 * s, 3 * s);
    // With Qt's default odd-even rule the overlapping parts would leave holes; winding fill keeps
    // them filled, and simplified() merges everything into one outline under a single gradient.
    path.setFillRule(Qt::WindingFill);
    QLinearGradient g(o, o + QPointF(0, 16 * s));
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(path.simplified());
}

void drops(QPainter &p, int count, const QColor &c, qreal y0)
{
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < count; ++i) {
        // Drops spread evenly over 22 pixels from x 10; qMax prevents a division by zero when
        // count is 1, and that single drop moves to x 20, while 3 drops step 11 to land at 10, 21
        // and 32.
        const qreal x = 10 + i * (22.0 / qMax(1, count - 1)) + (count == 1 ? 10 : 0);
        // Odd drops sit 3 pixels lower; each slants 2 pixels left over 6 down.
        const qreal y = y0 + (i % 2) * 3;
        p.drawLine(QPointF(x, y), QPointF(x - 2, y + 6));
    }
}

void flakes(QPainter &p, int count, qreal y0)
{
    p.setPen(QPen(Qt::white, 1.3, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < count; ++i) {
        // The same spread over 20 pixels, with odd flakes 4 pixels lower and a single flake at x
        // 20.
        const QPointF c(10 + i * (20.0 / qMax(1, count - 1)) + (count == 1 ? 10 : 0), y0 + (i % 2) * 4);
        // Three strokes 60 degrees apart through the centre, each 6 pixels long, make a
        // six-pointed flake.
        for (int k = 0; k < 3; ++k) {
            const qreal a = k * M_PI / 3;
            p.drawLine(c + QPointF(3 * qCos(a), 3 * qSin(a)), c - QPointF(3 * qCos(a), 3 * qSin(a)));
        }
    }
}

void bolt(QPainter &p)
{
    QPolygonF b;
    // Fixed points in the 40x40 picture, running from y 24 to 40, below the cloud that the thunder
    // picture draws at 6, 3.
    b << QPointF(21, 24) << QPointF(15, 33) << QPointF(20, 33) << QPointF(17, 40) << QPointF(26, 29)
      << QPointF(21, 29) << QPointF(24, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 214, 40));
    p.drawPolygon(b);
}

void haze(QPainter &p, const QColor &c)
{
    p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i) {
        const qreal y = 24 + i * 4.2;
        p.drawLine(QPointF(7 + (i % 2) * 3, y), QPointF(33 - ((i + 1) % 2) * 3, y));
    }
}

void weather(const QString &word, const std::function<void(QPainter &)> &draw)
{
    // Every weather picture starts from the same 40x40 banner patch and is saved under its word
    // with .png.
    QImage img = weatherCanvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    save(img, word + QStringLiteral(".png"));
}

void weatherSet()
{
    const QColor white(255, 255, 255), whiteLow(214, 226, 244);
    const QColor grey(196, 204, 218), greyLow(140, 150, 170);
    const QColor dark(150, 158, 176), darkLow(96, 104, 124);
    const QColor rain(120, 200, 255);
    // Draw order sets the layering: a sun drawn before a cloud ends up behind it.
    weather("晴", [](QPainter &p) { sun(p, QPointF(20, 20), 8); });
    weather("多云", [&](QPainter &p) {
        sun(p, QPointF(14, 14), 6.5);
        cloud(p, QPointF(8, 14), 1.05, white, whiteLow);
    });
    weather("阴", [&](QPainter &p) {
        cloud(p, QPointF(2, 5), 0.8, grey, greyLow);
        cloud(p, QPointF(8, 12), 1.05, dark.lighter(115), darkLow);
    });
    // Each rain word gets a cloud at 6, 4 and n drops from y 25; the words below differ only in
    // drop count and cloud colours.
    auto rainy = [&](const QString &word, int n, const QColor &top, const QColor &low) {
        weather(word, [=](QPainter &p) {
            cloud(p, QPointF(6, 4), 1.05, top, low);
            drops(p, n, rain, 25);
        });
    };
    rainy("小雨", 2, white, whiteLow);
    rainy("中雨", 3, grey, greyLow);
    rainy("大雨", 4, dark, darkLow);
    rainy("暴雨", 5, dark.darker(115), darkLow.darker(120));
    rainy("大暴雨", 6, dark.darker(130), darkLow.darker(135));
    rainy("冻雨", 3, QColor(220, 240, 255), QColor(170, 200, 230));
    weather("阵雨", [&](QPainter &p) {
        sun(p, QPointF(12, 11), 6);
        cloud(p, QPointF(8, 8), 0.95, white, whiteLow);
        drops(p, 3, rain, 27);
    });
    weather("雷阵雨", [&](QPainter &p) {
        cloud(p, QPointF(6, 3), 1.05, dark, darkLow);
        bolt(p);
        drops(p, 2, rain, 26);
    });
    // Each snow word gets a white cloud at 6, 4 and n flakes from y 27.
    auto snowy = [&](const QString &word, int n) {
        weather(word, [=](QPainter &p) {
            cloud(p, QPointF(6, 4), 1.05, white, whiteLow);
            flakes(p, n, 27);
        });
    };
    snowy("小雪", 2);
    snowy("中雪", 3);
    snowy("大雪", 4);
    snowy("暴雪", 5);
    weather("阵雪", [&](QPainter &p) {
        sun(p, QPointF(12, 11), 6);
        cloud(p, QPointF(8, 8), 0.95, white, whiteLow);
        flakes(p, 3, 29);
    });
    weather("雨夹雪", [&](QPainter &p) {
        cloud(p, QPointF(6, 4), 1.05, grey, greyLow);
        drops(p, 2, rain, 25);
        flakes(p, 1, 31);
    });
    weather("雾", [&](QPainter &p) {
        cloud(p, QPointF(6, 2), 0.95, grey, greyLow);
        haze(p, QColor(230, 236, 246));
    });
    weather("霾", [&](QPainter &p) {
        sun(p, QPointF(20, 12), 6);
        haze(p, QColor(200, 180, 140));
    });
    // The three words share one picture of three dust swirls 8 pixels apart.
    for (const char *word : {"沙尘暴", "扬沙", "浮尘"}) {
        weather(QString::fromUtf8(word), [&](QPainter &p) {
            p.setPen(QPen(QColor(224, 190, 120), 2.4, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            for (int i = 0; i < 3; ++i) {
                QPainterPath sw;
                sw.moveTo(6, 11 + i * 8);
                sw.cubicTo(16, 6 + i * 8, 24, 16 + i * 8, 34, 11 + i * 8);
                p.drawPath(sw);
            }
        });
    }
}

// ---- the about window's picture -----------------------------------------------
void aboutPicture()
{
    // The whole 120x120 picture gets a light opaque fill instead of transparency.
    const int w = 120, h = 120;
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(QColor(244, 247, 252));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The icon is drawn at 160 pixels and scaled into an 80x80 square, so it is reduced rather
    // than enlarged.
    p.drawImage(QRectF(20, 14, 80, 80), drawIcon(160));
    p.setPen(kNavy);
    // Qt substitutes another font when the named one is missing; the bold 13-pixel text is centred
    // under the icon.
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(0, 96, w, 20), Qt::AlignCenter, QStringLiteral("Mosvel 助理"));
    p.end();
    save(img, QStringLiteral("About.png"));
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QGuiApplication so the program renders without any display; the application
    // object is still needed for fonts and text drawing.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Without an output folder the program prints its usage and exits with 2.
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen-hub-skins <output folder>\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    // Creates the folder and any missing parents; a folder that already exists is kept.
    QDir().mkpath(g_out);
    // The order of glyphs sets the card numbers: the clock is BIMG1 and the calendar BIMG7.
    const Glyph glyphs[] = {glyphClock, glyphPerson, glyphChecklist, glyphNote, glyphCalculator, glyphSearch,
                            glyphCalendar};
    // Must run first, because ground() copies every button and weather picture from g_background.
    background();
    for (int i = 0; i < 7; ++i)
        cardButton(i + 1, glyphs[i]);
    closeButton();
    settingsButton();
    // The 64-pixel icon, drawn on a transparent ground.
    save(drawIcon(64), QStringLiteral("Mosvel.png"));
    weatherSet();
    aboutPicture();
    return 0;
}
