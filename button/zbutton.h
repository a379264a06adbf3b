#pragma once
// The suite's skinned push button: a nine-slice face with three looks (normal,
// hover, pressed), a centred caption and VB-style mouse events.
#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>

#if defined(DOVETTABUTTON_LIBRARY)
#define DOVETTABUTTON_EXPORT Q_DECL_EXPORT
#else
#define DOVETTABUTTON_EXPORT Q_DECL_IMPORT
#endif

class DOVETTABUTTON_EXPORT ZButton : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(QColor BackColor READ backColor WRITE setBackColor)
    Q_PROPERTY(QColor ForeColor READ foreColor WRITE setForeColor)
    Q_PROPERTY(QString ToolTipText READ toolTipText WRITE setToolTipText)

public:
    enum class Look { Normal, Hover, Pressed };

    // Button numbers of the mouse events: left 1, right 2, middle 4.
    enum MouseButtonCode { LeftButton = 1, RightButton = 2, MiddleButton = 4 };
    // Shift state of the mouse events: Shift 1, Ctrl 2, Alt 4 (added together).
    enum ShiftCode { ShiftMask = 1, CtrlMask = 2, AltMask = 4 };

    // Slice order: 0 left edge, 1 right edge, 2 top edge, 3 bottom edge,
    // 4 top-left, 5 bottom-left, 6 top-right, 7 bottom-right corner, 8 centre.
    enum Slice { LeftEdge, RightEdge, TopEdge, BottomEdge, TopLeft, BottomLeft, TopRight, BottomRight, Centre };
    using SliceRects = std::array<QRect, 9>;

    explicit ZButton(QWidget *parent = nullptr);
    ~ZButton() override;

    QString caption() const;
    void setCaption(const QString &text);

    // Colour of the caption text (default black).
    QColor foreColor() const;
    void setForeColor(const QColor &color);

    // Colour behind the rounded corners (default white).
    QColor backColor() const;
    void setBackColor(const QColor &color);

    // Same as QWidget's tooltip; kept for the property name hosts use.
    QString toolTipText() const;
    void setToolTipText(const QString &text);

    Look look() const;

    // Where the nine slices lie for a control of the given size, in twips
    // (15 per pixel); also used with pixel sizes by the painter.
    static SliceRects sliceLayout(int width, int height, int cornerWidth, int cornerHeight);
    // The slices of this control in twips.
    SliceRects sliceRectsTwips() const;
    // The caption's rectangle in pixels, as it lies in the current look.
    QRect captionRect() const;

    QSize sizeHint() const override;

signals:
    // VB event order: MouseDown, MouseUp, then Click (left button released over the control).
    void Click();
    // x and y are in twips relative to the control.
    void MouseDown(int button, int shift, int x, int y);
    void MouseUp(int button, int shift, int x, int y);
    void MouseMove(int button, int shift, int x, int y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void setLook(Look look);
    void placeCaption();

    QString m_caption;
    QColor m_foreColor{Qt::black};
    QColor m_backColor{Qt::white};
    Look m_look = Look::Normal;
    QRect m_captionRect;
    bool m_secondPress = false; // the press that completed a double click
};
