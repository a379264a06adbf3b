/*
 * Makes the keypad buttons: a ZButton when MOSVEL_HAVE_ZBUTTON is defined, otherwise a
 * QPushButton, and both run the action on mouse press.
 */
#include "calculatorkey.h"

#include <QPushButton>

#ifdef MOSVEL_HAVE_ZBUTTON
#include "button/zbutton.h"
#endif

namespace mosvel::hub {

QWidget *CreateKeyButton(const QString &caption, QWidget *parent, std::function<void()> action)
{
#ifdef MOSVEL_HAVE_ZBUTTON
    auto *b = new ZButton(parent);
    b->setCaption(caption);
    // The four MouseDown arguments are ignored.
    QObject::connect(b, &ZButton::MouseDown, b, [action](int, int, int, int) { action(); });
#else
    auto *b = new QPushButton(caption, parent);
    QObject::connect(b, &QPushButton::pressed, b, [action] { action(); });
#endif
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QString KeyButtonCaption(const QWidget *button)
{
#ifdef MOSVEL_HAVE_ZBUTTON
    if (auto *b = qobject_cast<const ZButton *>(button))
        return b->caption();
#endif
    if (auto *b = qobject_cast<const QPushButton *>(button))
        return b->text();
    // Empty for a widget of neither kind, and for null.
    return QString();
}

} // namespace mosvel::hub
