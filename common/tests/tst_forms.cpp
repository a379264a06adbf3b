#include "common/database.h"
#include "common/messages.h"
#include "common/settings.h"
#include "common/startup.h"
#include "testing/testsupport.h"

#include <QDialog>
#include <QMessageBox>
#include <QWindow>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QtTest>

using namespace mosvel;

class TstForms : public QObject {
    Q_OBJECT
private slots:
    void standardButtonsReadChinese()
    {
        mosvel::InstallQtTranslations();
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Save | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Save)->text().remove(QLatin1Char('&')).left(2), QStringLiteral("保存"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')).left(2), QStringLiteral("取消"));
    }

    void isFormOpenComparesExactly()
    {
        QWidget w;
        w.setWindowTitle("便笺");
        QVERIFY(IsFormOpen("便笺"));
        QWidget hidden;
        hidden.setWindowTitle("Mosvel通讯录编辑");
        QVERIFY(IsFormOpen("Mosvel通讯录编辑")); // loaded, not shown
        QVERIFY(!IsFormOpen("mosvel通讯录编辑"));
        QVERIFY(!IsFormOpen("便"));
    }

    void waitWhileFormOpenReturnsWhenItCloses()
    {
        auto *w = new QWidget;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowTitle("导入数据映射");
        w->show();
        QTimer::singleShot(50, w, &QWidget::close);
        WaitWhileFormOpen("导入数据映射");
        QVERIFY(!IsFormOpen("导入数据映射"));
    }

    void placementRoundTripsThroughTheTable()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QWidget w;
        w.resize(400, 300);
        w.move(100, 80);
        SaveWindowPlacement(&w, "测试窗口");
        QCOMPARE(SettingValue("窗口参数：测试窗口"), QString("1500;1200;6000;4500"));
        QWidget other;
        RestoreWindowPlacement(&other, "测试窗口");
        QCOMPARE(other.pos(), QPoint(100, 80));
        QCOMPARE(other.size(), QSize(400, 300));
        SaveWindowPlacement(&w, "测试窗口");
        QCOMPARE(OpenRecordset("SELECT * FROM 参数 WHERE Var=?", {"窗口参数：测试窗口"}).RecordCount(), 1);
    }

    void fullWidthWindowSavesTheMarker()
    {
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        QWidget w;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        w.resize(screen.width(), 200);
        SaveWindowPlacement(&w, "宽窗口");
        QCOMPARE(SettingValue("窗口参数：宽窗口"), QString("0;0;0;0"));
        QWidget other;
        other.resize(321, 123);
        other.move(7, 9);
        RestoreWindowPlacement(&other, "宽窗口");
        QCOMPARE(other.size(), QSize(321, 123));
        QCOMPARE(other.pos(), QPoint(7, 9));
    }

    void centerFormCentresAboveTheTaskbar()
    {
        QWidget w;
        w.resize(200, 100);
        CenterForm(&w);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const int taskbar = TaskbarHeight() / 15;
        QCOMPARE(w.frameGeometry().center().x(), screen.center().x() + (screen.width() % 2 ? 0 : 0));
        QVERIFY(qAbs(w.frameGeometry().top() - (screen.height() - w.frameGeometry().height() - taskbar) / 2) <= 1);
    }

    // A tool's first window opens beside the card the hub stored (no card
    // window shows offscreen); a stored placement of the tool stays as it is,
    // even under the card.
    void toolWindowOpensBesideTheCard_data()
    {
        QTest::addColumn<QString>("storedTool");
        QTest::addColumn<QPoint>("expectedPos"); // (-1,-1): anywhere clear of the card
        QTest::newRow("first start") << QString() << QPoint(-1, -1);
        QTest::newRow("stored placement kept") << QStringLiteral("6000;1200;6000;4500") << QPoint(400, 80);
    }
    void toolWindowOpensBesideTheCard()
    {
        QFETCH(QString, storedTool);
        QFETCH(QPoint, expectedPos);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
        // The card where the hub first puts it: at the top right.
        const QRect card(desk.right() - 263 - 40, desk.top() + 60, 263, 388);
        QVERIFY(SaveSettingValue("窗口参数：主窗口", QStringLiteral("%1;%2;%3;%4")
                                                         .arg(card.x() * 15).arg(card.y() * 15)
                                                         .arg(card.width() * 15).arg(card.height() * 15)));
        if (!storedTool.isEmpty())
            QVERIFY(SaveSettingValue("窗口参数：工具窗口", storedTool));
        QWidget w;
        w.setWindowTitle("工具窗口");
        const QSize size(qMin(560, desk.width() - card.width() - 60), 300);
        w.resize(size);
        QWidget centred;
        centred.resize(size);
        CenterForm(&centred);
        QVERIFY2(QRect(centred.pos(), size).intersects(card), "the fixture's card must cover a centred window");
        PlaceToolWindow(&w, "工具窗口");
        if (expectedPos == QPoint(-1, -1)) {
            QVERIFY(!QRect(w.pos(), w.size() + QSize(8, 34)).intersects(card));
            QVERIFY(desk.contains(QRect(w.pos(), w.size())));
        } else {
            QCOMPARE(w.pos(), expectedPos);
        }
        // A dialog's CenterForm stays centred.
        QWidget dialog;
        dialog.resize(size);
        CenterForm(&dialog);
        QCOMPARE(dialog.pos(), centred.pos());
    }

    // A message raised from a window belongs to it: a window manager keeps it
    // above its owner (transient for it), and it stays on top with an owner
    // that does, so an editor that stays on top never hides its own message.
    void messageBelongsToTheWindowThatRaisedIt_data()
    {
        QTest::addColumn<bool>("ownerOnTop");
        QTest::addColumn<bool>("ownerActive");
        QTest::addRow("active window that stays on top") << true << true;
        QTest::addRow("active ordinary window") << false << true;
        QTest::addRow("window on top, nothing active") << true << false;
    }

    void messageBelongsToTheWindowThatRaisedIt()
    {
        QFETCH(bool, ownerOnTop);
        QFETCH(bool, ownerActive);
        QWidget other;
        other.setWindowTitle("列表");
        other.show();
        QDialog owner;
        owner.setWindowTitle("编辑");
        owner.setWindowFlag(Qt::WindowStaysOnTopHint, ownerOnTop);
        owner.show();
        if (ownerActive) {
            owner.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&owner));
        } else {
            // Nothing holds the input, as under X without a window manager.
            QApplication::setActiveWindow(nullptr);
            QTRY_VERIFY(!QApplication::activeWindow());
            other.lower();
        }
        QPointer<QWindow> boxParent;
        bool boxOnTop = false, boxSeen = false;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
                        box = b;
            }
            if (!box)
                return;
            boxSeen = true;
            boxParent = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
            boxOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            box->button(QMessageBox::Ok)->click();
        });
        MsgBox(QStringLiteral("收支金额必须是数字，例如 128.50 或 -30。"), MsgButtons::Ok, MsgIcon::Warning);
        QVERIFY(boxSeen);
        QCOMPARE(boxParent.data(), owner.windowHandle());
        QCOMPARE(boxOnTop, ownerOnTop);
    }
};

QTEST_MAIN(TstForms)
#include "tst_forms.moc"
