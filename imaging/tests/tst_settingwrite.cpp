// Imaging's 设置 → 透明色过渡区 answered in its own input box while the
// settings folder is read-only (the test runs as an ordinary user, so the
// folder's mode binds): the user is told once, in a message box naming the
// settings file and why, the value holds for this run, and the file keeps
// the old value for the next start.
#include "imaging/mainwindow.h"

#include "common/helpers.h"
#include "common/startup.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "testing/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

namespace {

QString storedTolerance()
{
    return mosvel::GetRegString(QStringLiteral("MosvelPicBatch"), QStringLiteral("Transparent"),
                                QStringLiteral("PicDColor"), QStringLiteral("<absent>"));
}

// Picks 设置 → 透明色过渡区 and answers its input box with the text and 确定;
// "<answered>" when it did. With no text given the box is answered with what
// it showed, which is returned.
QString answerTolerance(imaging::MainWindow &window, const QString &text = QString())
{
    QAction *item = nullptr;
    for (QAction *a : window.findChildren<QAction *>())
        if (a->text() == QStringLiteral("透明色过渡区"))
            item = a;
    if (!item)
        return QStringLiteral("<no menu item>");
    QString answered = QStringLiteral("<no input box>");
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QInputDialog *>(w);
            if (box && box->isVisible()) {
                answered = text.isEmpty() ? box->textValue() : QStringLiteral("<answered>");
                if (!text.isEmpty())
                    box->setTextValue(text);
                box->accept();
            }
        }
    });
    look.start(20);
    item->trigger();
    return answered;
}

} // namespace

class TstImagingSettingWrite : public QObject {
    Q_OBJECT
private slots:
    void unsavedToleranceIsToldOnce();
};

void TstImagingSettingWrite::unsavedToleranceIsToldOnce()
{
    testing::TempHome home;
    QVERIFY(home.makeSharedDatabase());
    QVERIFY(mosvel::SaveRegString(QStringLiteral("MosvelPicBatch"), QStringLiteral("Transparent"),
                                  QStringLiteral("PicDColor"), QStringLiteral("60")));
    const QByteArray folder = QFile::encodeName(platform::settingsFolder());
    QVERIFY(::chmod(folder.constData(), 0500) == 0);
    const auto restore = qScopeGuard([&] { ::chmod(folder.constData(), 0700); });
    testing::MessageRecorder messages;
    mosvel::InstallSettingsNotices();
    imaging::MainWindow window;
    window.Form_Load();
    window.show();

    QCOMPARE(answerTolerance(window, QStringLiteral("88")), QStringLiteral("<answered>"));
    testing::EventLoopRunsFor(1000);
    const QString file = QDir::toNativeSeparators(platform::RegistryStore::fileOf(QStringLiteral("MosvelPicBatch")));
    const QStringList told = {QStringLiteral("不能保存设置，没有修改权限：%1\n修改的设置只在本次运行中有效。").arg(file)};
    QCOMPARE(messages.texts, told);
    QCOMPARE(window.markColorTolerance(), 88);

    // Opened again, the box shows the value that holds for the run, and 确定
    // keeps it.
    QCOMPARE(answerTolerance(window), QStringLiteral("88"));
    QCOMPARE(window.markColorTolerance(), 88);

    // Once per program: the next change that cannot be saved says nothing more.
    QCOMPARE(answerTolerance(window, QStringLiteral("90")), QStringLiteral("<answered>"));
    testing::EventLoopRunsFor(500);
    QCOMPARE(messages.texts, told);
    QCOMPARE(window.markColorTolerance(), 90);
    QCOMPARE(answerTolerance(window), QStringLiteral("90"));
    QCOMPARE(window.markColorTolerance(), 90);
    QCOMPARE(storedTolerance(), QStringLiteral("60"));
}

QTEST_MAIN(TstImagingSettingWrite)
#include "tst_settingwrite.moc"
