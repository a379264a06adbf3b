// What the desktop is asked to open: files stay files, addresses stay addresses.
#include "common/helpers.h"
#include "testing/testsupport.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

// Stands in for the desktop's handlers.
class Opened : public QObject {
    Q_OBJECT
public:
    // Each URL handed to one of the registered schemes, in arrival order; targets clears it before
    // each row.
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

class TstOpenUrl : public QObject {
    Q_OBJECT
private:
    Opened m_opened;
    QTemporaryDir m_dir;
private slots:
    void initTestCase()
    {
        // With these schemes routed to m_opened, a URL the desktop is asked to open lands in urls
        // instead of starting a program.
        for (const char *scheme : {"file", "http", "https", "tencent", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_opened, "open");
        // The file is only created and left empty; the two rows that open it need it to exist.
        QFile f(m_dir.filePath("Help.doc"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // With the current folder set to m_dir, the bare name "Help.doc" resolves to the file made
        // above, while "Manual.doc" resolves to nothing.
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }
    void cleanupTestCase()
    {
        // Handlers are removed so that nothing points at m_opened once the test object goes.
        for (const char *scheme : {"file", "http", "https", "tencent", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    void targets_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("opened");    // "" when nothing may open
        QTest::addColumn<QString>("message");
        // Whether the target names the file relatively or absolutely, what opens is the file URL
        // of its absolute path.
        const QString help = QUrl::fromLocalFile(m_dir.filePath("Help.doc")).toString();
        QTest::newRow("relative file") << "Help.doc" << help << "";
        QTest::newRow("absolute file") << m_dir.filePath("Help.doc") << help << "";
        // A missing file opens nothing; one message names it exactly as the target gave it.
        QTest::newRow("missing relative file") << "Manual.doc" << "" << "找不到文件“Manual.doc”！";
        QTest::newRow("missing absolute file") << "/no/such/Help.doc" << ""
                                               << "找不到文件“/no/such/Help.doc”！";
        QTest::newRow("web address") << "https://mosvel.cn/help" << "https://mosvel.cn/help" << "";
        // A bare www name gains an http scheme before it is opened.
        QTest::newRow("www without scheme") << "www.mosvel.cn" << "http://www.mosvel.cn" << "";
        QTest::newRow("chat link") << "tencent://message/?uin=123&Site=&Menu=yes"
                                   << "tencent://message/?uin=123&Site=&Menu=yes" << "";
        // An empty target opens nothing and shows no message.
        QTest::newRow("empty") << "" << "" << "";
    }
    void targets()
    {
        QFETCH(QString, target);
        QFETCH(QString, opened);
        QFETCH(QString, message);
        m_opened.urls.clear();
        testing::MessageRecorder messages;
        mosvel::OpenUrl(target);
        // Each call opens at most one URL: exactly one when the row names it, none when the row
        // expects nothing.
        QCOMPARE(m_opened.urls.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(m_opened.urls.first().toString(), opened);
        QCOMPARE(messages.texts, message.isEmpty() ? QStringList() : QStringList{message});
    }

    // A desktop with nothing that opens links or files (no handler, no
    // launcher on the search path): the user is told what could not be
    // opened, instead of a line on the terminal alone.
    void nothingOpensIt_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::newRow("file") << "Help.doc"
                              << "无法打开文件“Help.doc”：本机没有可以打开它的程序。";
        QTest::newRow("web address") << "https://mosvel.cn/help"
                                     << "无法打开链接“https://mosvel.cn/help”：本机没有可以打开它的程序。";
        QTest::newRow("chat link") << "tencent://message/?uin=123&Site=&Menu=yes"
                                   << "无法打开链接“tencent://message/?uin=123&Site=&Menu=yes”：本机没有可以打开它的程序。";
    }
    void nothingOpensIt()
    {
        QFETCH(QString, target);
        QFETCH(QString, message);
        // Without handlers, and with PATH pointing at an empty folder, no launcher can be found.
        for (const char *scheme : {"file", "http", "https", "tencent", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        QTemporaryDir emptyPath;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(emptyPath.path()));
        testing::MessageRecorder messages;
        mosvel::OpenUrl(target);
        // PATH and the handlers are restored before the comparison, because a failing QCOMPARE
        // returns at once and would leave later rows without them.
        qputenv("PATH", path);
        for (const char *scheme : {"file", "http", "https", "tencent", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_opened, "open");
        // Exactly one message, naming the file or link that could not be opened.
        QCOMPARE(messages.texts, QStringList{message});
    }
};

// QTEST_MAIN creates the application object that the desktop services run under; the number test
// does without one.
QTEST_MAIN(TstOpenUrl)
#include "tst_openurl.moc"
