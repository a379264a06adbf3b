#pragma once
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace finance {

// The bookkeeping program's own push button: four skins (disabled, normal,
// hover, pressed) drawn by nine-slice scaling, an optional icon and a
// caption. Click comes only after a left-button press.
class QQButton : public QWidget {
    Q_OBJECT
public:
    explicit QQButton(const QString &caption = QString(), QWidget *parent = nullptr);

    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);
    int Style() const { return m_style; }
    void setStyle(int style);
    QPixmap Picture() const { return m_picture; }
    void setPicture(const QPixmap &picture);
    bool Enabled() const { return isEnabled(); }
    void setEnabledState(bool enabled);
    // Access key: the first character, upper-cased.
    QString Keys() const { return m_keys; }
    void setKeys(const QString &keys);

    // Draws one state: 0 disabled, 1 normal (or disabled when so), 2 hover, 3 pressed.
    void PrintB(int state);
    int shownState() const { return m_state; }
    QSize sizeHint() const override;

    // The skin of one state, 45 x 20 pixels.
    static const QImage &skin(int state);

signals:
    void Click();
    void MouseDown(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void changeEvent(QEvent *) override;
    bool event(QEvent *) override;

private:
    QString m_caption;
    QString m_keys;
    QPixmap m_picture;
    int m_style = 0;
    int m_state = 1;
    bool m_hover = false;
    bool m_leftDown = false;
    bool m_pressInside = false;
    int m_shortcutId = 0;
};

} // namespace finance
