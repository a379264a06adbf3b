#pragma once
// The rename rules: the rules text turns the path of one listed file into
// its new path. No widgets here; the window holds the text and the list.
#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace mosvel::rename {

// One line of the rules text per rule; lines end in CR LF.
inline const QString kRuleLineEnd = QStringLiteral("\r\n");
inline const QString kDateRuleWord = QStringLiteral("日期");
inline const QString kInsertRuleWord = QStringLiteral("插入");

// Date kinds of a date rule's option.
enum DateKind { LastModified = 0, LastAccessed = 1, Created = 2 };

// How many files each calendar day has met in one recompute, in the order
// the days were first met. Shared by every file and every date rule of a
// recompute.
class DateCounters {
public:
    void clear() { m_entries.clear(); }
    // Counts one more file of the day and returns its number (at most 32767).
    int count(const QDate &day);
    int size() const { return m_entries.size(); }
private:
    struct Entry {
        QDate day;
        int count = 0;
    };
    QList<Entry> m_entries;
};

// A date written with a date pattern: "yyyy" year, "yy" two-digit year,
// "mm"/"m" month, "dd"/"d" day (letters in any case); "mmm"/"mmmm" and
// "ddd"/"dddd" month and weekday names; other characters as they stand. An
// empty pattern writes the date in the suite's default form.
QString FormatDatePattern(const QDate &date, const QString &pattern);

// Path parts: folder up to the last "/", base name and extension of the
// file name at its last "." after the first character. hasDot tells whether
// the file name held such a dot; hiddenDot whether it began with "." (a
// hidden file keeps that dot in front of whatever the rules make its base).
struct PathParts {
    QString folder;
    QString base;
    QString extension;
    bool hasDot = false;
    bool hiddenDot = false;
};
PathParts SplitPath(const QString &path);

// Applies every rule of the text, in order, to one path and returns the new
// full path. Reads the file's dates and counts in `counters`; changes no file.
QString TranOneName(const QString &path, const QString &rules, DateCounters &counters);

// The rule lines the window's buttons append.
QString DateRuleLine(const QString &pattern, const QString &kindDigit, bool numbered);
QString InsertRuleLine(const QString &text, const QString &position);

} // namespace mosvel::rename
