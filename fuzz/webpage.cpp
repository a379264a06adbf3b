// A web page's HTML as the look-ups take it: parsed, then written out as body
// text and plain text, its forms and elements looked up.
#include "fuzz/fuzzing.h"
#include "platform/pagedepth.h"
#include "platform/webpage.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static platform::WebPage *page = new platform::WebPage;   // kept: it owns a network manager
    const QString html = QString::fromUtf8(mosvel::fuzz::Bytes(data, size));
    page->setHtml(html, QUrl(QStringLiteral("http://127.0.0.1/page")));
    // A page is read exactly when it stays within the bounds of real pages.
    FUZZ_CHECK(page->hasDocument() == !platform::pageBeyondLimits(html));
    const QString body = page->bodyText();
    page->bodyPlainText();
    for (int i = 0; i < 3; ++i) {
        const int form = page->formByIndex(i);
        if (form < 0)
            break;
        for (int f = 0; f < 8; ++f) {
            const int field = page->formField(form, f);
            if (field < 0)
                break;
            page->tagName(field);
            page->attribute(field, QStringLiteral("name"));
            page->setValue(field, QStringLiteral("值"));
            page->value(field);
            page->outerText(field);
        }
    }
    const int element = page->elementById(QStringLiteral("a"));
    if (element >= 0)
        page->outerText(element);
    // The body text goes back through the parser too, escapes and all.
    page->setHtml(QStringLiteral("<html><body>") + body + QStringLiteral("</body></html>"),
                  QUrl(QStringLiteral("http://127.0.0.1/page")));
    page->clear();
    return 0;
}
