// A plain Qt window with a label, doing nothing: what bench_hub sets beside
// the hub so the two are measured on the same machine at the same moment.
#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("一个普通的窗口 12℃"));
    window.setWindowTitle(QStringLiteral("bench_hub_plainwindow"));
    window.setMinimumSize(240, 120);
    window.move(40, 600);
    window.show();
    return app.exec();
}
