#pragma once
// The settings windows of the project window: column order (ColOrd),
// appearance (SetForm) and title block (TitSet). Each is modeless and ends
// with its OK or cancel button.
#include "common/grid.h"

#include <QDate>
#include <QDialog>

#include <array>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;
class ZButton;

namespace projects {

class ProjectWindow;

class ColumnOrderWindow : public QDialog {
    Q_OBJECT
public:
    explicit ColumnOrderWindow(ProjectWindow *owner);
    mosvel::RecordGrid *grid() const { return m_msf; }
    // COM(0) OK, COM(1) cancel, COM(2) up, COM(3) down.
    void COM_Click(int index);
    bool SaveColOrd();
    void AdjustColOrder();
    void SetButton();
private:
    ProjectWindow *m_owner;
    mosvel::RecordGrid *m_msf = nullptr;
    std::array<ZButton *, 4> m_com{};
};

class AppearanceWindow : public QDialog {
    Q_OBJECT
public:
    explicit AppearanceWindow(ProjectWindow *owner);
    // A colour box takes a new colour (what the colour dialog hands back).
    void setBoxColour(int index, qint64 bgr);
    qint64 boxColour(int index) const { return m_colours[size_t(index)]; }
    QSpinBox *indentBox() const { return m_indent; }
    QCheckBox *autoOpenBox() const { return m_chk; }
    void Com_Click(int index);
    bool coloursChanged() const { return m_changed; }
    // Choices made here that are not applied yet.
    bool hasUnsavedChanges() const;
    // ×, Escape and the end of the program come here: changes are asked about.
    void reject() override;
private:
    void Pic_Click(int index);
    bool apply();
    ProjectWindow *m_owner;
    std::array<QPushButton *, 5> m_pic{};
    std::array<qint64, 5> m_colours{};
    QSpinBox *m_indent = nullptr;
    QCheckBox *m_chk = nullptr;
    bool m_changed = false;
    bool m_dropChanges = false; // 取 消: closes without a question
};

class TitleBlockWindow : public QDialog {
    Q_OBJECT
public:
    explicit TitleBlockWindow(ProjectWindow *owner);
    QLineEdit *field(int index) const { return m_t[size_t(index)]; }
    QDateEdit *dateBox() const { return m_dtp; }
    void Com_Click(int index);
    // The boxes differ from the title block as it stands.
    bool hasUnsavedChanges() const;
    // ×, Escape and the end of the program come here: typed text is asked about.
    void reject() override;
private:
    bool apply();
    ProjectWindow *m_owner;
    std::array<QLineEdit *, 4> m_t{};
    QDateEdit *m_dtp = nullptr;
    QDate m_shownDate; // the date the picker was opened with
    bool m_dropChanges = false; // 取  消: closes without a question
};

ColumnOrderWindow *ShowColumnOrderWindow(ProjectWindow *owner);
AppearanceWindow *ShowAppearanceWindow(ProjectWindow *owner);
TitleBlockWindow *ShowTitleBlockWindow(ProjectWindow *owner);

} // namespace projects
