#include "common/csv.h"

#include "common/helpers.h"
#include "platform/files.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace mosvel {

// ---- parsing ----

int RunLength(QStringView text, QChar c, int start)
{
    int n = 0;
    for (qsizetype i = start; i >= 0 && i < text.size() && text.at(i) == c; ++i)
        ++n;
    return n;
}

void CsvRecordParser::reset()
{
    m_fields.clear();
    m_field.clear();
    m_index = 0;
    m_skipped = 0;
    m_inQuote = false;
    m_fieldStarted = false;
    m_pendingEvenRun = false;
    m_evenRunLength = 0;
    m_longField = 0;
    m_nulField = 0;
    m_replacementField = 0;
}

void CsvRecordParser::endField()
{
    if (keeping()) {
        if (m_pendingEvenRun) {
            // The field was one even run of quotes and nothing else: a quoted
            // field, so "" is empty and """" is one quote.
            m_field = QString(m_evenRunLength / 2 - 1, QLatin1Char('"'));
        }
        if (!m_longField && m_field.size() > kCsvFieldLimit)
            m_longField = m_index + 1;
        m_fields << m_field;
        m_field.clear();
    } else if (!m_longField && m_skipped > kCsvFieldLimit) {
        m_longField = m_index + 1;
    }
    ++m_index;
    m_skipped = 0;
    m_fieldStarted = false;
    m_pendingEvenRun = false;
    m_evenRunLength = 0;
}

void CsvRecordParser::noteOdd(QStringView text)
{
    // Only the first of each matters, and only when the reader saw bad bytes
    // or a NUL: the record is then refused naming the field.
    if (m_nulField && m_replacementField)
        return;
    for (const QChar c : text) {
        if (c.unicode() == 0 && !m_nulField)
            m_nulField = m_index + 1;
        else if (c.unicode() == QChar::ReplacementCharacter && !m_replacementField)
            m_replacementField = m_index + 1;
    }
}

void CsvRecordParser::feed(QStringView text)
{
    const qsizetype n = text.size();
    // Room for the fields of a usual record at once, not grown field by
    // field (commas inside quotes only make it larger than needed, so a
    // line of many of them reserves no more than a usual record's room).
    if (m_fields.isEmpty() && m_index == 0)
        m_fields.reserve(std::min<qsizetype>({text.count(QLatin1Char(',')) + 1, 256, qsizetype(m_keep)}));
    qsizetype i = 0;
    while (i < n) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('"')) {
            const int b = RunLength(text, ch, int(i));
            const bool fieldStart = !m_fieldStarted && !m_inQuote;
            const bool keep = keeping();
            if (b % 2) {
                // Opens or closes a quoted stretch; the rest of the run is doubled quotes.
                if (keep)
                    m_field += QString((b - 1) / 2, ch);
                else
                    m_skipped += (b - 1) / 2;
                m_inQuote = !m_inQuote;
                m_pendingEvenRun = false;
            } else {
                if (keep)
                    m_field += QString(b / 2, ch);
                else
                    m_skipped += b / 2;
                m_pendingEvenRun = fieldStart;
                m_evenRunLength = b;
            }
            m_fieldStarted = true;
            i += b;
            continue;
        }
        if (ch == QLatin1Char(',') && !m_inQuote) {
            endField();
            ++i;
            continue;
        }
        // The plain characters up to the next quote (or comma outside a
        // quoted stretch) go in at once, not one by one.
        qsizetype end = i + 1;
        bool odd = ch.unicode() == 0 || ch.unicode() == QChar::ReplacementCharacter;
        while (end < n) {
            const char16_t c = text.at(end).unicode();
            if (c == u'"' || (!m_inQuote && c == u','))
                break;
            odd = odd || c == 0 || c == QChar::ReplacementCharacter;
            ++end;
        }
        if (odd)
            noteOdd(text.mid(i, end - i));
        if (keeping())
            m_field += text.mid(i, end - i);
        else
            m_skipped += end - i;
        m_fieldStarted = true;
        m_pendingEvenRun = false;
        i = end;
    }
    if (!m_longField && fieldSize() > kCsvFieldLimit)
        m_longField = m_index + 1;
}

QStringList CsvRecordParser::finish()
{
    endField();
    QStringList out;
    out.swap(m_fields);
    reset();
    return out;
}

ParsedCsvRecord ParseCsvLine(const QString &record)
{
    ParsedCsvRecord r;
    if (record.isEmpty())
        return r;
    CsvRecordParser p;
    p.feed(record);
    r.complete = !p.inQuote();
    if (r.complete)
        r.fields = p.finish();
    return r;
}

// ---- physical lines ----

namespace {
bool IsNoCharacter(QStringView text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text.at(i - 1).isHighSurrogate();
    const QChar::Category category = c.category();
    return category == QChar::Other_NotAssigned || category == QChar::Other_PrivateUse || c.isNonCharacter();
}
} // namespace

bool LooksLikeUtf16Text(QStringView text)
{
    // A pair cut at the end of the sample is no fault of the text.
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    qsizetype odd = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == 0)
            return false;
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A && c != 0x1B)
            ++odd;
        else if (IsNoCharacter(text, i))
            ++odd;
    }
    return odd * 100 <= text.size();
}

CsvEightBit JudgeEightBit(QByteArrayView bytes, bool ends)
{
    qsizetype first = 0;
    while (first < bytes.size() && uchar(bytes[first]) < 0x80)
        ++first;
    if (first == bytes.size())
        return CsvEightBit::Undecided;
    const QByteArrayView stretch = bytes.sliced(first, qMin(bytes.size() - first, kCsvJudgedBytes));
    // Valid UTF-8 is read as UTF-8; GBK text almost never is.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(stretch);   // the decoder works only when its result is taken
    Q_UNUSED(decoded);
    if (ends && stretch.size() == bytes.size() - first) {
        const QString rest = utf8.decode(QByteArrayView());
        Q_UNUSED(rest);
    }
    return utf8.hasError() ? CsvEightBit::Gbk : CsvEightBit::Utf8;
}

CsvFileKind DetectCsvFile(const QString &path)
{
    CsvFileKind k;
    QFile f(path);
    if (!platform::openUserFile(f))
        return k;
    k.readable = true;
    const QByteArray head = f.peek(4);
    if (head.startsWith("\xEF\xBB\xBF")) {
        k.gbk = false;
        k.encoding = QStringConverter::Utf8;
        k.bomBytes = 3;
    } else if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        // A byte-order mark of UTF-16: spreadsheet programs save "Unicode text" so.
        k.gbk = false;
        k.encoding = head.startsWith("\xFF") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
        k.bomBytes = 2;
        // The mark alone makes no text: what follows is judged as the 8-bit
        // encodings' bytes are.
        QByteArray sample = f.peek(kCsvJudgedBytes + 2).mid(2);
        sample.chop(sample.size() % 2);
        QStringDecoder decoder(k.encoding);
        const QString text = decoder.decode(sample);
        k.text = LooksLikeUtf16Text(text);
        return k;
    }
    // Text has no NUL bytes and few control characters besides tab, line
    // ends, form feed and the old end-of-file mark. Only the start is read
    // (twice the judged stretch at most): the file may be of any size.
    const QByteArray start = f.peek(2 * kCsvJudgedBytes);
    const QByteArrayView sample = QByteArrayView(start).first(qMin(start.size(), kCsvJudgedBytes));
    qsizetype controls = 0;
    for (char ch : sample) {
        const uchar c = uchar(ch);
        if (c == 0)
            return k;
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A && c != 0x1B)
            ++controls;
    }
    if (controls * 100 > sample.size())
        return k;
    k.text = true;
    if (!k.gbk)
        return k;
    qsizetype firstHigh = 0;
    while (firstHigh < sample.size() && uchar(sample[firstHigh]) < 0x80)
        ++firstHigh;
    if (firstHigh == sample.size()) {
        // Plain ASCII so far: the line reader decides where it meets more.
        k.decided = sample.size() == f.size();
        return k;
    }
    if (JudgeEightBit(QByteArrayView(start).sliced(firstHigh), start.size() == f.size()) == CsvEightBit::Utf8) {
        k.gbk = false;
        k.encoding = QStringConverter::Utf8;
    }
    return k;
}

bool CsvLineReader::open(const QString &path)
{
    m_file.close();
    m_buffer.clear();
    m_pos = 0;
    m_lines = 0;
    m_eof = true;
    m_text = false;
    m_problem = CsvProblem();
    m_badBytes = false;
    m_suspect = false;
    const CsvFileKind kind = DetectCsvFile(path);
    if (!kind.readable || !kind.text)
        return false;
    m_text = true;
    m_file.setFileName(path);
    if (!platform::openUserFile(m_file))
        return false;
    m_path = path;
    m_file.read(kind.bomBytes);
    m_decoder.reset();
    m_undecided = !kind.decided;
    // GB18030 is a superset of GBK that also decodes GBK-only characters.
    // Made in place: a decoder assigned from another loses its count of
    // unreadable bytes (and the ICU state of a character cut between chunks).
    if (!m_undecided)
        m_decoder = kind.gbk ? std::make_unique<QStringDecoder>("GB18030") : std::make_unique<QStringDecoder>(kind.encoding);
    m_utf16 = !kind.gbk && kind.encoding != QStringConverter::Utf8;
    m_bigEndian = m_utf16 && kind.encoding == QStringConverter::Utf16BE;
    m_eof = false;
    return true;
}

void CsvLineReader::decide(QByteArrayView chunk, qsizetype firstHigh)
{
    // The first byte that is not ASCII, far into the file: the encoding is
    // judged from the stretch that begins there, as DetectCsvFile judges
    // one near the start.
    QByteArray stretch = chunk.sliced(firstHigh).toByteArray();
    if (stretch.size() < kCsvJudgedBytes)
        stretch += m_file.peek(kCsvJudgedBytes - stretch.size());
    const bool ends = m_file.atEnd() || m_file.pos() + (stretch.size() - (chunk.size() - firstHigh)) >= m_file.size();
    const bool utf8 = JudgeEightBit(stretch, ends) == CsvEightBit::Utf8;
    m_decoder = utf8 ? std::make_unique<QStringDecoder>(QStringConverter::Utf8) : std::make_unique<QStringDecoder>("GB18030");
    m_undecided = false;
}

bool CsvLineReader::fill()
{
    if (m_eof)
        return false;
    const QByteArray chunk = m_file.read(1 << 20);
    if (chunk.isEmpty()) {
        if (m_utf16)
            markLoneSurrogates(m_buffer.size(), true);
        m_eof = true;
        m_file.close();
        return false;
    }
    if (m_pos > (1 << 20)) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const qsizetype from = m_buffer.size();
    if (m_undecided) {
        qsizetype high = 0;
        while (high < chunk.size() && uchar(chunk.at(high)) < 0x80)
            ++high;
        if (high == chunk.size()) {
            // ASCII reads the same in every encoding still possible.
            m_buffer += QLatin1String(chunk);
            return true;
        }
        decide(chunk, high);
    }
    m_buffer += m_decoder->decode(chunk);
    // The decoder puts U+FFFD for bytes it cannot read and keeps counting.
    m_badBytes = m_badBytes || m_decoder->hasError();
    if (m_utf16)
        markLoneSurrogates(from, false);
    return true;
}

void CsvLineReader::markLoneSurrogates(qsizetype from, bool last)
{
    // The UTF-16 decoder passes a surrogate without its partner through
    // unmarked: it stands for no character, as bytes the 8-bit decoders
    // cannot read, and is put as they are. A high one at the end may find
    // its partner in the next chunk.
    const qsizetype end = m_buffer.size();
    for (qsizetype i = qMax<qsizetype>(0, from - 1); i < end; ++i) {
        const QChar c = m_buffer.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 == end && !last)
            break;
        if (c.isHighSurrogate() && i + 1 < end && m_buffer.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isLowSurrogate() && i > 0 && m_buffer.at(i - 1).isHighSurrogate())
            continue;
        m_buffer[i] = QChar(QChar::ReplacementCharacter);
        m_badBytes = true;
    }
}

void CsvLineReader::fail(CsvProblem::Kind kind, int line, int field)
{
    if (failed())
        return;
    m_problem = {kind, line, field};
    // Nothing more is read: the buffer goes, so a refused file holds no memory.
    m_buffer = QString();
    m_pos = 0;
    m_eof = true;
    m_file.close();
}

bool CsvLineReader::atEnd() const
{
    if (m_pos < m_buffer.size())
        return false;
    if (m_eof)
        return true;
    const_cast<CsvLineReader *>(this)->fill();
    return m_pos >= m_buffer.size() && m_eof;
}

QString CsvLineReader::readLine()
{
    m_suspect = false;
    if (failed())
        return QString();
    qsizetype from = m_pos;
    for (;;) {
        qsizetype j = from;
        const qsizetype size = m_buffer.size();
        const char16_t *data = reinterpret_cast<const char16_t *>(m_buffer.constData());
        for (; j < size; ++j) {
            const char16_t c = data[j];
            if (c == u'\r' || c == u'\n')
                break;
            if (c == 0 || (c == 0xFFFD && m_badBytes))
                m_suspect = true;
        }
        if (j == size || (m_buffer.at(j) == QLatin1Char('\r') && j + 1 == size)) {
            // No line end yet, or a CR whose LF may be in the next chunk.
            const qsizetype offset = j - m_pos;
            if (offset > kCsvRecordLimit) {
                fail(CsvProblem::RecordTooLong, m_lines + 1);
                return QString();
            }
            if (fill()) {
                from = m_pos + offset;
                continue;
            }
            if (j == m_buffer.size()) {
                if (m_pos >= m_buffer.size())
                    return QString();
                const QString line = m_buffer.mid(m_pos);
                m_pos = m_buffer.size();
                ++m_lines;
                return line;
            }
        }
        // The line end may come in the chunk that takes the line past the
        // limit: the line as a whole is measured, not only the part read so far.
        if (j - m_pos > kCsvRecordLimit) {
            fail(CsvProblem::RecordTooLong, m_lines + 1);
            return QString();
        }
        const QString line = m_buffer.mid(m_pos, j - m_pos);
        qsizetype next = j + 1;
        if (m_buffer.at(j) == QLatin1Char('\r') && next < m_buffer.size() && m_buffer.at(next) == QLatin1Char('\n'))
            ++next;
        m_pos = next;
        ++m_lines;
        return line;
    }
}

QStringList AssembleCsvRecord(const QString &firstLine, CsvLineReader &reader, int keepFields)
{
    const int startLine = reader.lineCount();
    bool suspect = reader.lastLineSuspect();
    qsizetype size = firstLine.size();
    // The whole record counts, its first line included: a record of one
    // long line is as much a burden as one spread over many.
    if (size > kCsvRecordLimit) {
        reader.fail(CsvProblem::RecordTooLong, startLine);
        return {};
    }
    CsvRecordParser p(keepFields);
    p.feed(firstLine);
    while (p.inQuote() && !p.longField() && !reader.atEnd()) {
        const QString next = reader.readLine();
        if (reader.failed())
            return {};
        size += next.size() + 2;
        if (size > kCsvRecordLimit) {
            reader.fail(CsvProblem::RecordTooLong, startLine);
            return {};
        }
        suspect = suspect || reader.lastLineSuspect();
        p.feed(u"\r\n");
        p.feed(next);
    }
    if (reader.failed())
        return {};
    if (p.longField()) {
        reader.fail(CsvProblem::FieldTooLong, startLine, p.longField());
        return {};
    }
    if (suspect && p.nulField()) {
        reader.fail(CsvProblem::NulCharacter, startLine, p.nulField());
        return {};
    }
    if (suspect && p.replacementField()) {
        reader.fail(CsvProblem::BadBytes, startLine, p.replacementField());
        return {};
    }
    return p.finish();
}

namespace {
// Counts records over a stream of characters (bytes or UTF-16 units): a
// record begins at the first character of a line while no quoted stretch
// is open; CR, LF and CR LF end a line; every odd run of quotes opens or
// closes a stretch, so one is open while the record holds an odd number.
class RecordCounter {
public:
    template <typename Unit>
    void feed(const Unit *p, qsizetype n)
    {
        for (qsizetype i = 0; i < n; ++i) {
            const auto c = p[i];
            if (c != '\r' && c != '\n' && c != '"') {
                if (m_lineEmpty)
                    startLine();
                m_afterCr = false;
                continue;
            }
            if (c == '"') {
                if (m_lineEmpty)
                    startLine();
                m_open = !m_open;
                m_afterCr = false;
            } else if (c == '\n' && m_afterCr) {
                m_afterCr = false;   // CR LF ends one line
            } else {
                m_lineEmpty = true;
                m_afterCr = c == '\r';
            }
        }
    }
    qint64 records() const { return m_records; }
private:
    void startLine()
    {
        m_lineEmpty = false;
        if (!m_open)
            ++m_records;
    }
    qint64 m_records = 0;
    bool m_lineEmpty = true;
    bool m_afterCr = false;
    bool m_open = false;
};
} // namespace

qint64 CsvLineReader::Rest::bytesLeft() const
{
    return path.isEmpty() ? 0 : qMax<qint64>(0, QFileInfo(path).size() - offset);
}

CsvLineReader::Rest CsvLineReader::takeRest()
{
    Rest rest;
    rest.unitBytes = m_utf16 ? 2 : 1;
    rest.bigEndian = m_bigEndian;
    if (m_pos < m_buffer.size())
        rest.buffered = m_buffer.mid(m_pos);
    if (!m_eof && m_file.isOpen()) {
        rest.path = m_path;
        rest.offset = m_file.pos();
    }
    m_buffer = QString();
    m_pos = 0;
    m_eof = true;
    m_file.close();
    return rest;
}

int CountCsvRecords(const CsvLineReader::Rest &rest, const std::atomic_bool *stop, std::atomic<qint64> *done,
                    bool *stopped)
{
    if (stopped)
        *stopped = false;
    RecordCounter counter;
    counter.feed(reinterpret_cast<const char16_t *>(rest.buffered.constData()), rest.buffered.size());
    if (rest.path.isEmpty())
        return int(qMin<qint64>(counter.records(), INT_MAX));
    QFile f(rest.path);
    if (!platform::openUserFile(f) || !f.seek(rest.offset))
        return -1;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    QList<char16_t> wide;
    int held = -1;   // a byte of a UTF-16 unit cut at the chunk's end
    for (;;) {
        if (stop && stop->load()) {
            if (stopped)
                *stopped = true;
            break;
        }
        const qint64 got = f.read(chunk.data(), chunk.size());
        if (got <= 0)
            break;
        if (done)
            done->fetch_add(got);
        const uchar *bytes = reinterpret_cast<const uchar *>(chunk.constData());
        if (rest.unitBytes == 1) {
            counter.feed(bytes, got);
            continue;
        }
        wide.resize(0);
        qint64 i = 0;
        const auto unit = [&](uchar a, uchar b) { return rest.bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a); };
        if (held >= 0) {
            wide.append(unit(uchar(held), bytes[0]));
            held = -1;
            i = 1;
        }
        for (; i + 1 < got; i += 2)
            wide.append(unit(bytes[i], bytes[i + 1]));
        if (i < got)
            held = bytes[i];
        counter.feed(wide.constData(), wide.size());
    }
    return int(qMin<qint64>(counter.records(), INT_MAX));
}

int CountCsvRecords(CsvLineReader &reader)
{
    if (reader.failed())
        return 0;
    return qMax(0, CountCsvRecords(reader.takeRest()));
}

CsvSample ReadCsvSample(const QString &path, int rows, int columns, std::atomic<qint64> *done)
{
    CsvSample sample;
    CsvLineReader reader;
    if (!reader.open(path))
        return sample;
    sample.opened = true;
    for (int j = 0; j < rows && !reader.atEnd(); ++j) {
        const QString line = reader.readLine();
        sample.rows << (line.isEmpty() ? QStringList() : AssembleCsvRecord(line, reader, columns));
        if (done)
            done->fetch_add(1);
    }
    sample.problem = reader.problem();
    return sample;
}

QString CsvProblemMessage(const CsvProblem &problem)
{
    const QString where = QStringLiteral("CSV文件第") + QString::number(problem.line) + QStringLiteral("行")
        + (problem.field > 0 ? QStringLiteral("第") + QString::number(problem.field) + QStringLiteral("列") : QString());
    switch (problem.kind) {
    case CsvProblem::RecordTooLong:
        return where + QStringLiteral("的记录超过") + QString::number(kCsvRecordLimit)
            + QStringLiteral("个字符，文件可能已损坏，无法导入！");
    case CsvProblem::FieldTooLong:
        return where + QStringLiteral("的内容超过") + QString::number(kCsvFieldLimit)
            + QStringLiteral("个字符，文件可能已损坏，无法导入！");
    case CsvProblem::BadBytes:
        return where + QStringLiteral("含有无法识别的字符编码，无法导入！请将文件另存为GBK或UTF-8编码后再试。");
    case CsvProblem::NulCharacter:
        return where + QStringLiteral("含有空字符（NUL），不是正常的文本，无法导入！");
    case CsvProblem::None:
        break;
    }
    return QString();
}

// ---- column specs ----

int ColumnLettersToNumber(const QString &designation)
{
    const QString t = designation.trimmed().toUpper();
    int v = 0;
    if (t.size() > 2)
        return 0;
    if (t.size() == 1)
        v = t.at(0).unicode() - 64;
    else if (t.size() == 2)
        v = (t.at(0).unicode() - 64) * 26 + (t.at(1).unicode() - 64);
    if (v > 32767)   // beyond any sheet: names no column
        return 0;
    return v <= 0 ? 1 : v;
}

QString ColumnNumberToLetters(int n)
{
    QString s;
    while (n > 0) {
        const int m = (n - 1) % 26;
        s.prepend(QChar('A' + m));
        n = (n - 1) / 26;
    }
    return s;
}

QString CleanMapItem(QString s)
{
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    s.replace(QChar(0x201C), QLatin1Char('"'));
    s.replace(QChar(0x201D), QLatin1Char('"'));
    s.replace(QChar(0xFF0C), QLatin1Char(','));
    qsizetype a = 0, b = s.size();
    while (a < b && s.at(a) == QLatin1Char(' '))
        ++a;
    while (b > a && s.at(b - 1) == QLatin1Char(' '))
        --b;
    s = s.mid(a, b - a);
    if (s.startsWith(QLatin1Char(',')))
        s.remove(0, 1);
    if (s.endsWith(QLatin1Char(',')))
        s.chop(1);
    return s;
}

void CleanMapItems(QStringList &specs)
{
    for (QString &s : specs)
        s = CleanMapItem(s);
}

ColumnSpec::ColumnSpec(const QString &spec)
{
    if (spec.isEmpty())
        return;
    for (const QString &item : spec.split(QLatin1Char(','))) {
        if (item.size() >= 2 && item.startsWith(QLatin1Char('"')) && item.endsWith(QLatin1Char('"'))) {
            if (item.size() > 2)
                m_items.append({0, item.mid(1, item.size() - 2)});
            continue;
        }
        if (item.trimmed().isEmpty() || item == QLatin1String("\""))
            continue;
        const int column = ColumnLettersToNumber(item);
        if (column > 0)
            m_items.append({column, QString()});
    }
}

QString EvaluateColumnSpec(const QString &spec, const std::function<QString(int)> &cell)
{
    return ColumnSpec(spec).value(cell);
}

// ---- conversion ----

double LeadingNumber(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const double v = m.captured(1).toDouble(&ok);
    return ok ? v : 0;
}

double ImportNumber(const QString &text, bool *readable)
{
    static const QRegularExpression startsWithNumber(QStringLiteral("^\\s*[+-]?(\\d|\\.\\d)"));
    static const QRegularExpression percent(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)\\s*[%\\x{FF05}]\\s*$"));
    if (readable)
        *readable = true;
    if (text == QStringLiteral("√"))
        return 1;
    const QRegularExpressionMatch m = percent.match(text);
    if (m.hasMatch())
        return m.captured(1).toDouble() / 100.0;
    if (readable && !text.trimmed().isEmpty() && !startsWithNumber.match(text).hasMatch())
        *readable = false;
    return LeadingNumber(text);
}

QDateTime ParseImportDate(const QString &text)
{
    static const QRegularExpression timeOfDay(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?$"));
    const QRegularExpressionMatch tm = timeOfDay.match(text.trimmed());
    if (tm.hasMatch()) {
        const QTime t(tm.captured(1).toInt(), tm.captured(2).toInt(), tm.captured(3).isEmpty() ? 0 : tm.captured(3).toInt());
        return t.isValid() ? QDateTime(QDate(1899, 12, 30), t) : QDateTime();
    }
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})[-./](\\d{1,2})[-./](\\d{1,2})(?:[ T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return QDateTime();
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    QTime t(0, 0, 0);
    if (!m.captured(4).isEmpty())
        t = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
    if (!d.isValid() || !t.isValid())
        return QDateTime();
    return QDateTime(d, t);
}

bool ConvertImportValue(const QString &text, platform::sql::ColumnKind kind, QVariant *value, bool *readable)
{
    using platform::sql::ColumnKind;
    bool ok = true;
    bool stored = true;
    switch (kind) {
    case ColumnKind::Integer: {
        bool fits = true;
        const qint64 n = roundHalfEvenToInt(ImportNumber(text, &ok), &fits);
        // A number too big for a whole-number field is named, never stored cut.
        stored = fits;
        ok = ok && fits;
        if (fits)
            *value = QVariant(qlonglong(n));
        break;
    }
    case ColumnKind::Real:
        *value = QVariant(ImportNumber(text, &ok));
        break;
    case ColumnKind::DateTime: {
        const QDateTime dt = ParseImportDate(text);
        stored = dt.isValid();
        ok = stored || text.trimmed().isEmpty();
        if (stored)
            *value = dt;
        break;
    }
    case ColumnKind::Boolean: {
        // Workbook booleans read back as "True"/"False": the word for false
        // (and a plain 0) must not count as a mark.
        static const QStringList falseWords = {QStringLiteral("false"), QStringLiteral("0"), QStringLiteral("否"),
                                               QStringLiteral("假")};
        const QString t = text.trimmed();
        *value = QVariant(!t.isEmpty() && !falseWords.contains(t, Qt::CaseInsensitive));
        break;
    }
    default:
        *value = text;
        break;
    }
    if (readable)
        *readable = ok;
    return stored;
}

int SingleSpecColumn(const QString &spec)
{
    if (spec.isEmpty() || spec.contains(QLatin1Char(',')) || spec.contains(QLatin1Char('"')))
        return 0;
    if (spec.trimmed().isEmpty())
        return 0;
    return ColumnLettersToNumber(spec);
}

// ---- writing ----

QString CsvField(const QString &text)
{
    QString f = text;
    f.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    if (f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"')) || f.contains(QLatin1Char('\r'))
        || f.contains(QLatin1Char('\n')))
        return QLatin1Char('"') + f + QLatin1Char('"');
    return f;
}

} // namespace mosvel
