/*
 * Runs the card's five look-ups. Two query local tables of domestic and international postcodes
 * and dialling codes, matching the keyword anywhere in any column. Three ask a web service for a
 * mobile number, an ID card or an IP address, using a host taken from the suite's settings. For
 * those, QueryWeb checks the keyword, builds the URL, fetches the page and cleans it off the hub's
 * thread, calling busy(true) and busy(false) around the wait. RunLookupFor trims the keyword,
 * dispatches on the option and saves option, keyword and result as one separated record, which
 * ParseLookupRecord splits back for the card.
 */
#include "hub/lookups.h"

#include "hub/hubstate.h"

#include "common/database.h"
#include "common/pagecut.h"
#include "common/messages.h"
#include "common/settings.h"
#include "platform/offthread.h"
#include "platform/registry.h"
#include "platform/webfetch.h"

#include <QUrl>

namespace mosvel::hub {

namespace {

QString padded(const QString &text, int width)
{
    // Pads to a column width: number 7 at width 3 becomes "7" followed by two spaces.
    return text + RepeatChar(width - int(text.size()), QStringLiteral(" "));
}

// Wide characters take two columns in the card's lines.
QString paddedWide(const QString &text, int width)
{
    // Example: a three-character province at width 10 counts as 6 columns and gets 4 spaces.
    return text + RepeatChar(width - 2 * int(text.size()), QStringLiteral(" "));
}

QString likePattern(const QString &keyword)
{
    QString escaped = keyword;
    // Backslashes are escaped first; otherwise the backslashes added for % and _ would be doubled.
    // For example, "5%" becomes "%5\%%", which matches the query's ESCAPE '\'.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

bool allDigits(const QString &s)
{
    // An empty string counts as all digits; callers either reject empty keywords first or check
    // the length themselves.
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool endsTagName(QChar c)
{
    // A name ends at '>', '/' or blank space, so "<BODY>", "<BODY/>" and "<BODY\tBGCOLOR=…>" are
    // accepted and "<BODYX" is not.
    return c == QLatin1Char('>') || c == QLatin1Char('/') || c == QLatin1Char(' ') || c == QLatin1Char('\t')
        || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\f');
}

// Where the body's content starts in an upper-cased page, as an HTML parser
// reads the body tag: attributes, blanks or a line break after the name, but
// not "<BODYX" nor a tag inside a comment. -1 without a body tag. One pass
// over the page, however many false starts it holds.
int bodyContentStart(const QString &upper)
{
    const QString open = QStringLiteral("<BODY");
    // Only moves forward through the page, which keeps the whole search to one pass.
    int comment = upper.indexOf(QStringLiteral("<!--"));
    for (int from = 0;;) {
        const int at = upper.indexOf(open, from);
        if (at < 0)
            return -1;
        // A comment opened before the candidate and still open hides it.
        int hiddenUntil = -1;
        // Example: "<!--A--><BODY>" has its comment at 0 and its "-->" at 5, so the comment ends
        // at 8. The candidate is also at 8, and since 8 > 8 is false the body is not hidden.
        while (comment >= 0 && comment < at && hiddenUntil < 0) {
            const int end = upper.indexOf(QStringLiteral("-->"), comment + 4);
            // An unclosed comment hides everything after it.
            if (end < 0)
                return -1;
            if (end + 3 > at)
                hiddenUntil = end + 3;
            comment = upper.indexOf(QStringLiteral("<!--"), end + 3);
        }
        if (hiddenUntil >= 0) {
            from = hiddenUntil;
            continue;
        }
        const int after = at + int(open.size());
        // A candidate at the very end of the page passes this check, but then has no '>' and gives
        // -1.
        if (after < upper.size() && !endsTagName(upper.at(after))) {
            from = at + 1;
            continue;
        }
        // The tag ends at the first ">" outside a quoted attribute value
        // (a quote opens one only right after its "=").
        QChar quote, lastSeen;
        // lastSeen skips blanks, so `= "A>B"` still opens a quote, and its '>' does not end the
        // tag.
        for (int i = after; i < upper.size(); ++i) {
            const QChar c = upper.at(i);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if ((c == QLatin1Char('"') || c == QLatin1Char('\'')) && lastSeen == QLatin1Char('=')) {
                quote = c;
            } else if (c == QLatin1Char('>')) {
                return i + 1;
            }
            if (!c.isSpace())
                lastSeen = c;
        }
        // An unclosed body tag ends the search; later candidates are not tried.
        return -1;
    }
}

} // namespace

QString DomesticLine(int number, const QString &province, const QString &region, const QString &postcode,
                     const QString &areaCode)
{
    // Columns: number 3, province 10, region 10 and postcode 7, then the area code and CRLF.
    return padded(QString::number(number), 3) + paddedWide(province, 10) + paddedWide(region, 10)
           + padded(postcode, 7) + areaCode + QStringLiteral("\r\n");
}

QString InternationalLine(int number, const QString &continent, const QString &country, const QString &code)
{
    return padded(QString::number(number), 3) + paddedWide(continent, 10) + paddedWide(country, 17) + code
           + QStringLiteral("\r\n");
}

QString LookupPostcode(const QString &keyword, bool domestic, int retried)
{
    // A dialling code is often typed with its international "+" ("+81"); the
    // table holds the digits alone.
    const bool plusCode = keyword.size() > 1 && keyword.startsWith(QLatin1Char('+')) && allDigits(keyword.mid(1));
    const QString p = likePattern(plusCode ? keyword.mid(1) : keyword);
    // One parameter, ?1, serves every column, and the rows come ordered by code.
    const QString sql = domestic
        ? QStringLiteral("SELECT 省份, 地区, 邮编, 区号 FROM 邮编 WHERE 省份 LIKE ?1 ESCAPE '\\' OR 地区 LIKE ?1 "
                         "ESCAPE '\\' OR 邮编 LIKE ?1 ESCAPE '\\' OR 区号 LIKE ?1 ESCAPE '\\' ORDER BY 区号")
        : QStringLiteral("SELECT 洲, 国家, 区号 FROM 国际区号 WHERE 洲 LIKE ?1 ESCAPE '\\' OR 国家 LIKE ?1 "
                         "ESCAPE '\\' OR 区号 LIKE ?1 ESCAPE '\\' ORDER BY 区号");
    QString result;
    Recordset rs = OpenRecordset(sql, {p});
    if (rs.isOpen() && rs.RecordCount() > 0) {
        int n = 0;
        for (rs.MoveFirst(); !rs.EOF_(); rs.MoveNext()) {
            ++n;
            if (domestic)
                result += DomesticLine(n, rs.Field(0).toString(), rs.Field(1).toString(), rs.Field(2).toString(),
                                       rs.Field(3).toString());
            else
                result += InternationalLine(n, rs.Field(0).toString(), rs.Field(1).toString(),
                                            rs.Field(2).toString());
        }
    }
    CloseRecordset(rs);
    // retried limits this to one hop: a domestic miss tries the international table once, and the
    // other way round.
    if (result.isEmpty() && retried == 0)
        result = LookupPostcode(keyword, !domestic, 1);
    if (result.isEmpty())
        result = kNothingFound;
    return result;
}

QString WebKeywordFault(WebLookup kind, const QString &keyword)
{
    // Mobile needs digits only; an ID card needs at least 15 characters, all digits except the
    // last, which goes unchecked; an IP needs a dot.
    switch (kind) {
    case WebLookup::Mobile:
        return allDigits(keyword) ? QString() : QStringLiteral("手机号码输入错误！");
    case WebLookup::IdCard:
        if (keyword.size() < 15)
            return QStringLiteral("身份证号码位数不够！");
        return allDigits(keyword.left(keyword.size() - 1)) ? QString() : QStringLiteral("身份证号码输入错误！");
    case WebLookup::IpRegion:
        return keyword.contains(QLatin1Char('.')) ? QString() : QStringLiteral("IP地址输入错误！");
    }
    return QString();
}

QString WebLookupUrl(WebLookup kind, const QString &host, const QString &keyword)
{
    const QString base = SiteRoot(host);
    // No root for the host gives no URL, and QueryWeb reports that the service address is not set.
    if (base.isEmpty())
        return QString();
    const QString path = kind == WebLookup::Mobile   ? QStringLiteral("/tools/getmobile.asp?MB=")
                         : kind == WebLookup::IdCard ? QStringLiteral("/tools/getidcard.asp?Id=")
                                                     : QStringLiteral("/tools/getipregion.asp?IP=");
    // The keyword is percent-encoded into the query string.
    return base + path + QString::fromLatin1(QUrl::toPercentEncoding(keyword));
}

QString CleanLookupPage(WebLookup kind, const QString &page)
{
    // Upper-casing once lets the tags match in any case, and the returned text is upper case as
    // well.
    QString text = page.toUpper();
    // The body tag is found before the tabs go: "<BODY\tBGCOLOR=…>" is one.
    const int body = bodyContentStart(text);
    if (body < 0)
        return QString();
    text = text.mid(body);
    // <BR> becomes a line break before all tags are stripped; stripping first would lose it.
    text.replace(QStringLiteral("<BR>"), QStringLiteral("\r\n"));
    // Tabs stay only in the IP result, and &NBSP; becomes a space only in the mobile one.
    if (kind != WebLookup::IpRegion)
        text.remove(QLatin1Char('\t'));
    if (kind == WebLookup::Mobile)
        text.replace(QStringLiteral("&NBSP;"), QStringLiteral(" "));
    ReplaceBetween(text, QStringLiteral("<"), QStringLiteral(">"), QString());
    // A page that is all blanks after cleaning counts as no answer.
    return text.trimmed().isEmpty() ? QString() : text;
}

QString QueryWeb(WebLookup kind, const QString &keyword, const std::function<void(bool)> &busy, QString *failure)
{
    const QString fault = WebKeywordFault(kind, keyword);
    if (!fault.isEmpty()) {
        // A bad keyword returns empty and leaves failure unset, so the card shows an empty result
        // after the message.
        MsgBox(fault);
        // The mobile look-up closes its caption even when it sent nothing.
        if (kind == WebLookup::Mobile && busy)
            busy(false);
        return QString();
    }
    const QString url =
        WebLookupUrl(kind, platform::suiteSetting(kLookupHostSetting, QString()).toString(), keyword);
    if (url.isEmpty()) {
        MsgBox(QStringLiteral("未设置网络查询服务的地址，无法查询！"));
        return QString();
    }
    if (busy)
        busy(true);
    QString page;
    QString noPage;
    platform::FetchWebPage(url, page, QStringLiteral("复制查询结果"), 40, 1, &Hub().ExitRequested, &noPage);
    if (page.isEmpty()) {
        // Nothing came that is a page: say so (and why, when that is known)
        // instead of an empty result.
        if (busy)
            busy(false);
        if (failure)
            *failure = noPage.isEmpty() ? platform::kPageNotOpened : noPage;
        return QString();
    }
    // Cut aside: a huge page must not stop the hub's clock and reminders.
    const QString result =
        platform::ComputeOffThread<QString>([kind, page] { return CleanLookupPage(kind, page); },
                                            [] { return Hub().ExitRequested; })
            .value_or(QString());
    if (busy)
        busy(false);
    // While exiting, no failure is reported.
    if (result.isEmpty() && failure && !Hub().ExitRequested)
        *failure = kNoLookupResult;
    return result;
}

QString RunLookupFor(int option, const QString &rawKeyword, const std::function<void(bool)> &busy,
                     const std::function<bool()> &stillWanted, QString *failure)
{
    const QString keyword = rawKeyword.trimmed();
    // An empty keyword saves nothing, so the last record stands.
    if (keyword.isEmpty())
        return QString();
    QString result;
    QString failed;
    switch (option) {
    case 0: result = LookupPostcode(keyword, true, 0); break;
    case 1: result = LookupPostcode(keyword, false, 0); break;
    case 2: result = QueryWeb(WebLookup::Mobile, keyword, busy, &failed); break;
    case 3: result = QueryWeb(WebLookup::IdCard, keyword, busy, &failed); break;
    case 4: result = QueryWeb(WebLookup::IpRegion, keyword, busy, &failed); break;
    default: break;
    }
    if (failure)
        *failure = failed;
    // A page without an answer must not take the place of the last answer.
    if ((stillWanted && !stillWanted()) || failed == kNoLookupResult)
        return result;
    // Example: option 0, keyword "010" and its lines are stored as "0", separator, "010",
    // separator, lines.
    SaveSettingValue(kLookupRecordSetting,
                     QString::number(option) + kFieldSeparator + keyword + kFieldSeparator + result);
    return result;
}

LookupRecord ParseLookupRecord(const QString &stored)
{
    LookupRecord r;
    QString rest = stored;
    const QString option = CutAt(rest, kFieldSeparator, true);
    // An empty first field is kept only when the stored text begins with the separator; otherwise
    // nothing was stored.
    if (option.isEmpty() && !stored.startsWith(kFieldSeparator))
        return r;
    r.option = TagNumber(option);
    // An option outside 0..4 falls back to 0, so LookupCard can index Op with it.
    if (r.option < 0 || r.option > 4)
        r.option = 0;
    QString keyword = CutAt(rest, kFieldSeparator, true);
    r.keyword = keyword;
    r.result = rest;
    r.valid = true;
    return r;
}

} // namespace mosvel::hub
