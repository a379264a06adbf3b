#pragma once
#include <QString>

#include <functional>

class QWidget;

namespace mosvel::hub {

// A push button of the suite's skinned kind (the plain Qt button where the
// button library is not built) that acts when a mouse button goes down on
// it, as the keypad and the note editor's buttons do. It never takes the
// focus, so a text box keeps its caret while keys are pressed.
QWidget *CreateKeyButton(const QString &caption, QWidget *parent, std::function<void()> action);
// Caption of a button made by CreateKeyButton.
QString KeyButtonCaption(const QWidget *button);

} // namespace mosvel::hub
