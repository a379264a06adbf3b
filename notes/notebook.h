#pragma once
#include <QString>

// Table work of the sticky notes, apart from the window.
namespace notes {

inline const QString kNotesTable = QStringLiteral("便笺");

struct NoteSave {
    bool ok = false;
    qint64 id = 0; // the note's ID after the save
};
// Writes title, content and MTime (now) into the note with this ID, or into a
// new note when the ID is 0 or names none; one transaction.
NoteSave SaveNote(qint64 noteId, const QString &title, const QString &content);

struct StoredNote {
    bool found = false;
    QString title;
    QString content;
};
StoredNote LoadNote(qint64 noteId);

// The note a command-line argument names: its leading number to the nearest
// whole (halves to even); 0 when it does not start with one.
qint64 NoteIdFromArgument(const QString &text);

inline const QString kChangedQuestion = QStringLiteral("便笺内容已经改变，是否保存？");
inline const QString kSaveFailedMessage = QStringLiteral("便笺保存失败，修改尚未保存，请重试！");

} // namespace notes
