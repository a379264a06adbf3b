#pragma once
// A picture that acts as a button: the main window's exit, card and settings
// buttons. Its Tag names its three skin pictures (normal;hover;pressed) and
// its card mark is 1 on the seven card buttons.
#include <QLabel>
#include <QString>

namespace mosvel {

class ImageButton : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString Tag READ tag WRITE setTag)
    Q_PROPERTY(int CardMark READ cardMark WRITE setCardMark)

public:
    ImageButton(int index, QWidget *parent = nullptr);

    int index() const { return m_index; }
    QString tag() const { return m_tag; }
    void setTag(const QString &tag) { m_tag = tag; }
    int cardMark() const { return m_cardMark; }
    void setCardMark(int mark) { m_cardMark = mark; }
    // The file shown now ("" while the design picture shows).
    QString shownFile() const { return m_shownFile; }
    // Shows a picture file; an empty or missing path changes nothing.
    bool showFile(const QString &path);

signals:
    // VB-style mouse events: button 1 left, 2 right, 4 middle.
    void MouseDown(int index, int button);
    void MouseUp(int index, int button);
    void MouseMove(int index);
    void Click(int index);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;

private:
    int m_index;
    QString m_tag;
    int m_cardMark = 0;
    QString m_shownFile;
};

// VB's mouse button number of a Qt button.
int VbButton(Qt::MouseButton b);

} // namespace mosvel
