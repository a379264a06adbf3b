// A small program the tests start as a real second process: it sleeps, or
// writes and reads registry texts and settings rows, as its arguments say.
#include "common/database.h"
#include "common/helpers.h"
#include "common/settings.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const QString cmd = a.value(1);
    if (cmd == "sleep") {
        QThread::msleep(a.value(2).toULong());
        return 0;
    }
    if (cmd == "regset")
        return mosvel::SaveRegString(a.value(2), a.value(3), a.value(4), a.value(5)) ? 0 : 1;
    if (cmd == "regget") {
        std::printf("%s", mosvel::GetRegString(a.value(2), a.value(3), a.value(4), a.value(5)).toUtf8().constData());
        return 0;
    }
    if (cmd == "settings") { // settings <prefix> <count>
        const int n = a.value(3).toInt();
        for (int i = 0; i < n; ++i)
            if (!mosvel::SaveSettingValue(a.value(2) + QString::number(i), QString::number(i)))
                return 1;
        return 0;
    }
    return 2;
}
