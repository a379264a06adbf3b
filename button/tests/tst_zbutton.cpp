/*
 * Qt Test cases for ZButton: its nine-slice layout in twips, its skin pictures, how its look moves
 * between Normal, Hover and Pressed as pointer events arrive, the MouseDown, MouseUp and Click
 * signals with their button and shift codes and twip positions, where the caption is placed, the
 * painted pixels, and its property accessors. Most tests build a Host, which shows a window with
 * the button at 40,40 and first leaves the pointer off the button. Events go in through QTest or
 * as hand-built QMouseEvents sent with QApplication::sendEvent. Looks that depend on enter and
 * leave events are awaited with QTRY_ macros, because those events may arrive later.
 */
#include "button/zbutton.h"

#include <QDialog>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// A host window with the button off its top-left corner, so the pointer can
// leave the button without leaving the window.
struct Host
{
    QWidget window;
    // The button is a child of the window, so it is destroyed along with the window when the Host
    // goes.
    ZButton *button = new ZButton(&window);
    Host()
    {
        window.resize(300, 200);
        // 1200 / 15 by 375 / 15 is 80 x 25 pixels, the same default size that ZButton's
        // constructor sets.
        button->setGeometry(40, 40, 1200 / 15, 375 / 15);
        button->setCaption(QStringLiteral("确   定"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The pointer may still rest where an earlier window had its button:
        // pass over this one and off it, so every test starts at rest.
        QTest::mouseMove(button, QPoint(5, 5));
        // The window point (290, 190) lies outside the button, which covers 40..120 by 40..65 in
        // window coordinates.
        QTest::mouseMove(&window, QPoint(290, 190));
        QTRY_COMPARE(button->look(), ZButton::Look::Normal);
    }
};

// Each call renders the whole button again into a fresh image. The point is in the button's own
// pixels.
QColor pixelAt(ZButton *button, QPoint p) { return button->grab().toImage().pixelColor(p); }

} // namespace

class TstZButton : public QObject
{
    Q_OBJECT

private slots:
    void sliceLayout_data();
    void sliceLayout();
    void skinPictures_data();
    void skinPictures();
    void looksFollowThePointer();
    void pressRaisesMouseDownAfterPressedLook_data();
    void pressRaisesMouseDownAfterPressedLook();
    void clickOnlyForLeftReleaseInside_data();
    void clickOnlyForLeftReleaseInside();
    void dialogFromMouseDownLeavesButtonAtRest();
    void doubleClickRaisesMouseDownOnce_data();
    void doubleClickRaisesMouseDownOnce();
    void captionPlacement();
    void facePaintedPerLook();
    void properties();
};

void TstZButton::sliceLayout_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<int>("slice");
    QTest::addColumn<QRect>("twips");
    // A 1200 x 375 twip button: 45-twip corners and edges around a stretched centre.
    const QSize usual(1200 / 15, 375 / 15);
    // 80 x 25 pixels times 15 gives 1200 x 375 twips. Corners are 3 x 15 = 45 twips, so the right
    // column starts at 1200 - 45 = 1155, the inner width is 1200 - 90 = 1110 and the inner height
    // is 375 - 90 = 285.
    QTest::newRow("left edge") << usual << int(ZButton::LeftEdge) << QRect(0, 45, 45, 285);
    QTest::newRow("right edge") << usual << int(ZButton::RightEdge) << QRect(1155, 45, 45, 285);
    QTest::newRow("top edge") << usual << int(ZButton::TopEdge) << QRect(45, 0, 1110, 45);
    QTest::newRow("bottom edge") << usual << int(ZButton::BottomEdge) << QRect(45, 330, 1110, 45);
    QTest::newRow("top-left") << usual << int(ZButton::TopLeft) << QRect(0, 0, 45, 45);
    QTest::newRow("bottom-left") << usual << int(ZButton::BottomLeft) << QRect(0, 330, 45, 45);
    QTest::newRow("top-right") << usual << int(ZButton::TopRight) << QRect(1155, 0, 45, 45);
    QTest::newRow("bottom-right") << usual << int(ZButton::BottomRight) << QRect(1155, 330, 45, 45);
    QTest::newRow("centre") << usual << int(ZButton::Centre) << QRect(45, 45, 1110, 285);
    // Another size: the layout follows every resize.
    QTest::newRow("1500x450 bottom-right") << QSize(100, 30) << int(ZButton::BottomRight) << QRect(1455, 405, 45, 45);
    QTest::newRow("1500x450 centre") << QSize(100, 30) << int(ZButton::Centre) << QRect(45, 45, 1410, 360);
}

void TstZButton::sliceLayout()
{
    QFETCH(QSize, pixels);
    QFETCH(int, slice);
    QFETCH(QRect, twips);
    ZButton button;
    // The button is resized away from its 80 x 25 default and then back, so the layout checked
    // comes after a real resize.
    button.resize(200, 60);
    button.resize(pixels);
    // The int column is used as an index into SliceRects, so each row's slice value must match the
    // enum's position.
    QCOMPARE(button.sliceRectsTwips()[slice], twips);
}

void TstZButton::skinPictures_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("clearCorner");
    const QSize side(3, 19), across(28, 3), corner(3, 3);
    // Each look takes eight pictures in slice order (left, right, top, bottom, then the four
    // corners), so the hover set starts at 8 and the centres follow at 16 to 18.
    for (int look = 0; look < 2; ++look) {
        const int base = look * 8;
        const char *name = look ? "hover" : "normal";
        QTest::addRow("%s left", name) << base + 0 << side << false;
        QTest::addRow("%s right", name) << base + 1 << side << false;
        QTest::addRow("%s top", name) << base + 2 << across << false;
        QTest::addRow("%s bottom", name) << base + 3 << across << false;
        QTest::addRow("%s top-left", name) << base + 4 << corner << true;
        QTest::addRow("%s bottom-left", name) << base + 5 << corner << true;
        QTest::addRow("%s top-right", name) << base + 6 << corner << true;
        QTest::addRow("%s bottom-right", name) << base + 7 << corner << true;
    }
    QTest::newRow("normal centre") << 16 << QSize(3, 3) << false;
    QTest::newRow("hover centre") << 17 << QSize(6, 5) << false;
    QTest::newRow("pressed centre") << 18 << QSize(3, 3) << false;
}

void TstZButton::skinPictures()
{
    QFETCH(int, index);
    QFETCH(QSize, size);
    QFETCH(bool, clearCorner);
    // The index is zero-padded to two digits, so index 7 loads zb07.png. This is the same name
    // pattern ZButton loads from.
    const QImage picture(QStringLiteral(":/dovettabutton/skins/zb%1.png").arg(index, 2, 10, QLatin1Char('0')));
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.size(), size);
    if (clearCorner) {
        // The outermost pixel of each corner is see-through, so the corner looks round.
        const int slot = index % 8;
        // Slots 4 and 5 are the left corners and slots 4 and 6 are the top corners. Top-left is
        // checked at (0,0), bottom-left at (0,2), top-right at (2,0) and bottom-right at (2,2).
        const int x = (slot == 4 || slot == 5) ? 0 : 2;
        const int y = (slot == 4 || slot == 6) ? 0 : 2;
        QCOMPARE(picture.pixelColor(x, y).alpha(), 0);
        // and the pixel diagonally inside it is solid.
        QCOMPARE(picture.pixelColor(1, 1).alpha(), 255);
    }
}

void TstZButton::looksFollowThePointer()
{
    Host host;
    ZButton *b = host.button;
    QCOMPARE(b->look(), ZButton::Look::Normal);

    // The pointer's entry may be delivered later, so the hover look is awaited rather than
    // compared at once.
    QTest::mouseMove(b, QPoint(20, 10));
    QTRY_COMPARE(b->look(), ZButton::Look::Hover);

    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(20, 10));
    // Pressing sets the look inside the press handler itself, so no waiting is needed.
    QCOMPARE(b->look(), ZButton::Look::Pressed);

    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(20, 10));
    QCOMPARE(b->look(), ZButton::Look::Hover);

    // Leaving without any press still brings back the resting face.
    QTest::mouseMove(&host.window, QPoint(250, 150));
    QTRY_COMPARE(b->look(), ZButton::Look::Normal);

    // A press dragged off the button lets go of the pressed face too.
    QTest::mouseMove(b, QPoint(10, 10));
    QTRY_COMPARE(b->look(), ZButton::Look::Hover);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
    // This move is built by hand to carry the left button as held, at a point outside the button's
    // rectangle. That takes mouseMoveEvent down its outside branch, which drops the pressed face.
    QMouseEvent away(QEvent::MouseMove, QPointF(-30, 60), b->mapToGlobal(QPointF(-30, 60)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b, &away);
    QCOMPARE(b->look(), ZButton::Look::Normal);
    // A release outside the button picks Normal rather than Hover.
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-30, 60));
    QCOMPARE(b->look(), ZButton::Look::Normal);
}

void TstZButton::pressRaisesMouseDownAfterPressedLook_data()
{
    QTest::addColumn<Qt::MouseButton>("mouseButton");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("shift");
    // The expected codes are: left 1, right 2 and middle 4, with Shift 1 and Ctrl and Alt together
    // 6.
    QTest::newRow("left") << Qt::LeftButton << Qt::KeyboardModifiers() << 1 << 0;
    QTest::newRow("right") << Qt::RightButton << Qt::KeyboardModifiers() << 2 << 0;
    QTest::newRow("middle") << Qt::MiddleButton << Qt::KeyboardModifiers() << 4 << 0;
    QTest::newRow("shift+right") << Qt::RightButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << 2 << 1;
    QTest::newRow("ctrl+alt+left") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier)
                                   << 1 << 6;
}

void TstZButton::pressRaisesMouseDownAfterPressedLook()
{
    QFETCH(Qt::MouseButton, mouseButton);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, button);
    QFETCH(int, shift);
    Host host;
    ZButton *b = host.button;
    QList<ZButton::Look> looksSeen;
    QList<QColor> facesSeen;
    // This is a direct connection made before the spies, so it runs during the emit. It records
    // the look and the face exactly as the host would see them when MouseDown arrives.
    connect(b, &ZButton::MouseDown, b, [&] {
        looksSeen << b->look();
        facesSeen << pixelAt(b, QPoint(40, 5));
    });
    QSignalSpy down(b, &ZButton::MouseDown);
    QSignalSpy up(b, &ZButton::MouseUp);

    QTest::mousePress(b, mouseButton, modifiers, QPoint(12, 7));
    QCOMPARE(down.count(), 1);
    // Positions are reported in twips: pixel (12, 7) becomes 180, 105.
    QCOMPARE(down.at(0), (QVariantList{button, shift, 12 * 15, 7 * 15}));
    QCOMPARE(looksSeen, QList<ZButton::Look>{ZButton::Look::Pressed});
    // The host already sees the darker pressed face when it acts.
    const QColor face = facesSeen.at(0);
    // The pressed centre colour is checked within a range that allows one step in red and blue.
    QVERIFY2(face.red() >= 0xE3 && face.red() <= 0xE4 && face.green() == 0xE3 && face.blue() >= 0xDB
                 && face.blue() <= 0xDC,
             qPrintable(face.name()));

    QTest::mouseRelease(b, mouseButton, modifiers, QPoint(12, 7));
    QCOMPARE(up.count(), 1);
    QCOMPARE(up.at(0), (QVariantList{button, shift, 12 * 15, 7 * 15}));
    // A release inside the button leaves it lit as Hover, whichever mouse button was used.
    QCOMPARE(b->look(), ZButton::Look::Hover);
}

void TstZButton::clickOnlyForLeftReleaseInside_data()
{
    QTest::addColumn<Qt::MouseButton>("mouseButton");
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<int>("clicks");
    QTest::newRow("left inside") << Qt::LeftButton << QPoint(30, 12) << 1;
    QTest::newRow("right inside") << Qt::RightButton << QPoint(30, 12) << 0;
    // x = 200 is beyond the button's 80-pixel width, so the release counts as outside.
    QTest::newRow("left outside") << Qt::LeftButton << QPoint(200, 12) << 0;
}

void TstZButton::clickOnlyForLeftReleaseInside()
{
    QFETCH(Qt::MouseButton, mouseButton);
    QFETCH(QPoint, releaseAt);
    QFETCH(int, clicks);
    Host host;
    ZButton *b = host.button;
    QStringList order;
    connect(b, &ZButton::MouseDown, b, [&] { order << "down"; });
    connect(b, &ZButton::MouseUp, b, [&] { order << "up"; });
    connect(b, &ZButton::Click, b, [&] { order << "click"; });
    QTest::mousePress(b, mouseButton, {}, QPoint(30, 12));
    QTest::mouseRelease(b, mouseButton, {}, releaseAt);
    // MouseUp is always emitted before Click is considered, so "click" can only ever come last.
    QStringList expected{"down", "up"};
    if (clicks)
        expected << "click";
    QCOMPARE(order, expected);
}

void TstZButton::doubleClickRaisesMouseDownOnce_data()
{
    QTest::addColumn<Qt::MouseButton>("mouseButton");
    QTest::addColumn<QStringList>("expected");
    // The second press of a double click is no MouseDown (nor a Click): it
    // shows the pressed face, and only its release comes through, so a host
    // that acts on MouseDown acts once per double click.
    QTest::newRow("left") << Qt::LeftButton << QStringList{"down", "up", "click", "pressed", "up"};
    QTest::newRow("right") << Qt::RightButton << QStringList{"down", "up", "pressed", "up"};
}

void TstZButton::doubleClickRaisesMouseDownOnce()
{
    QFETCH(Qt::MouseButton, mouseButton);
    QFETCH(QStringList, expected);
    Host host;
    ZButton *b = host.button;
    QStringList order;
    connect(b, &ZButton::MouseDown, b, [&] { order << "down"; });
    connect(b, &ZButton::MouseUp, b, [&] { order << "up"; });
    connect(b, &ZButton::Click, b, [&] { order << "click"; });
    // The events Qt delivers for a double click: press, release, double
    // click (in place of the second press), release.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 12), b->mapToGlobal(QPointF(30, 12)), mouseButton,
                      mouseButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(30, 12), b->mapToGlobal(QPointF(30, 12)),
                        mouseButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent dclick(QEvent::MouseButtonDblClick, QPointF(30, 12), b->mapToGlobal(QPointF(30, 12)),
                       mouseButton, mouseButton, Qt::NoModifier);
    QApplication::sendEvent(b, &press);
    QApplication::sendEvent(b, &release);
    QApplication::sendEvent(b, &dclick);
    // The look is sampled between the double-click event and its release. At that point
    // mouseDoubleClickEvent has set Pressed and marked a second press.
    if (b->look() == ZButton::Look::Pressed)
        order << "pressed";
    // This release clears the second-press mark, emits MouseUp and withholds Click, even for the
    // left button.
    QApplication::sendEvent(b, &release);
    QCOMPARE(order, expected);
    QCOMPARE(b->look(), ZButton::Look::Hover);
}

void TstZButton::dialogFromMouseDownLeavesButtonAtRest()
{
    // Hosts open dialogs from MouseDown, at once or through a 10 ms timer; the
    // release then goes to the dialog, and the button must not stay pressed.
    Host host;
    ZButton *b = host.button;
    bool dialogShown = false;
    connect(b, &ZButton::MouseDown, b, [&] {
        // The dialog opens from a 10 ms timer and is accepted by itself after 50 ms. exec() runs a
        // nested event loop while the test is still waiting.
        QTimer::singleShot(10, b, [&] {
            QDialog dialog(&host.window);
            QTimer::singleShot(50, &dialog, &QDialog::accept);
            dialogShown = true;
            dialog.exec();
        });
    });
    // The button is made Hover first, so the press starts from the usual lit state.
    QTest::mouseMove(b, QPoint(10, 10));
    QTRY_COMPARE(b->look(), ZButton::Look::Hover);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_VERIFY(dialogShown);
    // The test needs only that some event took the button out of Pressed while the dialog held the
    // pointer. It does not expect a release on the button.
    QTRY_VERIFY(b->look() != ZButton::Look::Pressed);
    // Let the test driver forget the button it still thinks is held.
    QTest::mouseRelease(&host.window, Qt::LeftButton, {}, QPoint(290, 190));
}

void TstZButton::captionPlacement()
{
    Host host;
    ZButton *b = host.button;
    b->setCaption(QStringLiteral("取消"));
    const QFontMetrics fm = b->fontMetrics();
    const QSize label(fm.horizontalAdvance(QStringLiteral("取消")), fm.height());
    // The lambda redoes placeCaption's arithmetic in twips. For a caption 30 pixels wide on the
    // 80-pixel button, left is (1200 - 450) / 2 = 375 twips, which is 25 pixels. A shift of 15
    // twips is one pixel. The label size is captured once, while the button's size is read again
    // on each call.
    const auto centred = [&](int extraLeft, int extraTop) {
        const double left = (b->width() * 15.0 - label.width() * 15.0) / 2 + extraLeft;
        const double top = (b->height() * 15.0 - label.height() * 15.0) / 2 + extraTop;
        return QRect(int(std::lround(left / 15)), int(std::lround(top / 15)), label.width(), label.height());
    };
    // At rest: centred, 15 twips below the middle, at once after the caption changed.
    QCOMPARE(b->captionRect(), centred(0, 15));
    // Hovered: 15 twips left of the middle instead.
    QTest::mouseMove(b, QPoint(5, 5));
    QTRY_COMPARE(b->look(), ZButton::Look::Hover);
    QCOMPARE(b->captionRect(), centred(-15, 0));
    // Pressed: as at rest, so the caption moves one pixel right and down.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(b->captionRect(), centred(0, 15));
    // Going from Hover (one pixel left) to Pressed (one pixel low) moves the caption by (1, 1).
    QCOMPARE(b->captionRect().topLeft() - centred(-15, 0).topLeft(), QPoint(1, 1));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    // Resizing centres the caption again.
    b->resize(120, 40);
    QTest::mouseMove(&host.window, QPoint(280, 190));
    QTRY_COMPARE(b->look(), ZButton::Look::Normal);
    // resizeEvent re-runs placeCaption, so the rest position follows the new 1800 x 600 twips.
    QCOMPARE(b->captionRect(), centred(0, 15));
}

void TstZButton::facePaintedPerLook()
{
    Host host;
    ZButton *b = host.button;
    // With the caption empty, no text can cover the sampled pixels.
    b->setCaption(QString());
    // (40, 12) lies in the centre slice, (0, 12) in the left edge and (0, 0) on the see-through
    // outer pixel of the top-left corner.
    const QPoint face(40, 12), border(0, 12), corner(0, 0);
    const QColor normalFace = pixelAt(b, face);
    QCOMPARE(pixelAt(b, border), QColor(0x00, 0x3C, 0x74));
    // The corner shows whatever paintEvent filled first, and backColor is white by default.
    QCOMPARE(pixelAt(b, corner), QColor(Qt::white));

    QTest::mouseMove(b, QPoint(10, 10));
    QTRY_COMPARE(b->look(), ZButton::Look::Hover);
    const QColor hoverFace = pixelAt(b, face);
    QCOMPARE(pixelAt(b, border), QColor(0x00, 0x3C, 0x74));
    // The hover glow: the row above the bottom border is orange.
    const QColor glow = pixelAt(b, QPoint(40, b->height() - 2));
    QVERIFY2(glow.red() > 0xD0 && glow.blue() < 0x40, qPrintable(glow.name()));

    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
    const QColor pressedFace = pixelAt(b, face);
    QVERIFY(pressedFace.lightness() < normalFace.lightness());
    QVERIFY(normalFace != hoverFace);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(10, 10));

    // The colour behind the rounded corners follows BackColor.
    b->setBackColor(QColor(0xEC, 0xE9, 0xD8));
    // setBackColor only schedules an update, but grab renders again, so the new fill shows at
    // once.
    QCOMPARE(pixelAt(b, corner), QColor(0xEC, 0xE9, 0xD8));
}

void TstZButton::properties()
{
    // A bare button with no parent and never shown is enough for these accessor checks.
    ZButton b;
    QCOMPARE(b.caption(), QString());
    QCOMPARE(b.backColor(), QColor(Qt::white));
    QCOMPARE(b.foreColor(), QColor(Qt::black));
    b.setForeColor(QColor(0x80, 0, 0));
    QCOMPARE(b.foreColor(), QColor(0x80, 0, 0));
    // setForeColor also writes the colour into the palette's WindowText and ButtonText roles.
    QCOMPARE(b.palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
    b.setToolTipText(QStringLiteral("保存记录"));
    QCOMPARE(b.toolTip(), QStringLiteral("保存记录"));
    QCOMPARE(b.toolTipText(), QStringLiteral("保存记录"));
    // setProperty returns true only for a declared Q_PROPERTY. The check therefore proves that
    // Caption exists and writes through to caption().
    QVERIFY(b.setProperty("Caption", QStringLiteral("确定")));
    QCOMPARE(b.caption(), QStringLiteral("确定"));
}

// QTEST_MAIN creates the application the widgets need. The moc include is needed because the test
// class declares Q_OBJECT inside this .cpp.
QTEST_MAIN(TstZButton)
#include "tst_zbutton.moc"
