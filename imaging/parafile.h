#pragma once
// Para.txt: the imaging window's 153 values, each followed by "**", in the
// 8-bit Chinese code page. A value holding '*' (the watermark text may) is
// written escaped so it cannot shift the values after it.
#include <QString>
#include <QStringList>

namespace imaging {

inline constexpr int kParaValueCount = 153;

QString EncodeParaValues(const QStringList &values);
// False when the text holds fewer than 153 values (nothing is taken then).
bool DecodeParaValues(const QString &text, QStringList *values);

bool ReadParaFile(const QString &path, QString *text);
// Replaces the file atomically.
bool WriteParaFile(const QString &path, const QString &text);

} // namespace imaging
