#pragma once
// The batch's question before it replaces a file ("选择操作"): overwrite or
// skip, and whether the answer holds for the rest of the run.
#include <QString>

class QWidget;

namespace imaging {

// 0 skip, 1 overwrite, 10 skip all, 11 overwrite all. Closing the window
// by its close box answers 0, and so does Enter (跳过 is the default).
int AskOverwrite(const QString &message, QWidget *parent = nullptr);

} // namespace imaging
