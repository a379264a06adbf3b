#include "platform/pagedepth.h"

#include <QHash>
#include <QList>
#include <QString>

#include <initializer_list>
#include <limits>

namespace platform {

namespace {

// What the parser's tree building does with a tag, as far as the depth is
// concerned.
enum TagFlag : quint32 {
    Special = 1u << 0,     // an end tag of another name never closes past it
    ScopeEdge = 1u << 1,   // ends the search for an open element
    TableEdge = 1u << 2,   // ends it for the table's own elements
    ListEdge = 1u << 3,    // ends it for li
    ButtonEdge = 1u << 4,  // ends it for p
    Formatting = 1u << 5,  // closed by a block's end, then opened again
    Marker = 1u << 6,      // formatting opened inside is forgotten when it ends
    Heading = 1u << 7,
    Void = 1u << 8,        // never has children
    RawText = 1u << 9,     // its content is text up to its end tag
    ClosesP = 1u << 10,    // its start closes an open p
    Breakout = 1u << 11,   // its start leaves svg or math content
    Ignored = 1u << 12,    // html, head, body, frameset: no level of their own
    Plaintext = 1u << 13,  // everything after it is text
    NoFrameset = 1u << 14, // after it a frameset no longer takes the body's place
};

const QHash<QString, quint32> &tagFlags()
{
    static const QHash<QString, quint32> table = [] {
        QHash<QString, quint32> t;
        const auto add = [&t](std::initializer_list<const char *> names, quint32 flag) {
            for (const char *n : names)
                t[QString::fromLatin1(n)] |= flag;
        };
        add({"address", "applet", "area", "article", "aside", "base", "basefont", "bgsound", "blockquote", "body",
             "br", "button", "caption", "center", "col", "colgroup", "dd", "details", "dir", "div", "dl", "dt",
             "embed", "fieldset", "figcaption", "figure", "footer", "form", "frame", "frameset", "h1", "h2", "h3",
             "h4", "h5", "h6", "head", "header", "hgroup", "hr", "html", "iframe", "img", "input", "keygen", "li",
             "link", "listing", "main", "marquee", "menu", "meta", "nav", "noembed", "noframes", "noscript",
             "object", "ol", "p", "param", "plaintext", "pre", "script", "search", "section", "select", "source",
             "style", "summary", "table", "tbody", "td", "template", "textarea", "tfoot", "th", "thead", "title",
             "tr", "track", "ul", "wbr", "xmp"},
            Special);
        add({"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template"}, ScopeEdge);
        add({"html", "table", "template"}, TableEdge);
        add({"ol", "ul"}, ListEdge);
        add({"button"}, ButtonEdge);
        add({"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"},
            Formatting);
        add({"applet", "caption", "marquee", "object", "template", "td", "th"}, Marker);
        add({"h1", "h2", "h3", "h4", "h5", "h6"}, Heading);
        add({"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image", "img", "input",
             "keygen", "link", "meta", "param", "source", "track", "wbr"},
            Void);
        add({"script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title"}, RawText);
        add({"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div", "dl",
             "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "main", "menu", "nav", "ol", "p",
             "search", "section", "summary", "ul", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "listing", "form",
             "hr", "xmp", "li", "dd", "dt", "plaintext"},
            ClosesP);
        add({"b", "big", "blockquote", "body", "br", "center", "code", "dd", "div", "dl", "dt", "em", "embed", "h1",
             "h2", "h3", "h4", "h5", "h6", "head", "hr", "i", "img", "li", "listing", "menu", "meta", "nobr", "ol",
             "p", "pre", "ruby", "s", "small", "span", "strong", "strike", "sub", "sup", "table", "tt", "u", "ul",
             "var"},
            Breakout);
        add({"html", "head", "body", "frameset"}, Ignored);
        add({"plaintext"}, Plaintext);
        add({"pre", "listing", "li", "dd", "dt", "button", "applet", "marquee", "object", "table", "area", "br",
             "embed", "img", "keygen", "wbr", "input", "hr", "image", "textarea", "xmp", "iframe", "select"},
            NoFrameset);
        return t;
    }();
    return table;
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

QChar asciiLower(QChar c)
{
    return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c;
}

// True when `s` holds `word` at `at`, ASCII letters in any case.
bool holdsAt(QStringView s, qsizetype at, QLatin1StringView word)
{
    if (at < 0 || at + word.size() > s.size())
        return false;
    for (qsizetype k = 0; k < word.size(); ++k) {
        if (asciiLower(s.at(at + k)) != QLatin1Char(word.at(k)))
            return false;
    }
    return true;
}

struct Tag {
    QString name;          // lower case
    QStringView attributes;
    int attributeCount = 0;
    bool end = false;
    bool selfClosing = false;
};

struct Open {
    QString name;
    quint32 flags = 0;
    bool foreign = false;      // inside svg or math
    bool integration = false;  // svg or math element whose content is HTML again
    bool svg = false;          // foreign: of svg (else of math)
    // template: what its first start tag made of its content (the parser
    // keeps to it): columns only, where every other tag is dropped.
    enum { Undecided, Columns, Other } content = Undecided;
    QString key;               // formatting: name and attributes (equal ones are alike)
    int entry = 0;             // its place in the formatting list (0: none)
    int attributes = 0;        // formatting: copied with each copy the parser makes
};

// The parser's list of formatting elements: each is open, or closed by
// another element's end and opened again before the next text or inline
// tag. Markers (table cells, captions, objects) start a new list part.
struct Entry {
    int id = 0;
    QString name;
    QString key;
    bool marker = false;
    bool open = true;
    int attributes = 0;
};

class DepthCounter {
public:
    DepthCounter(QStringView html, const PageLimits &limits) : m_s(html), m_limits(limits) {}
    PageShape run();

private:
    // The tokenizer's part.
    bool readTag(qsizetype from, Tag *tag);
    qsizetype skipComment(qsizetype from) const;
    qsizetype skipRawText(qsizetype from, const QString &name) const;
    qsizetype skipScript(qsizetype from) const;
    qsizetype closingTagAt(qsizetype at, QLatin1StringView name) const;
    // The tree builder's part.
    void startTag(const Tag &tag);
    bool framesetStartTag(const Tag &tag);
    bool framesetEndTag(const Tag &tag);
    bool columnsTemplateTag(const Tag &tag);
    void noteText(qsizetype from, qsizetype to);
    void htmlStartTag(const Tag &tag, quint32 flags);
    bool selectStartTag(const Tag &tag);
    void endTag(const Tag &tag);
    void htmlEndTag(const QString &name, quint32 flags);
    bool selectEndTag(const QString &name);
    void endFormatting(const QString &name);
    void anyOtherEndTag(const QString &name);
    bool foreignContent() const;
    bool inSelect() const;
    qsizetype openInScope(const QString &name, quint32 edges) const;
    void closeP();
    // The table's own element nearest the top while the parser is in a
    // table outside its cells; -1 in a cell or outside tables.
    qsizetype tableContext() const;
    void closeFosterParented();
    void closeListItem(std::initializer_list<QLatin1StringView> names);
    void push(Open open);
    void leaf();
    void popTo(qsizetype index, bool ownEnd);
    void reconstruct();
    // The formatting list.
    void listFormatting(Open &open);
    qsizetype entryIndex(int id) const;
    qsizetype stackIndex(int id) const;
    void dropEntry(qsizetype index);
    void clearToMarker();
    void note(int depth);
    // What the parser builds: `count` nodes (elements, text, comments,
    // attributes, or the parse error of a tag it drops).
    void build(qint64 count);
    void widestTag(int attributes);
    int depthNow() const { return 2 + int(m_stack.size()) + m_closedFormatting; }

    QStringView m_s;
    qsizetype m_i = 0;
    PageLimits m_limits;
    PageShape m_shape{2, 3}; // html, head and body are always made
    int m_max = 2;
    // Attributes gathered on html and body: repeated html and body tags add
    // theirs to the one element.
    int m_htmlAttributes = 0;
    int m_bodyAttributes = 0;
    // Grows with every node built and every element closed: a tag that
    // leaves it as it was is one the parser drops.
    qint64 m_moves = 0;
    bool m_done = false;
    bool m_formOpen = false;
    // A frameset in place of the body: its own elements only, the rest dropped.
    enum { InBody, InFrameset, AfterFrameset } m_mode = InBody;
    bool m_framesetOk = true;
    QList<Open> m_stack;
    QList<Entry> m_list;
    int m_nextId = 1;
    // Formatting elements the parser closed by another's end and opens
    // again: counted as open.
    int m_closedFormatting = 0;
};

void DepthCounter::note(int depth)
{
    m_max = qMax(m_max, depth);
    if (m_max > m_limits.depth)
        m_done = true;
}

void DepthCounter::build(qint64 count)
{
    ++m_moves;
    m_shape.nodes += count;
    if (m_shape.nodes > m_limits.nodes)
        m_done = true;
}

void DepthCounter::widestTag(int attributes)
{
    m_shape.widestTag = qMax(m_shape.widestTag, attributes);
    if (m_shape.widestTag > m_limits.tagAttributes)
        m_done = true;
}

void DepthCounter::push(Open open)
{
    build(1);
    if (open.flags & Marker)
        m_list.append(Entry{m_nextId++, QString(), QString(), true, false});
    if ((open.flags & Formatting) && !open.foreign)
        listFormatting(open);
    m_stack.append(std::move(open));
    note(depthNow());
}

void DepthCounter::leaf()
{
    build(1);
    note(depthNow() + 1);
}

qsizetype DepthCounter::entryIndex(int id) const
{
    for (qsizetype k = m_list.size() - 1; k >= 0; --k) {
        if (m_list.at(k).id == id)
            return k;
    }
    return -1;
}

qsizetype DepthCounter::stackIndex(int id) const
{
    for (qsizetype k = m_stack.size() - 1; k >= 0; --k) {
        if (m_stack.at(k).entry == id)
            return k;
    }
    return -1;
}

void DepthCounter::dropEntry(qsizetype index)
{
    const Entry e = m_list.takeAt(index);
    if (e.marker)
        return;
    if (e.open) {
        const qsizetype s = stackIndex(e.id);
        if (s >= 0)
            m_stack[s].entry = 0; // stays open, but is no longer opened again
    } else {
        --m_closedFormatting;
    }
}

void DepthCounter::clearToMarker()
{
    while (!m_list.isEmpty()) {
        const bool marker = m_list.last().marker;
        dropEntry(m_list.size() - 1);
        if (marker)
            break;
    }
}

void DepthCounter::listFormatting(Open &open)
{
    // The parser keeps at most three alike elements after the last marker.
    int alike = 0;
    qsizetype earliest = -1;
    for (qsizetype k = m_list.size() - 1; k >= 0 && !m_list.at(k).marker; --k) {
        if (m_list.at(k).key == open.key) {
            ++alike;
            earliest = k;
        }
    }
    if (alike >= 3)
        dropEntry(earliest);
    open.entry = m_nextId++;
    m_list.append(Entry{open.entry, open.name, open.key, false, true, open.attributes});
}

void DepthCounter::reconstruct()
{
    if (m_list.isEmpty() || m_list.last().marker || m_list.last().open)
        return;
    qsizetype k = m_list.size() - 1;
    while (k > 0 && !m_list.at(k - 1).marker && !m_list.at(k - 1).open)
        --k;
    for (; k < m_list.size(); ++k) {
        Entry &e = m_list[k];
        e.open = true;
        --m_closedFormatting;
        Open o;
        o.name = e.name;
        o.flags = tagFlags().value(e.name);
        o.key = e.key;
        o.entry = e.id;
        o.attributes = e.attributes;
        m_stack.append(std::move(o));
        build(1 + e.attributes); // a new copy, its attributes with it
    }
    note(depthNow());
}

void DepthCounter::popTo(qsizetype index, bool ownEnd)
{
    while (m_stack.size() > index) {
        ++m_moves;
        const Open open = m_stack.takeLast();
        if (open.flags & Marker && !open.foreign)
            clearToMarker();
        if (!open.entry)
            continue;
        const qsizetype e = entryIndex(open.entry);
        if (e < 0)
            continue;
        if (ownEnd && m_stack.size() == index) {
            m_list.removeAt(e);
        } else {
            m_list[e].open = false;
            ++m_closedFormatting;
        }
    }
}

qsizetype DepthCounter::openInScope(const QString &name, quint32 edges) const
{
    for (qsizetype k = m_stack.size() - 1; k >= 0; --k) {
        const Open &o = m_stack.at(k);
        if (o.name == name && !o.foreign)
            return k;
        if (o.flags & edges)
            return -1;
    }
    return -1;
}

bool DepthCounter::foreignContent() const
{
    return !m_stack.isEmpty() && m_stack.last().foreign && !m_stack.last().integration;
}

bool DepthCounter::inSelect() const
{
    for (qsizetype k = m_stack.size() - 1; k >= 0; --k) {
        const QString &n = m_stack.at(k).name;
        if (n == u"option" || n == u"optgroup")
            continue;
        return n == u"select" && !m_stack.at(k).foreign;
    }
    return false;
}

qsizetype DepthCounter::tableContext() const
{
    for (qsizetype k = m_stack.size() - 1; k >= 0; --k) {
        const QString &n = m_stack.at(k).name;
        if (m_stack.at(k).foreign)
            continue;
        if (n == u"table" || n == u"tbody" || n == u"thead" || n == u"tfoot" || n == u"tr")
            return k;
        if (n == u"td" || n == u"th" || n == u"caption" || n == u"template" || n == u"html")
            return -1;
    }
    return -1;
}

void DepthCounter::closeFosterParented()
{
    // Elements opened in a table outside its cells stand above the table's
    // own (the parser puts them before the table): a part of the table
    // closes them first.
    const qsizetype k = tableContext();
    if (k >= 0)
        popTo(k + 1, false);
}

void DepthCounter::closeP()
{
    const qsizetype p = openInScope(QStringLiteral("p"), ScopeEdge | ButtonEdge);
    if (p >= 0)
        popTo(p, false);
}

void DepthCounter::closeListItem(std::initializer_list<QLatin1StringView> names)
{
    for (qsizetype k = m_stack.size() - 1; k >= 0; --k) {
        const Open &o = m_stack.at(k);
        for (QLatin1StringView n : names) {
            if (o.name == n && !o.foreign) {
                popTo(k, false);
                return;
            }
        }
        if ((o.flags & Special) && o.name != u"address" && o.name != u"div" && o.name != u"p")
            return;
    }
}

void DepthCounter::noteText(qsizetype from, qsizetype to)
{
    build(1); // a text node
    if (m_mode != InBody)
        return;
    for (qsizetype k = from; m_framesetOk && k < to; ++k) {
        if (!isSpace(m_s.at(k)))
            m_framesetOk = false;
    }
    if (!foreignContent() && !inSelect())
        reconstruct(); // text opens again what a block's end closed
}

bool DepthCounter::framesetStartTag(const Tag &tag)
{
    // True when the tag was taken here.
    if (m_mode == InBody) {
        if (tag.name != u"frameset" || foreignContent())
            return false;
        if (!m_framesetOk)
            return true; // dropped
        // It takes the body's place: all that was opened goes.
        popTo(0, false);
        m_list.clear();
        m_closedFormatting = 0;
        m_mode = InFrameset;
    }
    if (tag.name == u"html") {
        widestTag(m_htmlAttributes += tag.attributeCount);
    } else if (tag.name == u"frameset" && m_mode == InFrameset) {
        push(Open{tag.name, Special});
    } else if (tag.name == u"frame" && m_mode == InFrameset) {
        leaf();
    } else if (tag.name == u"noframes") {
        leaf();
        m_i = skipRawText(m_i, tag.name);
    }
    return true; // anything else is dropped
}

bool DepthCounter::framesetEndTag(const Tag &tag)
{
    if (m_mode == InBody)
        return false;
    if (tag.name == u"frameset" && m_mode == InFrameset && !m_stack.isEmpty()) {
        popTo(m_stack.size() - 1, true);
        if (m_stack.isEmpty())
            m_mode = AfterFrameset;
    }
    return true;
}

bool DepthCounter::columnsTemplateTag(const Tag &tag)
{
    // True when the tag was taken here.
    if (m_stack.isEmpty() || m_stack.last().name != u"template" || m_stack.last().foreign)
        return false;
    Open &t = m_stack.last();
    if (t.content == Open::Undecided && !tag.end)
        t.content = tag.name == u"col" ? Open::Columns : Open::Other;
    if (t.content != Open::Columns)
        return false;
    if (tag.end) {
        if (tag.name == u"template")
            popTo(m_stack.size() - 1, true);
    } else if (tag.name == u"col") {
        leaf();
    } else if (tag.name == u"template") {
        push(Open{tag.name, tagFlags().value(tag.name)});
    }
    return true; // anything else is dropped, script and style included
}

void DepthCounter::startTag(const Tag &tag)
{
    if (framesetStartTag(tag) || columnsTemplateTag(tag))
        return;
    const quint32 flags = tagFlags().value(tag.name);
    if ((flags & NoFrameset) && !foreignContent())
        m_framesetOk = false;
    if (foreignContent()) {
        const bool fontBreaks = tag.name == u"font"
                                && (tag.attributes.contains(u"color", Qt::CaseInsensitive)
                                    || tag.attributes.contains(u"face", Qt::CaseInsensitive)
                                    || tag.attributes.contains(u"size", Qt::CaseInsensitive));
        if (!(flags & Breakout) && !fontBreaks) {
            if (tag.selfClosing) {
                leaf();
                return;
            }
            const Open &parent = m_stack.last();
            Open o;
            o.name = tag.name;
            o.foreign = true;
            // Which elements hold HTML again depends on their own kind:
            // "title" in math is no svg title.
            o.svg = parent.svg || (tag.name == u"svg" && parent.name == u"annotation-xml");
            static const QStringList mathEdges = {"mi", "mo", "mn", "ms", "mtext", "annotation-xml"};
            static const QStringList svgEdges = {"foreignobject", "desc", "title"};
            const bool edge = (o.svg ? svgEdges : mathEdges).contains(tag.name);
            if (edge)
                o.flags = Special | ScopeEdge;
            o.integration = (edge && tag.name != u"annotation-xml")
                            || (tag.name == u"annotation-xml"
                                && (tag.attributes.contains(u"text/html", Qt::CaseInsensitive)
                                    || tag.attributes.contains(u"application/xhtml+xml", Qt::CaseInsensitive)));
            push(std::move(o));
            return;
        }
        // An HTML element inside svg or math ends that content first.
        while (foreignContent())
            popTo(m_stack.size() - 1, false);
    }
    if (inSelect() && selectStartTag(tag))
        return;
    if (tag.name == u"svg" || tag.name == u"math") {
        reconstruct();
        if (tag.selfClosing) {
            leaf();
            return;
        }
        Open o;
        o.name = tag.name;
        o.foreign = true;
        o.svg = tag.name == u"svg";
        push(std::move(o));
        return;
    }
    if (flags & Ignored) {
        // Its attributes go to the one html (or body) element, each looked
        // for among those it already has.
        if (tag.name == u"html")
            widestTag(m_htmlAttributes += tag.attributeCount);
        else if (tag.name == u"body")
            widestTag(m_bodyAttributes += tag.attributeCount);
        return;
    }
    htmlStartTag(tag, flags);
}

bool DepthCounter::selectStartTag(const Tag &tag)
{
    // Inside a select only its options count; other tags are dropped, and
    // a few end the select first.
    const QString &name = tag.name;
    if (name == u"option" || name == u"optgroup" || name == u"script" || name == u"template")
        return false;
    const qsizetype select = openInScope(QStringLiteral("select"), 0);
    if (name == u"select") {
        popTo(select, false);
        return true;
    }
    const bool tablePart = name == u"table" || name == u"tr" || name == u"td" || name == u"th" || name == u"tbody"
                           || name == u"thead" || name == u"tfoot" || name == u"caption";
    if (name == u"input" || name == u"keygen" || name == u"textarea"
        || (tablePart && openInScope(QStringLiteral("table"), TableEdge) >= 0)) {
        popTo(select, false);
        return false;
    }
    return true;
}

void DepthCounter::htmlStartTag(const Tag &tag, quint32 flags)
{
    const QString &name = tag.name;
    const bool tablePart = name == u"caption" || name == u"col" || name == u"colgroup" || name == u"tbody"
                           || name == u"td" || name == u"tfoot" || name == u"th" || name == u"thead"
                           || name == u"tr" || name == u"frame";
    // Table parts outside a table (or a template) are dropped.
    if (tablePart) {
        qsizetype edge = m_stack.size() - 1;
        while (edge >= 0 && !(m_stack.at(edge).flags & TableEdge))
            --edge;
        if (edge < 0 || m_stack.at(edge).name == u"html")
            return;
    }
    if (tablePart || name == u"table") {
        const qsizetype context = tableContext();
        closeFosterParented();
        // A column outside a column group gets one of its own.
        if (name == u"col" && context >= 0)
            build(1);
        // A table straight inside a table ends the first one.
        if (name == u"table" && context >= 0) {
            for (qsizetype k = context; k >= 0; --k) {
                if (m_stack.at(k).name == u"table" && !m_stack.at(k).foreign) {
                    popTo(k, false);
                    break;
                }
            }
        }
    }
    bool inTemplate = false;
    if (name == u"form") {
        for (const Open &o : m_stack)
            inTemplate = inTemplate || (o.name == u"template" && !o.foreign);
        if (m_formOpen && !inTemplate)
            return; // a form inside a form is dropped
    }
    if (name == u"li") {
        closeListItem({QLatin1StringView("li")});
    } else if (name == u"dd" || name == u"dt") {
        closeListItem({QLatin1StringView("dd"), QLatin1StringView("dt")});
    }
    if (flags & ClosesP)
        closeP();
    if ((flags & Heading) && !m_stack.isEmpty() && (m_stack.last().flags & Heading) && !m_stack.last().foreign)
        popTo(m_stack.size() - 1, false);
    if (name == u"button") {
        const qsizetype b = openInScope(name, ScopeEdge);
        if (b >= 0)
            popTo(b, false);
    } else if (name == u"a") {
        // A second one closes the first, as its end tag would.
        qsizetype e = -1;
        for (qsizetype k = m_list.size() - 1; k >= 0 && !m_list.at(k).marker; --k) {
            if (m_list.at(k).name == u"a") {
                e = k;
                break;
            }
        }
        if (e >= 0) {
            const int id = m_list.at(e).id;
            endFormatting(name);
            const qsizetype still = entryIndex(id);
            if (still >= 0) {
                const bool wasOpen = m_list.at(still).open;
                m_list.removeAt(still);
                const qsizetype s = stackIndex(id);
                if (s >= 0)
                    m_stack.removeAt(s);
                else if (!wasOpen)
                    --m_closedFormatting;
            }
        }
    } else if (name == u"nobr") {
        reconstruct();
        if (openInScope(name, ScopeEdge) >= 0)
            endFormatting(name);
    } else if (name == u"option" || name == u"optgroup") {
        if (!m_stack.isEmpty() && m_stack.last().name == u"option")
            popTo(m_stack.size() - 1, false);
        if (name == u"optgroup" && !m_stack.isEmpty() && m_stack.last().name == u"optgroup")
            popTo(m_stack.size() - 1, false);
    } else if (name == u"tr") {
        const qsizetype tr = openInScope(name, TableEdge);
        if (tr >= 0)
            popTo(tr, false);
        closeFosterParented();
        if (!m_stack.isEmpty() && m_stack.last().name == u"table")
            push(Open{QStringLiteral("tbody"), Special});
    } else if (name == u"td" || name == u"th") {
        qsizetype cell = openInScope(QStringLiteral("td"), TableEdge);
        if (cell < 0)
            cell = openInScope(QStringLiteral("th"), TableEdge);
        if (cell >= 0)
            popTo(cell, false);
        closeFosterParented();
        if (!m_stack.isEmpty() && m_stack.last().name == u"table")
            push(Open{QStringLiteral("tbody"), Special});
        if (!m_stack.isEmpty()
            && (m_stack.last().name == u"tbody" || m_stack.last().name == u"thead" || m_stack.last().name == u"tfoot"))
            push(Open{QStringLiteral("tr"), Special});
    } else if (name == u"tbody" || name == u"thead" || name == u"tfoot") {
        // A new section closes what is open inside the table.
        for (qsizetype k = m_stack.size() - 1; k >= 0; --k) {
            if (m_stack.at(k).flags & TableEdge) {
                if (m_stack.at(k).name == u"table")
                    popTo(k + 1, false);
                break;
            }
        }
    }
    // Inline content first opens again what a block's end closed.
    const bool inline_ = (flags & Formatting) || !(flags & Special) || name == u"button" || name == u"applet"
                         || name == u"marquee" || name == u"object" || name == u"area" || name == u"br"
                         || name == u"embed" || name == u"img" || name == u"keygen" || name == u"wbr"
                         || name == u"input" || name == u"select" || name == u"xmp";
    if (inline_)
        reconstruct();
    if (flags & (Void | RawText | Plaintext)) {
        leaf();
        if (flags & Plaintext)
            m_done = true;
        else if (flags & RawText)
            m_i = name == u"script" ? skipScript(m_i) : skipRawText(m_i, name);
        return;
    }
    if (name == u"image") {
        leaf();
        return;
    }
    if (name == u"form" && !inTemplate)
        m_formOpen = true;
    Open o;
    o.name = name;
    o.flags = flags;
    if (flags & Formatting) {
        o.key = name + QLatin1Char(' ') + tag.attributes.trimmed().toString();
        o.attributes = tag.attributeCount;
    }
    push(std::move(o));
}

void DepthCounter::endTag(const Tag &tag)
{
    if (framesetEndTag(tag) || columnsTemplateTag(tag))
        return;
    if (foreignContent()) {
        // Inside svg or math an end tag closes the nearest element of its
        // name down to the first HTML element; below that, HTML rules.
        for (qsizetype k = m_stack.size() - 1; k >= 0; --k) {
            const Open &o = m_stack.at(k);
            if (!o.foreign)
                break;
            if (o.name == tag.name) {
                popTo(k, true);
                return;
            }
        }
    }
    if (inSelect() && selectEndTag(tag.name))
        return;
    htmlEndTag(tag.name, tagFlags().value(tag.name));
}

bool DepthCounter::selectEndTag(const QString &name)
{
    if (name == u"option" || name == u"optgroup") {
        if (!m_stack.isEmpty() && m_stack.last().name == name)
            popTo(m_stack.size() - 1, true);
        return true;
    }
    if (name == u"select") {
        const qsizetype select = openInScope(name, 0);
        if (select >= 0)
            popTo(select, true);
        return true;
    }
    // Table ends close the select in a table, and are read again.
    if (name == u"table" || name == u"tbody" || name == u"thead" || name == u"tfoot" || name == u"tr"
        || name == u"td" || name == u"th" || name == u"caption") {
        if (openInScope(name, TableEdge) >= 0) {
            popTo(openInScope(QStringLiteral("select"), 0), false);
            return false;
        }
    }
    return true; // dropped
}

void DepthCounter::htmlEndTag(const QString &name, quint32 flags)
{
    if (flags & Ignored)
        return;
    if (name == u"br") {
        reconstruct();
        leaf();
        return;
    }
    if (flags & Formatting) {
        endFormatting(name);
        return;
    }
    if (name == u"form") {
        // Ends the form only when it is the innermost open element; it
        // never closes what is open inside it.
        const bool open = m_formOpen;
        m_formOpen = false;
        if (open && !m_stack.isEmpty() && m_stack.last().name == name && !m_stack.last().foreign)
            popTo(m_stack.size() - 1, true);
        return;
    }
    qsizetype at = -1;
    if (name == u"p") {
        at = openInScope(name, ScopeEdge | ButtonEdge);
        if (at < 0)
            leaf(); // the parser puts an empty p there
    } else if (name == u"li") {
        at = openInScope(name, ScopeEdge | ListEdge);
    } else if (flags & Heading) {
        for (qsizetype k = m_stack.size() - 1; k >= 0; --k) {
            const Open &o = m_stack.at(k);
            if ((o.flags & Heading) && !o.foreign) {
                at = k;
                break;
            }
            if (o.flags & ScopeEdge)
                break;
        }
    } else if (name == u"table" || name == u"tbody" || name == u"thead" || name == u"tfoot" || name == u"tr"
               || name == u"td" || name == u"th" || name == u"caption" || name == u"colgroup") {
        at = openInScope(name, TableEdge);
    } else if (flags & Special) {
        at = openInScope(name, ScopeEdge);
    } else {
        anyOtherEndTag(name);
        return;
    }
    if (at >= 0)
        popTo(at, true);
}

void DepthCounter::anyOtherEndTag(const QString &name)
{
    // Closes its element unless a special one stands in between.
    for (qsizetype k = m_stack.size() - 1; k >= 0; --k) {
        const Open &o = m_stack.at(k);
        if (o.name == name) {
            popTo(k, true);
            return;
        }
        if (o.flags & Special)
            return;
    }
}

void DepthCounter::endFormatting(const QString &name)
{
    // The parser's way with a formatting element's end, misnested ones
    // included: up to eight rounds, each moving a copy of the element into
    // the block that was opened inside it.
    for (int round = 0; round < 8; ++round) {
        qsizetype e = -1;
        for (qsizetype k = m_list.size() - 1; k >= 0 && !m_list.at(k).marker; --k) {
            if (m_list.at(k).name == name) {
                e = k;
                break;
            }
        }
        if (e < 0) {
            if (round == 0)
                anyOtherEndTag(name);
            return;
        }
        if (!m_list.at(e).open) {
            dropEntry(e);
            return;
        }
        const qsizetype at = stackIndex(m_list.at(e).id);
        for (qsizetype k = m_stack.size() - 1; k > at; --k) {
            if (m_stack.at(k).flags & ScopeEdge)
                return; // not in scope: the end tag is dropped
        }
        qsizetype block = -1;
        for (qsizetype k = at + 1; k < m_stack.size(); ++k) {
            if (m_stack.at(k).flags & Special) {
                block = k;
                break;
            }
        }
        if (block < 0) {
            popTo(at, true);
            return;
        }
        // Between the element and the block: the first three formatting
        // elements are copied (they stay), everything else is taken out.
        int counter = 0;
        for (qsizetype k = block - 1; k > at; --k) {
            ++counter;
            if (counter > 3 && m_stack.at(k).entry) {
                const qsizetype ek = entryIndex(m_stack.at(k).entry);
                if (ek >= 0)
                    m_list.removeAt(ek);
                m_stack[k].entry = 0;
            }
            if (!m_stack.at(k).entry) {
                m_stack.removeAt(k);
                --block;
                ++m_moves;
            } else {
                build(1 + m_stack.at(k).attributes); // the parser makes a copy of each that stays
            }
        }
        build(1 + m_stack.at(at).attributes); // and of the element itself
        const Open copy = m_stack.takeAt(at);
        --block;
        m_stack.insert(block + 1, copy);
    }
}

// Tokenizer.

bool DepthCounter::readTag(qsizetype from, Tag *tag)
{
    // from: the first letter of the name. Returns false at the end of the
    // page inside the tag (the parser drops such a tag).
    qsizetype i = from;
    QString name;
    while (i < m_s.size() && !isSpace(m_s.at(i)) && m_s.at(i) != u'/' && m_s.at(i) != u'>')
        name.append(asciiLower(m_s.at(i++)));
    tag->name = name;
    const qsizetype attrStart = i;
    enum State { BeforeName, Name, AfterName, BeforeValue, Double, Single, Unquoted, AfterQuoted, SelfClosing };
    State state = BeforeName;
    bool selfClosing = false;
    while (i < m_s.size()) {
        const QChar c = m_s.at(i);
        switch (state) {
        case BeforeName:
            if (c == u'/') {
                state = SelfClosing;
            } else if (c == u'>') {
                goto done;
            } else if (!isSpace(c)) {
                state = Name;
                ++tag->attributeCount;
            }
            break;
        case Name:
            if (isSpace(c))
                state = AfterName;
            else if (c == u'/')
                state = SelfClosing;
            else if (c == u'=')
                state = BeforeValue;
            else if (c == u'>')
                goto done;
            break;
        case AfterName:
            if (c == u'/') {
                state = SelfClosing;
            } else if (c == u'=') {
                state = BeforeValue;
            } else if (c == u'>') {
                goto done;
            } else if (!isSpace(c)) {
                state = Name;
                ++tag->attributeCount;
            }
            break;
        case BeforeValue:
            if (c == u'"')
                state = Double;
            else if (c == u'\'')
                state = Single;
            else if (c == u'>')
                goto done;
            else if (!isSpace(c))
                state = Unquoted;
            break;
        case Double:
            if (c == u'"')
                state = AfterQuoted;
            break;
        case Single:
            if (c == u'\'')
                state = AfterQuoted;
            break;
        case Unquoted:
            if (isSpace(c))
                state = BeforeName;
            else if (c == u'>')
                goto done;
            break;
        case AfterQuoted:
            if (isSpace(c))
                state = BeforeName;
            else if (c == u'/')
                state = SelfClosing;
            else if (c == u'>')
                goto done;
            else {
                state = BeforeName;
                continue; // read again as the start of a name
            }
            break;
        case SelfClosing:
            if (c == u'>') {
                selfClosing = true;
                goto done;
            }
            state = BeforeName;
            continue; // read again
        }
        ++i;
    }
    return false;
done:
    tag->attributes = m_s.mid(attrStart, i - attrStart);
    tag->selfClosing = selfClosing;
    m_i = i + 1;
    return true;
}

qsizetype DepthCounter::skipComment(qsizetype from) const
{
    // from: just after "<!--". "<!-->" and "<!--->" are whole comments; else
    // the comment ends at the first "-->" or "--!>".
    if (from < m_s.size() && m_s.at(from) == u'>')
        return from + 1;
    if (from + 1 < m_s.size() && m_s.at(from) == u'-' && m_s.at(from + 1) == u'>')
        return from + 2;
    for (qsizetype k = m_s.indexOf(u"--", from); k >= 0; k = m_s.indexOf(u"--", k + 1)) {
        qsizetype j = k + 2;
        while (j < m_s.size() && m_s.at(j) == u'-')
            ++j;
        if (j < m_s.size() && m_s.at(j) == u'>')
            return j + 1;
        if (j + 1 < m_s.size() && m_s.at(j) == u'!' && m_s.at(j + 1) == u'>')
            return j + 2;
    }
    return m_s.size();
}

qsizetype DepthCounter::closingTagAt(qsizetype at, QLatin1StringView name) const
{
    // "</name" followed by a blank, "/" or ">": the end of raw text.
    if (m_s.at(at) != u'<' || at + 1 >= m_s.size() || m_s.at(at + 1) != u'/' || !holdsAt(m_s, at + 2, name))
        return -1;
    const qsizetype after = at + 2 + name.size();
    if (after >= m_s.size())
        return -1;
    const QChar c = m_s.at(after);
    return isSpace(c) || c == u'/' || c == u'>' ? after : -1;
}

qsizetype DepthCounter::skipRawText(qsizetype from, const QString &name) const
{
    const QByteArray latin = name.toLatin1();
    const QLatin1StringView n(latin);
    for (qsizetype k = m_s.indexOf(u"</", from); k >= 0; k = m_s.indexOf(u"</", k + 1)) {
        if (closingTagAt(k, n) >= 0)
            return k; // the end tag is read as a tag next
    }
    return m_s.size();
}

qsizetype DepthCounter::skipScript(qsizetype from) const
{
    // Script text may hide "</script>" inside "<!-- <script> ... -->".
    enum { Data, Escaped, DoubleEscaped } state = Data;
    const QLatin1StringView script("script");
    for (qsizetype k = from; k < m_s.size(); ++k) {
        const QChar c = m_s.at(k);
        if (c == u'-' && state != Data && m_s.mid(k, 3) == u"-->") {
            state = Data;
            k += 2;
        } else if (c == u'<') {
            if (state != DoubleEscaped && closingTagAt(k, script) >= 0)
                return k;
            if (state == DoubleEscaped && closingTagAt(k, script) >= 0) {
                state = Escaped;
            } else if (state == Data && m_s.mid(k, 4) == u"<!--") {
                state = Escaped;
                k += 3;
            } else if (state == Escaped && holdsAt(m_s, k + 1, script) && k + 7 < m_s.size()
                       && (isSpace(m_s.at(k + 7)) || m_s.at(k + 7) == u'/' || m_s.at(k + 7) == u'>')) {
                state = DoubleEscaped;
            }
        }
    }
    return m_s.size();
}

PageShape DepthCounter::run()
{
    while (!m_done && m_i < m_s.size()) {
        const qsizetype lt = m_s.indexOf(u'<', m_i);
        if (lt != m_i)
            noteText(m_i, lt < 0 ? m_s.size() : lt);
        if (lt < 0 || lt + 1 >= m_s.size())
            break;
        const QChar next = m_s.at(lt + 1);
        m_i = lt + 1;
        if (isAsciiLetter(next) || (next == u'/' && lt + 2 < m_s.size() && isAsciiLetter(m_s.at(lt + 2)))) {
            Tag tag;
            tag.end = next == u'/';
            if (!readTag(tag.end ? lt + 2 : lt + 1, &tag))
                break;
            // The tokenizer looks for each attribute among the tag's others.
            build(tag.attributeCount);
            widestTag(tag.attributeCount);
            const qint64 moves = m_moves;
            const qsizetype rawFrom = m_i;
            if (tag.end)
                endTag(tag);
            else
                startTag(tag);
            if (m_i > rawFrom)
                build(1); // the text of a script, style, textarea, ...
            if (m_moves == moves)
                build(1); // a tag the parser drops, with a parse error
        } else if (next == u'/') {
            if (lt + 2 >= m_s.size())
                break;
            build(1); // a comment, or "</>" dropped
            if (m_s.at(lt + 2) == u'>') {
                m_i = lt + 3;
            } else {
                const qsizetype gt = m_s.indexOf(u'>', lt);
                m_i = gt < 0 ? m_s.size() : gt + 1; // a comment in all but name
            }
        } else if (next == u'!') {
            build(1); // a comment, doctype or CDATA text
            if (m_s.mid(lt, 4) == u"<!--") {
                m_i = skipComment(lt + 4);
            } else if (m_s.mid(lt, 9) == u"<![CDATA[" && foreignContent()) {
                const qsizetype end = m_s.indexOf(u"]]>", lt + 9);
                m_i = end < 0 ? m_s.size() : end + 3;
            } else {
                const qsizetype gt = m_s.indexOf(u'>', lt);
                m_i = gt < 0 ? m_s.size() : gt + 1;
            }
        } else if (next == u'?') {
            build(1); // a comment
            const qsizetype gt = m_s.indexOf(u'>', lt);
            m_i = gt < 0 ? m_s.size() : gt + 1;
        } else {
            noteText(lt, lt + 1); // "<" that starts no tag is text
        }
    }
    m_shape.depth = m_max;
    m_shape.withinLimits = m_shape.depth <= m_limits.depth && m_shape.nodes <= m_limits.nodes
                           && m_shape.widestTag <= m_limits.tagAttributes;
    return m_shape;
}

} // namespace

PageShape measurePage(QStringView html, const PageLimits &limits)
{
    return DepthCounter(html, limits).run();
}

int pageNestingDepth(QStringView html, int stopAbove)
{
    PageLimits limits;
    limits.depth = stopAbove;
    limits.nodes = std::numeric_limits<qint64>::max();
    limits.tagAttributes = std::numeric_limits<int>::max();
    return measurePage(html, limits).depth;
}

} // namespace platform
