#pragma once
// The four record cards of the main window: coming timers, latest contacts,
// today's open work and latest notes. They only read the tools' tables.
#include "common/grid.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace mosvel {

enum CardIndex { RemindersCard = 1, ContactsCard = 2, WorkCard = 3, NotesCard = 4 };

struct CardSpec {
    int card = 0;
    QString table;          // the grid's Tag
    QStringList names;      // row 0: field names
    QStringList titles;     // row 1: titles
    bool dateOnly = false;
    QString widthsKey;      // "列宽：MF.MSF(n)"
    int fitFromRow = 0;     // AutoFormatGrid's first row when no widths are stored
    int fixedColumn = 0;    // then this column gets ...
    int fixedWidth = 0;     // ... this width (twips)
};

// The layout of card 1..4 (an empty spec for any other number).
CardSpec CardSpecOf(int card);
// The card's filter at the moment `now` and its order.
GridFilter CardFilter(int card, const QDateTime &now);
QString CardOrder(int card);
// The data rows that fit below the title row: whole (grid height ÷ title
// row height) − 1; −1 (no cap) when the title row has no height.
int CardRowCap(int gridHeightTwips, int titleRowHeightTwips);

// The record ID of the grid's current data row ("" when none), and the
// row holding that ID made current again (nothing when it is gone).
QString PickedRecordId(const RecordGrid *grid);
void PickRecordId(RecordGrid *grid, const QString &id);

// Fills one card grid (shape, Tag, query, stored or fitted widths), keeping
// the current record current.
void FillCard(RecordGrid *grid, int card, QWidget *form = nullptr);
inline void FillRemindersCard(RecordGrid *grid) { FillCard(grid, RemindersCard); }
inline void FillContactsCard(RecordGrid *grid) { FillCard(grid, ContactsCard); }
inline void FillTodayWork(RecordGrid *grid) { FillCard(grid, WorkCard); }
inline void FillNotesCard(RecordGrid *grid) { FillCard(grid, NotesCard); }

} // namespace mosvel
