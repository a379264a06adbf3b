#include "common/popmenu.h"

#include "common/grid.h"
#include "common/messages.h"
#include "common/transfer.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

namespace mosvel {

namespace {

std::optional<QString> qtFileDialog(const FileDialogRequest &r)
{
    QFileDialog d(QApplication::activeWindow());
    d.setAcceptMode(r.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    d.setFileMode(r.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Callers ask their own overwrite question, in their own words.
    d.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = QtFileFilter(r.filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    d.setNameFilters(filters);
    if (r.filterIndex >= 1 && r.filterIndex <= filters.size())
        d.selectNameFilter(filters.at(r.filterIndex - 1));
    // The remembered place may be a file (the last one chosen) or a folder.
    const QFileInfo start(r.initialFolder);
    if (start.isDir())
        d.setDirectory(start.absoluteFilePath());
    else if (!r.initialFolder.isEmpty())
        d.setDirectory(start.absolutePath());
    if (!r.fileName.isEmpty())
        d.selectFile(r.fileName);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return std::nullopt;
    r.chosenFilterIndex = int(filters.indexOf(d.selectedNameFilter())) + 1;
    return d.selectedFiles().first();
}

FileChooser &chooser()
{
    static FileChooser c = qtFileDialog;
    return c;
}

} // namespace

FileChooser SetFileChooser(FileChooser c)
{
    FileChooser previous = chooser();
    chooser() = c ? std::move(c) : FileChooser(qtFileDialog);
    return previous;
}

QString QtFileFilter(const QString &vbFilter)
{
    const QStringList parts = vbFilter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts.at(i);
        const QString patterns = parts.at(i + 1);
        QString spaced = patterns;
        spaced.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the last "(…)" of the text.
        if (!text.trimmed().endsWith(QLatin1Char(')')) || !text.contains(QLatin1Char('*')))
            text += QStringLiteral(" (") + spaced + QLatin1Char(')');
        out << text;
    }
    return out.join(QStringLiteral(";;"));
}

QString FilterExtension(const QString &vbFilter, int index)
{
    const QStringList parts = vbFilter.split(QLatin1Char('|'));
    const QString patterns = parts.value(2 * (index - 1) + 1);
    const QString first = patterns.section(QLatin1Char(';'), 0, 0).trimmed();
    const QString ext = first.mid(1);   // ".csv" of "*.csv"
    if (!first.startsWith(QStringLiteral("*.")) || ext.size() < 2 || ext.contains(QLatin1Char('*'))
        || ext.contains(QLatin1Char('?')))
        return QString();
    return ext;
}

QString WithFilterExtension(const QString &name, const QString &vbFilter, int index)
{
    QString file = name.trimmed();
    if (file.isEmpty() || !QFileInfo(file).suffix().isEmpty())
        return name;
    const QString ext = FilterExtension(vbFilter, index);
    if (ext.isEmpty())
        return name;
    while (file.endsWith(QLatin1Char('.')))
        file.chop(1);
    return file + ext;
}

bool CommonDialog::show(bool open)
{
    FileDialogRequest r;
    r.open = open;
    r.filter = Filter;
    r.filterIndex = FilterIndex;
    r.initialFolder = InitDir;
    r.fileName = FileName;
    const std::optional<QString> chosen = chooser()(r);
    if (!chosen)
        return false;
    if (r.chosenFilterIndex > 0)
        FilterIndex = r.chosenFilterIndex;
    // The name promises the content the chosen filter writes.
    FileName = open ? *chosen : WithFilterExtension(*chosen, Filter, FilterIndex);
    return true;
}

bool CommonDialog::ShowOpen() { return show(true); }
bool CommonDialog::ShowSave() { return show(false); }

PopMenu *PopMenu::instance()
{
    static PopMenu *menu = new PopMenu();
    return menu;
}

PopMenu::PopMenu()
{
    setWindowTitle(QStringLiteral("弹出菜单"));
    setAttribute(Qt::WA_DontShowOnScreen);
    M_OutputMSF = new QMenu(QStringLiteral("导出表格"), this);
    mOutpuMSF = M_OutputMSF->addAction(QStringLiteral("导出表格"));
    connect(mOutpuMSF, &QAction::triggered, this, &PopMenu::mOutpuMSF_Click);
}

QString PopMenu::popupSheetTitle()
{
    return QStringLiteral("导出表格");
}

void PopMenu::popUpOver(RecordGrid *grid, double xTwips, double yTwips)
{
    if (!grid)
        return;
    MSFCtl = grid;
    M_OutputMSF->popup(grid->mapToGlobal(grid->gridPointToWidget(xTwips, yTwips)));
}

void PopMenu::mOutpuMSF_Click()
{
    RecordGrid *grid = MSFCtl;
    if (grid && grid->Rows() > grid->FixedRows()) {
        ExportGrid(grid, Comm, QString(), popupSheetTitle());
        MSFCtl = nullptr;
    } else {
        MsgBox(QStringLiteral("表格中没有数据！"));
    }
}

} // namespace mosvel
