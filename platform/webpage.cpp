/*
 * Fetches and parses HTML pages into a flat node list that callers query and edit by index:
 * elements, forms, fields and their values. load() fetches through fetchPage with the object's own
 * network manager, so cookies carry from one request to the next. parse() builds the tree with
 * gumbo in buildDocument(), on another thread when the page is large, and then replaces m_nodes
 * and m_body. bodyText() and bodyPlainText() give the page back as HTML or as plain text, and
 * setValue() edits form fields in place. submit() and click() encode a form in the page's charset
 * and load the next page, which replaces the tree, so indices held from the previous page become
 * stale after every load.
 */
#include "platform/webpage.h"

#include "platform/offthread.h"
#include "platform/pagedepth.h"
#include "platform/webpage_arena.h"
#include "platform/webfetch.h"

#include <QRegularExpression>
#include <QStringEncoder>

#include <gumbo.h>

#include <vector>

namespace platform {

namespace {

// Tags that have no closing tag: serialise() writes neither their children nor an end tag for
// them.
bool isVoid(const QString &tag)
{
    static const QStringList v = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link",
                                  "meta", "param", "source", "track", "wbr", "basefont", "frame", "isindex"};
    return v.contains(tag);
}

// Whitespace-only text directly under these tags is dropped by serialise().
bool isTableFrame(const QString &tag)
{
    return tag == u"table" || tag == u"thead" || tag == u"tbody" || tag == u"tfoot" || tag == u"tr";
}

// The tags that fieldsOf() counts as form fields.
bool isField(const QString &tag)
{
    return tag == u"input" || tag == u"select" || tag == u"textarea" || tag == u"button";
}

// Escapes &, <, > and the no-break space as entities, and writes every line end as CRLF. For
// example, "a\rb\nc\r\nd" becomes "a\r\nb\r\nc\r\nd".
QString escapeText(const QString &t)
{
    QString out;
    out.reserve(t.size());
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else if (c == QChar(0xA0))
            out += QStringLiteral("&nbsp;");
        else if (c == u'\r') {
            // A CR followed by LF is one line end, so the LF is skipped rather than doubled.
            if (i + 1 < t.size() && t.at(i + 1) == u'\n')
                ++i;
            out += QStringLiteral("\r\n");
        } else if (c == u'\n')
            out += QStringLiteral("\r\n");
        else
            out += c;
    }
    return out;
}

// href, src and empty values are always quoted, so an empty value is written as ="" and not as a
// bare =. Any other value is quoted only when it holds a space, a quote, =, <, > or a backtick:
// class=main stays bare, while title="a b" is quoted.
bool needsQuotes(const QString &name, const QString &value)
{
    if (name == u"href" || name == u"src" || value.isEmpty())
        return true;
    for (const QChar c : value) {
        if (c.isSpace() || c == u'"' || c == u'\'' || c == u'=' || c == u'<' || c == u'>' || c == u'`')
            return true;
    }
    return false;
}

// Maps the page's charset to an encoder name. An empty charset gives UTF-8, and the GB family
// gives GB18030, as decodePage does. Any other name passes through unchanged, and encodeFields
// checks whether it is usable.
QByteArray encoderName(const QByteArray &charset)
{
    static const QList<QByteArray> gb = {"gb2312", "gbk", "gb18030", "x-gbk", "cp936", "euc-cn", "x-gb2312"};
    if (charset.isEmpty())
        return "UTF-8";
    if (gb.contains(charset.toLower()))
        return "GB18030";
    return charset;
}

// Letters, digits and -._~ stay as they are, * and space are also kept, and the space then becomes
// +. For example, "a b&c" becomes "a+b%26c".
QByteArray formEncode(const QByteArray &bytes)
{
    return bytes.toPercentEncoding("*-._ ").replace(' ', '+');
}

} // namespace

WebPage::WebPage(QObject *parent) : QObject(parent) {}
WebPage::~WebPage() = default;

// Empties the tree only: m_url and m_charset keep their values.
void WebPage::clear()
{
    m_nodes.clear();
    m_body = -1;
}

WebPage::Result WebPage::navigate(const QUrl &url, int timeoutMs, const bool *cancel)
{
    return load(url, false, QByteArray(), timeoutMs, cancel);
}

// Refuses anything but valid http and https URLs, fetches with the shared manager, maps the fetch
// outcome to a Result, and parses the page. Every failure leaves the tree empty.
WebPage::Result WebPage::load(const QUrl &url, bool post, const QByteArray &body, int timeoutMs, const bool *cancel)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https")) {
        clear();
        return Result::Refused;
    }
    PageRequest req;
    req.url = url;
    req.timeoutMs = timeoutMs;
    req.cancel = cancel;
    req.post = post;
    req.postData = body;
    req.manager = &m_manager;
    const PageReply reply = fetchPage(req);
    // Refreshed on every fetch, so it always describes the last one.
    m_noPageText = NoPageText(reply);
    if (!reply.complete()) {
        clear();
        switch (reply.outcome) {
        case PageReply::TimedOut:
            return Result::TimedOut;
        case PageReply::Cancelled:
            return Result::Cancelled;
        case PageReply::Refused:
            return Result::Refused;
        case PageReply::TooCostly:
            return Result::NotAPage;
        default:
            // A NetworkError with no HTTP status means nothing answered, which is Unreachable.
            // HttpError, TooLarge, Unavailable, or a network error after an answer, all give
            // Failed.
            return reply.httpStatus == 0 && reply.outcome == PageReply::NetworkError ? Result::Unreachable
                                                                                        : Result::Failed;
        }
    }
    // A complete reply that is no web page, such as an image or a download, leaves no tree.
    if (!reply.page) {
        clear();
        return Result::NotAPage;
    }
    // The address where redirects ended, so that relative form actions and links resolve against
    // it.
    m_url = reply.finalUrl.isValid() ? reply.finalUrl : url;
    // Stored in lower case, because encodeFields encodes form data in this charset and uses UTF-8
    // when the page declared none.
    m_charset = reply.charset.isEmpty() ? QByteArray("utf-8") : reply.charset.toLower();
    // parse() has already cleared the tree, so a TooCostly page ends as NotAPage with no nodes.
    switch (parse(reply.text, cancel)) {
    case ParseEnd::Parsed:
        return Result::Loaded;
    case ParseEnd::Cancelled:
        return Result::Cancelled;
    case ParseEnd::TooCostly:
        break;
    }
    return Result::NotAPage;
}

// Parses without a cancel flag, and the result is not reported: a page beyond the limits leaves
// the tree empty.
void WebPage::setHtml(const QString &html, const QUrl &url, const QByteArray &charset)
{
    m_url = url;
    m_charset = charset.isEmpty() ? QByteArray("utf-8") : charset.toLower();
    parse(html, nullptr);
}

// A parsed page, built apart from the page object so that it can be built
// on another thread.
struct WebPage::Document {
    QList<Node> nodes;
    int body = -1;
    // Set when the page exceeds the measured limits or the arena refuses it. Nodes is then empty.
    bool tooCostly = false;
};

// Clears first, so any ending other than Parsed leaves an empty page. Pages under 128K characters
// are built here, and larger ones through ComputeOffThread. An empty result from it means the
// cancel flag stopped the wait, which gives Cancelled.
WebPage::ParseEnd WebPage::parse(const QString &html, const bool *cancel)
{
    clear();
    // A page this small parses in about a millisecond: no thread for it.
    constexpr qsizetype kParseHereBelow = 128 * 1024;
    std::optional<Document> doc;
    if (html.size() < kParseHereBelow)
        doc = buildDocument(html);
    else
        doc = ComputeOffThread<Document>([html] { return buildDocument(html); },
                                         [cancel] { return cancel && *cancel; });
    if (!doc)
        return ParseEnd::Cancelled;
    if (doc->tooCostly)
        return ParseEnd::TooCostly;
    m_nodes = std::move(doc->nodes);
    m_body = doc->body;
    return ParseEnd::Parsed;
}

WebPage::Document WebPage::buildDocument(const QString &html)
{
    Document doc;
    // The parser has no limits of its own: a page nested deeper, or making
    // it build more, than any real page is refused before it starts.
    const PageShape shape = measurePage(html);
    if (!shape.withinLimits) {
        doc.tooCostly = true;
        return doc;
    }
    QList<Node> &nodes = doc.nodes;
    // The count is about as many as the tree holds (attributes included):
    // the list is not grown copy by copy.
    nodes.reserve(qsizetype(shape.nodes));
    ParseArena arena(ParseArena::kLimit);
    // The tree the parser builds points into these bytes, so they must outlive every read of the
    // tree below.
    const QByteArray utf8 = html.toUtf8(); // the tree points into it
    // A null tree means the parse went past the arena's limit, and it is treated like a page
    // beyond the limits.
    const GumboOutput *out = arena.parse(utf8);
    if (!out) {
        doc.tooCostly = true;
        return doc;
    }
    // Walk the tree without recursion: pages are outside input.
    struct Item {
        const GumboNode *node;
        int parent;
    };
    // Children are pushed in reverse order, so they are popped in order. Nodes therefore end in
    // document order, each parent before its descendants and each subtree contiguous, which
    // fieldsOf() and value() rely on.
    QList<Item> stack{{out->root, -1}};
    while (!stack.isEmpty()) {
        const Item it = stack.takeLast();
        const GumboNode *g = it.node;
        Node n;
        n.parent = it.parent;
        if (g->type == GUMBO_NODE_ELEMENT || g->type == GUMBO_NODE_TEMPLATE) {
            const GumboElement &e = g->v.element;
            n.element = true;
            // The tag name of an unknown tag is taken from the source text, narrowed to the name
            // and lowered, for example "<MyTag x=1>" becomes "mytag".
            if (e.tag == GUMBO_TAG_UNKNOWN) {
                GumboStringPiece piece = e.original_tag;
                gumbo_tag_from_original_text(&piece);
                n.tag = QString::fromUtf8(piece.data, int(piece.length)).toLower();
            } else {
                n.tag = QString::fromUtf8(gumbo_normalized_tagname(e.tag));
            }
            for (unsigned i = 0; i < e.attributes.length; ++i) {
                const auto *a = static_cast<const GumboAttribute *>(e.attributes.data[i]);
                // Names are lowered and values kept as written: attr() compares exactly, so
                // lookups must use lower-case names.
                n.attributes.append({QString::fromUtf8(a->name).toLower(), QString::fromUtf8(a->value)});
            }
        } else if (g->type == GUMBO_NODE_TEXT || g->type == GUMBO_NODE_WHITESPACE || g->type == GUMBO_NODE_CDATA) {
            // Text, whitespace and CDATA all become text nodes, with element false and an empty
            // tag.
            n.text = QString::fromUtf8(g->v.text.text);
        } else if (g->type == GUMBO_NODE_DOCUMENT) {
            n.element = true;
            n.tag = QStringLiteral("#document");
        } else {
            // Comments, and any other node type, are dropped together with their content.
            continue; // comments
        }
        // The parent was appended before this node, so its index is valid and its children list
        // grows in document order.
        const int index = int(nodes.size());
        nodes.append(std::move(n));
        if (it.parent >= 0)
            nodes[it.parent].children.append(index);
        // The first body element in document order becomes m_body.
        if (doc.body < 0 && nodes.at(index).tag == u"body")
            doc.body = index;
        const GumboVector *kids = nullptr;
        if (g->type == GUMBO_NODE_DOCUMENT)
            kids = &g->v.document.children;
        else if (g->type == GUMBO_NODE_ELEMENT || g->type == GUMBO_NODE_TEMPLATE)
            kids = &g->v.element.children;
        if (kids) {
            for (int i = int(kids->length) - 1; i >= 0; --i)
                stack.append({static_cast<const GumboNode *>(kids->data[i]), index});
        }
    }
    return doc; // the arena frees the parser's tree
}

// Returns the first attribute with exactly this name, or an empty string when there is none.
QString WebPage::attr(const Node &n, const QString &name) const
{
    for (const auto &a : n.attributes) {
        if (a.first == name)
            return a.second;
    }
    return QString();
}

// Writes a node and its subtree as HTML, with tags in upper case. A closing entry for node i is
// stored as -i-1, so node 0 can close too: node 5 is closed by -6, which reads m_nodes.at(5).
void WebPage::serialise(int node, QString &out) const
{
    // Depth-first without recursion; a negative entry closes an element.
    QList<int> stack{node};
    while (!stack.isEmpty()) {
        const int i = stack.takeLast();
        if (i < 0) {
            out += QStringLiteral("</") + m_nodes.at(-i - 1).tag.toUpper() + QLatin1Char('>');
            continue;
        }
        const Node &n = m_nodes.at(i);
        if (!n.element) {
            // A text node always has a parent, because the root is the #document element.
            const Node &p = m_nodes.at(n.parent);
            if (isTableFrame(p.tag) && n.text.trimmed().isEmpty())
                continue;
            // Script and style content is written raw, since escaping it would change the code.
            if (p.tag == u"script" || p.tag == u"style")
                out += n.text;
            else
                out += escapeText(n.text);
            continue;
        }
        out += QLatin1Char('<') + n.tag.toUpper();
        bool wroteValue = false;
        for (const auto &a : n.attributes) {
            QString v = a.second;
            // A value set with setValue() replaces the markup's value attribute.
            if (a.first == u"value" && n.valueSet) {
                v = n.value;
                wroteValue = true;
            }
            out += QLatin1Char(' ') + a.first;
            if (needsQuotes(a.first, v)) {
                QString q = v;
                q.replace(QLatin1Char('&'), QStringLiteral("&amp;")).replace(QLatin1Char('"'), QStringLiteral("&quot;"));
                out += QStringLiteral("=\"") + q + QLatin1Char('"');
            } else {
                out += QLatin1Char('=') + v;
            }
        }
        // An input that had no value attribute but was given a value gets one appended.
        if (n.valueSet && !wroteValue && n.tag == u"input")
            out += QStringLiteral(" value=") + (needsQuotes(QStringLiteral("value"), n.value)
                                                    ? QLatin1Char('"') + n.value + QLatin1Char('"')
                                                    : n.value);
        out += QLatin1Char('>');
        // Void tags get no closing entry, and their children are not written.
        if (isVoid(n.tag))
            continue;
        // The closing entry is pushed before the children, so it pops after all of them.
        stack.append(-i - 1);
        // A textarea with a set value writes that value instead of its original children.
        if (n.tag == u"textarea" && n.valueSet) {
            out += escapeText(n.value);
            continue;
        }
        for (int k = int(n.children.size()) - 1; k >= 0; --k)
            stack.append(n.children.at(k));
    }
}

// The inner HTML of body: its children are written, but the body tags themselves are not.
QString WebPage::bodyText() const
{
    if (m_body < 0)
        return QString();
    QString out;
    for (int child : m_nodes.at(m_body).children)
        serialise(child, out);
    return out;
}

// The text of a subtree without tags. Script and style text is skipped, and br becomes CRLF. An
// input or textarea with a set value skips its children, and only the textarea writes the value.
void WebPage::plainText(int node, QString &out) const
{
    QList<int> stack{node};
    while (!stack.isEmpty()) {
        const Node &n = m_nodes.at(stack.takeLast());
        if (!n.element) {
            const QString &ptag = m_nodes.at(n.parent).tag;
            if (ptag != u"script" && ptag != u"style")
                out += n.text;
            continue;
        }
        if (n.tag == u"br")
            out += QStringLiteral("\r\n");
        if ((n.tag == u"input" || n.tag == u"textarea") && n.valueSet) {
            if (n.tag == u"textarea")
                out += n.value;
            continue;
        }
        for (int k = int(n.children.size()) - 1; k >= 0; --k)
            stack.append(n.children.at(k));
    }
}

QString WebPage::bodyPlainText() const
{
    QString out;
    if (m_body >= 0)
        plainText(m_body, out);
    return out;
}

// The first element in document order with this id. An empty id always gives -1.
int WebPage::elementById(const QString &id) const
{
    if (id.isEmpty())
        return -1;
    for (int i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes.at(i).element && attr(m_nodes.at(i), QStringLiteral("id")) == id)
            return i;
    }
    return -1;
}

// Matches on either the name or the id attribute, and returns the first such form in document
// order.
int WebPage::formByName(const QString &name) const
{
    for (int i = 0; i < m_nodes.size(); ++i) {
        const Node &n = m_nodes.at(i);
        if (n.tag == u"form" && (attr(n, QStringLiteral("name")) == name || attr(n, QStringLiteral("id")) == name))
            return i;
    }
    return -1;
}

// Counts forms from zero in document order. A negative index or one past the last form gives -1.
int WebPage::formByIndex(int index) const
{
    int k = 0;
    for (int i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes.at(i).tag == u"form" && k++ == index)
            return i;
    }
    return -1;
}

QList<int> WebPage::fieldsOf(int form) const
{
    QList<int> fields;
    if (form < 0 || form >= m_nodes.size())
        return fields;
    // Nodes are stored in document order (a parent before its children), so
    // a form's fields are the field elements after it whose nearest form is
    // this one, as findForm() finds it: the form among their ancestors, else
    // the last form before them. Both are carried along in one pass, as a
    // page of thousands of fields after its forms would otherwise cost a
    // walk back over the page for each.
    std::vector<int> formAbove(size_t(m_nodes.size()), -1); // the nearest form among a node and its ancestors
    // The last form strictly before node i. It covers fields the parser moved out of their form,
    // for example form 3 inside a table with a field 7 placed outside it: field 7 has no form
    // above it, so its owner is form 3.
    int lastForm = -1;
    for (int i = 0; i < m_nodes.size(); ++i) {
        const Node &n = m_nodes.at(i);
        const bool isForm = n.tag == u"form";
        formAbove[size_t(i)] = isForm ? i : n.parent >= 0 ? formAbove[size_t(n.parent)] : -1;
        // Fields before the form can never belong to it.
        if (i > form && isField(n.tag)) {
            const int owner = formAbove[size_t(i)] >= 0 ? formAbove[size_t(i)] : lastForm;
            if (owner == form)
                fields.append(i);
        }
        if (isForm)
            lastForm = i;
    }
    return fields;
}

// Recomputes fieldsOf() on each call, which walks the whole page every time.
int WebPage::formField(int form, int index) const
{
    const QList<int> f = fieldsOf(form);
    return index >= 0 && index < f.size() ? f.at(index) : -1;
}

// Returns the nearest enclosing form, else the nearest form before the element, else -1. The
// element must be below m_nodes.size(). A negative element gives -1.
int WebPage::findForm(int element) const
{
    for (int p = element; p >= 0; p = m_nodes.at(p).parent) {
        if (m_nodes.at(p).tag == u"form")
            return p;
    }
    // Fields that the parser placed outside their form (forms in tables)
    // belong to the last form before them.
    for (int p = element - 1; p >= 0; --p) {
        if (m_nodes.at(p).tag == u"form")
            return p;
    }
    return -1;
}

// The tag in upper case, or an empty string for an index out of range.
QString WebPage::tagName(int element) const
{
    return element >= 0 && element < m_nodes.size() ? m_nodes.at(element).tag.toUpper() : QString();
}

QString WebPage::attribute(int element, const QString &name) const
{
    return element >= 0 && element < m_nodes.size() ? attr(m_nodes.at(element), name.toLower()) : QString();
}

// Resolves in this order: a value set with setValue(), then a textarea's text, then a select's
// chosen option, and finally the value attribute.
QString WebPage::value(int element) const
{
    if (element < 0 || element >= m_nodes.size())
        return QString();
    const Node &n = m_nodes.at(element);
    if (n.valueSet)
        return n.value;
    if (n.tag == u"textarea") {
        QString t;
        plainText(element, t);
        return t;
    }
    if (n.tag == u"select") {
        QString first;
        bool haveFirst = false;
        // The selected option, else the first one (descendants follow the
        // select in document order).
        for (int i = element + 1; i < m_nodes.size(); ++i) {
            int p = m_nodes.at(i).parent;
            while (p >= 0 && p != element)
                p = m_nodes.at(p).parent;
            if (p != element)
                break;
            const Node &o = m_nodes.at(i);
            if (o.tag != u"option")
                continue;
            QString v = attr(o, QStringLiteral("value"));
            // An option with no value, or an empty one, gives its trimmed text: "<option> Beijing
            // </option>" gives "Beijing".
            if (v.isEmpty()) {
                v.clear();
                plainText(i, v);
                v = v.trimmed();
            }
            bool selected = false;
            // The presence of a selected attribute counts, whatever its value.
            for (const auto &a : o.attributes)
                selected = selected || a.first == u"selected";
            if (selected)
                return v;
            if (!haveFirst) {
                first = v;
                haveFirst = true;
            }
        }
        return first;
    }
    return attr(n, QStringLiteral("value"));
}

// Only stores the value, for value(), serialise() and encodeFields(). It does not check that the
// element is a field, and the value lasts until the next load clears the tree.
void WebPage::setValue(int element, const QString &value)
{
    if (element < 0 || element >= m_nodes.size())
        return;
    m_nodes[element].valueSet = true;
    m_nodes[element].value = value;
}

// The plain text of the element's own subtree.
QString WebPage::outerText(int element) const
{
    if (element < 0 || element >= m_nodes.size())
        return QString();
    QString t;
    plainText(element, t);
    return t;
}

// Builds a urlencoded body from the form's fields in document order. Names and values are encoded
// in the page's charset, or in UTF-8 when no encoder exists for it. Fields that are disabled or
// have no name are left out.
QByteArray WebPage::encodeFields(int form, int submitter) const
{
    QStringEncoder enc(encoderName(m_charset).constData());
    if (!enc.isValid())
        enc = QStringEncoder(QStringEncoder::Utf8);
    QList<QByteArray> pairs;
    auto add = [&](const QString &name, const QString &value) {
        const QByteArray n = enc.encode(name);
        const QByteArray v = enc.encode(value);
        pairs.append(formEncode(n) + '=' + formEncode(v));
    };
    for (int f : fieldsOf(form)) {
        const Node &n = m_nodes.at(f);
        const QString name = attr(n, QStringLiteral("name"));
        bool disabled = false;
        for (const auto &a : n.attributes)
            disabled = disabled || a.first == u"disabled";
        if (name.isEmpty() || disabled)
            continue;
        const QString type = attr(n, QStringLiteral("type")).toLower();
        if (n.tag == u"button" || (n.tag == u"input" && (type == u"submit" || type == u"image" || type == u"button"
                                                        || type == u"reset"))) {
            // Only the clicked submitter contributes, and reset and plain button inputs never do.
            // An image submitter sends name.x=0&name.y=0.
            if (f != submitter || type == u"reset" || type == u"button")
                continue;
            if (type == u"image") {
                add(name + QStringLiteral(".x"), QStringLiteral("0"));
                add(name + QStringLiteral(".y"), QStringLiteral("0"));
                continue;
            }
        }
        // A checkbox or radio is sent only when the markup marks it as checked, because setValue()
        // does not change that. It sends "on" when it has neither a value attribute nor a set
        // value.
        if (n.tag == u"input" && (type == u"checkbox" || type == u"radio")) {
            bool checked = false;
            for (const auto &a : n.attributes)
                checked = checked || a.first == u"checked";
            if (!checked)
                continue;
            const QString v = value(f);
            add(name, v.isEmpty() && !n.valueSet ? QStringLiteral("on") : v);
            continue;
        }
        // File inputs are never sent.
        if (n.tag == u"input" && type == u"file")
            continue;
        add(name, value(f));
    }
    return pairs.join('&');
}

// The submitter's formaction and formmethod attributes override those of the form. Any method
// other than post sends a GET, whose query is replaced by the field data and whose fragment is
// dropped.
WebPage::Result WebPage::submit(int form, int submitter, int timeoutMs, const bool *cancel)
{
    if (form < 0 || form >= m_nodes.size() || m_nodes.at(form).tag != u"form")
        return Result::Refused;
    const Node &f = m_nodes.at(form);
    // A submit button may name its own address and method.
    QString actionText = attr(f, QStringLiteral("action"));
    QString method = attr(f, QStringLiteral("method"));
    if (submitter >= 0 && submitter < m_nodes.size()) {
        const Node &b = m_nodes.at(submitter);
        for (const auto &a : b.attributes) {
            if (a.first == u"formaction")
                actionText = a.second;
            else if (a.first == u"formmethod")
                method = a.second;
        }
    }
    const QUrl action = m_url.resolved(QUrl(actionText.trimmed()));
    const QByteArray data = encodeFields(form, submitter);
    if (method.toLower() == u"post")
        return load(action, true, data, timeoutMs, cancel);
    QUrl target = action;
    // formEncode leaves only ASCII, so reading the data as Latin-1 keeps it byte for byte.
    target.setQuery(QString::fromLatin1(data), QUrl::StrictMode);
    target.setFragment(QString());
    return load(target, false, QByteArray(), timeoutMs, cancel);
}

WebPage::Result WebPage::click(int element, int timeoutMs, const bool *cancel)
{
    if (element < 0 || element >= m_nodes.size())
        return Result::Refused;
    const Node &n = m_nodes.at(element);
    const QString type = attr(n, QStringLiteral("type")).toLower();
    // A button without a type counts as a submit button. A submitter outside any form gets -1 from
    // findForm, and submit() then refuses.
    const bool submits = (n.tag == u"input" && (type == u"submit" || type == u"image"))
                         || (n.tag == u"button" && (type.isEmpty() || type == u"submit"));
    if (submits)
        return submit(findForm(element), element, timeoutMs, cancel);
    // A link is followed when its href is not empty. Anything else that is clicked is refused.
    if (n.tag == u"a" && !attr(n, QStringLiteral("href")).isEmpty())
        return navigate(m_url.resolved(QUrl(attr(n, QStringLiteral("href")))), timeoutMs, cancel);
    return Result::Refused;
}

} // namespace platform
