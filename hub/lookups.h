#pragma once
// The look-up card's questions, without widgets: postcodes and area codes
// from the shipped tables 邮编 and 国际区号, and the mobile, ID-card and IP
// regions from the look-up service (host: setting "Hub/LookupHost").
#include "common/messages.h"

#include <QString>

#include <functional>

namespace mosvel::hub {

inline const QString kLookupRecordSetting = QStringLiteral("查询记录");
inline const QString kNothingFound = QStringLiteral("没找到相关的记录！");
inline const QString kLookupHostSetting = QStringLiteral("Hub/LookupHost");
using mosvel::kNoLookupResult; // what the card shows for a page that holds no answer

// Result lines of the two tables, each ended by CR LF.
QString DomesticLine(int number, const QString &province, const QString &region, const QString &postcode,
                     const QString &areaCode);
QString InternationalLine(int number, const QString &continent, const QString &country, const QString &code);

// Rows of 邮编 (domestic) or 国际区号 whose fields contain the keyword (as
// typed: wildcards and quotes are plain characters); with nothing found and
// retried 0, the other table once; then kNothingFound.
QString LookupPostcode(const QString &keyword, bool domestic, int retried);

enum class WebLookup { Mobile, IdCard, IpRegion };
// The message for a keyword the service is not asked about, "" when it may be.
QString WebKeywordFault(WebLookup kind, const QString &keyword);
// The service's address for the keyword (percent-encoded), "" without a host.
QString WebLookupUrl(WebLookup kind, const QString &host, const QString &keyword);
// The page as the card shows it: upper case, <BR> as line breaks, the kind's
// replacements, everything up to the first <BODY> and every tag removed.
// "" when the page has no <BODY> or its body holds no text: the answer is
// the body, so such a page holds none.
QString CleanLookupPage(WebLookup kind, const QString &page);
// Checks the keyword (a message box on a fault, then ""), fetches the page
// and cleans it. `busy` is called with true before and false after the fetch.
// When no page came (no answer, or an answer that is no web page: an image,
// a download, an empty reply) the result is "" and `failure` (may be null)
// receives the text the card shows instead (platform::NoPageText: the page
// was too large, the web module is missing, or kPageNotOpened); a
// page that holds no answer gives "" and kNoLookupResult.
QString QueryWeb(WebLookup kind, const QString &keyword, const std::function<void(bool)> &busy = {},
                 QString *failure = nullptr);

// Option index (0..4) of the card, or 5 for none.
// Runs one look-up and saves 查询记录; "" for an empty keyword (nothing saved).
// stillWanted, asked when the result is there: false when a later look-up
// took this one's place, and then nothing is saved. `failure` as for QueryWeb;
// a page without an answer saves nothing either (the last answer stays).
QString RunLookupFor(int option, const QString &keyword, const std::function<void(bool)> &busy = {},
                     const std::function<bool()> &stillWanted = {}, QString *failure = nullptr);

// The stored 查询记录 split into option, keyword and result.
struct LookupRecord {
    int option = 0;
    QString keyword;
    QString result;
    bool valid = false;
};
LookupRecord ParseLookupRecord(const QString &stored);

} // namespace mosvel::hub
