#pragma once
// What a web page makes the HTML parser build, counted before the page is
// parsed, and the bounds no page made to be read in a browser comes near.
//
// The parser has no limits of its own, and small pages can cost it a lot:
//   - its work grows with the square of the nesting depth (each tag looks
//     through the open elements), so a page of a few megabytes nested tens
//     of thousands deep holds it for minutes. Browsers stop nesting at a few
//     hundred levels (512 in the most used engine): kPageDepthCap;
//   - formatting elements (b, i, font, ...) that a block's end closes are
//     opened again, as new copies, before the next text: a 300 KB page of
//     misnested <b><i><u> makes millions of elements, and a million sibling
//     paragraphs in 3 MB take half a gigabyte. Every node costs the parser
//     and the page built from it a few hundred bytes: kPageNodeCap bounds
//     them (elements with their copies, attributes, text and comments, and
//     each tag the parser drops, which costs it a walk over the open
//     elements);
//   - each attribute of a tag is looked for among the tag's others, so one
//     tag of 150,000 attributes takes minutes: kTagAttributeCap.
// A page past any of them is refused unread. The count follows the parser's
// tree building (the depth counting is the reason it exists): for what
// pages do it is at or above what the parser builds; tag soup made for it
// inside tables can make the parser build up to about twice the count, and
// for that the page class holds the parser's memory to a bound of its own
// (webpage_arena.h). A page within the bounds is parsed in a few seconds at
// most and within a few hundred megabytes.
#include <QStringView>
#include <QtGlobal>

namespace platform {

inline constexpr int kPageDepthCap = 512;
// A large real page (a long table of trains, an encyclopedia article) has
// some tens of thousands of nodes; the download cap of 4 MB holds about a
// million at its densest.
inline constexpr qint64 kPageNodeCap = 300000;
// Real tags carry a few attributes, rarely more than 30.
inline constexpr int kTagAttributeCap = 256;

struct PageLimits {
    int depth = kPageDepthCap;
    qint64 nodes = kPageNodeCap;
    int tagAttributes = kTagAttributeCap;
};

struct PageShape {
    int depth = 2;       // html is 1, body 2, a child of body 3
    qint64 nodes = 0;    // what the parser builds (see above)
    int widestTag = 0;   // the most attributes on one tag (or gathered on html or body)
    bool withinLimits = true;
};

// Counts in one pass over the tags as the parser's tree building goes: open
// tags the parser closes by itself (p, li, td, formatting elements that a
// block's end closes and that the parser opens again after it, ...) are
// counted as it closes them, and never more closed than it would close.
// Counting stops as soon as one
// passes its limit (the shape then shows it above that limit, and the rest
// of the page is not counted).
PageShape measurePage(QStringView html, const PageLimits &limits = {});

// The nesting depth alone, counting stopped once it passes `stopAbove`.
int pageNestingDepth(QStringView html, int stopAbove = kPageDepthCap);

// True for a page the parser is never given: nested too deep, or making it
// build too much.
inline bool pageBeyondLimits(QStringView html)
{
    return !measurePage(html).withinLimits;
}

} // namespace platform
