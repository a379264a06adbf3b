#pragma once
// The translucent frame the user moves and sizes over the screen to choose
// the area to capture: nine grips, a read-out in its corner, a double-click
// takes the area, Esc gives up. Its placement is kept in 参数.
#include <QWidget>

class QLabel;
class QTimer;

namespace imaging {

class CaptureFrame : public QWidget {
    Q_OBJECT
public:
    enum class Style {
        Imaging,  // label (x:y w*h), arrow keys nudge by one pixel
        Snapshot, // label (w:h), arrow keys do nothing
    };
    // placementName: "屏幕指定区域" or "屏幕区域".
    CaptureFrame(Style style, const QString &placementName, QWidget *parent = nullptr);
    QString labelText() const;
    // The grip i (0 top-left … 7 bottom-right, 8 centre).
    QWidget *grip(int i) const { return m_grips[i]; }
    // Opens the frame at its stored placement (or centred).
    void open();
signals:
    // The chosen area in twips of the screen's pixels (15 each; on a scaled
    // monitor more than the frame's size in Qt's units). Sent once the frame
    // is off the screen and what lay under it shows again.
    void taken(const QRect &twips);
    // The frame went, but the area still showed it after the longest wait
    // (what lies beneath never drew itself again): nothing is taken.
    void notTaken();
    void escaped();
protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
private:
    void layoutGrips();
    void refreshLabel();
    // The area the frame stands over, in the screen's pixels: what the
    // read-out says and what a double-click takes.
    QRect areaInPixels() const;
    void dragGrip(int index, const QPoint &delta);
    void leaveArea();
    Style m_style;
    QString m_name;
    QLabel *m_label;
    QWidget *m_grips[9];
    QPoint m_dragStart;   // global position at the last step of a drag
    bool m_movingFace = false;
    int m_dragGrip = -1;
    // The read-out follows the frame as the screen shows it: the window
    // manager carries out a move or a resize a moment after it is asked.
    QTimer *m_readout = nullptr;
    // Between the double click and `taken`: the area taken.
    bool m_leaving = false;
    QRect m_area;
};

} // namespace imaging
