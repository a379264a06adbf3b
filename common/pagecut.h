#pragma once
// Cutting a page's text: splitting at a marker, replacing tagged spans, and
// the site address paths are appended to.
#include <QString>

namespace mosvel {

// Splits `text` at the first (fromStart) or last occurrence of `marker`.
// fromStart: returns the part before, `text` keeps the part after.
// Otherwise: returns the part after, `text` keeps the part before.
// Without the marker: returns "" and leaves `text` unchanged.
QString CutAt(QString &text, const QString &marker, bool fromStart);

// Replaces every span from `openMark` to the nearest `closeMark` after it,
// markers included, with `replacement`; `text` holds the result too. A
// replacement that would itself form a new span is not searched again, so
// the replacing always ends.
QString ReplaceBetween(QString &text, const QString &openMark, const QString &closeMark,
                       const QString &replacement);

// The first character of `ch`, `count` times ("" for a negative count).
QString RepeatChar(int count, const QString &ch);

// A site's address as a setting gives it, without the blanks around it and
// the slashes at its end, ready for a path to be appended.
QString SiteRoot(const QString &address);

} // namespace mosvel
