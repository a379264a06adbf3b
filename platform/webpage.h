#pragma once
// A web page as the look-ups read it, in place of a browser: the page is
// loaded (no script on it ever runs), parsed, and offers its body as text in
// one fixed serialisation, its elements by id and its forms by name or
// index, form filling and submit in the page's own charset.
//
// The body text (bodyText) is written like this, so that markers cut from
// it stay valid:
//   - element names in upper case ("<TR", "</TD>", "<TBODY>"), attribute
//     names in lower case, attributes in source order;
//   - an attribute value stands bare ("id=from", "value=查询航班时刻表")
//     unless it is empty or holds a blank, a quote, "=", "<", ">" or "`",
//     and href and src values are always in double quotes; inside quotes
//     "&" is "&amp;" and a double quote "&quot;";
//   - text keeps its characters, with "&", "<", ">" written "&amp;",
//     "&lt;", "&gt;" and the no-break space "&nbsp;"; line ends are CR LF;
//   - the tables' own structure: text made only of blanks that stands
//     directly inside TABLE, THEAD, TBODY, TFOOT or TR is left out, and the
//     TBODY the parser supplies is written out;
//   - empty elements (BR, IMG, INPUT, …) have no closing tag; comments are
//     left out; the text of SCRIPT and STYLE is written as it stands;
//   - a form field shows its current value in its value attribute.
// Page text is outside input: it is capped in size, refused when nested
// deeper or making the parser build more than any real page (pagedepth.h),
// and never run. A large page is
// parsed on a pool thread while the caller's events keep running, so a
// window that loads one stays live.
#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

namespace platform {

class WebPage : public QObject {
    Q_OBJECT
public:
    explicit WebPage(QObject *parent = nullptr);
    ~WebPage() override;

    // How a load ended. NotAPage: the answer was an image, a download or
    // empty, nothing a look-up can read.
    enum class Result { Loaded, Unreachable, Failed, TimedOut, Cancelled, Refused, NotAPage };

    // Loads the address (http and https only). On anything but Loaded the
    // page holds no document afterwards, so nothing of an earlier page is
    // read as the answer. cancel (may be null) is read while waiting.
    Result navigate(const QUrl &url, int timeoutMs, const bool *cancel = nullptr);
    // Takes a page's HTML as if it had been loaded from `url` (tests, and
    // pages that arrive some other way). A page beyond the bounds of real
    // ones (pagedepth.h) leaves no document.
    void setHtml(const QString &html, const QUrl &url, const QByteArray &charset = "utf-8");
    void clear();

    bool hasDocument() const { return !m_nodes.isEmpty(); }
    QUrl location() const { return m_url; }
    QByteArray charset() const { return m_charset; }
    // The HTML of the body in the serialisation above ("" without a document).
    QString bodyText() const;
    // The body's text without tags, as shown.
    QString bodyPlainText() const;

    // Elements are handles; -1 is none.
    int elementById(const QString &id) const;
    int formByName(const QString &name) const;
    int formByIndex(int index) const;
    // The index-th field of a form (input, select, textarea, button, in
    // document order).
    int formField(int form, int index) const;
    QString tagName(int element) const;
    QString attribute(int element, const QString &name) const;
    QString value(int element) const;
    void setValue(int element, const QString &value);
    // The element's text (its outer text).
    QString outerText(int element) const;

    // What the user is told when the last load brought no page
    // (platform::NoPageText of its reply): a page past the size cap, a web
    // module that could not be loaded, else that the page did not open.
    QString noPageText() const { return m_noPageText; }

    // Submits the form as its submitter (or as the form alone) would: the
    // fields' names and values in the page's charset, by GET or POST, to the
    // form's address or the submitter's formaction.
    Result submit(int form, int submitter, int timeoutMs, const bool *cancel = nullptr);
    // A submit button submits its form, a link loads its address; anything
    // else does nothing (Refused).
    Result click(int element, int timeoutMs, const bool *cancel = nullptr);

private:
    struct Node {
        bool element = false;
        QString tag;                               // lower case
        QList<QPair<QString, QString>> attributes; // names lower case
        QString text;                              // text nodes
        QList<int> children;
        int parent = -1;
        bool valueSet = false;
        QString value;
    };
    struct Document;
    enum class ParseEnd { Parsed, TooCostly, Cancelled };
    Result load(const QUrl &url, bool post, const QByteArray &body, int timeoutMs, const bool *cancel);
    ParseEnd parse(const QString &html, const bool *cancel);
    static Document buildDocument(const QString &html);
    void serialise(int node, QString &out) const;
    void plainText(int node, QString &out) const;
    int findForm(int element) const;
    QList<int> fieldsOf(int form) const;
    QByteArray encodeFields(int form, int submitter) const;
    QString attr(const Node &n, const QString &name) const;

    QList<Node> m_nodes;
    int m_body = -1;
    QUrl m_url;
    QByteArray m_charset;
    QString m_noPageText;
    QNetworkAccessManager m_manager; // keeps the site's cookies between pages
};

} // namespace platform
