#pragma once
#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTimer;
class ZButton;

namespace mosvel {

// The record editor: adds ("添加工作记录"), modifies ("修改工作记录") or
// shows ("查看工作记录") one record of 工作记录, as EditWorkID says.
class EditSche : public QWidget {
    Q_OBJECT
public:
    explicit EditSche(QWidget *parent = nullptr);
    ~EditSche() override;
    static EditSche *instance();

    void Form_Load();
    void LoadWorkRecord(qint64 id);
    // False when the record could not be written (the user was told).
    bool SaveWorkRecord(qint64 id);
    void ComposeWorkTimes();
    void SetViewOnly();
    // Closes and drops what was not saved, without asking (取消).
    void discard();
    // Something was changed that is not saved yet (never in view mode).
    bool hasUnsavedChanges() const;

    // The six field boxes: SD, ED (read-only), Con, Mem (multi-line), Sta, Rem (read-only).
    QString boxText(int index) const;
    void setBoxText(int index, const QString &text);
    bool boxIsRed(int index) const;

    std::array<QDateEdit *, 2> DTP{};
    std::array<QComboBox *, 4> Cmb{};
    std::array<QRadioButton *, 4> Opn{};
    QCheckBox *CHK = nullptr;
    std::array<ZButton *, 3> Pic{};
    QTimer *TCom = nullptr;
    bool WorkEditorLoaded = false;
    bool WorkRecordChanged = false;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void Txt_Change(int index);
    void Opn_Click(int index);
    void CHK_Click();
    void TCom_Timer();
    void setBoxColor(int index, const QColor &color);

    std::array<QLineEdit *, 6> m_line{};      // 0, 1, 4, 5
    std::array<QPlainTextEdit *, 6> m_memo{}; // 2, 3
    int m_pressed = -1;
    bool m_composing = false; // loading sets the pickers without composing
    bool m_dropChanges = false; // 取消: closes without a question
};

} // namespace mosvel
