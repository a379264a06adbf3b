#pragma once
// The look-up program's database D_S.MDB: settings rows, the parcel
// carriers and the result cache of the train and vehicle look-ups.
#include "common/database.h"

#include <QString>

namespace mosvel::lookup {

// D_S.MDB in the data folder, keyed like the shared file.
DbBinding LookupDb();
// Creates D_S.MDB from the shipped seed when it is missing and binds the
// query procedures of this process to it. False (with a reason) when the
// file cannot be made.
bool OpenLookupDatabase(QString *error = nullptr);

// Kinds of cached results.
inline const QString kClsStation = QStringLiteral("单个车站");
inline const QString kClsTrain = QStringLiteral("列车车次");
inline const QString kClsDetails = QStringLiteral("列车详情");
inline const QString kClsViolations = QStringLiteral("违章信息");
inline const QString kClsPlates = QStringLiteral("车牌信息");

// The kept text of a look-up, "" when there is none.
QString LoadCachedResult(const QString &cls, const QString &key);
// Keeps the text: replaces the row of that kind and key, or adds one.
bool SaveCachedResult(const QString &cls, const QString &key, const QString &res);

} // namespace mosvel::lookup
