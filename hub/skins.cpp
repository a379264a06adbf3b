/*
 * Switches the skinned controls between their looks and tracks one hover at a time. SkinHoverEnter
 * shows the hover look and starts the main window's timer; SkinHoverCheck, on each tick of that
 * timer, restores the normal look once the pointer has left the control, then stops the timer.
 * Picture files come from the control's "Tag" list in the PIC folder, and labels change text
 * colour instead.
 */
#include "skins.h"

#include "hubstate.h"
#include "imagebutton.h"

#include "common/helpers.h"
#include "common/pictures.h"
#include "platform/folders.h"

#include <QCursor>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace mosvel {

namespace {
// The hovered control is kept here and mirrored into Hub().HoveredControl; the QPointers become
// null if the widgets are deleted.
QPointer<QTimer> g_hoverTimer;
QPointer<QWidget> g_mainWindow;
QPointer<QWidget> g_hovered;

void setLabelColor(QLabel *label, qint64 bgr)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, ColorFromBgr(bgr));
    label->setPalette(p);
}

void showLook(QWidget *control, int look)
{
    if (auto *button = qobject_cast<ImageButton *>(control)) {
        LoadSkinPicture(button, SkinFileName(button, look));
        return;
    }
    if (auto *label = qobject_cast<QLabel *>(control)) {
        // Labels only go back to the normal colour here; the hover and pressed looks leave them
        // unchanged, since the hover colour is set in SkinHoverEnter.
        if (look == SkinNormal)
            setLabelColor(label, kSkinLabelNormalColor);
    }
}
} // namespace

QString SkinFolder()
{
    return platform::programFile(QStringLiteral("PIC"));
}

QString SkinFileFromTag(const QString &tag, int look, const QString &picFolder)
{
    // For "a.png;b.png;c.png" and look 1, the result is picFolder/b.png if that file exists.
    // "a.png" alone has no ";" and gives "", as does look 2 of "a;b".
    if (!tag.contains(';'))
        return QString();
    const QStringList items = tag.split(';');
    if (look < 0 || look >= items.size() || items[look].isEmpty())
        return QString();
    const QString path = picFolder + '/' + items[look];
    return QFileInfo::exists(path) ? path : QString();
}

QString SkinFileName(const QWidget *control, int look)
{
    if (!control)
        return QString();
    return SkinFileFromTag(control->property("Tag").toString(), look, SkinFolder());
}

void LoadSkinPicture(QWidget *control, const QString &path)
{
    if (auto *button = qobject_cast<ImageButton *>(control)) {
        button->showFile(path);
        return;
    }
    if (auto *label = qobject_cast<QLabel *>(control)) {
        if (path.isEmpty() || !QFileInfo::exists(path))
            return;
        const QPixmap pm = LoadPicture(path);
        if (!pm.isNull()) {
            label->clear();
            label->setPixmap(pm);
        }
    }
}

void ShowSkinNormal(QWidget *control) { showLook(control, SkinNormal); }
void ShowSkinHover(QWidget *control) { showLook(control, SkinHover); }
void ShowSkinPressed(QWidget *control) { showLook(control, SkinPressed); }

void SetSkinHoverTimer(QTimer *timer, QWidget *mainWindow)
{
    g_hoverTimer = timer;
    g_mainWindow = mainWindow;
}

void SkinHoverEnter(QWidget *control)
{
    // While the timer runs, another control entered before the check clears the current one is
    // ignored.
    if (!control || !g_hoverTimer || g_hoverTimer->isActive())
        return;
    if (auto *button = qobject_cast<ImageButton *>(control))
        LoadSkinPicture(button, SkinFileName(button, SkinHover));
    else if (auto *label = qobject_cast<QLabel *>(control))
        setLabelColor(label, kSkinLabelHoverColor);
    g_hoverTimer->start();
    g_hovered = control;
    Hub().HoveredControl = control;
}

bool CursorInsideControl(const QRect &r, const QPoint &p)
{
    // Strict comparisons exclude the edges: with left 0 and width 100, x = 0 and x = 100 are both
    // outside. Scaling both sides by kTwipsPerPixel keeps that result.
    return r.left() < p.x() && p.x() < r.left() + r.width() && r.top() < p.y() && p.y() < r.top() + r.height();
}

bool IsCursorOverSkin(QWidget *)
{
    // The window argument is not used; only the tracked control is tested.
    if (!g_hovered)
        return false;
    const QPoint origin = g_hovered->mapToGlobal(QPoint(0, 0));
    const QRect twips(origin.x() * kTwipsPerPixel, origin.y() * kTwipsPerPixel,
                      g_hovered->width() * kTwipsPerPixel, g_hovered->height() * kTwipsPerPixel);
    const QPoint cursor = QCursor::pos() * kTwipsPerPixel;
    return CursorInsideControl(twips, cursor);
}

void SkinHoverCheck()
{
    if (IsCursorOverSkin(g_mainWindow))
        return;
    if (g_hovered)
        ShowSkinNormal(g_hovered);
    g_hovered = nullptr;
    Hub().HoveredControl = nullptr;
    // Stopping the timer is what lets the next SkinHoverEnter take effect.
    if (g_hoverTimer)
        g_hoverTimer->stop();
}

} // namespace mosvel
