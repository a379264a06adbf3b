#include "pinyin.h"

#include <QStringEncoder>

#include <array>

namespace mosvel {

namespace {

// Characters copied into the result instead of converted; none.
const QString KeepChars;

// GB2312 level 1 (&HB0A1 .. &HD7F9) and level 2 (&HD8A1 .. &HF7FE) as signed
// 16-bit codes, lead byte * 256 + trail byte.
constexpr int kLevel1First = -20319;
constexpr int kLevel1Last = -10247;
constexpr int kLevel2First = -10079;
constexpr int kLevel2Last = -2050;
constexpr int kLevel2Size = 3008;
// GB2312 trail bytes; GBK's extra characters share the lead bytes but use
// lower trail bytes and have no place in either table.
constexpr int kFirstTrail = 0xA1;

struct LetterRange
{
    int lowest = 0;
    int highest = -1;
    char letter = 0;
};

// One slot per letter a..z; i, u and v stay empty and match nothing.
std::array<LetterRange, 26> s_level1;
QByteArray s_level2;

constexpr LetterRange kLevel1Ranges[] = {
    {-20319, -20284, 'a'}, {-20283, -19776, 'b'}, {-19775, -19219, 'c'}, {-19218, -18711, 'd'},
    {-18710, -18527, 'e'}, {-18526, -18240, 'f'}, {-18239, -17923, 'g'}, {-17922, -17418, 'h'},
    {-17417, -16475, 'j'}, {-16474, -16213, 'k'}, {-16212, -15641, 'l'}, {-15640, -15166, 'm'},
    {-15165, -14923, 'n'}, {-14922, -14915, 'o'}, {-14914, -14631, 'p'}, {-14630, -14150, 'q'},
    {-14149, -14091, 'r'}, {-14090, -13319, 's'}, {-13318, -12839, 't'}, {-12838, -12557, 'w'},
    {-12556, -11848, 'x'}, {-11847, -11056, 'y'}, {-11055, -10247, 'z'},
};

const char *const kLevel2Pieces[] = {
#include "pinyin_table.inc"
};

// The signed 16-bit GBK code of one character: negative for a double-byte
// character, the byte itself for a single-byte one. A character without a GBK
// form comes out as "?" (dropped like any punctuation); a lone surrogate as 0.
int gbkCode(QStringView ch)
{
    // The encoder's error flag sticks once set, so it is not consulted.
    thread_local QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(ch);
    if (bytes.size() == 1)
        return static_cast<unsigned char>(bytes[0]);
    if (bytes.size() == 2)
        return static_cast<qint16>((static_cast<unsigned char>(bytes[0]) << 8) | static_cast<unsigned char>(bytes[1]));
    return 0;
}

bool hasGb2312Trail(int code) { return (code & 0xFF) >= kFirstTrail && (code & 0xFF) != 0xFF; }

QString level1Initial(int code)
{
    for (const LetterRange &slot : s_level1) {
        if (slot.lowest <= code && code <= slot.highest)
            return QString(QLatin1Char(slot.letter));
    }
    return {};
}

QString level2Initial(int code)
{
    // 1-based position (lead - &HD8) * 94 + (trail - &HA1) + 1.
    const int position = (code + 10080) - ((code + 10079) / 256) * 162;
    if (position < 1 || position > s_level2.size())
        return {};
    return QString(QLatin1Char(s_level2.at(position - 1))).toLower();
}

bool isAsciiLetterOrDigit(int code)
{
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
}

} // namespace

void InitInitialTables()
{
    QByteArray table;
    table.reserve(kLevel2Size);
    for (const char *piece : kLevel2Pieces)
        table.append(piece);
    Q_ASSERT(table.size() == kLevel2Size);
    s_level2 = table;

    s_level1 = {};
    for (const LetterRange &range : kLevel1Ranges)
        s_level1[range.letter - 'a'] = range;
}

QString GetCharInitial(const QString &ch)
{
    const int code = gbkCode(ch);
    // A character outside GB2312 that merely shares a lead byte with it
    // (GBK's extra blocks) belongs to neither table.
    if (code < 0 && !hasGb2312Trail(code))
        return {};
    if (code >= kLevel1First && code <= kLevel1Last)
        return level1Initial(code);
    if (code >= kLevel2First && code <= kLevel2Last)
        return level2Initial(code);
    return {};
}

bool NotInKeepSet(const QString &ch)
{
    if (KeepChars.trimmed().isEmpty())
        return true;
    return !KeepChars.contains(ch);
}

QString GetInitials(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // One character is one code point; a surrogate pair stays together.
        const qsizetype length = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString ch = text.mid(i, length);
        i += length;
        if (!NotInKeepSet(ch)) {
            result += ch.toLower();
            continue;
        }
        const int code = gbkCode(ch);
        if (code < 0)
            result += GetCharInitial(ch);
        else if (isAsciiLetterOrDigit(code))
            result += ch.toLower();
    }
    return result;
}

} // namespace mosvel
