#pragma once
#include <QWidget>

#include <array>

class ZButton;
namespace mosvel { class RecordGrid; }

namespace contacts {

class AddrEdit;

// The column display settings of a table's list (the table comes from
// ImportTable): which columns show, in which order.
class DispSet : public QWidget {
    Q_OBJECT
public:
    explicit DispSet(AddrEdit *book, QWidget *parent = nullptr);
    ~DispSet() override;

    void Form_Load();
    void LoadFieldList(mosvel::RecordGrid *grid, const QString &table);
    // Stores the grid as the table's layout; false (after a message) when it
    // shows no column or could not be stored.
    bool SaveFieldList(mosvel::RecordGrid *grid, const QString &table);
    // Moves the current row up (-1) or down (+1).
    void MoveCurrentRow(int step);
    // The action of a button: 0 OK, 1 cancel, 2 up, 3 down.
    void RunButton(int index);

    mosvel::RecordGrid *grid() const { return m_msf; }
    ZButton *button(int index) const { return m_zb.at(size_t(index)); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void onGridMouseDown(int button, int shift, double x, double y);

    AddrEdit *m_book = nullptr;
    mosvel::RecordGrid *m_msf = nullptr;
    std::array<ZButton *, 4> m_zb{};
};

} // namespace contacts
