// The real MosvelContacts under X: the start guard and the contact named on
// the command line.
#include "contacts/editaddr.h"

#include "button/zbutton.h"
#include "common/database.h"
#include "common/helpers.h"
#include "testing/testsupport.h"

#include <QLayout>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

class TestContactsE2E : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void endsWithoutHub_data();
    void endsWithoutHub();
    void secondCopyEnds();
    void idOpensEditor_data();
    void idOpensEditor();

private:
    void startHub();
    std::unique_ptr<testing::TempHome> m_home;
    QTemporaryDir m_hubDir;
    QProcess m_hub;
    QList<QProcess *> m_programs;
};

namespace {
const QString kList = QStringLiteral("^Mosvel通讯录编辑$");
const QString kEditor = QStringLiteral("^编辑通讯录$");

QString xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The visible window of the process with this title, or "" after the timeout.
QString visibleWindow(const QProcess *owner, const QString &titlePattern, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    do {
        // Only the windows of the program under test count.
        const QString ids = xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(owner->processId()),
                                     "--name", titlePattern});
        if (!ids.isEmpty())
            return ids.split('\n').first();
        QTest::qWait(100);
    } while (t.elapsed() < timeoutMs);
    return QString();
}

QSize windowSize(const QString &id)
{
    const QString text = xdotool({"getwindowgeometry", id});
    const auto m = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(text);
    return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
}

const QStringList kPrivateView = {"--user", "--map-root-user", "--pid", "--fork", "--mount-proc"};

bool privateProcessViewWorks()
{
    QProcess p;
    p.start(QStringLiteral("unshare"), QStringList(kPrivateView) << QStringLiteral("true"));
    return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void clickAt(const QString &window, const QPoint &p)
{
    xdotool({"mousemove", "--window", window, QString::number(p.x()), QString::number(p.y()), "click", "1"});
}
} // namespace

void TestContactsE2E::init()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display");
    m_home = std::make_unique<testing::TempHome>();
    QVERIFY(m_home->makeSharedDatabase());
}

void TestContactsE2E::cleanup()
{
    for (QProcess *p : m_programs) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
        delete p;
    }
    m_programs.clear();
    if (m_hub.state() != QProcess::NotRunning) {
        m_hub.kill();
        m_hub.waitForFinished(5000);
    }
    m_home.reset();
}

void TestContactsE2E::startHub()
{
    // A stand-in process under the hub's name is all the guard looks for.
    const QString path = m_hubDir.filePath(QStringLiteral("MosvelAssistant"));
    QFile::remove(path);
    QVERIFY(QFile::copy(QStringLiteral(PROBE_PATH), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_hub.start(path, {QStringLiteral("sleep"), QStringLiteral("600000")});
    QVERIFY(m_hub.waitForStarted());
    QTRY_VERIFY(mosvel::IsProcessRunning(QStringLiteral("MosvelAssistant.exe")));
}

static QProcess *startContacts(QList<QProcess *> &owned, const QStringList &args)
{
    auto *p = new QProcess;
    owned << p;
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(mosvel::ProgramPath(QStringLiteral("MosvelContacts.exe")), args);
    p->waitForStarted();
    return p;
}

void TestContactsE2E::endsWithoutHub_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("plain") << QStringList{};
    QTest::newRow("with an ID") << QStringList{"1"};
}

void TestContactsE2E::endsWithoutHub()
{
    QFETCH(QStringList, args);
    QProcess *p = nullptr;
    if (privateProcessViewWorks()) {
        // Its own process view, so hubs that other sessions of this user run stay out of sight.
        p = new QProcess;
        m_programs << p;
        p->start(QStringLiteral("unshare"), QStringList(kPrivateView)
                                                << mosvel::ProgramPath(QStringLiteral("MosvelContacts.exe")) << args);
    } else {
        if (mosvel::IsProcessRunning(QStringLiteral("MosvelAssistant.exe")))
            QSKIP("a hub of this user is running and no private process view is available");
        p = startContacts(m_programs, args);
    }
    QVERIFY(p->waitForFinished(5000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
}

void TestContactsE2E::secondCopyEnds()
{
    startHub();
    QProcess *first = startContacts(m_programs, {});
    QVERIFY(!visibleWindow(first, kList, 10000).isEmpty());
    QProcess *second = startContacts(m_programs, {});
    QVERIFY(second->waitForFinished(5000));
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
}

void TestContactsE2E::idOpensEditor_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("existing contact") << true;
    QTest::newRow("unknown ID") << false;
}

void TestContactsE2E::idOpensEditor()
{
    QFETCH(bool, existing);
    mosvel::RunSql(QStringLiteral("INSERT INTO 通讯录(Name, WORD, DAT) VALUES('甲', 'J', '2026-01-01 08:00:00')"));
    const qint64 id = mosvel::RunSql(QStringLiteral(
        "INSERT INTO 通讯录(Name, WORD, DAT) VALUES('赵六', 'Z', '2026-02-01 08:00:00')")).lastInsertId;
    startHub();
    QProcess *p = startContacts(m_programs, {existing ? QString::number(id) : QStringLiteral("999")});

    const QString editor = visibleWindow(p, kEditor, 10000);
    QVERIFY(!editor.isEmpty());
    QVERIFY(visibleWindow(p, kList, 300).isEmpty()); // the list waits for the editor

    // Where the name box and the OK button lie in a window of that size.
    contacts::EditAddr layout(nullptr);
    layout.resize(windowSize(editor));
    layout.layout()->activate();
    // Give the window the keyboard and let it settle between the steps, as
    // a user's pace would.
    xdotool({"windowfocus", "--sync", editor});
    QTest::qWait(300);
    clickAt(editor, layout.box(0)->geometry().center());
    QTest::qWait(300);
    xdotool({"key", "--delay", "50", "End"});
    xdotool({"type", "--delay", "50", "X"});
    QTest::qWait(300);
    clickAt(editor, layout.button(0)->geometry().center());

    if (existing) {
        QTRY_COMPARE_WITH_TIMEOUT(
            mosvel::RunSql(QStringLiteral("SELECT Name FROM 通讯录 WHERE ID=?"), {id}).value(0, 0).toString(),
            QStringLiteral("赵六X"), 10000);
        QCOMPARE(mosvel::RunSql(QStringLiteral("SELECT count(*) FROM 通讯录")).value(0, 0).toInt(), 2);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(mosvel::RunSql(QStringLiteral("SELECT count(*) FROM 通讯录")).value(0, 0).toInt(), 3,
                                  10000);
        QCOMPARE(mosvel::RunSql(QStringLiteral("SELECT Name, WORD FROM 通讯录 ORDER BY ID DESC LIMIT 1")).value(0, 0),
                 QVariant(QStringLiteral("X")));
        QCOMPARE(mosvel::RunSql(QStringLiteral("SELECT Name FROM 通讯录 WHERE ID=?"), {id}).value(0, 0).toString(),
                 QStringLiteral("赵六"));
    }
    // The editor gone, the list shows.
    QVERIFY(!visibleWindow(p, kList, 10000).isEmpty());
    QVERIFY(visibleWindow(p, kEditor, 300).isEmpty());
    QCOMPARE(p->state(), QProcess::Running);
}

QTEST_MAIN(TestContactsE2E)
#include "tst_contacts_e2e.moc"
