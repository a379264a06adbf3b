#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace mosvel {

// The data rows of a record-list grid, held compactly: a list window may show
// a hundred thousand records, so a row is one string holding the lengths of
// its cells followed by their texts, and the few cells with a colour or a
// tooltip of their own keep it beside their row. Cost follows what is shown:
// the view asks only for the cells on screen.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Cells are edited in place only where a window switches its view's edit
    // triggers on.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    QString text(int row, int col) const;
    // The text in place: valid until the model changes.
    QStringView textView(int row, int col) const;
    void setText(int row, int col, const QString &text);
    // All the texts of a row (missing cells empty).
    QStringList rowTexts(int row) const;
    // All the texts of a row in place, one view per column into cells:
    // valid until the model changes.
    void rowViews(int row, QStringView *cells) const;

    // Colours and tooltips of single cells; an invalid colour clears one.
    QColor background(int row, int col) const;
    void setBackground(int row, int col, const QColor &colour);
    QColor foreground(int row, int col) const;
    void setForeground(int row, int col, const QColor &colour);
    void setToolTip(int row, int col, const QString &tip);
    bool bold(int row, int col) const;
    void setBold(int row, int col, bool bold);
    // A face of the cell's own (only what the font sets counts), and an
    // alignment of its own (none = the column's).
    QFont font(int row, int col) const;
    bool hasFont(int row, int col) const;
    void setFont(int row, int col, const QFont &font);
    void setAlignment(int row, int col, Qt::Alignment alignment);
    // The font of one title; an unset font leaves the header's own.
    void setHeaderFont(int col, const QFont &font);

    void setHeaderTexts(const QStringList &titles);
    void setHeaderText(int col, const QString &title);

    // Shape changes tell the views as rows and columns inserted or removed.
    void setRowCount(int rows);
    void setColumnCount(int cols);
    void insertRowAt(int row, const QStringList &texts);
    void removeRowAt(int row);
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    // Puts the rows in a new order: row i takes what was row order[i].
    // Views keep their selection by position, as the old rows were replaced.
    void reorder(const std::vector<int> &order);

private:
    struct CellStyle {
        QColor back, fore;
        QString tip;
        std::optional<QFont> font;
        Qt::Alignment align;
    };
    struct Row {
        QString cells; // the cells' lengths (see cellSpan), then their texts
        std::unique_ptr<QHash<int, CellStyle>> styles;
    };
    static QString packRow(const QStringList &texts, int cols);
    QStringList unpackRow(const QString &packed) const;
    void viewsOf(const QString &packed, QStringView *cells) const;
    // The row being written is kept unpacked until another row is written
    // or the shape changes, so a fill writes each row's string once.
    void openRow(int row);
    void flushOpenRow();
    void editPacked(QString &packed, int col, const QString &text);
    void cellSpan(const QString &packed, int col, int *start, int *length) const;
    // The style of a cell, or null; style() makes one when create is true.
    const CellStyle *styleAt(int row, int col) const;
    CellStyle *style(int row, int col, bool create);
    void changed(int row, int col);

    std::vector<Row> m_rows;
    int m_openRow = -1;
    QStringList m_openTexts;
    int m_cols = 0;
    QStringList m_headers;
    QHash<int, QFont> m_headerFonts;
};

} // namespace mosvel
