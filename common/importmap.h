#pragma once
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class ZButton;

namespace mosvel {

class RecordGrid;

// The window "导入数据映射": a sample of the source (ImportFile, ImportSheet)
// beside the fields of ImportTable, a column spec per field and the row range;
// its OK imports. The specs typed for a table are kept as its import mapping.
class InputMap : public QWidget {
    Q_OBJECT
public:
    explicit InputMap(QWidget *parent = nullptr);
    static QString caption();

    // Fills the sample and the mapping; the buttons take clicks only once
    // both are in. False when the window was closed while it loaded (it then
    // deletes itself once the load is done).
    bool Form_Load();
    // True once the sample and the stored mapping are in.
    bool loaded() const { return m_loaded; }
    void Com_MouseDown(int index);
    // A click on a cell of M1 (grid numbering): shows the editor over a
    // 对应列号 cell, hides it anywhere else.
    void M1_Click(int row, int col);

    void CollectMapping();
    void SaveMapping(RecordGrid *grid, const QString &table);
    void SetMappingHeaders(RecordGrid *grid);
    void LoadMapping(RecordGrid *grid, const QString &table);
    void LoadSample(RecordGrid *grid);

    RecordGrid *M0 = nullptr;
    RecordGrid *M1 = nullptr;
    QLineEdit *TT = nullptr;
    QLineEdit *T[2] = {nullptr, nullptr};
    ZButton *Com[2] = {nullptr, nullptr};
    QLabel *Label1[3] = {nullptr, nullptr, nullptr};
    QLabel *Label2[4] = {nullptr, nullptr, nullptr, nullptr};

    // What the last OK collected (parallel lists, one entry per field).
    QStringList fieldNames() const { return m_fields; }
    QStringList columnSpecs() const { return m_specs; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class StayWhileBusy;
    void hideEditor();
    void fitSpecColumn();
    void comeToTheFront();
    int m_editRow = -1;
    int m_editCol = -1;
    QStringList m_fields;
    QStringList m_specs;
    bool m_unloaded = false;
    bool m_loaded = false;
    // A load or an import is running: it lets events run, and the window
    // must outlive it even when closed meanwhile.
    bool m_busy = false;
};

// The mapping dialog's help text on column specs.
QString MappingHelpText();

} // namespace mosvel
