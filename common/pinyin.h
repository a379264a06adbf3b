#pragma once
// Pinyin initials of Chinese text (the contacts' letter tabs are built on them).
// Text is taken in the GBK code page: GB2312 level-1 characters are classified
// by code ranges, level-2 characters by a letter table, Latin letters and
// digits are kept, anything else is dropped.
#include <QString>

namespace mosvel {

// Fills the level-1 range table and the level-2 letter table; call it before
// the first conversion (calling it again rebuilds the same tables).
void InitInitialTables();

// The lower-case initials of the whole text ("王小明ABC12" -> "wxmabc12").
QString GetInitials(const QString &text);

// The lower-case initial of one character (a single code point), or the empty
// text for characters outside GB2312's two Chinese blocks. Level-2 component
// forms such as 丨 give "[".
QString GetCharInitial(const QString &ch);

// False when ch is one of the characters of a non-blank keep set, which are
// copied instead of converted; the keep set is empty, so this is true.
bool NotInKeepSet(const QString &ch);

} // namespace mosvel
