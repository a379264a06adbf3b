// A plain Qt program with a tray icon and its menu, doing nothing else: what
// bench_hub times beside the hub's start to its tray icon. The icon is the
// hub's own picture, given as the one argument, loaded as the hub loads it.
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QMenu menu;
    menu.addAction(QStringLiteral("退出"), &app, &QCoreApplication::quit);
    QSystemTrayIcon icon(QIcon(QPixmap(app.arguments().value(1))));
    icon.setToolTip(QStringLiteral("bench_hub_plaintray"));
    icon.setContextMenu(&menu);
    icon.show();
    return app.exec();
}
