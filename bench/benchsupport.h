#pragma once
// What the list benchmarks measure against.
#include "common/database.h"

#include <QString>
#include <QVariantList>

namespace bench {

// The process's peak resident memory so far, in KiB.
long peakKb();

// Steps the query through the engine's C API on the binding's connection,
// reading every column's text, and returns the milliseconds it took: the
// floor for anything that shows the same rows. Best of three, so the file's
// pages are in the cache as they are for what is compared with it. rows and
// bytes get what was read.
double bareReadMs(const mosvel::DbBinding &binding, const QString &sql, const QVariantList &params, qint64 *rows,
                  qint64 *bytes);

// Writes the rows through the engine's C API on the binding's connection, as
// a program that knows its table writes them: one transaction (BEGIN
// IMMEDIATE), clearSql run once, insertSql prepared once and each row's
// values bound and stepped, then COMMIT. The values are turned into the
// engine's forms (UTF-8 texts, whole numbers, doubles) before the clock
// starts. Milliseconds, or -1 on failure.
double bareWriteMs(const mosvel::DbBinding &binding, const QString &clearSql, const QString &insertSql,
                   const QList<QVariantList> &rows);

} // namespace bench
