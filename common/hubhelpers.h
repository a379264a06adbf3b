#pragma once
// Small procedures that several programs of the suite share:
// window effects, text cutting, the event-pumping pause and two look-ups the
// shared library lacks.
#include <QColor>
#include <QString>
#include <QVariant>

class QPixmap;
class QWidget;
class QTableWidget;

namespace mosvel {

// Makes every pixel of exactly this colour (stored as &HBBGGRR) in the window's
// own picture (its background, not its controls) see-through. Call again
// after the window's look changed.
void SetWindowColorKey(QWidget *window, qint64 bgrKey);
// The same from the picture the window draws as its background over its
// whole area, when the caller has it: the window itself is not drawn.
void SetWindowColorKey(QWidget *window, qint64 bgrKey, const QImage &picture);
// Reads a picture file (a resource path too) by the format its name ends
// in; a name that does not tell it is read as Qt guesses. Null when it cannot
// be read. A file read before comes from the pixmap cache.
QPixmap LoadPicture(const QString &path);
// Starts reading these picture files on a thread of its own, in this order,
// while the program goes on; LoadPicture then takes each from there (waiting
// for it when it is not read yet). Call only after the application exists.
void ReadPicturesAhead(const QStringList &paths);
// Keeps the window above ordinary windows, without moving or resizing it.
void SetTopmost(QWidget *window);
// With the left button (1): starts the window system's own move of the window.
void DragWindow(QWidget *window, int button);

// Splits `text` at the first (fromStart) or last occurrence of `marker`.
// fromStart: returns the part before, `text` keeps the part after.
// Otherwise: returns the part after, `text` keeps the part before.
// Without the marker: returns "" and leaves `text` unchanged.
QString CutAt(QString &text, const QString &marker, bool fromStart);

// Replaces every span from `openMark` to the nearest `closeMark` after it,
// markers included, with `replacement`; `text` holds the result too. A
// replacement that would itself form a new span is not searched again, so
// the replacing always ends.
QString ReplaceBetween(QString &text, const QString &openMark, const QString &closeMark,
                       const QString &replacement);

// The first character of `ch`, `count` times ("" for a negative count).
QString RepeatChar(int count, const QString &ch);

// A site's address as a setting gives it, without the blanks around it and
// the slashes at its end, ready for a path to be appended.
QString SiteRoot(const QString &address);

// The path as the sound player takes it: this file system has no short
// names, so an existing file keeps its absolute path; "" otherwise.
QString ShortPathOf(const QString &path);

// Opens a document with the desktop's default program; reports nothing.
void OpenDocument(const QString &path);

// The exit flag Delay obeys (each program that links Delay points it at its own).
void SetDelayExitFlag(const bool *flag);
// Lets pending events run passes + 1 times; none for a negative count; gives
// up at once while the exit flag is set.
void Delay(int passes);

// Text colour of one cell / every cell of one row; the grid's current cell
// ends on the last cell coloured.
void ColorGridCell(QTableWidget *grid, int row, int col, const QColor &colour);
void ColorGridRow(QTableWidget *grid, int row, const QColor &colour);

// One field of the first row of `table` that meets `condition`, or "" when
// no row does (a Null field comes back as a null QVariant). The condition's
// values are bound parameters (`?` in the condition); table and field names
// must be those of the database, or the result is "".
QVariant LookupValueWhere(const QString &table, const QString &condition, const QString &field,
                          const QVariantList &params = {});

// True when the table has a field of exactly this name (case-sensitive).
bool FieldExists(const QString &table, const QString &field);

} // namespace mosvel
