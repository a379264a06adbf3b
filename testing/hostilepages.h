#pragma once
// Web pages of the shapes that cost the HTML parser most, for the tests and
// the bench: each within the nesting bound, each making the parser build a
// lot from a little.
#include <QString>

namespace testing {

// Formatting elements of `kinds` kinds, three of each (the parser keeps
// three alike; kinds past eleven differ by a class), left open in a
// paragraph, then more paragraphs: after each paragraph's end the parser
// opens all of them again, as new elements, for the next paragraph's text.
inline QString misnestedFormattingPage(int kinds, int paragraphs)
{
    static const char *names[] = {"b", "i", "u", "s", "em", "strong", "small", "big", "tt", "code", "strike"};
    QString head;
    for (int k = 0; k < kinds; ++k) {
        const QString name = QString::fromLatin1(names[k % 11]);
        const QString attribute = k >= 11 ? QStringLiteral(" class=k%1").arg(k) : QString();
        head += QStringLiteral("<%1%2>").arg(name, attribute).repeated(3);
    }
    return QStringLiteral("<p>") + head + QStringLiteral("x</p>") + QStringLiteral("<p>x</p>").repeated(paragraphs);
}

// `count` paragraphs side by side, never closed.
inline QString siblingParagraphsPage(int count)
{
    return QStringLiteral("<p>").repeated(count);
}

// One element of `count` attributes.
inline QString wideTagPage(int count)
{
    QString tag = QStringLiteral("<div");
    for (int i = 0; i < count; ++i)
        tag += QStringLiteral(" a%1=1").arg(i);
    return tag + QStringLiteral(">x</div>");
}

// `divs` open div, then `ends` end tags that close nothing.
inline QString strayEndTagsPage(int divs, int ends)
{
    return QStringLiteral("<div>").repeated(divs) + QStringLiteral("</span>").repeated(ends);
}

} // namespace testing
