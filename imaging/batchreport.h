#pragma once
// What the batch names its outputs and what it tells at the end.
#include <QList>
#include <QPair>
#include <QString>

namespace imaging {

// The output file of a source picture in the folder (ending in "/"): the
// source's name without a three-letter extension, then ".bmp" or ".jpg".
// Only "/" separates folders here: a "\" is part of a file's name.
QString BatchOutputPath(const QString &folder, const QString &source, bool bmp);

// The final message of a batch: how many pictures were written, then the
// files that were not, each with its reason (the first thirty, then how many
// more).
QString BatchSummary(int written, const QList<QPair<QString, QString>> &failures);

} // namespace imaging
