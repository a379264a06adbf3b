#pragma once

#include <QChar>

namespace platform {

// The n ASCII digits at p read as a number; -1 when any of them is not a
// digit. The fixed-width fields of stored dates are read this way: lists of
// many thousand dates would otherwise spend most of their time in the
// general date parser.
inline int DigitsAt(const QChar *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

} // namespace platform
