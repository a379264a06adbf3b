// bench_bounded --read page, run as a developer runs it: from its own folder
// (build/bench) with no program folder named in the environment. Each file
// is read through the web module the programs load, and a page the programs
// refuse gets the very words they show.
#include "platform/webfetch.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TstReadPage : public QObject {
    Q_OBJECT
private slots:
    void pagesReadAsTheLookUpsRead_data();
    void pagesReadAsTheLookUpsRead();
};

void TstReadPage::pagesReadAsTheLookUpsRead_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("seen");
    const QByteArray small = "<html><body><p>北京 上海</p></body></html>";
    // 5.2 MB of text within one page: past the 4 MB that any fetch takes.
    const QByteArray large = "<html><body><p>" + QByteArray(5200 * 1024, 'x') + "</p></body></html>";
    QTest::newRow("small page") << small << QStringLiteral("read, ");
    QTest::newRow("page of 5.2 MB") << large << platform::kPageTooLarge;
    QTest::newRow("empty reply") << QByteArray() << platform::kPageNotOpened;
}

void TstReadPage::pagesReadAsTheLookUpsRead()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, seen);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("page.html"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(page), qint64(page.size()));
    f.close();

    const QString bench = QStringLiteral(BENCH_BOUNDED);
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("MOSVEL_PROGRAM_DIR"));
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(QFileInfo(bench).absolutePath());
    run.start(bench, {QStringLiteral("--read"), QStringLiteral("page"), file});
    QVERIFY(run.waitForFinished(120000));
    QCOMPARE(run.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(run.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2); // the heading and the file's line
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("page.html")), qPrintable(lines.at(1)));
    QVERIFY2(lines.at(1).contains(seen), qPrintable(lines.at(1)));
}

QTEST_GUILESS_MAIN(TstReadPage)
#include "tst_readpage.moc"
