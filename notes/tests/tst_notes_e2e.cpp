// The real MosvelNotes under X: the start guard and the note named on the
// command line.
#include "notes/mem.h"

#include "button/zbutton.h"
#include "common/database.h"
#include "common/helpers.h"
#include "testing/testsupport.h"

#include <QLayout>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

class TestNotesE2E : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void endsWithoutHub_data();
    void endsWithoutHub();
    void secondCopyEnds();
    void idSelectsNote_data();
    void idSelectsNote();

private:
    void startHub();
    QProcess *startNotes(const QStringList &args);
    std::unique_ptr<testing::TempHome> m_home;
    QTemporaryDir m_hubDir;
    QProcess m_hub;
    QList<QProcess *> m_programs;
};

namespace {
const QString kWindow = QStringLiteral("^便笺$");
const QStringList kPrivateView = {"--user", "--map-root-user", "--pid", "--fork", "--mount-proc"};

QString xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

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

bool privateProcessViewWorks()
{
    QProcess p;
    p.start(QStringLiteral("unshare"), QStringList(kPrivateView) << QStringLiteral("true"));
    return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

qint64 addNote(const QString &title, const QString &mtime)
{
    return mosvel::RunSql(QStringLiteral("INSERT INTO 便笺(Tit, Con, MTime) VALUES(?, '', ?)"), {title, mtime})
        .lastInsertId;
}

QString mtimeOf(qint64 id)
{
    return mosvel::RunSql(QStringLiteral("SELECT MTime FROM 便笺 WHERE ID=?"), {id}).value(0, 0).toDateTime().toString(
        QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
} // namespace

void TestNotesE2E::init()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display");
    m_home = std::make_unique<testing::TempHome>();
    QVERIFY(m_home->makeSharedDatabase());
}

void TestNotesE2E::cleanup()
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

void TestNotesE2E::startHub()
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

QProcess *TestNotesE2E::startNotes(const QStringList &args)
{
    auto *p = new QProcess;
    m_programs << p;
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(mosvel::ProgramPath(QStringLiteral("MosvelNotes.exe")), args);
    p->waitForStarted();
    return p;
}

void TestNotesE2E::endsWithoutHub_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("plain") << QStringList{};
    QTest::newRow("with an ID") << QStringList{"1"};
}

void TestNotesE2E::endsWithoutHub()
{
    QFETCH(QStringList, args);
    QProcess *p = nullptr;
    if (privateProcessViewWorks()) {
        // Its own process view, so hubs that other sessions of this user run stay out of sight.
        p = new QProcess;
        m_programs << p;
        p->start(QStringLiteral("unshare"), QStringList(kPrivateView)
                                                << mosvel::ProgramPath(QStringLiteral("MosvelNotes.exe")) << args);
    } else {
        if (mosvel::IsProcessRunning(QStringLiteral("MosvelAssistant.exe")))
            QSKIP("a hub of this user is running and no private process view is available");
        p = startNotes(args);
    }
    QVERIFY(p->waitForFinished(5000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
}

void TestNotesE2E::secondCopyEnds()
{
    startHub();
    QProcess *first = startNotes({});
    QVERIFY(!visibleWindow(first, kWindow, 10000).isEmpty());
    QProcess *second = startNotes({});
    QVERIFY(second->waitForFinished(5000));
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
}

void TestNotesE2E::idSelectsNote_data()
{
    QTest::addColumn<QString>("argument"); // "middle": the middle note's ID
    QTest::addColumn<int>("savedNote");    // 0 oldest, 1 middle, 2 newest
    QTest::newRow("the named note") << "middle" << 1;
    QTest::newRow("an ID no note has") << "999" << 2;
}

void TestNotesE2E::idSelectsNote()
{
    QFETCH(QString, argument);
    QFETCH(int, savedNote);
    const QStringList dates = {"2020-01-01 00:00:00", "2020-01-02 00:00:00", "2020-01-03 00:00:00"};
    const QList<qint64> ids = {addNote("最旧", dates[0]), addNote("中间", dates[1]), addNote("最新", dates[2])};
    startHub();
    QProcess *p = startNotes({argument == "middle" ? QString::number(ids[1]) : argument});
    const QString window = visibleWindow(p, kWindow, 10000);
    QVERIFY(!window.isEmpty());

    // "保存便笺" writes the shown note: only its MTime moves.
    notes::Mem layout;
    layout.resize(windowSize(window));
    layout.layout()->activate();
    const QPoint save = layout.button(2)->geometry().center();
    QTest::qWait(300); // let the new window settle, as a user's pace would
    xdotool({"mousemove", "--window", window, QString::number(save.x()), QString::number(save.y()), "click", "1"});

    QTRY_VERIFY_WITH_TIMEOUT(mtimeOf(ids[savedNote]) > dates[2], 10000);
    for (int i = 0; i < 3; ++i)
        if (i != savedNote)
            QCOMPARE(mtimeOf(ids[i]), dates[i]);
    QCOMPARE(mosvel::RunSql(QStringLiteral("SELECT count(*) FROM 便笺")).value(0, 0).toInt(), 3);
    QCOMPARE(p->state(), QProcess::Running);
}

QTEST_MAIN(TestNotesE2E)
#include "tst_notes_e2e.moc"
