// The real hub and MosvelRename under X: the hub's tray entry starts the
// rename program, which lists files chosen in its dialog, shows their new
// names and renames them on disk.
#include "hub/tests/suite_support.h"

#include "hub/popmenu.h"
#include "platform/sqldb.h"
#include "testing/e2e.h"
#include "testing/testsupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QtTest>

using suite::XWindow;

namespace {

const QString kRenameTitle = QStringLiteral("文件名批量修改");

// Turns a control's left, top, width and height in twips into the pixel offset of its centre, at
// 15 twips per pixel with integer division; for 120, 120, 975, 350 that gives (607/15, 295/15) =
// (40, 19).
QPoint twipsCentre(int left, int top, int width, int height)
{
    return QPoint((left + width / 2) / 15, (top + height / 2) / 15);
}

// QVERIFY inside this void helper returns only from the helper, so a failed open or time change
// marks the test failed while the caller goes on; only the day of the time matters to the names
// checked later.
void makeFile(const QString &path, const QDate &day)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.flush(); // a later write would set the time again
    QVERIFY(f.setFileTime(QDateTime(day, QTime(9, 0)), QFileDevice::FileModificationTime));
}

} // namespace

class TstRenameE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void trayEntryStartsRenameThatRenames();

private:
    std::unique_ptr<testing::TempHome> m_home;
    std::unique_ptr<suite::ProgramWatch> m_watch;
    suite::RunningHub m_hub;
};

void TstRenameE2E::initTestCase()
{
    MOSVEL_E2E_REQUIRE(testing::hasXDisplay(), "needs an X display (scripts/test provides Xvfb with trayer)");
    MOSVEL_E2E_REQUIRE(testing::hasTray(), "needs a notification area on the X display (scripts/test starts trayer)");
}

// Runs after the test even when it fails: the hub and every watched program stop first, then the
// database connections close, and the temporary home is removed last.
void TstRenameE2E::cleanup()
{
    m_hub.stop();
    if (m_watch)
        m_watch->stopAll();
    m_watch.reset();
    platform::sql::closeAllConnections();
    m_home.reset();
}

void TstRenameE2E::trayEntryStartsRenameThatRenames()
{
    // Each run gets a new temporary home with a shared database, and the test's own connections
    // are closed again before any program starts.
    m_home = std::make_unique<testing::TempHome>();
    QVERIFY(m_home->makeSharedDatabase());
    platform::sql::closeAllConnections();
    const QString renameFile = testing::programFolder() + QStringLiteral("/MosvelRename");
    QVERIFY(QFileInfo(renameFile).isExecutable());
    // The watch is made before the hub starts and before any click, so the later wait can be asked
    // for the rename program by its path.
    m_watch = std::make_unique<suite::ProgramWatch>(QStringList{renameFile});

    QTemporaryDir files;
    // a.jpg and b.jpg share one day and notes lies a day later, which is what gives the final
    // names their numbers: 01 and 02 for the first day, 01 again for the second.
    makeFile(files.filePath("a.jpg"), QDate(2011, 4, 5));
    makeFile(files.filePath("b.jpg"), QDate(2011, 4, 5));
    makeFile(files.filePath("notes"), QDate(2011, 4, 6));

    QVERIFY2(m_hub.start(), "the hub showed no tray icon or window");

    // Where the entry lies in the menu: the same menu, laid out here.
    mosvel::hub::PopMenu layout;
    // The menu is polished and sized without being shown, so actionGeometry returns the entry's
    // rectangle relative to the menu; only its y is used later, added to the shown menu's top.
    layout.M_Set->ensurePolished();
    layout.M_Set->adjustSize();
    const QRect entry = layout.M_Set->actionGeometry(layout.mRenameFile);
    QVERIFY(entry.isValid());

    suite::clickAt(m_hub.tray.geometry.center(), 3);
    // The hub's main window is excluded by id because it is also tall; other windows are ruled out
    // by needing to be over 300 pixels high and under 260 wide.
    const XWindow menu = suite::waitForWindow(m_hub.pid(), [&](const XWindow &w) {
        return w.geometry.height() > 300 && w.geometry.width() < 260 && w.id != m_hub.main.id;
    }, 5000);
    QVERIFY2(menu.viewable, "the tray menu did not open");
    QTest::qWait(300);
    // The x is the menu's centre; the y offset holds only if the shown menu has the same layout as
    // the one built above.
    suite::clickAt(QPoint(menu.geometry.center().x(), menu.geometry.top() + entry.center().y()));
    const qint64 pid = m_watch->waitForNewProcess(renameFile, 10000);
    QVERIFY2(pid != 0, "the tray entry started no MosvelRename");
    const XWindow window = suite::waitForWindowNamed(pid, kRenameTitle, 10000);
    QVERIFY2(window.viewable, "no rename window");

    // 添加文件: the dialog takes the folder, then the three names.
    suite::clickAt(window.geometry.topLeft() + twipsCentre(120, 120, 975, 350));
    // Any other window of the rename process larger than 200 by 150 counts as the file dialog; the
    // rename window itself is excluded by id.
    const XWindow dialog = suite::waitForWindow(pid, [&](const XWindow &w) {
        return w.id != window.id && w.geometry.width() > 200 && w.geometry.height() > 150;
    }, 10000);
    QVERIFY2(dialog.viewable, "no file dialog");
    QTest::qWait(500);
    suite::focusWindow(dialog.id);
    // The folder path with a trailing slash, then Return, moves the dialog into the folder; the
    // three quoted names then select every file at once.
    suite::typeText(files.path() + QLatin1Char('/'));
    suite::pressKey(QStringLiteral("Return"));
    QTest::qWait(500);
    suite::typeText(QStringLiteral("\"a.jpg\" \"b.jpg\" \"notes\""));
    QTest::qWait(300);
    suite::pressKey(QStringLiteral("Return"));
    // Waits up to 5 seconds for the dialog's title to disappear; when the dialog carries the
    // rename window's own title, the name cannot tell them apart, so the check passes at once.
    QTRY_VERIFY_WITH_TIMEOUT(!suite::hasWindowNamed(pid, dialog.name) || dialog.name == kRenameTitle, 5000);
    QTest::qWait(500);

    // 修改日期 (the frame's option at 1320,300 inside the frame at 120,4200).
    suite::clickAt(window.geometry.topLeft() + twipsCentre(1440, 4500, 1215, 375));
    QTest::qWait(300);
    // 替换为日期: the preview column fills.
    suite::clickAt(window.geometry.topLeft() + twipsCentre(120, 3720, 1095, 350)); // 替换为日期
    QTest::qWait(800);
    suite::leavePicture(QStringLiteral("rename-preview"), window.geometry);
    // The preview changes nothing on disk, so the folder still holds the three original files.
    QCOMPARE(QDir(files.path()).entryList(QDir::Files).size(), 3);

    // 执行更名.
    suite::clickAt(window.geometry.topLeft() + twipsCentre(1200, 120, 1095, 350));
    // Sorted by name: the two jpg files of the first day get 01 and 02 in list order, and notes, a
    // day later, starts at 01 with no dot added.
    QTRY_COMPARE_WITH_TIMEOUT(QDir(files.path()).entryList(QDir::Files, QDir::Name),
                              (QStringList{"2011040501.jpg", "2011040502.jpg", "2011040601"}), 5000);
    QTest::qWait(300);
    suite::leavePicture(QStringLiteral("rename-renamed"), window.geometry);
}

QTEST_MAIN(TstRenameE2E)
#include "tst_rename_e2e.moc"
