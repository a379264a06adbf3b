#include "common/filedialog.h"

#include "common/messages.h"

#include "platform/files.h"
#include "platform/folders.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStandardPaths>

namespace mosvel {

namespace {

// Icons and type names from the file name alone. The standard provider
// reads the first bytes of every file the dialog lists to tell its type, and
// that read sets the file's access date (which rename's date rules may use).
class NameOnlyIconProvider : public QAbstractFileIconProvider {
public:
    QIcon icon(const QFileInfo &info) const override
    {
        return QAbstractFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QStringLiteral("文件夹");
        return info.suffix().isEmpty() ? QStringLiteral("文件") : info.suffix().toUpper() + QStringLiteral(" 文件");
    }
};

// Qt's own reading of the name box splits at every quote, so a name that
// holds a quote is lost from a selection, and it takes a selection in the
// list over the names typed, so a typed dot-file (not listed) is dropped.
// An open dialog reads the box itself first.
class FilePicker : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    QStringList boxChoice;

    void accept() override
    {
        const auto *box = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (acceptMode() == AcceptOpen && box && !box->text().trimmed().isEmpty()) {
            const QStringList named = FilesNamedInBox(box->text(), directory().absolutePath());
            if (named.size() == 1 || (named.size() > 1 && fileMode() == ExistingFiles)) {
                boxChoice = named;
                done(QDialog::Accepted);
                return;
            }
        }
        QFileDialog::accept();
    }
};

std::optional<QString> qtFileDialog(const FileDialogRequest &r)
{
    static NameOnlyIconProvider icons;
    FilePicker d(QApplication::activeWindow());
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setIconProvider(&icons);
    d.setAcceptMode(r.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    d.setFileMode(!r.open ? QFileDialog::AnyFile : r.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // Callers ask their own overwrite question, in their own words.
    d.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = QtFileFilter(r.filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    d.setNameFilters(filters);
    // The dialog keeps its own (simplified) copy of each filter text; it is
    // selected and read back through that copy.
    const QStringList shown = d.nameFilters();
    if (r.filterIndex >= 1 && r.filterIndex <= shown.size())
        d.selectNameFilter(shown.at(r.filterIndex - 1));
    // The remembered place may be a file (the last one chosen) or a folder.
    const QFileInfo start(r.initialFolder);
    if (start.isDir())
        d.setDirectory(start.absoluteFilePath());
    else if (!r.initialFolder.isEmpty())
        d.setDirectory(start.absolutePath());
    if (!r.fileName.isEmpty())
        d.selectFile(r.fileName);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = d.boxChoice.isEmpty() ? d.selectedFiles() : d.boxChoice;
    if (chosen.isEmpty())
        return std::nullopt;
    r.chosenFilterIndex = ChosenFilterIndex(d.nameFilters(), d.selectedNameFilter());
    r.chosenFiles = chosen;
    return chosen.first();
}

// Splits the pieces from `from` on into names of files of the folder, each
// name the pieces it takes joined back with the separator they were split
// at; false when no split works (dead marks starts already known to fail).
bool splitIntoFiles(const QStringList &pieces, int from, const QDir &folder, QList<bool> &dead, QStringList *out)
{
    if (from == pieces.size())
        return true;
    if (dead.at(from))
        return false;
    QString name;
    for (int to = from; to < pieces.size(); ++to) {
        name += (to > from ? QStringLiteral("\" \"") : QString()) + pieces.at(to);
        const QFileInfo file(folder, name);
        if (file.isFile() && splitIntoFiles(pieces, to + 1, folder, dead, out)) {
            out->prepend(file.absoluteFilePath());
            return true;
        }
    }
    dead[from] = true;
    return false;
}

} // namespace

QString DefaultDialogFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return platform::dataFolder();
}

QStringList FilesNamedInBox(const QString &text, const QString &folder)
{
    const QDir dir(folder);
    const QFileInfo whole(dir, text);
    if (whole.isFile())
        return {whole.absoluteFilePath()};
    const QString t = text.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('"')) || !t.endsWith(QLatin1Char('"')))
        return {};
    // "a" "b" "c": the blank between two quotes separates names; a name that
    // holds that sequence itself is found by joining pieces back.
    const QStringList pieces = t.mid(1, t.size() - 2).split(QStringLiteral("\" \""));
    QList<bool> dead(pieces.size(), false);
    QStringList names;
    if (!splitIntoFiles(pieces, 0, dir, dead, &names))
        return {};
    return names;
}

namespace {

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

namespace {

// The patterns of a filter text: those inside its last "(…)", else the whole text.
QStringList filterPatterns(const QString &text)
{
    QString patterns = text;
    const qsizetype close = text.lastIndexOf(QLatin1Char(')'));
    const qsizetype open = close < 0 ? -1 : text.lastIndexOf(QLatin1Char('('), close);
    if (open >= 0)
        patterns = text.mid(open + 1, close - open - 1);
    return patterns.split(QRegularExpression(QStringLiteral("[\\s;]+")), Qt::SkipEmptyParts);
}

} // namespace

int ChosenFilterIndex(const QStringList &filters, const QString &selected)
{
    const int exact = int(filters.indexOf(selected));
    if (exact >= 0)
        return exact + 1;
    // Dialogs tidy the texts they show (runs of blanks become one, the
    // details may be hidden): the same text tidied, else the same patterns.
    for (int i = 0; i < filters.size(); ++i)
        if (filters.at(i).simplified() == selected.simplified())
            return i + 1;
    const QStringList patterns = filterPatterns(selected);
    for (int i = 0; i < filters.size(); ++i)
        if (!patterns.isEmpty() && filterPatterns(filters.at(i)) == patterns)
            return i + 1;
    return 0;
}

namespace {

// The extension (".csv") a pattern ("*.csv") names, or "" for one that
// names none ("*.*", "*").
QString patternExtension(const QString &pattern)
{
    const QString p = pattern.trimmed();
    const QString ext = p.mid(1);
    if (!p.startsWith(QStringLiteral("*.")) || ext.size() < 2 || ext.contains(QLatin1Char('*'))
        || ext.contains(QLatin1Char('?')))
        return QString();
    return ext;
}

// True when the name ends in the extension of one of the filter's patterns
// (any case): only such an ending names a kind. A full stop in the name
// ("月报 12.5", "报表.v2") is no extension of its own.
bool endsInFilterKind(const QString &name, const QString &vbFilter)
{
    const QStringList parts = vbFilter.split(QLatin1Char('|'));
    for (int i = 1; i < parts.size(); i += 2) {
        for (const QString &pattern : parts.at(i).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString ext = patternExtension(pattern);
            if (!ext.isEmpty() && name.endsWith(ext, Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

} // namespace

QString FilterExtension(const QString &vbFilter, int index)
{
    const QStringList parts = vbFilter.split(QLatin1Char('|'));
    return patternExtension(parts.value(2 * (index - 1) + 1).section(QLatin1Char(';'), 0, 0));
}

QString WithFilterExtension(const QString &name, const QString &vbFilter, int index)
{
    QString file = name.trimmed();
    if (file.isEmpty() || endsInFilterKind(file, vbFilter))
        return name;
    const QString ext = FilterExtension(vbFilter, index);
    if (ext.isEmpty())
        return name;
    while (file.endsWith(QLatin1Char('.')))
        file.chop(1);
    return file + ext;
}

QString NameToWrite(const QString &given)
{
    return given.trimmed();
}

namespace {

bool refuseWith(const QString &refused, const QString &title = QString())
{
    if (refused.isEmpty())
        return true;
    MsgBox(refused, MsgButtons::Ok, MsgIcon::Warning, title);
    return false;
}

} // namespace

bool AcceptableToOpen(const QStringList &files)
{
    for (const QString &file : files) {
        // A link is the user's own choice; what it leads to must be a file.
        if (!refuseWith(platform::followedFileText(file)))
            return false;
    }
    return true;
}

bool IsOwnDataFileName(const QString &fileName)
{
    static const QRegularExpression own(QStringLiteral(
        "^(data\\.mdb|D_S\\.MDB|PAR\\.DAT|DATA\\.Pro|TEMP\\.pro|Parameter\\.dat|Para\\.txt|WM_Pic\\.bmp|WM_Word\\.bmp"
        "|Data[0-9]{3}\\.MDB|.+\\.lock|closing-[0-9]+|temporaries\\.list)(-wal|-shm|-journal)?$"));
    return own.match(fileName).hasMatch();
}

bool IsOwnSettingsFileName(const QString &fileName)
{
    static const QRegularExpression own(QStringLiteral("^(Mosvel|DovettaDesktop|MosvelPicBatch|VeDar)\\.ini$"));
    return own.match(fileName).hasMatch();
}

QString UserSaveRefusal(const QString &path)
{
    const QString refused = platform::saveRefusal(path);
    if (!refused.isEmpty() || path.isEmpty())
        return refused;
    // The folder the kernel reaches, every link on the way followed.
    const platform::ReachedName reached(path, true);
    const bool inSettings = reached.inFolder(platform::settingsFolder());
    const bool inData = !inSettings && reached.inFolder(platform::dataFolder());
    if (!inSettings && !inData)
        return QString();
    const QString shown = QDir::toNativeSeparators(path);
    const QString where = inSettings ? QStringLiteral("设置文件夹") : QStringLiteral("数据文件夹");
    const QString own = inSettings ? platform::settingsFolder() : platform::dataFolder();
    const QString ownReal = QFileInfo(own).canonicalFilePath();
    const QString name = QFile::decodeName(reached.name());
    if (reached.followedLink() || !platform::namesFolderDirectly(path, own)) {
        const QString behind = QDir::toNativeSeparators(ownReal + QLatin1Char('/') + name);
        // A link on the way, or the folder mounted a second time elsewhere.
        const QString namedFolder = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
        if (reached.followedLink() || namedFolder == ownReal)
            return QStringLiteral("“%1”经链接指向本软件%2中的“%3”，不能保存到这里，请另选文件名。").arg(shown, where, behind);
        return QStringLiteral("“%1”经另一路径指向本软件%2中的“%3”，不能保存到这里，请另选文件名。").arg(shown, where, behind);
    }
    if (inSettings)
        return QStringLiteral("“%1”在本软件的设置文件夹中，不能保存到这里，请另选文件名。").arg(shown);
    if (IsOwnDataFileName(name))
        return QStringLiteral("“%1”是本软件自己的数据文件，不能保存到这里，请另选文件名。").arg(shown);
    return QString();
}

bool AcceptableToSave(const QString &file, const QString &title)
{
    return refuseWith(UserSaveRefusal(file), title);
}

QString CannotReplaceMessage()
{
    return QStringLiteral("该文件无法覆盖，请确认该文件没被其他软件打开！");
}

QString ReplaceRefusal(const QString &file)
{
    const QString refused = UserSaveRefusal(file);
    if (!refused.isEmpty())
        return refused;
    return platform::replaceRefusal(file).isEmpty() ? QString() : CannotReplaceMessage();
}

bool AcceptableToReplace(const QString &file, const QString &title)
{
    return refuseWith(ReplaceRefusal(file), title);
}

bool CommonDialog::show(bool open, bool multiple)
{
    FileDialogRequest r;
    r.open = open;
    r.multiple = open && multiple;
    r.filter = Filter;
    r.filterIndex = FilterIndex;
    r.initialFolder = InitDir;
    r.fileName = FileName;
    const QFileInfo last(FileName);
    if (!open && !FileName.isEmpty() && FileName == m_readName) {
        // The file just read (an import's source, a restored backup) is not
        // offered for writing: the save starts beside it with no name.
        r.fileName.clear();
        r.initialFolder = last.absolutePath();
    }
    if (r.initialFolder.isEmpty())
        r.initialFolder = !FileName.isEmpty() && last.isAbsolute() ? last.absolutePath() : DefaultDialogFolder();
    const std::optional<QString> chosen = chooser()(r);
    if (!chosen)
        return false;
    if (open && !AcceptableToOpen(r.multiple && !r.chosenFiles.isEmpty() ? r.chosenFiles : QStringList{*chosen}))
        return false;
    FilterReported = r.chosenFilterIndex > 0;
    if (FilterReported)
        FilterIndex = r.chosenFilterIndex;
    // The name promises the content the chosen filter writes.
    FileName = open ? *chosen : WithFilterExtension(*chosen, Filter, FilterIndex);
    FileNames = r.multiple && !r.chosenFiles.isEmpty() ? r.chosenFiles : QStringList{FileName};
    m_readName = open ? FileName : QString();
    return true;
}

bool CommonDialog::ShowOpen() { return show(true, false); }
bool CommonDialog::ShowSave() { return show(false, false); }
bool CommonDialog::ShowOpenMany() { return show(true, true); }

} // namespace mosvel
