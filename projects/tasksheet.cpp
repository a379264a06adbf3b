#include "projects/tasksheet.h"

#include "platform/digits.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace projects {

namespace {

// Writes v as n digits, zeros in front.
void putDigits(QChar *p, int v, int n)
{
    for (int i = n - 1; i >= 0; --i, v /= 10)
        p[i] = QChar(u'0' + v % 10);
}

} // namespace

QString DateCellText(const QDate &d)
{
    if (!d.isValid())
        return QString();
    // Four-digit years, the dates of any plan, are written directly: a load
    // writes two dates for each task, and the general formatter costs more
    // than the rest of the row.
    int year, month, day;
    d.getDate(&year, &month, &day);
    if (year < 1 || year > 9999)
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    QString text(10, Qt::Uninitialized);
    QChar *p = text.data();
    putDigits(p, year, 4);
    p[4] = u'-';
    putDigits(p + 5, month, 2);
    p[7] = u'-';
    putDigits(p + 8, day, 2);
    return text;
}

QDate DateFromCell(const QString &text)
{
    const QStringView t = QStringView(text).trimmed();
    // "yyyy-MM-dd" at the start, the form the cells and the file hold, read
    // directly; anything else goes to the general parser.
    if (t.size() >= 10 && t[4] == u'-' && t[7] == u'-') {
        const int year = platform::DigitsAt(t.data(), 4);
        const QDate d(year, platform::DigitsAt(t.data() + 5, 2), platform::DigitsAt(t.data() + 8, 2));
        // The year as read is the date's year (no need to work it back out).
        if (year >= 1 && d.isValid())
            return d;
    }
    QDate d = QDate::fromString(t.left(10).toString(), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(t.toString().section(QLatin1Char(' '), 0, 0), QStringLiteral("yyyy-M-d"));
    return d;
}

int LeadingNumber(const QString &text, bool *ok)
{
    const QStringView t = QStringView(text).trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    const qsizetype digits = i;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
        ++i;
    if (ok)
        *ok = i > digits;
    if (i == digits)
        return 0;
    const bool decimals = i < t.size() && t[i] == u'.';
    // A whole number of up to nine digits fits an int as it is written.
    if (!decimals && i - digits <= 9) {
        const int v = platform::DigitsAt(t.data() + digits, int(i - digits));
        return t[0] == u'-' ? -v : v;
    }
    double v = t.left(i).toDouble();
    // Decimals round to the nearest whole number.
    if (decimals) {
        qsizetype j = i + 1;
        while (j < t.size() && t[j].isDigit())
            ++j;
        v = t.left(j).toDouble();
    }
    // Beyond what an int holds a number is no level, day count or colour:
    // kept at the nearest end rather than wrapped.
    return int(std::clamp(std::round(v), double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

TaskSheet::TaskSheet(const QStringList &f, const QStringList &t) : fields(f), titles(t) {}

int TaskSheet::FindColumn(const QString &field) const
{
    const int i = fields.indexOf(field);
    return i < 0 ? int(fields.size()) : i;
}

QString TaskSheet::cell(int row, int col) const
{
    if (row < 0 || row >= rows.size())
        return QString();
    return rows[row].value(col);
}

void TaskSheet::setCell(int row, int col, const QString &text)
{
    if (row < 0 || row >= rows.size() || col < 0 || col >= fields.size())
        return;
    QStringList &r = rows[row];
    while (r.size() < fields.size())
        r << QString();
    r[col] = text;
}

QString TaskSheet::cell(int row, const QString &field) const { return cell(row, FindColumn(field)); }
void TaskSheet::setCell(int row, const QString &field, const QString &text) { setCell(row, FindColumn(field), text); }

int TaskSheet::levelColumn() const
{
    // The level lives in column 1 (Cls); a column order always keeps it there.
    const int i = int(fields.indexOf(QLatin1String("Cls")));
    return i < 0 ? 1 : i;
}

int TaskSheet::level(int row) const { return std::max(0, LeadingNumber(cell(row, levelColumn()))); }

QDate TaskSheet::date(int row, const QString &field) const { return DateFromCell(cell(row, field)); }

TaskSheet::TitleParts TaskSheet::SplitTitleCell(const QString &titleCell)
{
    const qsizetype tab = titleCell.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return {QString(), titleCell.trimmed()};
    return {titleCell.left(tab).trimmed(), titleCell.mid(tab + 1).trimmed()};
}

QString TaskSheet::BareTitle(const QString &titleCell) { return SplitTitleCell(titleCell).title; }

int TaskSheet::parentRow(int row) const
{
    const int lv = level(row);
    if (lv == 0)
        return -1;
    for (int r = row - 1; r >= 0; --r)
        if (level(r) < lv)
            return r;
    return -1;
}

void TaskSheet::setDates(int row, const QDate &start, const QDate &end)
{
    const auto put = [this, row](const char *field, const QString &text) {
        const int c = FindColumn(QLatin1String(field));
        if (cell(row, c) != text)
            setCell(row, c, text);
    };
    put("SDAT", DateCellText(start));
    put("EDAT", DateCellText(end));
    put("DNum", QString::number(start.daysTo(end) + 1));
}

void TaskSheet::RenumberRows()
{
    const int n = numberColumn();
    if (n < 0)
        return;
    for (int r = 0; r < rows.size(); ++r)
        setCell(r, n, QString::number(r + 1));
}

void TaskSheet::InsertRow(int pos)
{
    pos = std::clamp(pos, 0, int(rows.size()));
    QStringList empty;
    for (int i = 0; i < fields.size(); ++i)
        empty << QString();
    rows.insert(pos, empty);
    RenumberRows();
}

int TaskSheet::AddTaskRow(int pos, const QDate &today)
{
    if (pos < 0 || pos > rows.size())
        pos = rows.size();
    InsertRow(pos);
    const QString day = DateCellText(today);
    const QString parentLevel = pos > 0 ? QString::number(level(pos - 1)) : QStringLiteral("0");
    for (int c = 0; c < fields.size(); ++c) {
        const QString &f = fields[c];
        if (f == QLatin1String("ID") || f == QLatin1String("PID"))
            setCell(pos, c, QStringLiteral("0"));
        else if (f == QLatin1String("Cls"))
            setCell(pos, c, parentLevel);
        else if (f.isEmpty())
            setCell(pos, c, QString::number(pos + 1));
        else if (f == QLatin1String("DNum"))
            setCell(pos, c, QStringLiteral("1"));
        else if (f == QLatin1String("SDAT") || f == QLatin1String("EDAT"))
            setCell(pos, c, day);
        else if (f == QLatin1String("Stu"))
            setCell(pos, c, QStringLiteral("0%"));
        else
            setCell(pos, c, QString());
    }
    // The rows below that are deeper now belong to the new task: it spans
    // them. Otherwise it lies inside its own task, on today where it can.
    const int lv = level(pos);
    QDate first, last;
    for (int r = pos + 1; r < rows.size() && level(r) > lv; ++r) {
        const QDate s = date(r, QStringLiteral("SDAT")), e = date(r, QStringLiteral("EDAT"));
        if (!s.isValid() || !e.isValid())
            continue;
        first = first.isValid() ? std::min(first, s) : s;
        last = last.isValid() ? std::max(last, e) : e;
    }
    if (first.isValid()) {
        setDates(pos, first, std::max(first, last));
    } else if (const int parent = parentRow(pos); parent >= 0) {
        const QDate ps = date(parent, QStringLiteral("SDAT")), pe = date(parent, QStringLiteral("EDAT"));
        if (ps.isValid() && pe.isValid() && (today < ps || today > pe))
            setDates(pos, ps, ps);
    }
    return pos;
}

void TaskSheet::DeleteRows(int first, int last)
{
    if (rows.isEmpty())
        return;
    if (first > last)
        std::swap(first, last);
    first = std::max(first, 0);
    last = std::min(last, int(rows.size()) - 1);
    if (first > last)
        return;
    rows.erase(rows.begin() + first, rows.begin() + last + 1);
    RenumberRows();
    // Sub-tasks of a deleted task take its place under the task above it
    // (or at the top level): none is left two levels below that task.
    CloseLevelGaps(first);
    CoverSubTasks();
}

void TaskSheet::swapRows(int a, int b)
{
    const int keep = numberColumn();
    for (int c = 0; c < fields.size(); ++c) {
        if (c == keep)
            continue;
        const QString t = cell(a, c);
        setCell(a, c, cell(b, c));
        setCell(b, c, t);
    }
}

bool TaskSheet::MoveTasksUp(int row1, int row2, bool numbering, int *newFirst, int *newLast)
{
    int first = std::min(row1, row2), last = std::max(row1, row2);
    if (rows.isEmpty() || first <= 0 || last >= rows.size())
        return false;
    for (int r = first; r <= last; ++r)
        swapRows(r - 1, r);
    // A move changes no date: the block comes back as it was when moved back.
    RenumberOutline(std::min(first - 1, FixLevels()), -1, numbering);
    if (newFirst)
        *newFirst = first - 1;
    if (newLast)
        *newLast = last - 1;
    return true;
}

bool TaskSheet::MoveTasksDown(int row1, int row2, bool numbering, int *newFirst, int *newLast)
{
    int first = std::min(row1, row2), last = std::max(row1, row2);
    if (rows.isEmpty() || first < 0 || last >= rows.size() - 1)
        return false;
    for (int r = last; r >= first; --r)
        swapRows(r, r + 1);
    RenumberOutline(std::min(first, FixLevels()), -1, numbering);
    if (newFirst)
        *newFirst = first + 1;
    if (newLast)
        *newLast = last + 1;
    return true;
}

bool TaskSheet::fixLevel(int row)
{
    const int lv = level(row);
    if (lv <= 0)
        return false;
    const int most = row == 0 ? 0 : level(row - 1) + 1;
    if (lv <= most)
        return false;
    setCell(row, QStringLiteral("Cls"), QString::number(most));
    return true;
}

void TaskSheet::FixRowLevel(int row, bool numbering)
{
    if (level(row) <= 0)
        return;
    fixLevel(row);
    RenumberOutline(row, row, numbering);
}

int TaskSheet::FixLevels()
{
    int firstFixed = int(rows.size());
    for (int r = 0; r < rows.size(); ++r)
        if (fixLevel(r))
            firstFixed = std::min(firstFixed, r);
    return firstFixed;
}

int TaskSheet::CloseLevelGaps(int from)
{
    struct Task {
        int level; // as the row held it
        int shown; // as it is now
    };
    QList<Task> tasks; // the row's own task, its task's task, ... upwards
    int firstChanged = int(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const int lv = level(r);
        while (!tasks.isEmpty() && tasks.last().level >= lv)
            tasks.removeLast();
        const int shown = r < from ? lv : tasks.isEmpty() ? 0 : tasks.last().shown + 1;
        if (shown != lv) {
            setCell(r, QStringLiteral("Cls"), QString::number(shown));
            firstChanged = std::min(firstChanged, r);
        }
        tasks << Task{lv, shown};
    }
    return firstChanged;
}

void TaskSheet::PromoteTasks(int row1, int row2, bool numbering)
{
    int first = std::min(row1, row2), last = std::max(row1, row2);
    if (first == 0 && first < last)
        ++first;
    if (rows.isEmpty() || first <= 0 || last >= rows.size())
        return;
    for (int r = first; r <= last; ++r)
        if (level(r) > 0)
            setCell(r, QStringLiteral("Cls"), QString::number(level(r) - 1));
    // The sub-tasks of a task promoted alone follow it up.
    CloseLevelGaps(first);
    RenumberOutline(first, -1, numbering);
    CoverSubTasks();
}

void TaskSheet::DemoteTasks(int row1, int row2, bool numbering)
{
    int first = std::min(row1, row2), last = std::max(row1, row2);
    if (first == 0 && first < last)
        ++first;
    if (rows.isEmpty() || first <= 0 || last >= rows.size())
        return;
    for (int r = first; r <= last; ++r)
        if (level(r) <= level(r - 1))
            setCell(r, QStringLiteral("Cls"), QString::number(level(r) + 1));
    RenumberOutline(first, -1, numbering);
    CoverSubTasks();
}

namespace {

// Writes the numbers of counters joined by "." through put (one character
// at a time), with nothing allocated on the way.
template <typename Put>
void writeOutlineNumber(const QList<int> &counters, const Put &put)
{
    for (int i = 0; i < counters.size(); ++i) {
        if (i > 0)
            put(u'.');
        char16_t digits[12];
        int n = 0;
        qint64 v = counters.at(i);
        const bool negative = v < 0;
        if (negative)
            v = -v;
        do {
            digits[n++] = char16_t(u'0' + v % 10);
            v /= 10;
        } while (v > 0);
        if (negative)
            put(u'-');
        while (n > 0)
            put(digits[--n]);
    }
}

// Appends the outline number of counters ("2、\t" at the top level,
// "2.1.3\t " below it).
void appendOutlinePrefix(QString &s, const QList<int> &counters)
{
    writeOutlineNumber(counters, [&s](char16_t c) { s += QChar(c); });
    s += counters.size() == 1 ? QStringView(u"、\t") : QStringView(u"\t ");
}

} // namespace

void TaskSheet::StepCounters(QList<int> &counters, int lv)
{
    if (lv > counters.size() - 1) {
        while (counters.size() <= lv)
            counters << 0;
        counters[lv] = 1;
    } else {
        while (counters.size() > lv + 1)
            counters.removeLast();
        ++counters[lv];
    }
}

bool TaskSheet::IsOwnNumber(QStringView title, const QList<int> &counters)
{
    const QStringView t = title.trimmed();
    if (t.isEmpty() || counters.isEmpty())
        return false;
    // Compared as it is written, character by character: a load asks this of
    // every task.
    qsizetype at = 0;
    bool same = true;
    const auto put = [&](char16_t c) {
        same = same && at < t.size() && t[at] == QChar(c);
        ++at;
    };
    writeOutlineNumber(counters, put);
    if (counters.size() == 1)
        put(u'、');
    return same && at == t.size();
}

QString TaskSheet::OutlinePrefix(const QList<int> &counters, bool numbering)
{
    if (!numbering || counters.isEmpty())
        return QString();
    QString s;
    s.reserve(counters.size() * 3 + 2);
    appendOutlinePrefix(s, counters);
    return s;
}

QString TaskSheet::TitleCell(int lv, QStringView title, const QList<int> &counters, bool numbering) const
{
    // The number is written first and the cell made once at its length: a
    // load writes the title of every task.
    QVarLengthArray<char16_t, 64> number;
    if (numbering && !counters.isEmpty()) {
        writeOutlineNumber(counters, [&number](char16_t c) { number.append(c); });
        const QStringView after = counters.size() == 1 ? QStringView(u"、\t") : QStringView(u"\t ");
        number.append(reinterpret_cast<const char16_t *>(after.data()), after.size());
    }
    const qsizetype indent = std::max(0, tabSpaces * lv);
    QString cell(indent + number.size() + title.size(), Qt::Uninitialized);
    QChar *p = cell.data();
    std::fill_n(p, indent, QLatin1Char(' '));
    std::copy_n(reinterpret_cast<const QChar *>(number.constData()), number.size(), p + indent);
    std::copy_n(title.data(), title.size(), p + indent + number.size());
    return cell;
}

void TaskSheet::RenumberOutline(int first, int last, bool numbering)
{
    if (rows.isEmpty() || first >= rows.size())
        return;
    const int titleCol = FindColumn(QStringLiteral("Tit"));
    if (last < 0 || last >= rows.size())
        last = rows.size() - 1;
    first = std::max(first, 0);
    // Carry on from the rows above, counted by their levels as a load counts
    // them: the number the row above shows may be out of date (an older
    // program's insert, numbering that was off), and the rows here must read
    // as they will when the project is opened again.
    QList<int> counters{0};
    for (int r = 0; r < first; ++r)
        StepCounters(counters, level(r));
    for (int r = first; r <= last; ++r) {
        const int lv = level(r);
        const QString t = BareTitle(cell(r, titleCol));
        StepCounters(counters, lv);
        setCell(r, titleCol, TitleCell(lv, t, counters, numbering));
    }
}

void TaskSheet::ClearNumbersStoredAsTitles()
{
    const int titleCol = FindColumn(QStringLiteral("Tit"));
    QList<int> counters{0};
    for (int r = 0; r < rows.size(); ++r) {
        StepCounters(counters, level(r));
        if (IsOwnNumber(cell(r, titleCol), counters))
            setCell(r, titleCol, QString());
    }
}

void TaskSheet::RecalcTaskDates(int row, const QString &field)
{
    if (rows.isEmpty() || row < 0 || row >= rows.size())
        return;
    const QDate s = date(row, QStringLiteral("SDAT"));
    if (!s.isValid())
        return;
    if (field != QLatin1String("EDAT")) {
        bool ok = false;
        const int days = LeadingNumber(cell(row, QStringLiteral("DNum")), &ok);
        if (!ok)
            return;
        // A task lasts at least the day it starts.
        setDates(row, s, s.addDays(std::max(days, 1) - 1));
    } else {
        const QDate e = date(row, QStringLiteral("EDAT"));
        if (!e.isValid())
            return;
        // An end before the start is taken as the start itself.
        setDates(row, s, std::max(s, e));
    }
    WidenParentDates(row);
    ClampChildDates(row);
}

void TaskSheet::WidenParentDates(int row)
{
    int lv = level(row);
    if (lv == 0)
        return;
    const QDate s = date(row, QStringLiteral("SDAT"));
    const QDate e = date(row, QStringLiteral("EDAT"));
    if (!s.isValid() || !e.isValid())
        return;
    for (int r = row - 1; r >= 0; --r) {
        if (level(r) >= lv)
            continue;
        const QDate ps = date(r, QStringLiteral("SDAT")), pe = date(r, QStringLiteral("EDAT"));
        if (ps.isValid() && pe.isValid()) {
            const QDate start = std::min(ps, s);
            setDates(r, start, std::max({pe, e, start}));
        }
        lv = level(r);
        if (lv < 1)
            break;
    }
}

void TaskSheet::ClampChildDates(int row)
{
    const int lv = level(row);
    const QDate s = date(row, QStringLiteral("SDAT"));
    const QDate e = date(row, QStringLiteral("EDAT"));
    if (!s.isValid() || !e.isValid())
        return;
    // Each sub-task is kept inside its own task, which has already been kept
    // inside its own: both of its dates into that span, then its end no
    // earlier than its start, so it lasts at least a day.
    struct Task {
        int level;
        QDate start, end;
    };
    QList<Task> above{{lv, s, std::max(s, e)}};
    for (int r = row + 1; r < rows.size() && level(r) > lv; ++r) {
        const int rl = level(r);
        while (above.last().level >= rl)
            above.removeLast();
        const QDate cs = date(r, QStringLiteral("SDAT")), ce = date(r, QStringLiteral("EDAT"));
        if (!cs.isValid() || !ce.isValid())
            continue;
        const Task &in = above.last();
        const QDate start = std::clamp(cs, in.start, in.end);
        const QDate end = std::max(start, std::clamp(ce, in.start, in.end));
        setDates(r, start, end);
        above << Task{rl, start, end};
    }
}

void TaskSheet::CoverSubTasks()
{
    // From the last row up: when a row is reached, the rows below it that
    // are deeper (its sub-tasks, already widened to theirs) are behind, their
    // span kept per level, deeper levels last.
    struct Span {
        int level;
        QDate start, end;
    };
    QList<Span> below;
    for (int r = int(rows.size()) - 1; r >= 0; --r) {
        const int lv = level(r);
        QDate subStart, subEnd;
        while (!below.isEmpty() && below.last().level > lv) {
            const Span &b = below.last();
            subStart = subStart.isValid() ? std::min(subStart, b.start) : b.start;
            subEnd = subEnd.isValid() ? std::max(subEnd, b.end) : b.end;
            below.removeLast();
        }
        QDate s = date(r, QStringLiteral("SDAT")), e = date(r, QStringLiteral("EDAT"));
        if (s.isValid() && e.isValid() && subStart.isValid() && (subStart < s || subEnd > e)) {
            s = std::min(s, subStart);
            e = std::max(e, subEnd);
            setDates(r, s, e);
        } else if (!s.isValid() || !e.isValid()) {
            // A task without dates passes its sub-tasks' span on upwards.
            s = subStart;
            e = subEnd;
        }
        if (!s.isValid() || !e.isValid())
            continue;
        if (!below.isEmpty() && below.last().level == lv) {
            below.last().start = std::min(below.last().start, s);
            below.last().end = std::max(below.last().end, e);
        } else {
            below << Span{lv, s, e};
        }
    }
}

} // namespace projects
