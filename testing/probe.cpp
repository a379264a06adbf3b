// A small program the tests start as a real second process: it sleeps,
// writes and reads registry texts and settings rows, shows a window (kept
// above others, or not), or asks a question while one of its windows is
// kept on top, as its arguments say.
#include "common/database.h"
#include "common/helpers.h"
#include "common/messages.h"
#include "common/settings.h"

#include <QApplication>
#include <QThread>
#include <QTimer>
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

// plain-window <x> <y> <width> <height>: another program's ordinary window,
// titled "probe-plain", until the probe is ended.
int showPlainWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    QWidget w;
    w.setWindowTitle(QStringLiteral("probe-plain"));
    w.setGeometry(a.value(2).toInt(), a.value(3).toInt(), a.value(4).toInt(), a.value(5).toInt());
    w.show();
    return app.exec();
}

// question-beside-top <ms>: a window kept on top ("probe-top") and an
// ordinary one ("probe-main") show; the ordinary one asks a 是/否 question
// ("probe-question"), and the window kept on top goes <ms> after it was
// asked. Ends when the question is answered.
int askBesideTopWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int hideAfter = app.arguments().value(2).toInt();
    QWidget top(nullptr, Qt::WindowStaysOnTopHint);
    top.setWindowTitle(QStringLiteral("probe-top"));
    top.setGeometry(700, 100, 300, 200);
    top.show();
    QWidget main;
    main.setWindowTitle(QStringLiteral("probe-main"));
    main.setGeometry(100, 100, 500, 400);
    main.show();
    main.activateWindow();
    QTimer::singleShot(1000, &main, [&] {
        QTimer::singleShot(hideAfter, &top, &QWidget::hide);
        mosvel::MsgBox(QStringLiteral("probe-question"), mosvel::MsgButtons::YesNo, mosvel::MsgIcon::Question,
                       QStringLiteral("probe-question"));
        app.quit();
    });
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "above-window") == 0)
        return showAboveWindow(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "plain-window") == 0)
        return showPlainWindow(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "question-beside-top") == 0)
        return askBesideTopWindow(argc, argv);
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
