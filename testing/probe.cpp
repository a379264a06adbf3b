// A small program the tests start as a real second process: it sleeps,
// writes and reads registry texts and settings rows, or shows a window kept
// above others, as its arguments say.
#include "common/database.h"
#include "common/helpers.h"
#include "common/settings.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

#include <cstdio>

namespace {

// above-window <x> <y> <width> <height>: another program's window that stays
// above normal windows, titled "probe-above", until the probe is ended.
int showAboveWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    QWidget w(nullptr, Qt::WindowStaysOnTopHint);
    w.setWindowTitle(QStringLiteral("probe-above"));
    w.setGeometry(a.value(2).toInt(), a.value(3).toInt(), a.value(4).toInt(), a.value(5).toInt());
    w.show();
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "above-window") == 0)
        return showAboveWindow(argc, argv);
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
