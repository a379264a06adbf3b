#pragma once
// Damage made to copies of old (.xls) workbooks, for the readers' tests.
#include <QByteArray>
#include <QString>
#include <QtEndian>

namespace testing {

// A copy of an .xls file whose allocation table sends the chain that
// begins at sector `start` back to itself: a loop.
inline QByteArray withSelfLoop(QByteArray file, quint32 start)
{
    const int sector = 1 << qFromLittleEndian<quint16>(file.constData() + 0x1E);
    const quint32 fat0 = qFromLittleEndian<quint32>(file.constData() + 0x4C);
    const qsizetype at = (qsizetype(fat0) + 1) * sector + 4 * qsizetype(start);
    qToLittleEndian<quint32>(start, file.data() + at);
    return file;
}

// The first sector of the named stream of an .xls file (a stream in the
// file's regular sectors, not its mini stream); 0xFFFFFFFF when none.
inline quint32 streamStart(const QByteArray &file, const QString &name)
{
    const int sector = 1 << qFromLittleEndian<quint16>(file.constData() + 0x1E);
    const quint32 dir = qFromLittleEndian<quint32>(file.constData() + 0x30);
    const qsizetype at = (qsizetype(dir) + 1) * sector;
    for (qsizetype e = at; e + 128 <= at + sector; e += 128) {
        const int bytes = qFromLittleEndian<quint16>(file.constData() + e + 64);
        const QString entry = QString::fromUtf16(reinterpret_cast<const char16_t *>(file.constData() + e),
                                                 qMax(0, bytes / 2 - 1));
        if (entry == name)
            return qFromLittleEndian<quint32>(file.constData() + e + 116);
    }
    return 0xFFFFFFFFu;
}

} // namespace testing
