#include "common/database.h"
#include "common/messages.h"
#include "common/placement.h"
#include "common/settings.h"
#include "common/startup.h"
#include "testing/testsupport.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QScrollArea>
#include <QWindow>

#include <ctime>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <ctime>

#include <memory>

using namespace mosvel;

namespace {

// A window's frame as the platform gives it (offscreen: a thin border).
QRect supposedFrame(const QWidget &w)
{
    return w.frameGeometry();
}

} // namespace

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

    // A size brought back from a larger screen is made to fit this one as the
    // window shows; closed unresized, it is stored as the user left it, not
    // as the small screen forced it. A size the user then gives it is stored.
    void sizeForcedByTheScreenIsNotStored_data()
    {
        QTest::addColumn<bool>("userResizes");
        QTest::newRow("closed as it opened") << false;
        QTest::newRow("resized by the user") << true;
    }
    void sizeForcedByTheScreenIsNotStored()
    {
        QFETCH(bool, userResizes);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        InstallWindowPlacement();
        const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize stored(desk.width() / 2, desk.height() + 300); // from a taller screen
        QVERIFY(SaveSettingValue("窗口参数：高窗口", QStringLiteral("0;0;%1;%2")
                                                         .arg(stored.width() * 15).arg(stored.height() * 15)));
        QWidget w;
        w.setMinimumSize(200, 100);
        RestoreWindowPlacement(&w, "高窗口");
        QCOMPARE(w.size(), stored);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY2(w.frameGeometry().height() <= desk.height(), "the window was not made to fit the screen");
        const QSize userSize(desk.width() / 3, desk.height() / 2);
        if (userResizes)
            w.resize(userSize);
        SaveWindowPlacement(&w, "高窗口");
        const QStringList saved = SettingValue("窗口参数：高窗口").split(';');
        QCOMPARE(saved.size(), 4);
        const QSize expected = userResizes ? userSize : stored;
        QCOMPARE(QSize(saved[2].toInt(), saved[3].toInt()), expected * 15);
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
    // window shows offscreen); a stored placement of the tool comes back where
    // the card leaves it clear, and moves beside the card where it does not.
    // Offscreen no window manager states a frame: the rule supposes one.
    void toolWindowOpensBesideTheCard_data()
    {
        QTest::addColumn<QString>("storedTool");
        QTest::addColumn<QPoint>("expectedFrame"); // (-1,-1): anywhere clear of the card
        QTest::newRow("first start") << QString() << QPoint(-1, -1);
        QTest::newRow("stored placement kept") << QStringLiteral("0;1200;6000;4500") << QPoint(0, 80);
        QTest::newRow("stored under the card: beside it") << QStringLiteral("6000;1200;6000;4500") << QPoint(-1, -1);
    }
    void toolWindowOpensBesideTheCard()
    {
        QFETCH(QString, storedTool);
        QFETCH(QPoint, expectedFrame);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        InstallWindowPlacement();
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
        QRect centred(QPoint(), size);
        centred.moveCenter(desk.center());
        QVERIFY2(centred.intersects(card), "the fixture's card must cover a centred window");
        RestoreWindowPlacement(&w, "工具窗口");
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect frame = supposedFrame(w);
        if (expectedFrame == QPoint(-1, -1)) {
            QVERIFY(!frame.intersects(card));
            QVERIFY(desk.contains(frame));
        } else {
            QCOMPARE(frame.topLeft(), expectedFrame);
        }
        // A dialog shown plainly opens clear of the card too.
        QDialog dialog;
        dialog.resize(size);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(!supposedFrame(dialog).intersects(card));
        QVERIFY(desk.contains(supposedFrame(dialog)));
    }

    // Every kind of window the suite opens, with the card wherever it stands
    // (as the hub stores it; no card window shows offscreen): the window's
    // frame lies inside the work area and clear of the card as it shows when
    // the pointer touches it (a docked card slides back onto the screen).
    void everyWindowOpensClearOfTheCard_data()
    {
        QTest::addColumn<QString>("cardAt");
        QTest::addColumn<QString>("kind");
        const QStringList cards = {"undocked at the top right", "docked right", "docked left", "docked top"};
        const QStringList kinds = {"tool window", "stored tool window", "dialog", "message box", "maximised",
                                   "taller than the screen"};
        for (const QString &card : cards)
            for (const QString &kind : kinds)
                QTest::addRow("%s, %s", qPrintable(card), qPrintable(kind)) << card << kind;
    }
    void everyWindowOpensClearOfTheCard()
    {
        QFETCH(QString, cardAt);
        QFETCH(QString, kind);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        InstallWindowPlacement();
        const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize cardSize(263, 388);
        QPoint at;
        if (cardAt == "undocked at the top right")
            at = QPoint(desk.right() - cardSize.width() - 40, desk.top() + 60);
        else if (cardAt == "docked right") // hidden: 2 px left on the screen
            at = QPoint(desk.right() - 1, desk.top() + 60);
        else if (cardAt == "docked left") // hidden: 4 px left on the screen
            at = QPoint(4 - cardSize.width(), desk.top() + 60);
        else
            at = QPoint(desk.center().x() - cardSize.width() / 2, 4 - cardSize.height());
        const QRect card(at, cardSize);
        QVERIFY(SaveSettingValue("窗口参数：主窗口", QStringLiteral("%1;%2;%3;%4")
                                                         .arg(card.x() * 15).arg(card.y() * 15)
                                                         .arg(card.width() * 15).arg(card.height() * 15)));
        // Where it shows once the pointer touches it.
        QRect shown = card;
        shown.moveLeft(qBound(desk.left(), shown.left(), desk.right() - shown.width() + 1));
        shown.moveTop(qBound(desk.top(), shown.top(), desk.bottom() - shown.height() + 1));
        const QSize frameExtra(8, 34); // what the supposed frame adds
        QRect centred(QPoint(), QSize(500, 300) + frameExtra);
        centred.moveCenter(desk.center());
        QVERIFY2(centred.intersects(shown), "the fixture's card must cover a centred window");

        QWidget w;
        w.setWindowTitle("工具窗口");
        w.resize(500, 300);
        w.setMinimumSize(200, 100); // what its controls need
        QRect frame;
        if (kind == "tool window" || kind == "stored tool window" || kind == "dialog"
            || kind == "taller than the screen") {
            if (kind == "stored tool window") // left by the user where the card stands now
                QVERIFY(SaveSettingValue("窗口参数：工具窗口", QStringLiteral("%1;%2;7500;4500")
                                                                 .arg(shown.x() * 15).arg(shown.y() * 15)));
            if (kind == "taller than the screen")
                w.resize(400, desk.height() + 200);
            RestoreWindowPlacement(&w, "工具窗口");
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            frame = supposedFrame(w);
            QVERIFY(w.height() <= desk.height());
        } else if (kind == "message box") {
            // Raised from a window that stands where the card is.
            w.move(shown.center() - QPoint(w.width() / 2, w.height() / 2));
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            bool seen = false;
            QTimer::singleShot(0, this, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box)
                    return;
                seen = true;
                frame = supposedFrame(*box);
                box->button(QMessageBox::Ok)->click();
            });
            MsgBox(QStringLiteral("一次性导入数据不得超过3万条记录，请重新设置！"));
            QVERIFY(seen);
        } else {
            ShowMaximisedClearOfCard(&w);
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            frame = supposedFrame(w);
            // It takes the work area less the card's side.
            const QRect room = MaximisedFrame(card, desk);
            QVERIFY2(room.contains(frame) && frame.width() >= room.width() - frameExtra.width()
                         && frame.height() >= room.height() - frameExtra.height(),
                     qPrintable(QStringLiteral("%1,%2 %3x%4 where %5,%6 %7x%8 are free")
                                    .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                                    .arg(room.x()).arg(room.y()).arg(room.width()).arg(room.height())));
        }
        QVERIFY2(!frame.intersects(shown), qPrintable(QStringLiteral("frame %1,%2 %3x%4 under the card at %5,%6")
                                                          .arg(frame.x()).arg(frame.y()).arg(frame.width())
                                                          .arg(frame.height()).arg(shown.x()).arg(shown.y())));
        QVERIFY2(desk.contains(frame),
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 past the screen's edge")
                                .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    }

    // A window whose controls need more than the screen (offscreen: 800x600)
    // fits it, its contents scrolling: its frame inside the work area, its
    // left edge at the work area's, the control at its left (a navigation
    // bar, a list's date box) in view at once and the one at its far right
    // reached by scrolling. One whose controls fit is left as it was built.
    void windowWiderThanTheScreenScrollsItsContents_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("need"); // what its controls need
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("main window, opened maximised") << "maximised" << QSize(980, 300) << true;
        QTest::newRow("list window") << "window" << QSize(980, 300) << true;
        QTest::newRow("dialog taller than the screen") << "dialog" << QSize(400, 900) << true;
        QTest::newRow("declared minimum wider than the screen") << "declared" << QSize(980, 300) << true;
        QTest::newRow("main window that fits") << "maximised" << QSize(600, 300) << false;
        QTest::newRow("list window that fits") << "window" << QSize(600, 300) << false;
    }
    void windowWiderThanTheScreenScrollsItsContents()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, need);
        QFETCH(bool, scrolls);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        InstallWindowPlacement();
        const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
        // A bar at the start, a button at the far end, and what lies between.
        auto fill = [&](QWidget *contents) {
            auto *row = new QBoxLayout(kind == "dialog" ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, contents);
            auto *first = new QPushButton(QStringLiteral("编辑收支信息"), contents);
            first->setObjectName("first");
            auto *middle = new QWidget(contents);
            if (kind == "declared")
                middle->setMinimumSize(100, 100);
            else
                middle->setMinimumSize(kind == "dialog" ? QSize(10, need.height()) : QSize(need.width(), 10));
            auto *last = new QPushButton(QStringLiteral("转账操作"), contents);
            last->setObjectName("last");
            row->addWidget(first);
            row->addWidget(middle, 1);
            row->addWidget(last);
        };
        std::unique_ptr<QWidget> w;
        if (kind == "maximised") {
            auto *main = new QMainWindow;
            auto *central = new QWidget(main);
            fill(central);
            main->setCentralWidget(central);
            w.reset(main);
        } else {
            w.reset(kind == "dialog" ? new QDialog : new QWidget);
            fill(w.get());
            if (kind == "declared")
                w->setMinimumSize(need);
        }
        w->resize(desk.size() * 9 / 10);
        if (kind == "maximised")
            ShowMaximisedClearOfCard(w.get());
        else
            w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QApplication::processEvents();
        const QRect frame = supposedFrame(*w);
        const QString where = QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
        QVERIFY2(desk.contains(frame), qPrintable(where));
        QVERIFY2(frame.left() >= desk.left() && frame.top() >= desk.top(), qPrintable(where));
        // Narrowed to the screen, no further: along the side its controls
        // overflow it takes all the room.
        if (scrolls && need.width() > desk.width())
            QCOMPARE(frame.width(), desk.width());
        if (scrolls && need.height() > desk.height())
            QCOMPARE(frame.height(), desk.height());
        auto inView = [&](const QWidget *control) {
            const QRect at(control->mapTo(w.get(), QPoint(0, 0)), control->size());
            // Whole: not clipped by a scroll area's view nor past the window.
            return control->isVisible() && control->visibleRegion().boundingRect() == control->rect()
                && w->rect().contains(at);
        };
        auto *first = w->findChild<QPushButton *>("first");
        auto *last = w->findChild<QPushButton *>("last");
        QVERIFY(first && last);
        QVERIFY2(inView(first), "the control at the start is out of view");
        if (auto *scroll = w->findChild<QScrollArea *>()) {
            scroll->ensureWidgetVisible(last);
            QApplication::processEvents();
        }
        QVERIFY2(inView(last), "the control at the far end cannot be reached");
        // Only a window that needs it scrolls.
        QCOMPARE(w->findChild<QScrollArea *>() != nullptr, scrolls);
    }

    // A message raised from a window belongs to it: a window manager keeps it
    // above its owner (transient for it), and it stays on top with an owner
    // that does, so an editor that stays on top never hides its own message.
    void messageBelongsToTheWindowThatRaisedIt_data()
    {
        QTest::addColumn<bool>("ownerOnTop");
        QTest::addColumn<bool>("ownerActive");
        QTest::addColumn<bool>("editorOnTop"); // another window of the program stays on top beside it
        QTest::addRow("active window that stays on top") << true << true << false;
        QTest::addRow("active ordinary window") << false << true << false;
        QTest::addRow("window on top, nothing active") << true << false << false;
        // The main window raises it while an editor that stays on top is
        // open: the box must not open under that editor.
        QTest::addRow("active ordinary window, an editor on top beside it") << false << true << true;
    }

    void messageBelongsToTheWindowThatRaisedIt()
    {
        QFETCH(bool, ownerOnTop);
        QFETCH(bool, ownerActive);
        QFETCH(bool, editorOnTop);
        QWidget other;
        other.setWindowTitle("列表");
        other.show();
        QDialog editor;
        editor.setWindowTitle("编辑账号");
        editor.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (editorOnTop)
            editor.show();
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
        QCOMPARE(boxOnTop, ownerOnTop || editorOnTop);
    }

    // With the rule installed, as each
    // program does at its start, a window shown plainly (a dialog, Qt's own
    // input and file dialogs, a message with no owner) opens inside the
    // work area and clear of the card; a frameless window stays where it was
    // put (the card itself, capture frames).
    void windowsPassTheRuleAsTheyShow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("dialog shown plainly") << "dialog";
        QTest::newRow("input dialog") << "input";
        QTest::newRow("file dialog") << "file";
        QTest::newRow("message with no owner") << "message";
        QTest::newRow("frameless window") << "frameless";
    }
    void windowsPassTheRuleAsTheyShow()
    {
        QFETCH(QString, kind);
        testing::TempHome home;
        QVERIFY(home.makeSharedDatabase());
        InstallWindowPlacement();
        const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
        // The card floating in the middle of the screen's top half.
        const QRect card(desk.center().x() - 131, desk.top() + 60, 263, 388);
        QVERIFY(SaveSettingValue("窗口参数：主窗口", QStringLiteral("%1;%2;%3;%4")
                                                         .arg(card.x() * 15).arg(card.y() * 15)
                                                         .arg(card.width() * 15).arg(card.height() * 15)));
        const QPoint underTheCard = card.topLeft() + QPoint(10, 10);
        QRect shown;
        if (kind == "message") {
            QTimer::singleShot(0, this, [&] {
                if (QWidget *box = QApplication::activeModalWidget()) {
                    shown = supposedFrame(*box);
                    box->close();
                }
            });
            SayAlreadyRunning();
        } else {
            std::unique_ptr<QWidget> w;
            if (kind == "dialog")
                w = std::make_unique<QDialog>();
            else if (kind == "input")
                w = std::make_unique<QInputDialog>();
            else if (kind == "file")
                w = std::make_unique<QFileDialog>();
            else
                w = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
            w->resize(300, 200);
            w->move(underTheCard);
            w->show();
            shown = kind == "frameless" ? QRect(w->pos(), w->size()) : supposedFrame(*w);
        }
        QVERIFY(!shown.isEmpty());
        if (kind == "frameless") {
            QCOMPARE(shown.topLeft(), underTheCard);
            return;
        }
        QVERIFY2(!shown.intersects(card),
                 qPrintable(QStringLiteral("%1,%2").arg(shown.x()).arg(shown.y())));
        QVERIFY(desk.contains(shown));
        // A message with no window to go over opens in the screen's middle,
        // moved along one axis clear of the card; never in the corner.
        if (kind == "message")
            QVERIFY2(qAbs(shown.center().x() - desk.center().x()) < 40
                         || qAbs(shown.center().y() - desk.center().y()) < 40,
                     qPrintable(QStringLiteral("%1,%2").arg(shown.x()).arg(shown.y())));
    }
};

QTEST_MAIN(TstForms)
#include "tst_forms.moc"
