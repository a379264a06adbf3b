#pragma once
#include <QColor>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <utility>

namespace mosvel {

// Twips, the unit stored window and column geometry is kept in.
inline constexpr int kTwipsPerPixel = 15;
inline int TwipsToPixels(double twips) { return int(twips / kTwipsPerPixel + (twips >= 0 ? 0.5 : -0.5)); }
inline int PixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

// Rounds halves to the even neighbour, as the stored numbers always were.
double roundHalfEven(double v);
// 0 with *ok false for a value beyond the 64-bit range or not a number.
qint64 roundHalfEvenToInt(double v, bool *ok = nullptr);

// Colour numbers are stored as &HBBGGRR.
QColor ColorFromBgr(qint64 bgr);
qint64 BgrFromColor(const QColor &c);

// Lets the desktop open an address or a file with its default program; a
// file that does not exist gets "找不到文件“…”！" instead, and a target the
// desktop cannot open (nothing there opens it) CannotOpenMessage.
void OpenUrl(const QString &target);
// "无法打开文件“…”：…" or "无法打开链接“…”：…", naming the target as given.
QString CannotOpenMessage(const QString &target);

// The path as the sound player takes it: this file system has no short
// names, so an existing file keeps its absolute path; "" otherwise.
QString ShortPathOf(const QString &path);

// Opens a document with the desktop's default program, as OpenUrl does.
void OpenDocument(const QString &path);

// "YYYY-MM-DD HH:MM:SS".
QString DateTimeText(const QDateTime &d);
// The absent date 1900-01-01 00:00.
QDateTime EmptyDate();
bool IsEmptyDate(const QDateTime &d);

// Display form of a field value: doubles to two decimals (halves to even),
// dates as "yyyy.MM.dd" or "yyyy.MM.dd HH:mm" (the absent date empty),
// Booleans as a check mark, anything else as its text.
QVariant FieldDisplayText(const QVariant &value, bool dateOnly);
// A date as lists show it: "yyyy.MM.dd".
QString ListDateText(const QDate &date);
// FieldDisplayText of the date-time of this date and time, from its parts.
QString DateTimeDisplayText(const QDate &date, const QTime &time, bool dateOnly);
QString CheckMarkText(const QVariant &value);
// A duration as H:M:S without leading zero fields ("0:5", "1:2:5", "25:0:0").
QString SecondsText(qint64 seconds);

// Exchanges a and b so that afterwards a >= b.
template <typename T>
void OrderPair(T &a, T &b)
{
    if (a < b)
        std::swap(a, b);
}

// The per-user store of small texts under app\section\key.
bool SaveRegString(const QString &app, const QString &section, const QString &key, const QString &value);
QString GetRegString(const QString &app, const QString &section, const QString &key, const QString &defaultValue);

// The suite's programs are named "MosvelTimer.exe" and the like in settings
// and messages; on this system the file has no extension.
QString ProgramFileName(const QString &exeName);
QString ProgramPath(const QString &exeName);
// True when a process of this session (the current user's, on the same display
// and login) runs an executable of exactly this name ("MosvelAssistant.exe"
// finds the file MosvelAssistant).
bool IsProcessRunning(const QString &exeName);

} // namespace mosvel
