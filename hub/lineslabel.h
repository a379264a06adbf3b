#pragma once
// A label of plain, unwrapped lines in its top-left corner (the card's clock
// and CPU lines) that lays each line out once and draws it from that layout
// until the line reads differently. A clock refreshed every few seconds
// changes a few digits of one line of three: a plain QLabel shapes all of
// them, Chinese through font fallback, on every paint, and asks its parent
// for a new layout on every new text. Here digits that change into other
// digits of the same width take the new digits' glyphs in the kept layout,
// and only their cells are repainted. It looks exactly as a QLabel with the
// same font, colours and text; a label set up any other way (wrapped, rich
// text, other alignment, disabled) paints as a QLabel does.
#include <QGlyphRun>
#include <QLabel>
#include <QList>
#include <QRegion>

namespace mosvel::hub {

class LinesLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinesLabel(QWidget *parent = nullptr);

    // Shows a new text: as setText, but a shown label repaints only what
    // reads differently (a QLabel repaints all of itself), and a change of
    // digits alone lays nothing out and asks no layout of its parent.
    void showText(const QString &text);

    // Lines laid out since the label was made (what its paints cost).
    int linesLaidOut() const { return m_laidOut; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // One line as laid out, with the digits that may be swapped in place.
    struct Line {
        bool laidOut = false;
        QString text;
        QList<QGlyphRun> runs; // positions from the line's top left
        QSizeF size;
        // Per run: the glyphs of 0 to 9 when the run's font draws all ten
        // equally wide (a swap then moves nothing), else none.
        QList<QList<quint32>> runDigits;
        // Per character: the run and glyph of a digit that another digit
        // may replace in place; {-1, -1} for other characters.
        QList<QPoint> digitGlyphs;
        // Takes `to` when it differs from the text only in such digits:
        // swaps their glyphs and adds the cells they cover (from the line's
        // top left) to `cells`. False, and nothing changed, otherwise.
        bool swapDigits(const QString &to, QRegion *cells);
    };

    bool drawsItsOwnLines() const;
    Line layOut(const QString &text);
    const Line &lineAt(int index, const QString &text);
    // Where each line stands in the label, laid out as painting lays it out.
    QList<QRect> lineRects(const QStringList &texts);
    // setText for a text whose lines keep their shape: no repaint of its
    // own and no new layout asked of the parent.
    void setTextInPlace(const QString &text);

    QList<Line> m_lines;
    int m_laidOut = 0;
};

// Sets a label's text, through showText for a LinesLabel; a text that reads
// as the shown one sets nothing (a repaint costs the idle hub a wake-up).
void ShowLabelText(QLabel *label, const QString &text);

} // namespace mosvel::hub
