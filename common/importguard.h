#pragma once
#include <QString>

class QWidget;

namespace mosvel {

class InputMap;

// "导入记录" of a list window: the import source and sheet are chosen and the
// mapping window opens for the table, with the list window disabled until the
// mapping window has gone, so a second import cannot start inside the first.
// Returns the mapping window (nullptr when none opened; the list window is
// then enabled again at once).
InputMap *ImportIntoTable(QWidget *listWindow, const QString &table);

} // namespace mosvel
