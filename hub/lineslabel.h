#pragma once
// A label of plain, unwrapped lines in its top-left corner (the card's clock
// and CPU lines) that lays each line out once and draws it from that layout
// until the line reads differently. A clock refreshed every few seconds
// changes one line of three: a plain QLabel shapes all of them, Chinese
// through font fallback, on every paint. It looks exactly as a QLabel with
// the same font, colours and text; a label set up any other way (wrapped,
// rich text, other alignment, disabled) paints as a QLabel does.
#include <QLabel>
#include <QList>
#include <QStaticText>

namespace mosvel::hub {

class LinesLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinesLabel(QWidget *parent = nullptr);

    // Shows a new text: as setText, but a shown label repaints only the
    // lines that read differently (a QLabel repaints all of itself).
    void showText(const QString &text);

    // Lines laid out since the label was made (what its paints cost).
    int linesLaidOut() const { return m_laidOut; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool drawsItsOwnLines() const;
    const QStaticText &lineAt(int index, const QString &text);
    // Where each line stands in the label, laid out as painting lays it out.
    QList<QRect> lineRects(const QStringList &texts);

    QList<QStaticText> m_lines;
    int m_laidOut = 0;
};

// Sets a label's text, through showText for a LinesLabel; a text that reads
// as the shown one sets nothing (a repaint costs the idle hub a wake-up).
void ShowLabelText(QLabel *label, const QString &text);

} // namespace mosvel::hub
