#pragma once
// How deep a web page's elements nest, counted before the page is parsed.
//
// The HTML parser's work grows with the square of the nesting depth (each
// tag looks through the open elements), so a page of a few megabytes nested
// tens of thousands deep holds a parser for minutes. Browsers stop nesting a
// page's elements at a few hundred levels (512 in the most used engine), so
// no page made to be read in a browser nests deeper than that; a page past
// kPageDepthCap is refused unread.
#include <QStringView>

namespace platform {

inline constexpr int kPageDepthCap = 512;

// The depth of the page's element tree (html is 1, body 2, a child of body
// 3) as the HTML parser builds it, counted in one pass over the tags: open
// tags the parser closes by itself (p, li, td, formatting elements that a
// block's end closes and that the parser opens again after it, ...) are
// counted as it closes them, and never more closed than it would close, so
// the count is never below the parser's depth. Counting stops as soon as
// the depth passes `stopAbove` (the result is then above it).
int pageNestingDepth(QStringView html, int stopAbove = kPageDepthCap);

inline bool pageTooDeep(QStringView html)
{
    return pageNestingDepth(html, kPageDepthCap) > kPageDepthCap;
}

} // namespace platform
