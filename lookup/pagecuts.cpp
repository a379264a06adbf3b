/*
 * Turns downloaded HTML pages into plain text and grid rows for the look-up tabs. Each Cut…
 * function narrows a page to the part between known markers and, through the optional found flag,
 * reports whether all the markers were there. The …Rows and Parse… functions then swap closing
 * cell tags for a mark, strip the tags and split at the mark to get cells. The …Titles lists give
 * the grid headings, and each is as long as the rows its parser builds; most start with a link
 * column and a row-number column. Currency, input-code and translation results are read straight
 * from their pages.
 */
#include "lookup/pagecuts.h"

#include "common/pagecut.h"
#include "common/numbertext.h"

#include <QRegularExpression>

namespace mosvel::lookup {

namespace {

// Closing cell tags are swapped for this mark before tags are stripped, so splitting the stripped
// text at it still finds every cell end.
const QString kCellMark = QStringLiteral("&&&&");
// A second mark, used for the flight pages and for the translation text, where it marks bold
// starts that later become line breaks.
const QString kFlightCellMark = QStringLiteral("〗★〖");
const QString kCrLf = QStringLiteral("\r\n");

// Leading and trailing blanks (the space character only).
QString trimBlanks(const QString &s)
{
    // Unlike QString::trimmed, this leaves tabs and line breaks alone; only space characters are
    // cut from the two ends.
    int a = 0, b = int(s.size());
    while (a < b && s.at(a) == u' ')
        ++a;
    while (b > a && s.at(b - 1) == u' ')
        --b;
    return s.mid(a, b - a);
}

QString withoutTags(QString s)
{
    // Removes each span from a '<' to the following '>', so only the text between tags remains.
    ReplaceBetween(s, QStringLiteral("<"), QStringLiteral(">"), QString());
    return s;
}

// Drops the text through the first marker; nothing happens without it.
// True when the marker was there.
bool dropThrough(QString &text, const QString &marker)
{
    // The check comes before the cut because the cut changes the text.
    const bool there = text.contains(marker);
    CutAt(text, marker, true);
    return there;
}

// The text after the first `from` (from the start when it is missing) up to
// the next `to`; "" when no `to` follows. `found`: both were there.
QString textBetween(QString text, const QString &from, const QString &to, bool *found = nullptr)
{
    const bool fromThere = dropThrough(text, from);
    const bool toThere = text.contains(to);
    if (found)
        *found = fromThere && toThere;
    return CutAt(text, to, true);
}

// Whether a text starts, after blanks, with a figure ("683.52", "-1.5", ".5").
bool startsWithNumber(const QString &text)
{
    // A lone "." or a word such as "N/A" fails, since a digit must follow the optional sign or the
    // dot.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d|\\.\\d)"));
    return number.match(text).hasMatch();
}

void tell(bool *found, bool value)
{
    if (found)
        *found = value;
}

// The link of a row piece: the address after the first href=", cut out of
// the piece together with the rest of its tag.
QString cutLink(QString &piece)
{
    dropThrough(piece, QStringLiteral("href=\""));
    const QString link = CutAt(piece, QStringLiteral("\""), true);
    dropThrough(piece, QStringLiteral(">"));
    return link;
}

// Up to the first blank, and what is left after it (the whole cell when it
// holds no blank).
QPair<QString, QString> splitAtBlank(const QString &cell)
{
    QString rest = cell;
    const QString first = CutAt(rest, QStringLiteral(" "), true);
    return {first, rest};
}

} // namespace

QString CleanTrainInput(const QString &text)
{
    QString s = trimBlanks(text);
    // Quotes are removed anywhere in the text, not only at the ends: " 'a"b' " becomes "ab".
    s.remove(QLatin1Char('\''));
    s.remove(QLatin1Char('"'));
    return s;
}

QString CutStationPage(const QString &page, bool *found)
{
    // found is true only when both the sort-header marker and the closing body tag are present.
    return textBetween(page, QStringLiteral("onclick=sortColumn(event)>"), QStringLiteral("</TBODY>"), found);
}

QString CutTrainNumberPage(const QString &page, bool *found)
{
    QString t = page;
    // found needs both the home-page link before the list and the by-station link after it; the
    // text is cut at the latter.
    const bool head = dropThrough(t, QStringLiteral(">首页</"));
    const bool tail = t.contains(QStringLiteral(">按车站名称查询</"));
    CutAt(t, QStringLiteral(">按车站名称查询</"), false);
    tell(found, head && tail);
    return t;
}

QString CutRoutePage(const QString &page, bool *found)
{
    return textBetween(page, QStringLiteral("</THEAD>"), QStringLiteral("</TABLE>"), found);
}

QString CutTrainDetailsPage(const QString &page, bool *found)
{
    QString t = page;
    const bool head = dropThrough(t, QStringLiteral(">列车时刻首页</"));
    // The result is what follows the first table after the heading, and found needs both of those
    // markers.
    const bool table = dropThrough(t, QStringLiteral("</TABLE>"));
    tell(found, head && table);
    return t;
}

QStringList StationTitles()
{
    return {"网址", "", "车次", "列车类型", "始发站", "始发时间", "经过站", "经过站到达时间", "经过站发车时间",
            "终点站", "到达时间"};
}

QStringList TrainNumberTitles()
{
    return {"网址", "", "车次", "始发站", "终点站", "列车类型", "全程耗时", "全程距离(公里)"};
}

QStringList RouteTitles()
{
    return {"网址", "", "车次", "全程始发站", "全程终点站", "列车类型", "出发站", "出发时间", "目的站", "到达时间",
            "耗时", "距离"};
}

QStringList TrainStopTitles()
{
    return {"", "车站", "到达时间", "发车时间", "走行时间(小时)", "里程(公里)"};
}

QList<QStringList> StationRows(const QString &text, const QString &root)
{
    QList<QStringList> rows;
    const QStringList pieces = text.split(QStringLiteral("<TR"));
    // Piece 0 is the text before the first row and piece 1 is the heading row, so data starts at
    // 2. Rows with fewer than nine cells are skipped and extra cells are dropped. The row number
    // counts only kept rows, so it has no gaps.
    for (int i = 2; i < pieces.size(); ++i) {
        QString piece = pieces.at(i);
        const QString link = cutLink(piece);
        // Blanks are removed only after the link is cut out, so the address stays as written.
        piece.remove(QLatin1Char(' '));
        piece.replace(QStringLiteral("</TH>"), kCellMark).replace(QStringLiteral("</TD>"), kCellMark);
        const QStringList cells = withoutTags(piece).split(kCellMark);
        if (cells.size() < 9)
            continue;
        QStringList row{root + link, QString::number(rows.size() + 1)};
        row += cells.mid(0, 9);
        rows << row;
    }
    return rows;
}

QList<QStringList> TrainNumberRows(const QString &text, const QString &trainPage)
{
    QList<QStringList> rows;
    const QStringList pieces = text.split(QStringLiteral("<TABLE"));
    // Each train sits in its own table, so every piece after the first is one train.
    for (int i = 1; i < pieces.size(); ++i) {
        QString piece = pieces.at(i);
        const QString link = cutLink(piece);
        piece.replace(QStringLiteral("</TR>"), kCellMark).replace(QStringLiteral("</TD>"), kCellMark);
        const QStringList cells = withoutTags(piece).split(kCellMark);
        if (cells.size() < 4)
            continue;
        // Cell 0 holds the number, both ends and the type on one line. Once doubled blanks
        // collapse, "A次 X - Y Z" gives number A, from X, to Y and type Z, each cut off in turn and
        // trimmed.
        QString c0 = trimBlanks(cells.at(0));
        while (c0.contains(QStringLiteral("  ")))
            c0.replace(QStringLiteral("  "), QStringLiteral(" "));
        const QString number = CutAt(c0, QStringLiteral("次"), true);
        c0 = trimBlanks(c0);
        const QString from = trimBlanks(CutAt(c0, QStringLiteral("-"), true));
        c0 = trimBlanks(c0);
        const QString to = trimBlanks(CutAt(c0, QStringLiteral(" "), true));
        const QString type = trimBlanks(c0);
        QString c2 = trimBlanks(cells.at(2));
        // Duration and distance come from the parts of cells 2 and 3 split at the full-width
        // colon; distance then keeps only what precedes its first blank.
        const QString duration = CutAt(c2, QStringLiteral("："), false);
        QString c3 = trimBlanks(cells.at(3));
        QString distance = CutAt(c3, QStringLiteral("："), false);
        distance = CutAt(distance, QStringLiteral(" "), true);
        rows << QStringList{trainPage + link, QString::number(rows.size() + 1), number, from, to, type, duration,
                            distance};
    }
    return rows;
}

QList<QStringList> RouteRows(const QString &text, const QString &trainPage)
{
    QList<QStringList> rows;
    // The text starts after the table head, so every piece after the first is a data row; ten
    // cells are kept after the link and number columns.
    const QStringList pieces = text.split(QStringLiteral("<TR "));
    for (int i = 1; i < pieces.size(); ++i) {
        QString piece = pieces.at(i);
        const QString link = cutLink(piece);
        piece.remove(QLatin1Char(' '));
        piece.replace(QStringLiteral("</TD>"), kCellMark);
        const QStringList cells = withoutTags(piece).split(kCellMark);
        if (cells.size() < 10)
            continue;
        QStringList row{trainPage + link, QString::number(rows.size() + 1)};
        row += cells.mid(0, 10);
        rows << row;
    }
    return rows;
}

TrainDetails ParseTrainDetails(const QString &text)
{
    TrainDetails d;
    QString t = text;
    // The title is everything before the first </H1>, with tags and line breaks removed.
    d.title = withoutTags(CutAt(t, QStringLiteral("</H1>"), true)).remove(kCrLf);
    dropThrough(t, QStringLiteral("<TBODY>"));
    QString summary = CutAt(t, QStringLiteral("</TBODY>"), true);
    summary.remove(QStringLiteral("&nbsp;"));
    summary.replace(QStringLiteral("</TD>"), kCellMark);
    const QStringList cells = withoutTags(summary).split(kCellMark);
    // Fewer than three summary cells leave summary empty; each kept cell gets two trailing blanks.
    if (cells.size() >= 3) {
        for (int i = 0; i < 3; ++i)
            d.summary << trimBlanks(cells.at(i)) + QStringLiteral("  ");
    }
    // The stop list is the next body after the summary's. Piece 0 of its rows is skipped, and each
    // row needs six pieces; its cell 0 is replaced by a running stop number.
    const QString stops = textBetween(t, QStringLiteral("<TBODY>"), QStringLiteral("</TBODY>"));
    const QStringList pieces = stops.split(QStringLiteral("</TR>"));
    for (int i = 1; i < pieces.size(); ++i) {
        const QStringList c = pieces.at(i).split(QStringLiteral("</TD>"));
        if (c.size() < 6)
            continue;
        QStringList row{QString::number(d.stops.size() + 1)};
        for (int k = 1; k <= 5; ++k)
            row << withoutTags(c.at(k));
        d.stops << row;
    }
    return d;
}

QString CutVehicleTable(const QString &page, const QString &titleMarker, bool *found)
{
    QString t = page;
    const bool title = dropThrough(t, titleMarker);
    bool table = false;
    // found needs the title marker and a complete body after it.
    const QString cut = textBetween(t, QStringLiteral("<TBODY>"), QStringLiteral("</TBODY>"), &table);
    tell(found, title && table);
    return cut;
}

QList<QList<VehicleCell>> ViolationRows(const QString &table)
{
    QList<QList<VehicleCell>> rows;
    const QStringList pageRows = table.split(QStringLiteral("</TR>"));
    for (int i = 0; i < pageRows.size(); ++i) {
        const QStringList cells = pageRows.at(i).split(QStringLiteral("</TD>"));
        QList<VehicleCell> row;
        // What follows the last cell's end is no cell.
        if (cells.size() - 1 >= 3) {
            for (int j = 0; j < 3; ++j) {
                QString cell = cells.at(j);
                VehicleCell v;
                // A cell counts as a head when it holds the violation-query text. A cell with no
                // href gives an empty "before", so it gets no link.
                v.head = cell.contains(QStringLiteral("违章查询"));
                const QString before = CutAt(cell, QStringLiteral("href=\""), true);
                if (!before.isEmpty()) {
                    v.link = CutAt(cell, QStringLiteral("\""), true);
                    dropThrough(cell, QStringLiteral(">"));
                }
                v.text = withoutTags(cell).remove(QStringLiteral("&nbsp;"));
                // Dropping "amp;" turns each "&amp;" of the page into a plain "&" in the address.
                v.link.remove(QStringLiteral("amp;"));
                row << v;
            }
        }
        // A row with too few cells is still added, empty, so the grid keeps a blank row in its
        // place unless it is trailing.
        rows << row;
    }
    // Rows after the last shown one make no grid rows.
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

QList<QList<VehicleCell>> PlateRows(const QString &table)
{
    QList<QList<VehicleCell>> rows;
    const QStringList pageRows = table.split(QStringLiteral("</TR>"));
    for (int i = 0; i < pageRows.size(); ++i) {
        QString r = pageRows.at(i);
        // Each head cell gets an empty neighbour, which shows its text so the
        // pair merges into one cell two columns wide; row 1 stays single.
        if (i != 1)
            r.replace(QStringLiteral("</TH>"), QStringLiteral("</TH><TH></TH>"));
        // Opening <TH tags are kept while <TR and <TD tags are cleared, so the startsWith("<TH")
        // test below can still tell head cells apart.
        r.replace(QStringLiteral("</TH>"), QStringLiteral("</TD>"));
        ReplaceBetween(r, QStringLiteral("<TR"), QStringLiteral(">"), QString());
        ReplaceBetween(r, QStringLiteral("<TD"), QStringLiteral(">"), QString());
        r.remove(QLatin1Char(' '));
        r.remove(kCrLf);
        const QStringList cells = r.split(QStringLiteral("</TD>"));
        QList<VehicleCell> row;
        // Rows need four cell ends. Unlike ViolationRows, every piece is kept, including the one
        // after the last </TD>.
        if (cells.size() - 1 >= 4) {
            QString previous;
            for (int j = 0; j < cells.size(); ++j) {
                VehicleCell v;
                v.head = cells.at(j).startsWith(QStringLiteral("<TH"));
                v.text = withoutTags(cells.at(j)).remove(QStringLiteral("&nbsp;"));
                // An empty head cell copies the text of the cell just before it, so a head "A" and
                // its added empty neighbour both read "A".
                if (v.head && v.text.isEmpty() && j > 0)
                    v.text = previous;
                previous = v.text;
                row << v;
            }
        }
        rows << row;
    }
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

QStringList TimetableTitles()
{
    return {"", "", "航空公司", "航班", "起飞时间", "到达时间", "起飞机场", "到达机场", "机型", "经停", "班期", "有效期"};
}

QStringList FareTitles()
{
    return {"", "", "价格", "起飞时间", "到达时间", "起飞机场", "到达机场", "航空公司", "航班", "机型", "税费", "舱位"};
}

QList<QStringList> TimetableRows(const QString &page, bool *found)
{
    QList<QStringList> rows;
    QString t = page;
    const bool head = dropThrough(t, QStringLiteral(">有效期</"));
    // found needs the validity-column heading and the body that follows it.
    tell(found, head && dropThrough(t, QStringLiteral("<TBODY>")));
    CutAt(t, QStringLiteral("value=\"预  订"), false);
    CutAt(t, QStringLiteral("</TBODY></TABLE>"), false);
    const QStringList blocks = t.split(QStringLiteral("</TBODY></TABLE>"));
    for (int k = 0; k < blocks.size(); ++k) {
        QString b = blocks.at(k);
        b.remove(QLatin1Char(' '));
        b.replace(QStringLiteral("</TD>"), kFlightCellMark);
        b.replace(QStringLiteral("<BR>"), QStringLiteral(" "));
        // Weekday pictures: "num_3.gif" is the digit 3, "num_grey3.gif" none.
        ReplaceBetween(b, QStringLiteral("num_grey"), QStringLiteral(".gif"), QString());
        // Once grey pictures are gone, a kept one such as <IMG src="num_3.gif"> (blanks already
        // removed) becomes <IMGsrc=">3. After the tags are stripped, only the digit 3 is left.
        b.replace(QStringLiteral("num_"), QStringLiteral(">"));
        b.remove(QStringLiteral(".gif\">"));
        QStringList cells = withoutTags(b).split(kFlightCellMark);
        for (QString &c : cells) {
            // Leading CRLF pairs are stripped from every cell, so each cell starts with its value.
            while (c.startsWith(kCrLf))
                c.remove(0, 2);
        }
        if (cells.size() < 9)
            continue;
        QString days;
        // Weekday d lands at position d, or a blank takes its place: a cell reading "135" gives "1
        // 3 5  ".
        for (int d = 1; d <= 7; ++d)
            days += cells.at(6).contains(QString::number(d)) ? QString::number(d) : QStringLiteral(" ");
        // Each <BR> became the only blank left in its cell, so splitting at the first blank puts
        // the two lines in two columns. The row number follows the block index, so a skipped block
        // leaves a gap.
        const auto c1 = splitAtBlank(cells.at(1));
        const auto c2 = splitAtBlank(cells.at(2));
        const auto c3 = splitAtBlank(cells.at(3));
        rows << QStringList{QString(), QString::number(k + 1), c1.first, c1.second, c2.first, c2.second, c3.first,
                            c3.second, cells.at(4), cells.at(5), days, cells.at(7)};
    }
    return rows;
}

QList<QStringList> FareRows(const QString &page, bool *found)
{
    QList<QStringList> rows;
    QString t = page;
    const bool head = dropThrough(t, QStringLiteral(">价格</"));
    tell(found, head && dropThrough(t, QStringLiteral("<TBODY")));
    // Drops the rest of the <TBODY tag, whose attributes end at the next '>'.
    dropThrough(t, QStringLiteral(">"));
    const QStringList blocks = t.split(QStringLiteral("</TBODY></TABLE>"));
    for (QString b : blocks) {
        b.remove(QLatin1Char(' '));
        b.replace(QStringLiteral("</TD>"), kFlightCellMark);
        b.replace(QStringLiteral("<BR>"), QStringLiteral(" "));
        b.remove(kCrLf);
        const QStringList cells = withoutTags(b).split(kFlightCellMark);
        if (cells.size() < 9)
            continue;
        // The first character of the price cell is dropped before its leading value is read. Cells
        // 3 and 7 are not used, and the last column keeps only cell 8's text before its first
        // blank.
        QString price = cells.at(0);
        price.remove(QLatin1Char(' '));
        const auto c1 = splitAtBlank(cells.at(1));
        const auto c2 = splitAtBlank(cells.at(2));
        const auto c4 = splitAtBlank(cells.at(4));
        rows << QStringList{QString(), QString::number(rows.size() + 1), NumberText(LeadingValue(price.mid(1))),
                            c1.first, c1.second, c2.first, c2.second, c4.first, c4.second.trimmed(), cells.at(5),
                            cells.at(6), splitAtBlank(cells.at(8)).first};
    }
    return rows;
}

QString CurrencyCode(const QString &entry)
{
    // The code is what follows the last dot, with blanks trimmed: "Name. ABC" gives "ABC", and an
    // entry with no dot is returned whole.
    const int dot = entry.lastIndexOf(QLatin1Char('.'));
    return trimBlanks(dot >= 0 ? entry.mid(dot + 1) : entry);
}

const QStringList &CurrencyEntries()
{
    // Built once, on the first call, from the included list; later calls return the same list.
    static const QStringList entries = {
#include "lookup/currencies.inc"
    };
    return entries;
}

QString CurrencyResult(const QString &page, bool *found)
{
    QString t = page;
    const bool head = dropThrough(t, QStringLiteral("汇率兑换结果</"));
    // The amount sits in the last <TD> before the first table end after the result heading; the 4
    // skips the length of "<TD>" itself.
    const int end = t.indexOf(QStringLiteral("</TABLE>"));
    if (end >= 0)
        t = t.left(end);
    const int cell = t.lastIndexOf(QStringLiteral("<TD>"));
    if (cell >= 0)
        t = t.mid(cell + 4);
    // An empty cell or one of words ("暂停服务") holds no amount: no 0 for it.
    tell(found, head && end >= 0 && cell >= 0 && startsWithNumber(t));
    return NumberText(LeadingValue(t));
}

void InputCodes(const QString &page, QString *pinyin, QString *wubi, bool *found)
{
    QString t = page;
    bool all = dropThrough(t, QStringLiteral("汉语拼音</TD>"));
    // Each call sits left of &&, so it still runs and moves the text on even after an earlier
    // marker was missing. The pinyin is the cell after the third marker and the wubi is the next
    // cell; both are written even when found is false.
    all = dropThrough(t, QStringLiteral("</TD>")) && all;
    all = dropThrough(t, QStringLiteral("<TD>")) && all;
    t.remove(kCrLf);
    all = t.contains(QStringLiteral("</TD>")) && all;
    *pinyin = CutAt(t, QStringLiteral("</TD>"), true);
    all = dropThrough(t, QStringLiteral("<TD>")) && all;
    all = t.contains(QStringLiteral("</TD>")) && all;
    *wubi = CutAt(t, QStringLiteral("</TD>"), true);
    tell(found, all);
}

bool IsEnglishText(const QString &trimmedText)
{
    // Only the first character decides, and only ASCII letters count, so a leading digit, blank or
    // CJK character gives false; that is why trimmed text is expected.
    if (trimmedText.isEmpty())
        return false;
    const QChar c = trimmedText.at(0);
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

QString EnglishResult(const QString &page, bool *found)
{
    QString t = page;
    const bool head = dropThrough(t, QStringLiteral(">将英语译成中文"));
    tell(found, head && t.contains(QStringLiteral("gt-ft-text>Google")));
    // The result is what precedes the footer marker, with a '>' appended. The ReplaceBetween calls
    // then remove the page's interface labels around the translation.
    t = CutAt(t, QStringLiteral("gt-ft-text>Google"), true) + QStringLiteral(">");
    ReplaceBetween(t, QStringLiteral(">显"), QStringLiteral("拼音"), QString());
    ReplaceBetween(t, QStringLiteral(">新!"), QStringLiteral("其他翻译。"), QStringLiteral(">"));
    ReplaceBetween(t, QStringLiteral(">字典"), QStringLiteral("详细内容"), QStringLiteral(">"));
    t.replace(QStringLiteral(">朗读<"), QStringLiteral("><")).replace(QStringLiteral(">删除<"), QStringLiteral("><"));
    // Bold starts are marked before the tags are stripped. They become line breaks at the end,
    // after runs of three or more line breaks have been cut to two.
    t.replace(QStringLiteral("<B>"), kFlightCellMark);
    t = withoutTags(t);
    const QString three = kCrLf + kCrLf + kCrLf;
    while (t.contains(three))
        t.replace(three, kCrLf + kCrLf);
    while (t.startsWith(kCrLf))
        t.remove(0, 2);
    // The dictionary part starts at the first "词" followed by a blank line. Within it, blank lines
    // become "：" and single line breaks become "、", so "词", a blank line, "a", a line break and
    // "b" become "词：a、b".
    const int dict = t.indexOf(QStringLiteral("词") + kCrLf + kCrLf);
    if (dict >= 0) {
        QString tail = t.mid(dict);
        tail.replace(kCrLf + kCrLf, QStringLiteral("："));
        tail.replace(kCrLf, QStringLiteral("、"));
        t = t.left(dict) + tail;
    }
    t.replace(kFlightCellMark, kCrLf);
    t.remove(QStringLiteral("&nbsp;"));
    return t;
}

} // namespace mosvel::lookup
