/*
 * Builds three non-modal editors owned by the project window: column order, appearance and title
 * block. Each is opened through showOne, so only one of a kind exists at a time. The column order
 * editor loads the 列序 table into a grid, moves rows with two floating arrow buttons, and writes
 * the order back in one transaction before laying out the open project again. The other two copy
 * stored values into controls, compare them on closing, and in apply write them back and have the
 * project window redraw.
 */
#include "projects/projectdialogs.h"
#include "projects/dbaccess.h"
#include "projects/projectwindow.h"
#include "projects/settingsstore.h"

#include "button/zbutton.h"
#include "common/editorclose.h"
#include "common/helpers.h"
#include "common/settings.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace projects {

namespace {

ZButton *button(QWidget *parent, const QString &caption, int w, int h)
{
    auto *b = new ZButton(parent);
    b->setCaption(caption);
    b->setFixedSize(w, h);
    return b;
}

template <typename W>
W *showOne(ProjectWindow *owner)
{
    // One window of each kind at a time.
    if (W *open = owner->findChild<W *>()) {
        open->raise();
        open->activateWindow();
        return open;
    }
    // WA_DeleteOnClose destroys the dialog when it closes, so findChild stops finding it and the
    // next call builds a new one.
    auto *w = new W(owner);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return w;
}

} // namespace

// ---- column order ----

ColumnOrderWindow::ColumnOrderWindow(ProjectWindow *owner) : QDialog(owner), m_owner(owner)
{
    setWindowTitle(QStringLiteral("修改各字段列序"));
    setModal(false);
    auto *v = new QVBoxLayout(this);
    m_msf = new mosvel::RecordGrid(this);
    m_msf->setObjectName(QStringLiteral("MSF"));
    m_msf->setMinimumSize(mosvel::TwipsToPixels(6135), mosvel::TwipsToPixels(4335));
    m_msf->setGridSelection(mosvel::RecordGrid::Selection::ByRow);
    v->addWidget(m_msf);
    mosvel::SetGridHeaders(m_msf, {QStringLiteral("ID"), QStringLiteral("FName"), QStringLiteral("ORD"),
                                   QStringLiteral("DName")},
                           {QStringLiteral("ID"), QStringLiteral("FName"), QStringLiteral("序号"),
                            QStringLiteral("字段内容")});
    m_msf->setFixedCols(3);
    m_msf->setTag(QStringLiteral("列序"));
    // Only rows with ORD above 0 are listed, ordered by ORD and then by ID. Records start at grid
    // row 2, so the grid has two rows more than there are records.
    mosvel::Recordset rs = mosvel::OpenCurrentDbRecordset(ProjectDb(SettingsFilePath()),
                                                  QStringLiteral("SELECT * FROM 列序 WHERE ORD>0 ORDER BY ORD, ID"));
    m_msf->setRows(2 + rs.RecordCount());
    for (int i = 0; i < rs.RecordCount(); ++i) {
        m_msf->setTextMatrix(2 + i, 0, rs.value(i, QStringLiteral("ID")).toString());
        m_msf->setTextMatrix(2 + i, 1, rs.value(i, QStringLiteral("FName")).toString());
        m_msf->setTextMatrix(2 + i, 2, rs.value(i, QStringLiteral("ORD")).toString());
        m_msf->setTextMatrix(2 + i, 3, rs.value(i, QStringLiteral("DName")).toString());
    }
    mosvel::AutoFormatGrid(this, m_msf, 1);
    // Columns 0 and 1 are hidden by zero width but still hold ID and FName, which SaveColOrd reads
    // from column 1.
    m_msf->setColWidth(0, 0);
    m_msf->setColWidth(1, 0);
    m_msf->setColWidth(3, 3000);
    // The widths above are final; no later fit on showing.
    m_msf->clearPendingFit();
    auto *bar = new QHBoxLayout;
    m_com[0] = button(this, QStringLiteral("确  定"), mosvel::TwipsToPixels(1335), mosvel::TwipsToPixels(435));
    m_com[1] = button(this, QStringLiteral("取  消"), mosvel::TwipsToPixels(1335), mosvel::TwipsToPixels(435));
    bar->addStretch(1);
    bar->addWidget(m_com[0]);
    bar->addStretch(2);
    bar->addWidget(m_com[1]);
    bar->addStretch(1);
    v->addLayout(bar);
    // The arrow buttons are children of the grid so they can sit on its cells; they stay hidden
    // until SetButton places them.
    m_com[2] = button(m_msf, QStringLiteral("▲"), 17, 17);
    m_com[3] = button(m_msf, QStringLiteral("▼"), 17, 17);
    m_com[2]->setToolTipText(QStringLiteral("上移"));
    m_com[3]->setToolTipText(QStringLiteral("下移"));
    m_com[2]->hide();
    m_com[3]->hide();
    for (int i = 0; i < 4; ++i)
        connect(m_com[size_t(i)], &ZButton::Click, this, [this, i] { COM_Click(i); });
    connect(m_msf, &mosvel::RecordGrid::RowColChange, this, &ColumnOrderWindow::SetButton);
    if (m_msf->Rows() > 2) {
        m_msf->setRow(2);
        m_msf->setCol(3);
    }
    // Deferred to the event loop. showOne shows the window right after construction, so the
    // buttons are placed against the shown grid.
    QTimer::singleShot(0, this, &ColumnOrderWindow::SetButton);
}

void ColumnOrderWindow::SetButton()
{
    // With no data row the arrows are left as they are, which at first means hidden.
    if (m_msf->Rows() <= m_msf->FixedRows())
        return;
    int x = 0, y = 0;
    mosvel::CellPosition(m_msf, m_msf->Row(), 3, x, y);
    // The point is the top right corner of the current row's column 3 cell. ▲ overlaps that cell's
    // top edge by 2 pixels and ▼ its bottom edge, both just left of the corner.
    const QPoint at = m_msf->gridPointToWidget(x + m_msf->ColWidth(3), y);
    const int h = mosvel::TwipsToPixels(m_msf->RowHeight(m_msf->Row()));
    m_com[2]->move(at.x() - m_com[2]->width() - 2, at.y() - m_com[2]->height() + 2);
    m_com[3]->move(at.x() - m_com[3]->width() - 2, at.y() + h - 2);
    m_com[2]->show();
    m_com[3]->show();
    m_com[2]->raise();
    m_com[3]->raise();
}

void ColumnOrderWindow::COM_Click(int index)
{
    const int row = m_msf->Row();
    switch (index) {
    case 0:
        // The project is laid out again only when the new order was stored; the window closes
        // either way.
        if (SaveColOrd())
            AdjustColOrder();
        close();
        break;
    case 1:
        close();
        break;
    case 2:
        // The first data row cannot move up, and in case 3 the last row cannot move down. After a
        // move, the arrows follow the moved row.
        if (row > m_msf->FixedRows()) {
            mosvel::SwapGridRows(m_msf, row, row - 1, m_msf->FixedCols() - 1);
            m_msf->setRow(row - 1);
            m_msf->setRowSel(row - 1);
            SetButton();
        }
        break;
    case 3:
        if (row >= m_msf->FixedRows() && row < m_msf->Rows() - 1) {
            mosvel::SwapGridRows(m_msf, row, row + 1, m_msf->FixedCols() - 1);
            m_msf->setRow(row + 1);
            m_msf->setRowSel(row + 1);
            SetButton();
        }
        break;
    default:
        break;
    }
}

bool ColumnOrderWindow::SaveColOrd()
{
    // All ORD>0 rows are deleted and inserted again in grid order within one transaction, and any
    // failed statement returns false. ORD is the leading number of column 2's text, and ID is not
    // written.
    const bool ok = mosvel::RunInTransaction(ProjectDb(SettingsFilePath()), [this](platform::sql::Connection &c) {
        if (!c.exec(QStringLiteral("DELETE FROM 列序 WHERE ORD>0")).ok)
            return false;
        for (int r = m_msf->FixedRows(); r < m_msf->Rows(); ++r)
            if (!c.exec(QStringLiteral("INSERT INTO 列序 (ORD, FName, DName) VALUES (?, ?, ?)"),
                        {LeadingNumber(m_msf->TextMatrix(r, 2)), m_msf->TextMatrix(r, 1), m_msf->TextMatrix(r, 3)})
                     .ok)
                return false;
        return true;
    });
    // Runs whether the transaction succeeded or not.
    LoadColumnOrder();
    return ok;
}

void ColumnOrderWindow::AdjustColOrder()
{
    // The open project is laid out again in the new order, unsaved edits
    // included; its file is written only when the user saves.
    TaskSheet &old = m_owner->sheet();
    // The new sheet takes its fields and titles from the settings and copies each row's values by
    // field name, so each value follows its field to that field's new position.
    TaskSheet fresh(Settings().ColumnFields, Settings().ColumnTitles);
    fresh.tabSpaces = old.tabSpaces;
    for (int r = 0; r < old.count(); ++r) {
        QStringList row;
        for (const QString &f : fresh.fields)
            row << old.cell(r, f);
        fresh.rows << row;
    }
    // Replaces the window's own sheet through the reference, then showSheet redraws it.
    old = fresh;
    m_owner->showSheet();
}

// ---- appearance ----

AppearanceWindow::AppearanceWindow(ProjectWindow *owner) : QDialog(owner), m_owner(owner)
{
    setWindowTitle(QStringLiteral("外观设置"));
    setModal(false);
    auto *outer = new QHBoxLayout(this);
    auto *sst = new QTabWidget(this);
    sst->setObjectName(QStringLiteral("SST"));
    outer->addWidget(sst, 1);

    auto *colours = new QWidget;
    auto *cv = new QVBoxLayout(colours);
    auto *frame = new QGroupBox(QStringLiteral("配色方案"), colours);
    auto *grid = new QGridLayout(frame);
    const char *labels[5] = {"待执行任务：", "执行中任务：", "执行完任务：", "周末颜色：", "今日指示线："};
    const ChartColours &c = Settings().colours;
    // The five colours are held in the order pending, running, finished, weekend, today; the
    // labels and boxes use the same order, and apply writes it back.
    m_colours = {c.pending, c.running, c.finished, c.weekend, c.today};
    for (int i = 0; i < 5; ++i) {
        m_pic[size_t(i)] = new QPushButton(frame);
        m_pic[size_t(i)]->setObjectName(QStringLiteral("Pic%1").arg(i));
        m_pic[size_t(i)]->setFixedSize(mosvel::TwipsToPixels(975), mosvel::TwipsToPixels(255) + 2);
        m_pic[size_t(i)]->setFlat(true);
        m_pic[size_t(i)]->setAutoFillBackground(true);
        m_pic[size_t(i)]->setCursor(Qt::PointingHandCursor);
        connect(m_pic[size_t(i)], &QPushButton::clicked, this, [this, i] { Pic_Click(i); });
        // Indexes 0 to 3 fill rows 0 to 3 of columns 0 and 1. Index 4, the today line, goes in row
        // 0 beside them, in columns 2 and 3.
        const int row = i < 4 ? i : 0;
        const int col = i < 4 ? 0 : 2;
        grid->addWidget(new QLabel(QString::fromUtf8(labels[i]), frame), row, col, Qt::AlignRight);
        grid->addWidget(m_pic[size_t(i)], row, col + 1);
        setBoxColour(i, m_colours[size_t(i)]);
    }
    // Filling the boxes from the stored colours must not count as an edit, so the flag is cleared
    // after the loop.
    m_changed = false;
    grid->setColumnMinimumWidth(2, 80);
    cv->addWidget(frame);
    cv->addStretch(1);
    sst->addTab(colours, QStringLiteral("颜色外观"));

    auto *params = new QWidget;
    auto *pv = new QVBoxLayout(params);
    auto *indentRow = new QHBoxLayout;
    indentRow->addWidget(new QLabel(QStringLiteral("子任务缩进："), params));
    m_indent = new QSpinBox(params);
    m_indent->setObjectName(QStringLiteral("T0"));
    m_indent->setRange(0, kMaxTabSpaces);
    m_indent->setValue(Settings().TabSpaces);
    indentRow->addWidget(m_indent);
    indentRow->addWidget(new QLabel(QStringLiteral("个空格"), params));
    indentRow->addStretch(1);
    pv->addLayout(indentRow);
    m_chk = new QCheckBox(QStringLiteral("自动打开上次关闭时项目"), params);
    m_chk->setObjectName(QStringLiteral("Chk"));
    m_chk->setChecked(Settings().AutoOpen);
    pv->addWidget(m_chk);
    pv->addStretch(1);
    sst->addTab(params, QStringLiteral("编辑参数"));

    auto *buttons = new QVBoxLayout;
    auto *ok = button(this, QStringLiteral("确 定"), mosvel::TwipsToPixels(975), mosvel::TwipsToPixels(375));
    auto *cancel = button(this, QStringLiteral("取 消"), mosvel::TwipsToPixels(975), mosvel::TwipsToPixels(375));
    connect(ok, &ZButton::Click, this, [this] { Com_Click(0); });
    connect(cancel, &ZButton::Click, this, [this] { Com_Click(1); });
    buttons->addSpacing(24);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    outer->addLayout(buttons);
}

void AppearanceWindow::setBoxColour(int index, qint64 bgr)
{
    // Only a real change raises m_changed, and it stays raised even if the original colour is
    // chosen again later.
    if (bgr != m_colours[size_t(index)])
        m_changed = true;
    m_colours[size_t(index)] = bgr;
    QPalette pal = m_pic[size_t(index)]->palette();
    pal.setColor(QPalette::Button, mosvel::ColorFromBgr(bgr));
    m_pic[size_t(index)]->setPalette(pal);
    m_pic[size_t(index)]->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid #808080;").arg(mosvel::ColorFromBgr(bgr).name()));
}

void AppearanceWindow::Pic_Click(int index)
{
    const QColor chosen = QColorDialog::getColor(mosvel::ColorFromBgr(m_colours[size_t(index)]), this);
    // A cancelled colour dialog returns an invalid colour, which leaves the box as it was.
    if (chosen.isValid())
        setBoxColour(index, mosvel::BgrFromColor(chosen));
}

bool AppearanceWindow::hasUnsavedChanges() const
{
    const ProjectSettings &s = Settings();
    return m_changed || m_indent->value() != s.TabSpaces || m_chk->isChecked() != s.AutoOpen;
}

bool AppearanceWindow::apply()
{
    ProjectSettings &s = Settings();
    // Colours are written only when a box changed and the indent only when it differs; the
    // auto-open choice is always written.
    if (m_changed)
        s.colours = {m_colours[0], m_colours[1], m_colours[2], m_colours[3], m_colours[4]};
    const bool indentChanged = m_indent->value() != s.TabSpaces;
    if (indentChanged)
        s.TabSpaces = m_indent->value();
    s.AutoOpen = m_chk->isChecked();
    SaveSettings();
    // This runs before m_changed is cleared, so the window learns whether the colours changed.
    // Clearing it afterwards lets hasUnsavedChanges report false once the values match the
    // settings.
    m_owner->applyAppearance(m_changed, indentChanged);
    m_changed = false;
    return true;
}

void AppearanceWindow::Com_Click(int index)
{
    // Cancel sets m_dropChanges so that reject, which close() reaches through QDialog's close
    // handling, closes without asking about unsaved edits.
    if (index == 0)
        apply();
    else
        m_dropChanges = true;
    close();
}

void AppearanceWindow::reject()
{
    // When MayCloseEditor returns false, the dialog stays open.
    if (!m_dropChanges
        && !mosvel::MayCloseEditor(hasUnsavedChanges(), QStringLiteral("外观设置已经被修改，是否需要保存？"),
                                   [this] { return apply(); }, windowTitle()))
        return;
    QDialog::reject();
}

// ---- title block ----

TitleBlockWindow::TitleBlockWindow(ProjectWindow *owner) : QDialog(owner), m_owner(owner)
{
    setWindowTitle(QStringLiteral("任务表属性设置"));
    setModal(false);
    auto *v = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    const TitleBlock &t = CurrentTitleBlock();
    const QString values[4] = {t.Title, t.Author, t.Company, t.Depart};
    const char *labels[4] = {"标题：", "编制人：", "所属公司：", "所属部门："};
    for (int i = 0; i < 4; ++i) {
        m_t[size_t(i)] = new QLineEdit(values[i], this);
        m_t[size_t(i)]->setObjectName(QStringLiteral("T%1").arg(i));
        m_t[size_t(i)]->setMinimumWidth(mosvel::TwipsToPixels(3255));
        form->addRow(QString::fromUtf8(labels[i]), m_t[size_t(i)]);
    }
    // A title block without a valid date shows today. hasUnsavedChanges compares against this
    // shown date rather than the stored one, so opening and closing an undated block asks nothing.
    m_shownDate = t.Date.isValid() ? t.Date : QDate::currentDate();
    m_dtp = new QDateEdit(m_shownDate, this);
    m_dtp->setObjectName(QStringLiteral("DTP"));
    m_dtp->setCalendarPopup(true);
    m_dtp->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    form->addRow(QStringLiteral("编制日期："), m_dtp);
    v->addLayout(form);
    auto *bar = new QHBoxLayout;
    auto *ok = button(this, QStringLiteral("确  定"), 90, 28);
    auto *cancel = button(this, QStringLiteral("取  消"), 90, 28);
    connect(ok, &ZButton::Click, this, [this] { Com_Click(0); });
    connect(cancel, &ZButton::Click, this, [this] { Com_Click(1); });
    bar->addStretch(1);
    bar->addWidget(ok);
    bar->addSpacing(20);
    bar->addWidget(cancel);
    bar->addStretch(1);
    v->addLayout(bar);
}

bool TitleBlockWindow::hasUnsavedChanges() const
{
    const TitleBlock &t = CurrentTitleBlock();
    return m_t[0]->text() != t.Title || m_t[1]->text() != t.Author || m_t[2]->text() != t.Company
           || m_t[3]->text() != t.Depart || m_dtp->date() != m_shownDate;
}

bool TitleBlockWindow::apply()
{
    TitleBlock &t = CurrentTitleBlock();
    t.Title = m_t[0]->text();
    t.Author = m_t[1]->text();
    t.Company = m_t[2]->text();
    t.Depart = m_t[3]->text();
    t.Date = m_dtp->date();
    // Updating the shown date makes the dialog count as unchanged again after saving.
    m_shownDate = t.Date;
    m_owner->showTitleBlock();
    // Applying always marks the project modified, even when no field differed.
    m_owner->setModified(true);
    return true;
}

void TitleBlockWindow::Com_Click(int index)
{
    if (index == 0)
        apply();
    else
        m_dropChanges = true;
    close();
}

void TitleBlockWindow::reject()
{
    if (!m_dropChanges
        && !mosvel::MayCloseEditor(hasUnsavedChanges(), QStringLiteral("任务表属性已经被修改，是否需要保存？"),
                                   [this] { return apply(); }, windowTitle()))
        return;
    QDialog::reject();
}

ColumnOrderWindow *ShowColumnOrderWindow(ProjectWindow *owner) { return showOne<ColumnOrderWindow>(owner); }
AppearanceWindow *ShowAppearanceWindow(ProjectWindow *owner) { return showOne<AppearanceWindow>(owner); }
TitleBlockWindow *ShowTitleBlockWindow(ProjectWindow *owner) { return showOne<TitleBlockWindow>(owner); }

} // namespace projects
