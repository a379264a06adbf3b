#include "pagecut.h"

namespace mosvel {

QString CutAt(QString &text, const QString &marker, bool fromStart)
{
    if (marker.isEmpty())
        return QString();
    const qsizetype p = fromStart ? text.indexOf(marker) : text.lastIndexOf(marker);
    if (p < 0)
        return QString();
    if (fromStart) {
        const QString before = text.left(p);
        text = text.mid(p + marker.size());
        return before;
    }
    const QString after = text.mid(p + marker.size());
    text = text.left(p);
    return after;
}

namespace {

// The text still being worked on: `carry` (what the last replacement put in,
// searched again) followed by `source` from `from` on. Positions count from
// the start of `carry`.
struct ReplaceTail {
    const QString &source;
    qsizetype from = 0;
    QString carry;

    qsizetype size() const { return carry.size() + source.size() - from; }
    // First `needle` at or after `start`, or -1; one found in `carry` may run
    // on into `source`.
    qsizetype find(const QString &needle, qsizetype start) const
    {
        if (start < carry.size()) {
            const QString joint = carry + source.mid(from, needle.size() - 1);
            const qsizetype j = joint.indexOf(needle, start);
            if (j >= 0 && j < carry.size())
                return j;
            start = carry.size();
        }
        const qsizetype i = source.indexOf(needle, from + (start - carry.size()));
        return i < 0 ? -1 : i - from + carry.size();
    }
    // Appends the first `count` characters to `out` and drops them.
    void moveTo(QString &out, qsizetype count)
    {
        const qsizetype inCarry = qMin(count, carry.size());
        out += QStringView(carry).left(inCarry);
        carry.remove(0, inCarry);
        out += QStringView(source).mid(from, count - inCarry);
        from += count - inCarry;
    }
    void drop(qsizetype count)
    {
        const qsizetype inCarry = qMin(count, carry.size());
        carry.remove(0, inCarry);
        from += count - inCarry;
    }
};

} // namespace

QString ReplaceBetween(QString &text, const QString &openMark, const QString &closeMark,
                       const QString &replacement)
{
    if (text.isEmpty() || openMark.isEmpty() || closeMark.isEmpty())
        return text;
    // The search goes on from where the last span began, so the inserted text
    // is seen too; except when the replacement itself holds a whole span: then
    // it goes on after it, or the replacing would never end. The result is
    // built in one pass (a page of megabytes with many thousand tags must not
    // be copied once per tag).
    const qsizetype inner = replacement.indexOf(openMark);
    const bool selfSpanning = inner >= 0 && replacement.indexOf(closeMark, inner + openMark.size()) >= 0;
    const QString source = text;
    ReplaceTail tail{source};
    QString out;
    out.reserve(source.size());
    for (;;) {
        const qsizetype p = tail.find(openMark, 0);
        const qsizetype q = p < 0 ? -1 : tail.find(closeMark, p + openMark.size());
        if (q < 0)
            break;
        tail.moveTo(out, p);
        tail.drop(q + closeMark.size() - p);
        if (selfSpanning)
            out += replacement;
        else
            tail.carry.prepend(replacement);
    }
    tail.moveTo(out, tail.size());
    text = out;
    return text;
}

QString RepeatChar(int count, const QString &ch)
{
    if (count <= 0 || ch.isEmpty())
        return QString();
    return QString(count, ch.at(0));
}

QString SiteRoot(const QString &address)
{
    QString base = address.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

} // namespace mosvel
