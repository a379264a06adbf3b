/*
 * Builds each output file's path from its source's name, and the message ending a batch.
 */
#include "imaging/batchreport.h"

#include <QFileInfo>

namespace imaging {

QString BatchOutputPath(const QString &folder, const QString &source, bool bmp)
{
    QString name = QFileInfo(source).fileName();
    // Only a dot fourth from the end counts: "a.jpg" gives "a.jpg" again, "a.jpeg" keeps its whole
    // name and gives "a.jpeg.jpg".
    if (name.size() > 4 && name.at(name.size() - 4) == QLatin1Char('.'))
        name.chop(4);
    return folder + name + (bmp ? QStringLiteral(".bmp") : QStringLiteral(".jpg"));
}

QString BatchSummary(int written, const QList<QPair<QString, QString>> &failures)
{
    QString done = QStringLiteral("图片处理完成(成功处理图片%1张)!").arg(written);
    if (failures.isEmpty())
        return done;
    const int shown = 30;
    done += QStringLiteral("\n\n以下%1个文件未处理：").arg(failures.size());
    for (int i = 0; i < failures.size() && i < shown; ++i)
        done += QStringLiteral("\n%1：%2").arg(failures.at(i).first, failures.at(i).second);
    // With 35 failures, 30 are listed and the last line tells of 5 more.
    if (failures.size() > shown)
        done += QStringLiteral("\n……(另有%1个)").arg(failures.size() - shown);
    return done;
}

} // namespace imaging
