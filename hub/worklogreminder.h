#pragma once
// Reminds the user on working days, at most once a day, to keep the work log
// when no record has been saved for two or more calendar days.
#include <QDate>
#include <QString>

namespace mosvel {

// The day in a registry text: "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd" or the
// reminder's own "MM-dd-yyyy". Invalid when the text is none of them.
QDate WorklogRegistryDate(const QString &text);

// Called by the main window's 50 ms timer once per cycle of its tick counter
// (about every 20 minutes).
void RemindWorkLog();

} // namespace mosvel
