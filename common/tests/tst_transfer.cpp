// Export of list grids and import through the mapping dialog, against a real
// database file and real files in temporary folders.
#include "button/zbutton.h"
#include "common/csv.h"
#include "common/database.h"
#include "common/grid.h"
#include "common/helpers.h"
#include "common/importmap.h"
#include "common/importguard.h"
#include "common/messages.h"
#include "common/popmenu.h"
#include "common/progress.h"
#include "common/settings.h"
#include "common/sheetchooser.h"
#include "common/waits.h"
#include "common/transfer.h"
#include "platform/clock.h"
#include "platform/workbook.h"
#include "platform/folders.h"
#include "testing/sanitizer.h"
#include "testing/testsupport.h"
#include "testing/xlsfiles.h"
#include "testing/xlsxfiles.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QDir>
#include <QtEndian>
#include <QtTest>

#include <malloc.h>
#include <sys/stat.h>
#include <memory>
#include <unzip.h>
#include <xlsxwriter.h>

using namespace mosvel;

namespace {

using testing::runPython;

// Returns the whole file, or an empty array when it cannot be opened. A missing file therefore
// compares as empty instead of failing inside the helper.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the text as GBK bytes over any earlier content. A failed QVERIFY here returns from this
// helper only, so the calling test goes on with whatever file exists.
void writeGbk(const QString &path, const QString &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QStringEncoder enc("GBK");
    f.write(enc(text));
}

// Answers the file dialogs with one path (or a cancel) and records what they were asked.
struct ChooserScope {
    // filterIndex: the filter the user leaves selected (0: the dialog does not say).
    explicit ChooserScope(const QString &answer, bool cancel = false, int filterIndex = 0)
    {
        // Installs a chooser that records every request before answering it, and keeps the chooser
        // it replaced so the destructor can put it back.
        m_previous = SetFileChooser([this, answer, cancel, filterIndex](const FileDialogRequest &r) -> std::optional<QString> {
            requests << r;
            if (cancel)
                return std::nullopt;
            // The request arrives as a const reference, so chosenFilterIndex can only be set here
            // if it is a mutable member. The export then reads it to decide the extension, as
            // exportNameTakesFilterExtension checks.
            r.chosenFilterIndex = filterIndex;
            return answer;
        });
    }
    // Restores the chooser that was installed before this scope, so nested scopes unwind in
    // reverse order.
    ~ChooserScope() { SetFileChooser(m_previous); }
    // Every request the dialogs made while the scope lived, in the order they came.
    QList<FileDialogRequest> requests;
private:
    FileChooser m_previous;
};

// The table name is quoted as an identifier, so the Chinese table names used here still work.
int countRows(const QString &table)
{
    Recordset rs = OpenRecordset(QStringLiteral("SELECT COUNT(*) AS n FROM ") + QuoteIdentifier(table));
    return rs.Field(QStringLiteral("n")).toInt();
}

// Reads the listed fields of every contact in ascending ID order, so tests can compare the rows by
// position.
QList<QVariantList> contactRows(const QStringList &fields)
{
    QList<QVariantList> out;
    Recordset rs = OpenRecordset(QStringLiteral("SELECT * FROM 通讯录 ORDER BY ID"));
    for (; !rs.EOF_(); rs.MoveNext()) {
        QVariantList row;
        for (const QString &f : fields)
            row << rs.Field(f);
        out << row;
    }
    return out;
}

// The values are bound as parameters, so commas, quotes and line breaks reach the table unchanged.
// Every contact gets the same fixed DAT value.
void addContact(const QString &name, const QString &corp, const QString &mob, const QString &mem)
{
    QVERIFY(ExecuteSql(QStringLiteral("INSERT INTO 通讯录(Name,Corp,Mob,Mem,DAT) VALUES(?,?,?,?,?)"),
                       {name, corp, mob, mem, QDateTime(QDate(2011, 1, 1), QTime(0, 0))}));
}

// The contacts list grid as the contacts program fills it.
std::unique_ptr<RecordGrid> contactsGrid(QWidget *form)
{
    // Loads the 通讯录 layout with hidden fields included, sets the headers, fills the grid ordered
    // by ID and sizes the columns. The titles end up in row 1 and the data from row 2, so three
    // contacts give 5 rows.
    auto grid = std::make_unique<RecordGrid>(form);
    QStringList names, titles;
    LoadFieldLayout(QStringLiteral("通讯录"), names, titles, true);
    SetGridHeaders(grid.get(), names, titles);
    grid->setTag(QStringLiteral("通讯录"));
    FillGrid(grid.get(), GridFilter(), QStringLiteral("ID"));
    AutoFormatGrid(form, grid.get(), 1);
    return grid;
}

// Fills the mapping dialog's spec column for the named fields.
void typeSpecs(InputMap *dlg, const QHash<QString, QString> &specs)
{
    // For each row whose first column names a field in specs, this opens the editor on the spec
    // column (3) and types the spec. Names missing from the layout are skipped silently, and
    // fields not named keep whatever spec they had.
    for (int r = dlg->M1->FixedRows(); r < dlg->M1->Rows(); ++r) {
        const QString f = dlg->M1->TextMatrix(r, 0);
        if (specs.contains(f)) {
            // The editor must be visible after the click, or the typed text would go nowhere. It
            // is left open after the last field, so tests that need it closed click another
            // column.
            dlg->M1_Click(r, 3);
            QVERIFY(dlg->TT->isVisible());
            dlg->TT->setText(specs.value(f));
        }
    }
}

// Returns the spec column of the field's row, or the marker <no row> when the layout has no such
// field, so a missing row never compares equal to an empty spec.
QString specShown(InputMap *dlg, const QString &field)
{
    for (int r = dlg->M1->FixedRows(); r < dlg->M1->Rows(); ++r)
        if (dlg->M1->TextMatrix(r, 0) == field)
            return dlg->M1->TextMatrix(r, 3);
    return QStringLiteral("<no row>");
}

// Looks the dialog up by its caption, so this is true while any window with that caption is open.
bool dialogOpen() { return IsFormOpen(InputMap::caption()); }

// The message an import ends with when every row went in as read.
QString doneText(int stored)
{
    // The exact closing text of an import that left no rows behind and named no cells. Tests
    // append the rows-not-imported text to it when the range ends before the file does.
    return QStringLiteral("导入完成，共导入%1条记录。").arg(stored);
}

// The folder a file dialog's request starts in (its initial place may be a file).
QString startFolderOf(const FileDialogRequest &r)
{
    // A request's initial place may name a file, so that file's folder is taken, while a directory
    // is kept whole. Both results are absolute paths, which compare with paths built from the
    // home.
    const QFileInfo place(r.initialFolder);
    return place.isDir() ? place.absoluteFilePath() : place.absolutePath();
}

// Points the documents folder (xdg-user-dir DOCUMENTS) at a fresh folder of
// the test's home, with no ~/Documents to fall back on; HOME comes back when
// the scope ends.
struct DocumentsScope {
    // Writes a user-dirs file into the home's config folder naming 我的文档, then points HOME at the
    // test home. With make false, the named folder is left absent.
    explicit DocumentsScope(const testing::TempHome &home, bool make = true)
        : folder(home.path() + QStringLiteral("/我的文档")), m_home(qgetenv("HOME"))
    {
        QFile dirs(home.config() + QStringLiteral("/user-dirs.dirs"));
        if (dirs.open(QIODevice::WriteOnly))
            dirs.write(("XDG_DOCUMENTS_DIR=\"" + folder + "\"\n").toUtf8());
        qputenv("HOME", home.path().toUtf8());
        if (make)
            QDir().mkpath(folder);
    }
    // HOME is put back in the destructor, so it is restored even when a failed check returns from
    // the test early.
    ~DocumentsScope() { qputenv("HOME", m_home); }
    QString folder;
private:
    QByteArray m_home;
};

// A sound workbook of a title row and `rows` rows of four columns (a name,
// a company, a mobile number and an address), written row by row by the
// spreadsheet library in its constant-memory mode, as a large export is.
bool writeLargeWorkbook(const QString &path, const QString &sheet, int rows, const QString &tempFolder)
{
    // The temporary-folder bytes live in a local array until workbook_close, because the options
    // struct holds only a pointer to them.
    QByteArray tmpdir = QFile::encodeName(tempFolder);
    lxw_workbook_options options{};
    // In constant-memory mode the library writes each row out as it goes, so rows have to come in
    // increasing order, which the loop keeps.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book)
        return false;
    // The sheet name is passed as UTF-8, the string encoding the library takes.
    lxw_worksheet *ws = workbook_add_worksheet(book, sheet.toUtf8().constData());
    const QList<QByteArray> titles = {"姓名", "公司", "手机", "地址"};
    for (int c = 0; c < titles.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), titles.at(c).constData(), nullptr);
    const QByteArray corp = QByteArray("东方贸易公司");
    // Row 0 holds the four titles, and rows 1 to rows hold the people, so the data starts at sheet
    // row 2 when rows are counted from 1.
    for (int r = 1; r <= rows; ++r) {
        worksheet_write_string(ws, lxw_row_t(r), 0, QStringLiteral("人员%1").arg(r).toUtf8().constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 1, corp.constData(), nullptr);
        // Mobile numbers are written as numbers, 13800000000 + r, so the person in row 1 gets
        // 13800000001, and the import later reads that value as text.
        worksheet_write_number(ws, lxw_row_t(r), 2, 13800000000.0 + r, nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 3, QStringLiteral("北京市朝阳区某路%1号").arg(r).toUtf8().constData(),
                               nullptr);
    }
    // The package is complete only once workbook_close succeeds, so its result is the function's
    // result.
    return workbook_close(book) == LXW_NO_ERROR;
}

// The unpacked size a package's directory gives for an entry; -1 when none.
qint64 unpackedSize(const QString &path, const QByteArray &entry)
{
    // Opens the package with the 64-bit minizip calls and finds the entry by name, with 2 asking
    // for a case-insensitive match. The size returned is what the central directory records, not
    // what unpacking actually yields.
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return -1;
    qint64 size = -1;
    unz_file_info64 info;
    if (unzLocateFile(zip, entry.constData(), 2) == UNZ_OK
        && unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK)
        size = qint64(info.uncompressed_size);
    unzClose(zip);
    return size;
}

// A list of people as a spreadsheet program writes it: a title row, then
// one row per person.
QStringList peopleRows(int count)
{
    QStringList rows = {QStringLiteral("姓名,手机")};
    for (int i = 1; i <= count; ++i)
        rows << QStringLiteral("人员%1,1380000%2").arg(i).arg(i, 4, 10, QLatin1Char('0'));
    return rows;
}

// A table with a text, a number and a memo field, listed in 参数 for the mapping dialog.
void makeNumberTable()
{
    // Each 参数 entry is field, title and a tick, and a semicolon ends every entry. The titles (名称,
    // 数值, 备注, 日期) are the words an import's message uses to name a cell, as
    // unreadableCellsAreListed checks.
    QVERIFY(ExecuteSql(QStringLiteral("CREATE TABLE 测试表 (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                      "Name TEXT, Num REAL, Memo TEXT, SD DATETIME)")));
    QVERIFY(ExecuteSql(
        QStringLiteral("INSERT INTO 参数(Var,Con) VALUES('测试表','Name,名称,√;Num,数值,√;Memo,备注,√;SD,日期,√;')")));
}

} // namespace

// Answers the next save dialog of the library as a user does, in the real
// dialog: picks a filter in its list of kinds, types a name, presses Enter.
class SaveDialogAnswer : public QObject {
public:
    // Setting the chooser to nullptr makes the library open its own QFileDialog. The export does
    // not return while that dialog shows, so a 20 ms timer polls for it and answers from inside
    // the dialog's run.
    SaveDialogAnswer(int filterIndex, const QString &name) : m_filter(filterIndex), m_name(name)
    {
        m_previous = SetFileChooser(nullptr); // the library's own dialog
        connect(&m_poll, &QTimer::timeout, this, &SaveDialogAnswer::answer);
        m_poll.start(20);
    }
    // Puts back the chooser that was active before this object was made.
    ~SaveDialogAnswer() override { SetFileChooser(m_previous); }
    // True only when pressing Return closed the dialog; otherwise the dialog was rejected so the
    // export could return.
    bool answered = false;
    // The texts the file-type list offered, in their order.
    QStringList kindsShown;

private:
    // Takes the last visible QFileDialog among the top-level widgets. Until one shows, it returns
    // and waits for the next tick; then it stops the timer so it answers only once.
    void answer()
    {
        QFileDialog *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
                dialog = d;
        if (!dialog)
            return;
        m_poll.stop();
        // The combo and the line edit are found by the object names Qt's own non-native dialog
        // gives them. If either is missing, the dialog is rejected instead of being left open
        // forever.
        auto *kinds = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!kinds || !box) {
            dialog->reject();
            return;
        }
        for (int i = 0; i < kinds->count(); ++i)
            kindsShown << kinds->itemText(i);
        // The library counts filters from 1 and the combo from 0. activated is emitted by hand
        // because setCurrentIndex alone does not emit it, and the dialog applies a filter on
        // activation.
        kinds->setCurrentIndex(m_filter - 1);
        emit kinds->activated(m_filter - 1);
        box->setFocus();
        box->clear();
        for (const QChar c : m_name)   // typed key by key (keyClicks knows only ASCII)
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        // Return accepts the dialog. If the name was not taken, the dialog is still visible, so
        // answered stays false and the dialog is rejected to let the export return.
        QTest::keyClick(box, Qt::Key_Return);
        answered = !dialog->isVisible();
        if (!answered)
            dialog->reject();
    }
    int m_filter;
    QString m_name;
    QTimer m_poll;
    FileChooser m_previous;
};

// Clicks the OK button of the mapping dialog at the first chance while it
// loads, and says what the dialog held at that moment.
class EarlyClick : public QObject {
public:
    enum Action { ClickOk, CloseBox };
    // A zero-time timer posts the first try, so it fires on the first event-loop pass after
    // construction, such as a pass run while the dialog loads.
    explicit EarlyClick(Action action) : m_action(action)
    {
        QTimer::singleShot(0, this, &EarlyClick::act);
    }
    // Set once a visible mapping dialog was found and acted on.
    bool acted = false;
    bool mappingWasIn = true;   // the dialog's field rows were there at the click
private:
    // Looks for a visible InputMap. When there is none yet, it posts itself again with another
    // zero-time timer, so it keeps trying on every pass of whatever loop runs until the dialog
    // shows.
    void act()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *map = qobject_cast<InputMap *>(w); map && map->isVisible()) {
                acted = true;
                mappingWasIn = false;
                // The flag becomes true as soon as any row, fixed rows included, names the Name
                // field. A grid with no rows leaves it false.
                for (int r = 0; r < map->M1->Rows(); ++r)
                    mappingWasIn = mappingWasIn || map->M1->TextMatrix(r, 0) == QLatin1String("Name");
                if (m_action == ClickOk)
                    QTest::mouseClick(map->Com[0], Qt::LeftButton, {}, QPoint(5, 5));
                else
                    map->close();
                return;
            }
        QTimer::singleShot(0, this, &EarlyClick::act);
    }
    Action m_action;
};

class TestTransfer : public QObject {
    Q_OBJECT
private:
    // A fresh home with a shared database for each test function, made in init and dropped in
    // cleanup, so no test sees another test's rows or settings.
    std::unique_ptr<testing::TempHome> m_home;
    // The parent widget for the grids that tests build, deleted in cleanup.
    QWidget *m_form = nullptr;

    // Opens the mapping dialog for a source, types the specs and the range, presses a button.
    InputMap *openDialog(const QString &file, const QString &sheet, const QString &table)
    {
        // Sets the global source file and sheet that the mapping dialog reads, skipping the file
        // chooser and the sheet window, then opens the dialog for the table. A null return means
        // the source was refused at opening.
        ImportFile = file;
        ImportSheet = sheet;
        return ShowImportMapping(table);
    }

private slots:
    void init()
    {
        m_home = std::make_unique<testing::TempHome>();
        QVERIFY(m_home->makeSharedDatabase());
        m_form = new QWidget;
        // The import's source, sheet and table are globals that outlive each test, so they are
        // emptied here, or a later openDialog could read the file of an earlier test.
        ImportFile.clear();
        ImportSheet.clear();
        ImportTable.clear();
        // No refresh hook is active unless a test sets its own.
        SetImportRefreshHook(nullptr);
        PopMenu::instance()->Comm = CommonDialog();   // as at a program's start
    }
    void cleanup()
    {
        // Closes any mapping or sheet window left open, then delivers pending deferred deletes, so
        // windows that scheduled their own deletion are gone before the form and the temporary
        // home are removed.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->windowTitle() == InputMap::caption() || w->windowTitle() == Sheets::caption())
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete m_form;
        m_home.reset();
    }

    // ---- export ----

    void exportContactsToCsvAndWorkbook()
    {
        // The values are chosen to need CSV quoting: a comma in the company, doubled quotes in the
        // second company, a CRLF inside a memo, and a memo that starts with an equals sign.
        addContact(QStringLiteral("张三"), QStringLiteral("东方,公司"), QStringLiteral("13800138000"),
                   QStringLiteral("第一行\r\n第二行"));
        addContact(QStringLiteral("李四"), QStringLiteral("说\"好\""), QStringLiteral("13912345678"), QString());
        addContact(QStringLiteral("堃"), QString(), QString(), QStringLiteral("=1+2"));
        auto grid = contactsGrid(m_form);
        // Three contacts give five rows: two rows come before the data, with the titles in row 1,
        // then one row per contact.
        QCOMPARE(grid->Rows(), 5);
        // The recorder takes every message-box text, and the export must show none.
        testing::MessageRecorder messages;

        const QString csv = m_home->file(QStringLiteral("通讯录.CSV"));
        {
            ChooserScope chooser(csv);
            // The chooser answers with a .CSV name, so this export writes CSV.
            QVERIFY(ExportGrid(grid.get(), PopMenu::instance()->Comm, QString(), QStringLiteral("我的通讯录")));
            QCOMPARE(chooser.requests.size(), 1);
            // One save request (open false), carrying the export filter, with the first filter
            // preselected; the library counts filters from 1.
            QVERIFY(!chooser.requests.first().open);
            QCOMPARE(chooser.requests.first().filter, ExportFilter());
            QCOMPARE(chooser.requests.first().filterIndex, 1);
        }
        const QByteArray bytes = readBytes(csv);
        // The file carries no UTF-8 mark, and every record ends with CRLF, the last one included.
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.endsWith("\r\n"));
        // The file is decoded as GB18030, which contains GBK, so GBK bytes decode the same way.
        const QString text = QStringDecoder("GB18030")(bytes);
        QVERIFY(text.contains(QStringLiteral("堃")));   // GBK-only character survives
        QStringList titles;
        // The titles are row 1 from column 1 on. The export leaves out column 0, and every
        // comparison below starts at column 1.
        for (int c = 1; c < grid->Cols(); ++c)
            titles << grid->TextMatrix(1, c);
        QVERIFY(!titles.contains(QStringLiteral("ID")));
        QVERIFY(text.startsWith(titles.join(',') + QStringLiteral("\r\n")));
        // The first title is 序号, which numbers the rows, so the first data record starts with 1.
        QVERIFY(text.startsWith(QStringLiteral("序号,姓名,单位,")));
        // Quoting follows the usual CSV rules: a field holding a comma, a quote or a line break is
        // wrapped in quotes, inner quotes are doubled, and the memo's CRLF stays inside its
        // quotes.
        QVERIFY(text.contains(QStringLiteral("1,张三,\"东方,公司\"")));
        QVERIFY(text.contains(QStringLiteral("\"说\"\"好\"\"\"")));
        QVERIFY(text.contains(QStringLiteral("\"第一行\r\n第二行\"")));
        // Our reader reads it back record by record.
        CsvLineReader reader;
        QVERIFY(reader.open(csv));
        QList<QStringList> records;
        while (!reader.atEnd())
            records << AssembleCsvRecord(reader.readLine(), reader);
        QCOMPARE(records.size(), 4);
        QCOMPARE(records.at(0), titles);
        // Record k holds grid row k + 1, and field c − 1 holds grid column c.
        for (int r = 2; r < 5; ++r)
            for (int c = 1; c < grid->Cols(); ++c)
                QCOMPARE(records.at(r - 1).value(c - 1), grid->TextMatrix(r, c));

        const QString xlsx = m_home->file(QStringLiteral("通讯录.xlsx"));
        {
            ChooserScope chooser(xlsx);
            QVERIFY(ExportGrid(grid.get(), PopMenu::instance()->Comm, QString(), QStringLiteral("我的通讯录")));
        }
        // openpyxl, run in a child Python, reads the workbook without the project's reader. It
        // prints the sheet names, the cell values, the styles of the title and a data cell, the
        // borders at two corners, the column widths and two cell types as JSON, with Chinese left
        // unescaped.
        const QByteArray out = runPython(QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
cells = [[c.value for c in row] for row in ws.iter_rows()]
last = ws.cell(row=ws.max_row, column=ws.max_column)
print(json.dumps({
  'sheets': wb.sheetnames, 'cells': cells,
  'titleBold': [ws.cell(row=1, column=c).font.b for c in range(1, ws.max_column + 1)],
  'titleFill': [ws.cell(row=1, column=c).fill.fgColor.rgb for c in range(1, ws.max_column + 1)],
  'dataBold': bool(ws['B2'].font.b), 'dataFill': ws['B2'].fill.fill_type,
  'borders': [ws['A1'].border.top.style, last.border.bottom.style, last.border.right.style],
  'widths': [ws.column_dimensions[openpyxl.utils.get_column_letter(c)].width for c in range(1, ws.max_column + 1)],
  'types': [ws['B2'].data_type, ws.cell(row=4, column=ws.max_column).data_type],
}, ensure_ascii=False))
)"), {xlsx});
        QVERIFY2(!out.isEmpty(), "openpyxl could not read the export");
        const QJsonObject o = QJsonDocument::fromJson(out).object();
        QCOMPARE(o.value("sheets").toVariant().toStringList(), QStringList{QStringLiteral("我的通讯录")});
        const QJsonArray cells = o.value("cells").toArray();
        // Four rows: the titles and three contacts, with no rows added after them.
        QCOMPARE(cells.size(), 4);
        QCOMPARE(cells.at(0).toArray().size(), titles.size());
        for (int c = 0; c < titles.size(); ++c)
            QCOMPARE(cells.at(0).toArray().at(c).toString(), titles.at(c));
        for (int r = 2; r < 5; ++r)
            for (int c = 1; c < grid->Cols(); ++c) {
                const QString expected = grid->TextMatrix(r, c);
                const QJsonValue v = cells.at(r - 1).toArray().at(c - 1);
                // A line break inside a cell is a single LF in a workbook.
                QCOMPARE(v.isNull() ? QString() : v.toString(), QString(expected).replace("\r\n", "\n"));
            }
        for (const QJsonValue &b : o.value("titleBold").toArray())
            QVERIFY(b.toBool());
        // openpyxl gives the fill colour as an ARGB string, so only its last six digits, FFC080,
        // are compared.
        for (const QJsonValue &f : o.value("titleFill").toArray())
            QVERIFY(f.toString().endsWith(QStringLiteral("FFC080")));
        // Data cells get neither the title's bold nor its fill.
        QVERIFY(!o.value("dataBold").toBool());
        QVERIFY(o.value("dataFill").isNull());
        // A1's top edge, and the last cell's bottom and right edges, are all thin, so the border
        // runs round the whole table.
        for (const QJsonValue &b : o.value("borders").toArray())
            QCOMPARE(b.toString(), QStringLiteral("thin"));
        const QJsonArray widths = o.value("widths").toArray();
        // k walks the workbook's widths while c walks the grid's columns. A column of width 0 has
        // no workbook column, so it is skipped without moving k.
        int k = 0;
        for (int c = 0; c < grid->Cols(); ++c)
            if (grid->ColWidth(c) > 0)
                // A column of width w is stored as w plus the cell padding (5 of 7 pixels).
                QCOMPARE(qFloor(widths.at(k++).toDouble()), grid->ColWidth(c) / 123);
        // 's' is openpyxl's type for a string cell; B2 holds a name.
        QCOMPARE(o.value("types").toArray().at(0).toString(), QStringLiteral("s"));
        QCOMPARE(o.value("types").toArray().at(1).toString(), QStringLiteral("s"));   // "=1+2" stays text
        QVERIFY(messages.texts.isEmpty());
    }

    void existingFile_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QStringList>("messages");
        // The overwrite question comes first in every row, and its answer is taken from the
        // recorder's queued answers.
        const QString ask = QStringLiteral("该文件已存在，是否覆盖？");
        QTest::newRow("no keeps the file") << false << "表" << false << false << QStringList{ask};
        QTest::newRow("yes replaces it") << true << "表" << true << true << QStringList{ask};
        // The title a/b cannot name a worksheet, so the save fails after the Yes. The error text
        // follows the question, and the old bytes stay.
        QTest::newRow("failed save keeps the old file")
            << true << "a/b" << false << false << QStringList{ask, QStringLiteral("文件保存出错！")};
    }
    void existingFile()
    {
        QFETCH(bool, yes);
        QFETCH(QString, title);
        QFETCH(bool, result);
        QFETCH(bool, replaced);
        QFETCH(QStringList, messages);
        addContact(QStringLiteral("张三"), QString(), QString(), QString());
        auto grid = contactsGrid(m_form);
        const QString path = m_home->file(QStringLiteral("old.xlsx"));
        // The chosen path already holds the bytes old, so the export must ask before it writes.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        testing::MessageRecorder recorder;
        recorder.answers << (yes ? MsgResult::Yes : MsgResult::No);
        ChooserScope chooser(path);
        QCOMPARE(ExportGrid(grid.get(), PopMenu::instance()->Comm, QString(), title), result);
        QCOMPARE(recorder.texts, messages);
        // Replaced means the bytes are no longer old, which holds only after a Yes and a save that
        // worked.
        QCOMPARE(readBytes(path) != QByteArray("old"), replaced);
    }

    // The first export of a program (the work log's, the timers'…) starts in
    // the user's documents folder, or the data folder when there is none,
    // not in the program folder the tool runs in; a folder the dialog already
    // has is kept.
    void exportDialogStartFolder_data()
    {
        QTest::addColumn<bool>("documents");    // the user has a documents folder
        QTest::addColumn<QString>("earlier");   // the dialog's folder before
        QTest::addColumn<QString>("expected");  // "<documents>", "<data>" or a path
        QTest::newRow("documents folder") << true << "" << "<documents>";
        QTest::newRow("no documents folder: the data folder") << false << "" << "<data>";
        QTest::newRow("an earlier folder stays") << true << "/srv/导出" << "/srv/导出";
    }
    void exportDialogStartFolder()
    {
        QFETCH(bool, documents);
        QFETCH(QString, earlier);
        QFETCH(QString, expected);
        // The user-dirs file always names 我的文档, but the folder itself exists only in rows that ask
        // for it; when it is missing, the start folder is the data folder.
        const QString docs = m_home->path() + QStringLiteral("/我的文档");
        QFile dirs(m_home->config() + QStringLiteral("/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write(("XDG_DOCUMENTS_DIR=\"" + docs + "\"\n").toUtf8());
        dirs.close();
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", m_home->path().toUtf8()); // no ~/Documents to fall back on
        if (documents)
            QVERIFY(QDir().mkpath(docs));
        // The placeholders in the row are turned into real paths only here, after HOME was
        // changed.
        expected.replace(QStringLiteral("<documents>"), docs).replace(QStringLiteral("<data>"), platform::dataFolder());

        addContact(QStringLiteral("张三"), QString(), QString(), QString());
        auto grid = contactsGrid(m_form);
        CommonDialog dialog; // as a program's dialog is at its first use
        // InitDir holds the folder the dialog already has; an empty one means it has none yet.
        dialog.InitDir = earlier;
        // The chooser cancels, so the export returns false and writes nothing; only the request it
        // made is checked.
        ChooserScope chooser(QString(), true);
        QVERIFY(!ExportGrid(grid.get(), dialog, QString(), QStringLiteral("工作记录")));
        // HOME is put back before the checks, so a failed comparison cannot leave it pointing at a
        // home that is later removed.
        qputenv("HOME", savedHome);
        QCOMPARE(chooser.requests.size(), 1);
        QVERIFY(!chooser.requests.first().open);
        QCOMPARE(chooser.requests.first().initialFolder, expected);
    }

    // A name typed without an extension takes the chosen filter's, and the
    // content matches it.
    void exportNameTakesFilterExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("workbook");
        // filterIndex 0 means the dialog reports no filter. The first filter, CSV, is then taken,
        // unless the name already ends in .xlsx.
        QTest::newRow("CSV filter") << "通讯录" << 1 << "通讯录.csv" << false;
        QTest::newRow("workbook filter") << "通讯录" << 2 << "通讯录.xlsx" << true;
        // A trailing full stop is dropped before the extension is added, so 通讯录. becomes 通讯录.csv.
        QTest::newRow("trailing full stop") << "通讯录." << 1 << "通讯录.csv" << false;
        QTest::newRow("dialog does not say: the first filter") << "通讯录" << 0 << "通讯录.csv" << false;
        QTest::newRow("dialog does not say: the name's ending decides") << "名单.xlsx" << 0 << "名单.xlsx" << true;
        // An ending that names neither kind is kept, and the filter's extension goes after it:
        // 名单.txt with filter 1 becomes 名单.txt.csv.
        QTest::newRow("another ending gets the filter's") << "名单.txt" << 1 << "名单.txt.csv" << false;
        QTest::newRow("dialog does not say: another ending gets the first filter's") << "名单.txt" << 0
                                                                                     << "名单.txt.csv" << false;
    }
    void exportNameTakesFilterExtension()
    {
        QFETCH(QString, typed);
        QFETCH(int, filterIndex);
        QFETCH(QString, written);
        QFETCH(bool, workbook);
        addContact(QStringLiteral("张三"), QString(), QString(), QString());
        auto grid = contactsGrid(m_form);
        testing::MessageRecorder messages;
        {
            // The chooser answers with the typed name inside the home, and reports filterIndex as
            // the filter left selected.
            ChooserScope chooser(m_home->file(typed), false, filterIndex);
            QVERIFY(ExportGrid(grid.get(), PopMenu::instance()->Comm, QString(), QStringLiteral("我的通讯录")));
        }
        QCOMPARE(messages.texts, QStringList{});
        // The dialog keeps the final name, with any added extension, in FileName.
        QCOMPARE(PopMenu::instance()->Comm.FileName, m_home->file(written));
        const QByteArray bytes = readBytes(m_home->file(written));
        QVERIFY(!bytes.isEmpty());
        // The kind is told by content: an .xlsx package starts with the zip signature PK\x03\x04,
        // and a CSV does not.
        QCOMPARE(bytes.startsWith("PK\x03\x04"), workbook);
        if (!workbook)
            QVERIFY(QString(QStringDecoder("GB18030")(bytes)).contains(QStringLiteral("张三")));
        // When an extension was added, nothing is left under the typed name.
        if (typed != written)
            QVERIFY(!QFile::exists(m_home->file(typed)));
    }

    // The name the user gives says the kind: one ending in "csv" (any case)
    // is written as CSV, any other as a workbook, whichever filter was left
    // chosen; only a name without an extension of either kind takes the
    // chosen filter's. Every list export (work log, timers, contacts through
    // the library's dialog, bookkeeping through its own, the grid's pop-up
    // menu) passes here.
    void exportKindFollowsTheTypedName_data()
    {
        QTest::addColumn<QString>("route");   // "list", "own dialog", "pop-up"
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("workbook");
        // Each row gives the route, the filter left chosen (1 for CSV, 2 for the workbook), the
        // name typed, the file expected, and whether it is a workbook.
        QTest::newRow("CSV, bare name") << "list" << 1 << "名单" << "名单.csv" << false;
        QTest::newRow("CSV, workbook extension") << "list" << 1 << "名单.xlsx" << "名单.xlsx" << true;
        QTest::newRow("CSV, workbook extension in capitals") << "list" << 1 << "名单.XLSX" << "名单.XLSX" << true;
        QTest::newRow("CSV, own extension") << "list" << 1 << "名单.csv" << "名单.csv" << false;
        QTest::newRow("Excel, bare name") << "list" << 2 << "名单" << "名单.xlsx" << true;
        QTest::newRow("Excel, CSV extension") << "list" << 2 << "名单.csv" << "名单.csv" << false;
        QTest::newRow("Excel, CSV extension in capitals") << "list" << 2 << "名单.CSV" << "名单.CSV" << false;
        QTest::newRow("Excel, own extension") << "list" << 2 << "名单.xlsx" << "名单.xlsx" << true;
        QTest::newRow("Excel, bare name, own dialog") << "own dialog" << 2 << "收支" << "收支.xlsx" << true;
        QTest::newRow("Excel, CSV extension, own dialog") << "own dialog" << 2 << "收支.csv" << "收支.csv" << false;
        QTest::newRow("CSV, workbook extension, own dialog") << "own dialog" << 1 << "收支.xlsx" << "收支.xlsx" << true;
        QTest::newRow("CSV, bare name, own dialog") << "own dialog" << 1 << "收支" << "收支.csv" << false;
        QTest::newRow("Excel, bare name, pop-up") << "pop-up" << 2 << "表格" << "表格.xlsx" << true;
        QTest::newRow("CSV, workbook extension, pop-up") << "pop-up" << 1 << "表格.xlsx" << "表格.xlsx" << true;
        // A full stop in the name is no extension unless what follows it
        // names one of the kinds.
        QTest::newRow("CSV, number in the name") << "list" << 1 << "月报 12.5" << "月报 12.5.csv" << false;
        // 12.5 names no kind, so 月报 12.5 counts as a bare name and takes the chosen filter's
        // extension.
        QTest::newRow("Excel, number in the name") << "list" << 2 << "月报 12.5" << "月报 12.5.xlsx" << true;
        QTest::newRow("Excel, version in the name") << "list" << 2 << "报表.v2" << "报表.v2.xlsx" << true;
        QTest::newRow("CSV, version in the name") << "list" << 1 << "报表.v2" << "报表.v2.csv" << false;
        QTest::newRow("CSV, a.csv") << "list" << 1 << "a.csv" << "a.csv" << false;
        QTest::newRow("CSV, a.CSV") << "list" << 1 << "a.CSV" << "a.CSV" << false;
        QTest::newRow("Excel, a.xlsx") << "list" << 2 << "a.xlsx" << "a.xlsx" << true;
        QTest::newRow("Excel, a.XLSX") << "list" << 2 << "a.XLSX" << "a.XLSX" << true;
        QTest::newRow("Excel, text ending") << "list" << 2 << "名单.txt" << "名单.txt.xlsx" << true;
        // .xls is not a kind this export writes, so .xlsx is added after it.
        QTest::newRow("Excel, old workbook ending") << "list" << 2 << "a.xls" << "a.xls.xlsx" << true;
        // The trailing full stop is dropped before .xlsx is added.
        QTest::newRow("Excel, ends in a full stop") << "list" << 2 << "月报 12." << "月报 12.xlsx" << true;
        QTest::newRow("Excel, number in the name, own dialog") << "own dialog" << 2 << "月报 12.5" << "月报 12.5.xlsx"
                                                               << true;
        QTest::newRow("CSV, number in the name, own dialog") << "own dialog" << 1 << "月报 12.5" << "月报 12.5.csv"
                                                             << false;
        QTest::newRow("CSV, number in the name, pop-up") << "pop-up" << 1 << "月报 12.5" << "月报 12.5.csv" << false;
        QTest::newRow("Excel, version in the name, pop-up") << "pop-up" << 2 << "报表.v2" << "报表.v2.xlsx" << true;
    }
    void exportKindFollowsTheTypedName()
    {
        QFETCH(QString, route);
        QFETCH(int, filter);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(bool, workbook);
        addContact(QStringLiteral("张三"), QString(), QString(), QString());
        auto grid = contactsGrid(m_form);
        testing::MessageRecorder messages;
        // The dialog is static, so it lives as long as the process. It is reset and pointed at the
        // home in every row, so rows do not share a name or a start folder.
        static CommonDialog ownDialog;   // as bookkeeping keeps its own
        ownDialog = CommonDialog();
        ownDialog.InitDir = m_home->home();
        // Both dialogs start in the home, so the file lands where the listing at the end looks for
        // it.
        PopMenu::instance()->Comm.InitDir = m_home->home();
        // The answering object is made before the export starts, because the export does not
        // return until the dialog has closed.
        SaveDialogAnswer user(filter, typed);
        if (route == QLatin1String("pop-up")) {
            // The pop-up menu exports the grid held in MSFCtl, and triggering its action runs the
            // export at once.
            PopMenu::instance()->MSFCtl = grid.get();
            PopMenu::instance()->mOutpuMSF->trigger();
        } else {
            CommonDialog &dialog = route == QLatin1String("list") ? PopMenu::instance()->Comm : ownDialog;
            QVERIFY(ExportGrid(grid.get(), dialog, QString(), QStringLiteral("我的通讯录")));
        }
        QVERIFY(user.answered);
        // The kinds keep their texts as written, two blanks included.
        QCOMPARE(user.kindsShown.size(), 2);
        // The Excel text keeps its two blanks before (*.xlsx), in the dialog's list and in the
        // filter string alike.
        QVERIFY(user.kindsShown.at(1).startsWith(QStringLiteral("MS Excel文件")));
        QVERIFY(ExportFilter().contains(QStringLiteral("MS Excel文件  (*.xlsx)")));
        QCOMPARE(messages.texts, QStringList{});
        const QByteArray bytes = readBytes(m_home->file(written));
        QVERIFY2(!bytes.isEmpty(), qPrintable(QStringLiteral("nothing written as ") + written));
        QCOMPARE(bytes.startsWith("PK\x03\x04"), workbook);
        if (!workbook) {
            // A CSV opens with the titles 序号 and 姓名 when decoded as GB18030.
            QVERIFY(QString(QStringDecoder("GB18030")(bytes)).startsWith(QStringLiteral("序号,姓名")));
        } else {
            // A workbook that reads back with the list in it.
            QStringList sheets;
            // Read back with the project's own reader, rows 1 to 2 give the titles and the
            // contact; column 2 holds 姓名, the title after 序号.
            QCOMPARE(platform::workbook::readSheetNames(m_home->file(written), &sheets), int(platform::workbook::NoError));
            platform::workbook::SheetData data;
            QCOMPARE(platform::workbook::readSheet(m_home->file(written), sheets.value(0), 1, 2, &data),
                     int(platform::workbook::NoError));
            QCOMPARE(data.text(1, 2), QStringLiteral("姓名"));
            QCOMPARE(data.text(2, 2), QStringLiteral("张三"));
        }
        // Listing every pattern the rows use proves exactly one file was written, under the
        // expected name, with nothing left under the typed name.
        const QStringList files = QDir(m_home->home()).entryList({QStringLiteral("名单*"), QStringLiteral("收支*"),
                                                                   QStringLiteral("表格*"), QStringLiteral("月报*"),
                                                                   QStringLiteral("报表*"), QStringLiteral("a.*")},
                                                                  QDir::Files);
        QCOMPARE(files, QStringList{written});
    }

    // Characters outside GBK survive a CSV export; GBK's own bytes are unchanged.
    void csvExportKeepsEveryCharacter()
    {
        // The names mix Chinese, an emoji, Hangul, a character beyond the Basic Multilingual Plane
        // and the euro sign.
        const QStringList names = {QStringLiteral("张三"), QStringLiteral("笑脸😀"), QStringLiteral("김철수"),
                                   QStringLiteral("𠀀字"), QStringLiteral("堃€")};
        for (const QString &n : names)
            addContact(n, QString(), QString(), QString());
        auto grid = contactsGrid(m_form);
        const QString csv = m_home->file(QStringLiteral("全部.csv"));
        {
            ChooserScope chooser(csv);
            QVERIFY(ExportGrid(grid.get(), PopMenu::instance()->Comm, QString(), QStringLiteral("我的通讯录")));
        }
        const QByteArray bytes = readBytes(csv);
        // No question mark appears anywhere, so no character was replaced on the way out.
        QVERIFY(!bytes.contains('?'));
        QStringEncoder gbk("GBK");
        QVERIFY(bytes.contains(QByteArray(gbk(QStringLiteral("1,张三,")))));
        // Our reader gets every name back.
        CsvLineReader reader;
        QVERIFY(reader.open(csv));
        QStringList read;
        while (!reader.atEnd())
            read << AssembleCsvRecord(reader.readLine(), reader).value(1);
        // read.mid(1) drops the title record. Field 1 is the name, and field 0 is the row number.
        QCOMPARE(read.mid(1), names);
    }

    void exportWritesEveryRow()
    {
        RecordGrid grid(m_form);
        grid.setCols(2);
        // 33,002 rows with the first one fixed, so the file must hold 33,002 lines ending in CRLF.
        grid.setRows(33002);
        grid.setFixedRows(1);
        grid.beginBulkUpdate();
        grid.setTextMatrix(0, 0, QStringLiteral("编号"));
        for (int r = 1; r < grid.Rows(); ++r)
            grid.setTextMatrix(r, 0, QString::number(r));
        grid.endBulkUpdate();
        const QString path = m_home->file(QStringLiteral("big.csv"));
        QVERIFY(ExportGridToCsv(&grid, path));
        const QByteArray bytes = readBytes(path);
        QCOMPARE(bytes.count("\r\n"), 33002);
        // Column 1 is left empty, so the last line is 33001 followed by an empty field.
        QVERIFY(bytes.endsWith("33001,\r\n"));
    }

    // A new export takes the mode any new file of the user's takes (0666
    // less the umask), CSV and workbook alike; a replaced one keeps its own.
    void exportTakesTheUsualMode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("existingMode"); // -1: a new file
        QTest::addColumn<int>("expected");
        for (const char *kind : {"csv", "xlsx"}) {
            // A new file gets 0666 less the umask: 077 gives 0600, 022 gives 0644, and 002 gives
            // 0664.
            QTest::addRow("new %s, umask 077", kind) << QStringLiteral("表.") + kind << 077 << -1 << 0600;
            QTest::addRow("new %s, umask 022", kind) << QStringLiteral("表.") + kind << 022 << -1 << 0644;
            QTest::addRow("new %s, umask 002", kind) << QStringLiteral("表.") + kind << 002 << -1 << 0664;
            // An existing file set to 0640 keeps 0640 even under umask 077, which would give 0600
            // to a new file.
            QTest::addRow("replaced %s keeps 0640", kind) << QStringLiteral("表.") + kind << 077 << 0640 << 0640;
        }
    }
    void exportTakesTheUsualMode()
    {
        QFETCH(QString, name);
        QFETCH(int, mask);
        QFETCH(int, existingMode);
        QFETCH(int, expected);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        if (existingMode >= 0) {
            QVERIFY(testing::writeFile(path, "old"));
            // The old file's mode is set with chmod after writing, so the umask of the moment does
            // not shape it.
            QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(existingMode)) == 0);
        }
        RecordGrid grid(m_form);
        grid.setCols(2);
        grid.setRows(2);
        grid.setFixedRows(1);
        grid.setTextMatrix(0, 1, QStringLiteral("姓名"));
        grid.setTextMatrix(1, 1, QStringLiteral("张三"));
        // umask applies to the whole process, so it is set just around the write and put back at
        // once, before any check can return early.
        const mode_t before = ::umask(mode_t(mask));
        const bool written = name.endsWith(QLatin1String(".csv")) ? ExportGridToCsv(&grid, path)
                                                                  : ExportGridToExcel(&grid, path, QStringLiteral("表"));
        ::umask(before);
        QVERIFY(written);
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        // Only the permission bits (07777) are compared, leaving out the file-type bits of
        // st_mode.
        QCOMPARE(int(st.st_mode & 07777), expected);
        // The folder holds only the export, hidden entries included, so no temporary file is left
        // behind by either kind.
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{name});
    }

    // An export that writes nothing says so, whatever the kind and whoever
    // asked (a list window's button, the grid's pop-up menu).
    void failedExportSaysSo_data()
    {
        QTest::addColumn<QString>("name");   // under the home folder
        QTest::addColumn<bool>("popup");
        for (const char *kind : {"csv", "xlsx"}) {
            QTest::addRow("%s in a missing folder", kind) << QStringLiteral("没有的文件夹/表.") + kind << false;
            // 文件 is written as a plain file below, so 文件/表 has a file where its folder should be.
            QTest::addRow("%s in a folder that is a file", kind) << QStringLiteral("文件/表.") + kind << false;
            QTest::addRow("%s from the pop-up menu", kind) << QStringLiteral("没有的文件夹/表.") + kind << true;
        }
    }
    void failedExportSaysSo()
    {
        QFETCH(QString, name);
        QFETCH(bool, popup);
        QVERIFY(testing::writeFile(m_home->file(QStringLiteral("文件")), "a file, no folder"));
        addContact(QStringLiteral("张三"), QString(), QString(), QString());
        auto grid = contactsGrid(m_form);
        const QString path = m_home->file(name);
        testing::MessageRecorder recorder;
        ChooserScope chooser(path);
        if (popup) {
            PopMenu::instance()->MSFCtl = grid.get();
            PopMenu::instance()->mOutpuMSF->trigger();
        } else {
            QVERIFY(!ExportGrid(grid.get(), PopMenu::instance()->Comm, QString(), QStringLiteral("我的通讯录")));
        }
        QCOMPARE(recorder.texts, QStringList{QStringLiteral("文件保存出错！")});
        // After the failure nothing exists at the path.
        QVERIFY(!QFileInfo::exists(path));
    }

    void exportRefusals_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("empty grid") << false << 0 << QStringList{QStringLiteral("表格中没有数据！")};
        QTest::newRow("cancelled dialog") << true << 3 << QStringList{};
    }
    void exportRefusals()
    {
        QFETCH(bool, cancel);
        QFETCH(int, rows);
        QFETCH(QStringList, messages);
        RecordGrid grid(m_form);
        // With 0 rows the grid also gets 0 columns, and the export refuses with the empty-grid
        // text. With 3 rows and a cancelled dialog it returns false and shows nothing.
        grid.setCols(rows ? 2 : 0);
        grid.setRows(rows);
        const QString path = m_home->file(QStringLiteral("x.csv"));
        testing::MessageRecorder recorder;
        ChooserScope chooser(path, cancel);
        QVERIFY(!ExportGrid(&grid, PopMenu::instance()->Comm, QString(), QStringLiteral("表")));
        QCOMPARE(recorder.texts, messages);
        QVERIFY(!QFile::exists(path));
    }

    void popupExportsTheGrid()
    {
        addContact(QStringLiteral("张三"), QString(), QString(), QString());
        auto grid = contactsGrid(m_form);
        const QString path = m_home->file(QStringLiteral("popup.xlsx"));
        ChooserScope chooser(path);
        PopMenu *menu = PopMenu::instance();
        menu->MSFCtl = grid.get();
        // Triggering the action exports the grid held in MSFCtl to the path the chooser gives.
        menu->mOutpuMSF->trigger();
        // MSFCtl is cleared after the export, so the menu keeps no grid between uses.
        QVERIFY(menu->MSFCtl.isNull());
        QStringList names;
        // 0 is the reader's no-error code. The only sheet bears the title the pop-up uses.
        QCOMPARE(platform::workbook::readSheetNames(path, &names), 0);
        QCOMPARE(names, QStringList{PopMenu::popupSheetTitle()});
        // The export menu holds exactly one action, and that action reads 导出表格.
        QCOMPARE(menu->M_OutputMSF->actions().size(), 1);
        QCOMPARE(menu->mOutpuMSF->text(), QStringLiteral("导出表格"));
    }

    // ---- source choice ----

    // 导入记录 of contacts, timers and work log: a pipe, a folder or a device
    // chosen as the source is refused at once with a message naming it; the
    // window thread never waits on it, and no sheet or mapping window opens.
    void importSourceThatIsNoFileIsRefused_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("name");
        // Six rows: pipe, folder and device, each under a .csv name and under a .xlsx name.
        for (const char *what : {"pipe", "folder", "device"})
            for (const char *name : {"x.csv", "x.xlsx"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(what, name))) << what << name;
    }
    void importSourceThatIsNoFileIsRefused()
    {
        QFETCH(QString, what);
        QFETCH(QString, name);
        const QString path = testing::irregularChoice(what, m_home->home(), name);
        QVERIFY(!path.isEmpty());
        testing::MessageRecorder messages;
        InputMap *dlg = nullptr;
        // The chooser answers with the odd path. Both the source choice and the mapping call must
        // return within 1000 ms, and the path is named if they do not.
        QVERIFY(testing::returnsWithin(1000, [&] {
            ChooserScope chooser(path);
            ChooseImportSource(1);
            dlg = ShowImportMapping(QStringLiteral("通讯录"), m_form);
        }, path));
        // Nothing is kept: there is no dialog, ImportFile is empty and no sheet window opened.
        // Exactly one message came, and it names the kind of thing chosen.
        QVERIFY(!dlg);
        QCOMPARE(ImportFile, QString());
        QVERIFY(!IsFormOpen(Sheets::caption()));
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts.first().contains(testing::irregularKindWord(what)), qPrintable(messages.texts.first()));
    }

    // A source named without the dialog (a path kept from before, a name
    // typed): the readers open it without waiting and take only a file.
    void readersNeverWaitOnWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("what");
        for (const char *what : {"pipe", "folder", "device"})
            QTest::newRow(what) << what;
    }
    void readersNeverWaitOnWhatIsNoFile()
    {
        QFETCH(QString, what);
        const QString csv = testing::irregularChoice(what, m_home->home(), QStringLiteral("x.csv"));
        const QString book = testing::irregularChoice(what, m_home->home(), QStringLiteral("x.xlsx"));
        QVERIFY(!csv.isEmpty() && !book.isEmpty());
        testing::MessageRecorder messages;
        // Each reader entry point is tried on its own within a second: CSV detection, the line
        // reader, sheet names and sheet reading. The two workbook calls must report FileNotOpened.
        QVERIFY(testing::returnsWithin(1000, [&] { QVERIFY(!DetectCsvFile(csv).readable); }, csv));
        QVERIFY(testing::returnsWithin(1000, [&] { QVERIFY(!CsvLineReader().open(csv)); }, csv));
        QVERIFY(testing::returnsWithin(1000, [&] {
            QStringList names;
            QCOMPARE(platform::workbook::readSheetNames(book, &names), int(platform::workbook::FileNotOpened));
        }, book));
        QVERIFY(testing::returnsWithin(1000, [&] {
            platform::workbook::SheetData data;
            QCOMPARE(platform::workbook::readSheet(book, QStringLiteral("Sheet1"), 1, 10, &data),
                     int(platform::workbook::FileNotOpened));
        }, book));
        // The readers themselves show no message; only the dialog below does.
        QVERIFY(messages.texts.isEmpty());
        // The mapping of a source kept from before says what it is.
        QVERIFY(testing::returnsWithin(1000, [&] { QVERIFY(!openDialog(csv, QString(), QStringLiteral("通讯录"))); }, csv));
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts.first().contains(testing::irregularKindWord(what)), qPrintable(messages.texts.first()));
    }

    void chooseFileRemembersThePath()
    {
        // A path with mixed letter case and a .CSV ending, so the check can see that the
        // remembered path keeps its case.
        const QString chosen = m_home->file(QStringLiteral("MixedCase/Data.CSV"));
        QString filter;
        {
            ChooserScope chooser(chosen);
            // true asks for an open dialog. The filter is passed in empty and comes back as the
            // default open filter.
            QCOMPARE(ChooseFile(filter, true, QString()), chosen);
            QCOMPARE(filter, DefaultOpenFilter());
            QVERIFY(chooser.requests.first().open);
        }
        // The last chosen path is kept in the Para section under iDir.
        const auto iDir = [] {
            return GetRegString(QStringLiteral("DovettaDesktop"), QStringLiteral("Para"), QStringLiteral("iDir"),
                                QString());
        };
        QCOMPARE(iDir(), chosen);
        {
            ChooserScope cancel(QString(), true);
            QCOMPARE(ChooseFile(filter, true, QString()), QString());
            QCOMPARE(cancel.requests.first().initialFolder, chosen);   // starts where the last choice was
        }
        // A cancelled choice leaves the remembered path as it was.
        QCOMPARE(iDir(), chosen);
        {
            ChooserScope chooser(chosen);
            // For a CSV, the source choice takes the path as ImportFile, leaves ImportSheet empty
            // and opens no sheet window.
            ChooseImportSource(1);
        }
        QCOMPARE(ImportFile, chosen);   // letter case kept
        QCOMPARE(ImportSheet, QString());
    }

    void filterTexts()
    {
        // Each description|pattern pair becomes an entry of Qt's filter text, and entries are
        // joined by ;;.
        QCOMPARE(QtFileFilter(ExportFilter()), QStringLiteral("CSV (逗号分隔)(*.csv);;MS Excel文件  (*.xlsx)"));
        QCOMPARE(QtFileFilter(DefaultOpenFilter()),
                 QStringLiteral("Microsoft Office Excel 工作簿(*.xlsx *.xls);;CSV (逗号分隔)(*.csv)"));
        // A plain description gets a space, then the pattern in parentheses.
        QCOMPARE(QtFileFilter(QStringLiteral("备份文件|*.DVT")), QStringLiteral("备份文件 (*.DVT)"));
    }

    // ---- CSV import through the dialog ----

    void csvImportThroughTheDialog()
    {
        const QString path = m_home->file(QStringLiteral("Contacts.CSV"));
        // A GBK file with a quoted comma, a quoted CRLF inside the memo, an empty line, a line
        // ended by a bare LF, and a last line whose memo is an empty quoted field.
        writeGbk(path, QStringLiteral("姓名,单位,手机,备注\r\n"
                                      "张三,\"东方,公司\",13800138000,\"两行\r\n备注\"\r\n"
                                      "\r\n"
                                      "李四,西城,13912345678,\n"
                                      "堃,,,\"\"\r\n"));
        QString refreshed;
        // The hook records which table the import asks to refresh when it ends.
        SetImportRefreshHook([&refreshed](const QString &t) { refreshed = t; });
        testing::MessageRecorder messages;
        InputMap *dlg = openDialog(path, QString(), QStringLiteral("通讯录"));
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("导入数据映射"));
        // The sample is 20 rows by 60 columns. Row 0 gives the column letters A to BG, and column
        // 0 gives line numbers up to 19.
        QCOMPARE(dlg->M0->Rows(), 20);
        QCOMPARE(dlg->M0->Cols(), 60);
        QCOMPARE(dlg->M0->TextMatrix(0, 1), QStringLiteral("A"));
        QCOMPARE(dlg->M0->TextMatrix(0, 59), QStringLiteral("BG"));
        QCOMPARE(dlg->M0->TextMatrix(19, 0), QStringLiteral("19"));
        QCOMPARE(dlg->M0->TextMatrix(1, 1), QStringLiteral("姓名"));
        QCOMPARE(dlg->M0->TextMatrix(2, 2), QStringLiteral("东方,公司"));
        QCOMPARE(dlg->M0->TextMatrix(3, 1), QString());   // the empty line keeps its row
        QCOMPARE(dlg->M0->TextMatrix(4, 1), QStringLiteral("李四"));
        // Every field of the layout, shown and hidden, with an empty spec.
        QCOMPARE(dlg->M1->Rows() - dlg->M1->FixedRows(), 12);
        QCOMPARE(dlg->M1->TextMatrix(2, 2), QStringLiteral("姓名"));
        QCOMPARE(specShown(dlg, QStringLiteral("Name")), QString());
        // The field names sit in a column of width 0, so they are hidden. Column 2 shows the
        // titles, and column 3 holds the specs.
        QCOMPARE(dlg->M1->ColWidth(0), 0);
        QCOMPARE(dlg->T[0]->text(), QStringLiteral("2"));
        QCOMPARE(dlg->T[1]->text(), QStringLiteral("100"));

        // A spec joins columns and quoted literals. Corp becomes B, then （, then C, then ）, which
        // turns 东方,公司 and 13800138000 into 东方,公司（13800138000）. The Mem spec uses full-width quotes
        // and a full-width comma.
        typeSpecs(dlg, {{QStringLiteral("Name"), QStringLiteral("A")},
                        {QStringLiteral("Corp"), QStringLiteral("B,\"（\",C,\"）\"")},
                        {QStringLiteral("Mob"), QStringLiteral("C")},
                        {QStringLiteral("Mem"), QStringLiteral("“备注：”，D")}});
        // Clicking the title column must close the spec editor.
        dlg->M1_Click(2, 2);
        QVERIFY(!dlg->TT->isVisible());
        // Button 0 is OK. The dialog deletes itself later, and the next line delivers that
        // deferred delete.
        dlg->Com_MouseDown(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialogOpen());
        QCOMPARE(refreshed, QStringLiteral("通讯录"));
        // Three records: 张三 (whose memo runs over two lines), 李四 and 堃. The empty line adds
        // nothing.
        QCOMPARE(messages.texts, QStringList{doneText(3)});

        const QList<QVariantList> rows = contactRows({"Name", "Corp", "Mob", "Mem", "WORD", "Tit"});
        QCOMPARE(rows.size(), 3);
        // WORD is a letter taken from the name, Z for 张三 and L for 李四. Tit has no spec and stays
        // null. 李四's empty memo still gets the literal 备注：.
        QCOMPARE(rows.at(0), (QVariantList{"张三", "东方,公司（13800138000）", "13800138000", "备注：两行\r\n备注",
                                           "Z", QVariant()}));
        QCOMPARE(rows.at(1), (QVariantList{"李四", "西城（13912345678）", "13912345678", "备注：", "L", QVariant()}));
        QCOMPARE(rows.at(2).at(0), QVariant("堃"));

        // The next opening shows the stored specs again.
        dlg = openDialog(path, QString(), QStringLiteral("通讯录"));
        // The specs typed before OK were stored for the table and come back on the next opening. A
        // field that had no spec stays empty.
        QCOMPARE(specShown(dlg, QStringLiteral("Name")), QStringLiteral("A"));
        QCOMPARE(specShown(dlg, QStringLiteral("Mem")), QStringLiteral("“备注：”，D"));
        QCOMPARE(specShown(dlg, QStringLiteral("Fax")), QString());
        // Button 1 cancels, so the count stays at 3.
        dlg->Com_MouseDown(1);
        QCOMPARE(countRows(QStringLiteral("通讯录")), 3);
    }

    void csvLineRange_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("message");
        // Line 3 is empty; the record of line 4 runs over line 5, so a range
        // that holds it reads one line further, and the message counts from
        // the last line read.
        const QString left = QStringLiteral("\n文件中第%1行以后的%2行没有导入。\n如需导入，请从第%3行开始再导入一次。");
        QTest::newRow("2 to 5") << "2" << "5" << QStringList{"b", "d", "f"} << doneText(3) + left.arg(6).arg(2).arg(7);
        // A reversed range is taken the other way round and gives the same result.
        QTest::newRow("reversed") << "5" << "2" << QStringList{"b", "d", "f"} << doneText(3) + left.arg(6).arg(2).arg(7);
        QTest::newRow("4 to 6") << "4" << "6" << QStringList{"d", "f", "g"} << doneText(3) + left.arg(7).arg(1).arg(8);
        QTest::newRow("text is line 0") << "abc" << "2" << QStringList{"a", "b"} << doneText(2) + left.arg(3).arg(4).arg(4);
        QTest::newRow("range ends inside a record") << "2" << "4" << QStringList{"b", "d"}
                                                    << doneText(2) + left.arg(5).arg(3).arg(6);
        // A range that reaches past the end takes what is there and adds no rows-left text.
        QTest::newRow("beyond the end") << "7" << "30000" << QStringList{"g", "h"} << doneText(2);
    }
    void csvLineRange()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QStringList, names);
        QFETCH(QString, message);
        const QString path = m_home->file(QStringLiteral("range.csv"));
        writeGbk(path, QStringLiteral("a\r\nb\r\n\r\nd,\"x\r\ny\"\r\nf\r\ng\r\nh\r\n"));
        testing::MessageRecorder messages;
        InputMap *dlg = openDialog(path, QString(), QStringLiteral("通讯录"));
        typeSpecs(dlg, {{QStringLiteral("Name"), QStringLiteral("A")}});
        dlg->T[0]->setText(first);
        dlg->T[1]->setText(last);
        dlg->Com_MouseDown(0);
        QStringList got;
        for (const QVariantList &r : contactRows({"Name"}))
            got << r.at(0).toString();
        QCOMPARE(got, names);
        QCOMPARE(messages.texts, QStringList{message});
    }

    // An import ends saying how many records it stored and, when the file
    // goes on after the range (the dialog starts with rows 2 to 100), how
    // many rows it left; the database holds exactly what it says.
    void importSaysWhatItTookAndLeft_data()
    {
        QTest::addColumn<QString>("source");   // "csv" or "xlsx"
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("people");       // data rows after the title row
        QTest::addColumn<QString>("tail");     // CSV text after the rows
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("lastRead");
        QTest::addColumn<int>("notRead");
        QTest::newRow("150 contacts from CSV, rows 2 to 100") << "csv" << "通讯录" << 150 << "" << 99 << 100 << 51;
        QTest::newRow("150 work-log rows from CSV") << "csv" << "工作记录" << 150 << "" << 99 << 100 << 51;
        QTest::newRow("150 timers from CSV") << "csv" << "定时器" << 150 << "" << 99 << 100 << 51;
        QTest::newRow("150 contacts from a workbook") << "xlsx" << "通讯录" << 150 << "" << 99 << 100 << 51;
        // The tail adds empty lines, which are not rows, and one quoted record spread over two
        // lines, which is one row, so 52 are left.
        QTest::newRow("empty lines are no rows, a quoted line end is one row")
            << "csv" << "通讯录" << 150 << "\r\n\r\n\"两行\r\n的名字\",1\r\n\r\n" << 99 << 100 << 52;
        QTest::newRow("CSV the range holds") << "csv" << "通讯录" << 60 << "" << 60 << 0 << 0;
        QTest::newRow("workbook the range holds") << "xlsx" << "通讯录" << 99 << "" << 99 << 0 << 0;
        // 100 people end at row 101, so 99 are stored and row 101 is the single row left.
        QTest::newRow("workbook one row longer than the range") << "xlsx" << "工作记录" << 100 << "" << 99 << 100 << 1;
    }
    void importSaysWhatItTookAndLeft()
    {
        QFETCH(QString, source);
        QFETCH(QString, table);
        QFETCH(int, people);
        QFETCH(QString, tail);
        QFETCH(int, stored);
        QFETCH(int, lastRead);
        QFETCH(int, notRead);
        const QStringList rows = peopleRows(people);
        QString path;
        QString sheet;
        if (source == "csv") {
            path = m_home->file(QStringLiteral("名单.csv"));
            // CRLF ends every row, and then the tail is appended as it is.
            writeGbk(path, rows.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") + tail);
        } else {
            path = m_home->file(QStringLiteral("名单.xlsx"));
            sheet = QStringLiteral("名单");
            platform::workbook::WorkbookWriter w;
            platform::workbook::SheetBuilder &b = w.addSheet(sheet);
            for (int r = 0; r < rows.size(); ++r)
                for (int c = 0; c < 2; ++c)
                    b.setText(r, c, rows.at(r).section(QLatin1Char(','), c, c));
            QVERIFY(w.save(path));
        }
        // Each table maps column A into a different text field: Name, Con or Tit.
        const QString field = table == QStringLiteral("通讯录") ? QStringLiteral("Name")
            : table == QStringLiteral("工作记录")                ? QStringLiteral("Con")
                                                                 : QStringLiteral("Tit");
        testing::MessageRecorder messages;
        InputMap *dlg = openDialog(path, sheet, table);
        QVERIFY(dlg);
        QCOMPARE(dlg->T[0]->text(), QStringLiteral("2"));   // the range as the dialog opens
        QCOMPARE(dlg->T[1]->text(), QStringLiteral("100"));
        typeSpecs(dlg, {{field, QStringLiteral("A")}});
        dlg->Com_MouseDown(0);
        QString expected = doneText(stored);
        if (notRead > 0)
            expected += QStringLiteral("\n文件中第%1行以后的%2行没有导入。\n如需导入，请从第%3行开始再导入一次。")
                            .arg(lastRead)
                            .arg(notRead)
                            .arg(lastRead + 1);
        QCOMPARE(messages.texts, QStringList{expected});
        QCOMPARE(countRows(table), stored);
        Recordset rs = OpenRecordset(QStringLiteral("SELECT MIN(%1) AS a, MAX(%1) AS b FROM %2")
                                         .arg(QuoteIdentifier(field), QuoteIdentifier(table)));
        QCOMPARE(rs.Field(QStringLiteral("a")).toString(), QStringLiteral("人员1"));   // the title row is not a record
    }

    // After an import, the export's save dialog does not offer the file just
    // read: it starts in that file's folder with no name, so saving what is
    // offered (Enter, then 是) cannot write over the source. The same for a
    // save after any open of the shared dialog (a backup after a restore).
    void saveNeverOffersTheFileJustRead_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("export after a CSV import") << "import";
        QTest::newRow("backup after a restore") << "restore";
    }
    void saveNeverOffersTheFileJustRead()
    {
        QFETCH(QString, how);
        DocumentsScope docs(*m_home);
        QVERIFY(QDir().mkpath(m_home->file(QStringLiteral("来源"))));
        // The import reads a CSV. The restore case uses the same text under a .DVT name, since
        // only the path the dialog remembers matters.
        const QString source = m_home->file(how == "import" ? QStringLiteral("来源/名单.csv") : QStringLiteral("来源/周一.DVT"));
        writeGbk(source, peopleRows(150).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        // The source's bytes beforehand, to prove afterwards that nothing wrote over them.
        const QByteArray before = readBytes(source);
        // The user takes whatever each dialog offers: the source to open, the
        // offered name to save (none offered: the dialog is left).
        QList<FileDialogRequest> saves;
        // Open requests always get the source. A save that offers a name gets that name made
        // absolute against its start folder, as pressing Enter would do. A save that offers no
        // name is cancelled.
        const FileChooser previous = SetFileChooser([&](const FileDialogRequest &r) -> std::optional<QString> {
            if (r.open)
                return source;
            saves << r;
            if (r.fileName.isEmpty())
                return std::nullopt;
            return QFileInfo(r.fileName).isAbsolute() ? r.fileName : QDir(startFolderOf(r)).filePath(r.fileName);
        });
        testing::MessageRecorder messages;
        if (how == "import") {
            ChooseImportSource(1);
            InputMap *dlg = ShowImportMapping(QStringLiteral("通讯录"));
            QVERIFY(dlg);
            typeSpecs(dlg, {{QStringLiteral("Name"), QStringLiteral("A")}, {QStringLiteral("Mob"), QStringLiteral("B")}});
            dlg->Com_MouseDown(0);
            QCOMPARE(countRows(QStringLiteral("通讯录")), 99);
            auto grid = contactsGrid(m_form);
            messages.answers << MsgResult::Yes;   // 是 to "该文件已存在，是否覆盖？", were it asked
            // The export returns false because its dialog offered no name and the user left it.
            QVERIFY(!ExportGrid(grid.get(), PopMenu::instance()->Comm, QString(), QStringLiteral("我的通讯录")));
        } else {
            QString filter = QStringLiteral("Dovetta数所备份格式(*.DVT)|*.DVT");
            // The restore opens the source through the shared dialog. The backup save that follows
            // is offered no name and returns empty.
            QCOMPARE(ChooseFile(filter, true, QString()), source);
            QCOMPARE(ChooseFile(filter, false, QString()), QString());
        }
        SetFileChooser(previous);
        // There is exactly one save request, with no file name, starting in the source's folder.
        // The source is byte for byte unchanged, and no overwrite question came.
        QCOMPARE(saves.size(), 1);
        QCOMPARE(saves.first().fileName, QString());
        QCOMPARE(startFolderOf(saves.first()), QFileInfo(source).absolutePath());
        QCOMPARE(readBytes(source), before);
        QVERIFY(!messages.texts.contains(QStringLiteral("该文件已存在，是否覆盖？")));
    }

    // Before any file has been chosen the library's dialogs start in the
    // documents folder, not in the program folder; after a choice, where
    // that file is.
    void dialogStartFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("import") << "import";
        QTest::newRow("restore (open)") << "restore";
        QTest::newRow("backup (save)") << "backup";
        QTest::newRow("export") << "export";
    }
    void dialogStartFolder()
    {
        QFETCH(QString, kind);
        DocumentsScope docs(*m_home);
        // The chosen file lies outside the documents folder, so the folder of the second request
        // tells whether the first choice was remembered.
        QVERIFY(QDir().mkpath(m_home->file(QStringLiteral("别处"))));
        const QString chosen = m_home->file(QStringLiteral("别处/选中.csv"));
        writeGbk(chosen, QStringLiteral("甲\r\n"));
        addContact(QStringLiteral("张三"), QString(), QString(), QString());
        auto grid = contactsGrid(m_form);
        QList<FileDialogRequest> requests;
        // Every request gets the same file as its answer.
        const FileChooser previous = SetFileChooser([&](const FileDialogRequest &r) -> std::optional<QString> {
            requests << r;
            return chosen;
        });
        testing::MessageRecorder messages;
        // Two rounds of the same action: the first request should start in the documents folder,
        // and the second where the first choice was.
        for (int i = 0; i < 2; ++i) {
            QString filter;
            if (kind == "import")
                ChooseImportSource(1);
            else if (kind == "restore" || kind == "backup")
                ChooseFile(filter, kind == "restore", QString());
            else
                ExportGrid(grid.get(), PopMenu::instance()->Comm, QString(), QStringLiteral("我的通讯录"));
        }
        SetFileChooser(previous);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(startFolderOf(requests.at(0)), docs.folder);
        QCOMPARE(startFolderOf(requests.at(1)), QFileInfo(chosen).absolutePath());
    }

    // Contacts get their letter tab (WORD) and ordering date (DAT) from a
    // CSV import as from a workbook import.
    void contactsGetLetterAndDate_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("CSV") << "csv";
        QTest::newRow("workbook") << "xlsx";
    }
    void contactsGetLetterAndDate()
    {
        QFETCH(QString, source);
        // Expected WORD values: 张三 gives Z, ann gives A, 3号 gives 3, and an empty name gives an
        // empty WORD.
        const QStringList names = {QStringLiteral("张三"), QStringLiteral("ann"), QStringLiteral("3号"), QString()};
        const QStringList words = {QStringLiteral("Z"), QStringLiteral("A"), QStringLiteral("3"), QString()};
        QString path, sheet;
        if (source == "csv") {
            path = m_home->file(QStringLiteral("名片.csv"));
            QString text;
            for (int i = 0; i < names.size(); ++i)
                text += names.at(i) + QStringLiteral(",139%1\r\n").arg(i);
            writeGbk(path, text);
        } else {
            path = m_home->file(QStringLiteral("名片.xlsx"));
            sheet = QStringLiteral("名片");
            platform::workbook::WorkbookWriter w;
            platform::workbook::SheetBuilder &b = w.addSheet(sheet);
            for (int i = 0; i < names.size(); ++i) {
                // For the empty name, cell A4 is left unset instead of holding an empty text.
                if (!names.at(i).isEmpty())
                    b.setText(i, 0, names.at(i));
                b.setText(i, 1, QStringLiteral("139%1").arg(i));
            }
            QVERIFY(w.save(path));
        }
        // With a fixed clock, every imported contact must get exactly this DAT value.
        platform::FakeClock clock(QDateTime(QDate(2012, 3, 4), QTime(5, 6, 7)));
        platform::ScopedClock useClock(&clock);
        testing::MessageRecorder messages;
        InputMap *dlg = openDialog(path, sheet, QStringLiteral("通讯录"));
        QVERIFY(dlg);
        typeSpecs(dlg, {{QStringLiteral("Name"), QStringLiteral("A")}, {QStringLiteral("Mob"), QStringLiteral("B")}});
        // The range 1 to 4 covers all four lines, since there is no title line.
        dlg->T[0]->setText(QStringLiteral("1"));
        dlg->T[1]->setText(QStringLiteral("4"));
        dlg->Com_MouseDown(0);
        const QList<QVariantList> got = contactRows({"Name", "WORD", "DAT"});
        QCOMPARE(got.size(), names.size());
        const QVariant when(QDateTime(QDate(2012, 3, 4), QTime(5, 6, 7)));
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(got.at(i).at(0).toString(), names.at(i));
            QCOMPARE(got.at(i).at(1).toString(), words.at(i));
            QCOMPARE(got.at(i).at(2), when);
        }
        QCOMPARE(messages.texts, QStringList{doneText(4)});
    }

    void rowRangeCap_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("refused");
        // 1 to 30000 is 30,000 rows, the most allowed. 1 to 30001 is one more and is refused with
        // the 3万 text.
        QTest::newRow("30000 rows") << "30000" << false;
        QTest::newRow("30001 rows") << "30001" << true;
    }
    void rowRangeCap()
    {
        QFETCH(QString, last);
        QFETCH(bool, refused);
        const QString path = m_home->file(QStringLiteral("few.csv"));
        writeGbk(path, QStringLiteral("甲\r\n乙\r\n"));
        testing::MessageRecorder messages;
        InputMap *dlg = openDialog(path, QString(), QStringLiteral("通讯录"));
        typeSpecs(dlg, {{QStringLiteral("Name"), QStringLiteral("A")}});
        const QPoint where = dlg->pos();
        // Where the dialog stands while its message is read.
        QPoint whileTold(-1, -1);
        // SetMessageHandler returns the handler it replaces. The recorder is taken out by setting
        // an empty handler, then wrapped so that each message also notes where the dialog stood.
        const MessageHandler recorder = SetMessageHandler({});
        SetMessageHandler([&](const QString &text, MsgButtons buttons, const QString &title) {
            whileTold = dlg->pos();
            return recorder(text, buttons, title);
        });
        dlg->T[0]->setText(QStringLiteral("1"));
        dlg->T[1]->setText(last);
        // On refusal the dialog stays open and does not move. On acceptance both lines go in and
        // the dialog closes.
        dlg->Com_MouseDown(0);
        SetMessageHandler(recorder);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (refused) {
            QCOMPARE(messages.texts, QStringList{QStringLiteral("一次性导入数据不得超过3万条记录，请重新设置！")});
            QVERIFY(dialogOpen());
            QCOMPARE(whileTold, where); // in view, not moved out of sight
            QCOMPARE(dlg->pos(), where);
            QCOMPARE(countRows(QStringLiteral("通讯录")), 0);
        } else {
            QCOMPARE(messages.texts, QStringList{doneText(2)});
            // Left where it stood while the closing message shows, never
            // moved half off the screen.
            QCOMPARE(whileTold, where);
            QVERIFY(!dialogOpen());
            QCOMPARE(countRows(QStringLiteral("通讯录")), 2);
        }
    }

    // The mapping dialog belongs to the window it imports for: the window
    // manager keeps it above that window, which stays greyed meanwhile, also
    // when a message about the file hands the focus back.
    void mappingDialogStaysAboveItsListWindow_data()
    {
        QTest::addColumn<bool>("throughTheGuard"); // ImportIntoTable, or the active window
        QTest::newRow("list window greyed while it imports") << true;
        QTest::newRow("the active window") << false;
    }
    void mappingDialogStaysAboveItsListWindow()
    {
        QFETCH(bool, throughTheGuard);
        const QString path = m_home->file(QStringLiteral("few.csv"));
        writeGbk(path, QStringLiteral("甲\r\n乙\r\n"));
        testing::MessageRecorder messages;
        QWidget list;
        list.setWindowTitle(QStringLiteral("Mosvel通讯录编辑"));
        list.show();
        list.activateWindow();
        // In the second row no parent is passed, so the dialog can only find the list as the
        // active window; it must therefore really be active first.
        QVERIFY(QTest::qWaitForWindowActive(&list));
        QPointer<InputMap> dlg;
        {
            ChooserScope chooser(path);
            if (throughTheGuard) {
                // ImportIntoTable is given the list window and disables it while the dialog is
                // open.
                dlg = ImportIntoTable(&list, QStringLiteral("通讯录"));
            } else {
                ChooseImportSource(1);
                dlg = ShowImportMapping(QStringLiteral("通讯录"));
            }
        }
        QVERIFY(dlg);
        QVERIFY(dlg->windowHandle());
        // The list's window is the dialog's transient parent, which the window manager uses to
        // keep the dialog above it.
        QCOMPARE(dlg->windowHandle()->transientParent(), list.windowHandle());
        QCOMPARE(list.isEnabled(), !throughTheGuard);
        dlg->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Once deferred deletes have run after the close, the list is enabled again.
        QVERIFY(list.isEnabled());
    }

    void datesAndNumbersConvertByFieldType()
    {
        const QString path = m_home->file(QStringLiteral("log.csv"));
        // SD and ED are dates, Con is text and Rem is a tick field. Dates are written with dots,
        // dashes or slashes, with and without seconds; √ stores 1, while an empty cell and x both
        // store 0.
        writeGbk(path, QStringLiteral("2009.10.1 8:30,2009-10-01,完成,√\r\n"
                                      "2009/10/1 08:30:15,2009.10.02 17:00,写报告,\r\n"
                                      "明天,,空,x\r\n"));
        testing::MessageRecorder messages;
        InputMap *dlg = openDialog(path, QString(), QStringLiteral("工作记录"));
        typeSpecs(dlg, {{QStringLiteral("SD"), QStringLiteral("A")},
                        {QStringLiteral("ED"), QStringLiteral("B")},
                        {QStringLiteral("Con"), QStringLiteral("C")},
                        {QStringLiteral("Rem"), QStringLiteral("D")}});
        dlg->T[0]->setText(QStringLiteral("1"));
        dlg->Com_MouseDown(0);
        Recordset rs = OpenRecordset(QStringLiteral("SELECT SD, ED, Con, Rem, Sta FROM 工作记录 ORDER BY ID"));
        QCOMPARE(rs.RecordCount(), 3);
        const auto dt = [](int y, int mo, int d, int h, int mi, int s) {
            return QVariant(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
        };
        QCOMPARE(rs.value(0, "SD"), dt(2009, 10, 1, 8, 30, 0));
        QCOMPARE(rs.value(0, "ED"), dt(2009, 10, 1, 0, 0, 0));
        QCOMPARE(rs.value(0, "Rem").toInt(), 1);
        QCOMPARE(rs.value(1, "SD"), dt(2009, 10, 1, 8, 30, 15));
        QCOMPARE(rs.value(1, "ED"), dt(2009, 10, 2, 17, 0, 0));
        QCOMPARE(rs.value(1, "Rem").toInt(), 0);
        QVERIFY(rs.value(2, "SD").isNull());   // no date: the field keeps its default
        QCOMPARE(rs.value(2, "Rem").toInt(), 0);
        // Sta has no spec and gets its default, 尚未完成.
        QCOMPARE(rs.value(2, "Sta").toString(), QStringLiteral("尚未完成"));
        // The texts that are no date and no number are named with their line.
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts.first().contains(QStringLiteral("第3行“")), qPrintable(messages.texts.first()));
        QVERIFY(messages.texts.first().contains(QStringLiteral("：明天")));
        QVERIFY(messages.texts.first().contains(QStringLiteral("：x")));
        QVERIFY(messages.texts.first().contains(QStringLiteral("本次共导入3条记录。")));
    }

    // Workbook cells import as the text the sheet shows them, from .xlsx and
    // .xls in either date system: a date before March 1900 into a date
    // field, a span of hours, a coloured number and a date into a text
    // field. The 29 February 1900 that the 1900 system counts is no day a
    // date field takes: the closing message names it.
    void workbookCellsImportAsShown_data()
    {
        QTest::addColumn<bool>("xls");
        QTest::addColumn<bool>("from1904");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");   // invalid: refused, and named
        QTest::addColumn<QString>("content");
        for (const bool xls : {false, true}) {
            const char *kind = xls ? "xls" : "xlsx";
            QTest::addRow("%s, 1900 system", kind) << xls << false << QDateTime(QDate(1900, 1, 1), QTime(6, 0)) << QDateTime()
                                                   << "36:00:00|45.5|2024-05-14";
            QTest::addRow("%s, 1904 system", kind) << xls << true << QDateTime(QDate(1904, 1, 2), QTime(6, 0))
                                                   << QDateTime(QDate(1904, 3, 1), QTime(0, 0)) << "36:00:00|45.5|2028-05-15";
        }
    }
    void workbookCellsImportAsShown()
    {
        QFETCH(bool, xls);
        QFETCH(bool, from1904);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QString, content);
        // Five cells in A to E: a date-time format, built-in format 14 (a date), an elapsed-hours
        // format, a number format with a colour tag, and format 14 again.
        const QList<testing::FormattedNumber> cells = {{1.25, QStringLiteral("yyyy-mm-dd hh:mm")},
                                                       {60, QString(), 14},
                                                       {1.5, QStringLiteral("[h]:mm:ss")},
                                                       {45.5, QStringLiteral("[White]0.00")},
                                                       {45426, QString(), 14}};
        const QString path = m_home->file(xls ? QStringLiteral("日期.xls") : QStringLiteral("日期.xlsx"));
        // The .xls is built from a record stream wrapped into a whole file; the .xlsx is built
        // from the same cells.
        if (xls)
            QVERIFY(testing::writeFile(path, testing::largeXlsOfStream(testing::xlsFormattedNumbersStream(cells, from1904))));
        else
            QVERIFY(testing::writeXlsx(path, testing::xlsxFormattedNumbers(cells, from1904)));
        testing::MessageRecorder messages;
        InputMap *dlg = openDialog(path, QStringLiteral("Sheet1"), QStringLiteral("工作记录"));
        QVERIFY(dlg);
        typeSpecs(dlg, {{QStringLiteral("SD"), QStringLiteral("A")},
                        {QStringLiteral("ED"), QStringLiteral("B")},
                        {QStringLiteral("Con"), QStringLiteral("C,\"|\",D,\"|\",E")}});
        // Only row 1 is imported.
        dlg->T[0]->setText(QStringLiteral("1"));
        dlg->T[1]->setText(QStringLiteral("1"));
        dlg->Com_MouseDown(0);
        Recordset rs = OpenRecordset(QStringLiteral("SELECT SD, ED, Con FROM 工作记录 ORDER BY ID"));
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(rs.value(0, "SD"), QVariant(start));
        QCOMPARE(rs.value(0, "ED"), end.isValid() ? QVariant(end) : QVariant());
        QCOMPARE(rs.value(0, "Con").toString(), content);
        QCOMPARE(messages.texts.size(), 1);
        QCOMPARE(messages.texts.first().contains(QStringLiteral("：1900-02-29")), !end.isValid());
    }

    void refusedRowIsReported()
    {
        QVERIFY(ExecuteSql(QStringLiteral("CREATE TABLE 测试表 (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                          "Name TEXT NOT NULL CHECK(length(Name) < 5), Num INTEGER)")));
        QVERIFY(ExecuteSql(QStringLiteral("INSERT INTO 参数(Var,Con) VALUES('测试表','Name,名称,√;Num,数,√;')")));
        const QString path = m_home->file(QStringLiteral("t.csv"));
        writeGbk(path, QStringLiteral("甲,1\r\n太长的名字啊,2\r\n丙,3\r\n"));
        testing::MessageRecorder messages;
        InputMap *dlg = openDialog(path, QString(), QStringLiteral("测试表"));
        typeSpecs(dlg, {{QStringLiteral("Name"), QStringLiteral("A")}, {QStringLiteral("Num"), QStringLiteral("B")}});
        dlg->T[0]->setText(QStringLiteral("1"));
        dlg->Com_MouseDown(0);
        QCOMPARE(messages.texts.size(), 1);
        // The message counts the records the database refused and names their lines; the import
        // goes on past the refusal.
        QVERIFY(messages.texts.first().startsWith(QStringLiteral("有1条记录被数据库拒绝，没有导入（第2行）")));
        Recordset rs = OpenRecordset(QStringLiteral("SELECT Name, Num FROM 测试表 ORDER BY ID"));
        QCOMPARE(rs.RecordCount(), 2);
        QCOMPARE(rs.value(0, "Name").toString(), QStringLiteral("甲"));
        QCOMPARE(rs.value(1, "Num").toInt(), 3);
    }

    // UTF-8 text is read as UTF-8 with or without its mark; other text as GBK.
    void csvEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The text mixes Chinese, Hangul, an emoji and 堃; GB18030 can encode every Unicode
        // character, so the third row holds all of it.
        const QString text = QStringLiteral("张三,东方\r\n김철수😀,堃\r\n");
        QTest::newRow("UTF-8") << text.toUtf8();
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QTest::newRow("GB18030") << QByteArray(QStringEncoder("GB18030")(text));
    }
    void csvEncodings()
    {
        QFETCH(QByteArray, bytes);
        const QString path = m_home->file(QStringLiteral("enc.csv"));
        QVERIFY(testing::writeFile(path, bytes));
        testing::MessageRecorder messages;
        InputMap *dlg = openDialog(path, QString(), QStringLiteral("通讯录"));
        QVERIFY(dlg);
        // Before any import, the sample already shows the first name decoded correctly.
        QCOMPARE(dlg->M0->TextMatrix(1, 1), QStringLiteral("张三"));
        typeSpecs(dlg, {{QStringLiteral("Name"), QStringLiteral("A")}, {QStringLiteral("Corp"), QStringLiteral("B")}});
        dlg->T[0]->setText(QStringLiteral("1"));
        dlg->Com_MouseDown(0);
        QCOMPARE(messages.texts, QStringList{doneText(2)});
        QCOMPARE(contactRows({"Name", "Corp"}),
                 (QList<QVariantList>{{"张三", "东方"}, {QStringLiteral("김철수😀"), QStringLiteral("堃")}}));
    }

    // Files of the shapes that once froze the window, small enough for a
    // test: each is refused or read through the dialog as the user meets it,
    // with what the sample shows and the import's closing message.
    void hostileCsvShapes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("sampleMessage");   // "" when the sample has none
        QTest::addColumn<QString>("sampleCell");      // M0 (1, 1)
        QTest::addColumn<QString>("lastCell");        // M0 (19, 59)
        QTest::addColumn<QString>("importMessage");
        QTest::addColumn<int>("stored");
        const QString tooLong = CsvProblemMessage({CsvProblem::RecordTooLong, 1, 0});
        // 6 << 20 bytes of x, 6 MiB in all, with no line end.
        QTest::newRow("one line of 6 MB without an end") << QByteArray(6 << 20, 'x') << tooLong << QString()
                                                         << QString() << tooLong << 0;
        // 20 lines of 250,000 fields (the record limit is 4 M characters).
        const QByteArray wide = QByteArray("\xd5\xc5,").repeated(249999) + "\xc8\xfd\r\n";
        QTest::newRow("20 lines of 250,000 fields") << wide.repeated(20) << QString() << QStringLiteral("张")
                                                    << QStringLiteral("张") << doneText(19) << 19;
        // The rest after the range is larger than is counted at once.
        const QByteArray shortLines = QByteArray("\xd5\xc5,1\r\n").repeated(1000000);
        // A million lines. The range 2 to 100 stores 99, and the other 999,900 lines (101 to
        // 1,000,000) are counted as left.
        QTest::newRow("a million short lines, rows 2 to 100")
            << shortLines << QString() << QStringLiteral("张") << QString()
            << doneText(99) + QStringLiteral("\n文件中第100行以后的999900行没有导入。\n如需导入，请从第101行开始再导入一次。")
            << 99;
        // A line over the limit after the range is one row, and the count goes on past it.
        QTest::newRow("a line over the limit after the range")
            << QByteArray("\xd5\xc5,1\r\n").repeated(150) + QByteArray(kCsvRecordLimit + 10, 'x') + "\r\na\r\nb\r\n"
            << QString() << QStringLiteral("张") << QString()
            << doneText(99) + QStringLiteral("\n文件中第100行以后的53行没有导入。\n如需导入，请从第101行开始再导入一次。")
            << 99;
    }
    void hostileCsvShapes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, sampleMessage);
        QFETCH(QString, sampleCell);
        QFETCH(QString, lastCell);
        QFETCH(QString, importMessage);
        QFETCH(int, stored);
        const QString path = m_home->file(QStringLiteral("大.csv"));
        QVERIFY(testing::writeFile(path, bytes));
        testing::MessageRecorder messages;
        InputMap *dlg = openDialog(path, QString(), QStringLiteral("通讯录"));
        QVERIFY(dlg);
        // A sample the reader refuses shows its message when the dialog opens; otherwise opening
        // is silent.
        QCOMPARE(messages.texts, sampleMessage.isEmpty() ? QStringList() : QStringList{sampleMessage});
        QCOMPARE(dlg->M0->TextMatrix(1, 1), sampleCell);
        // The sample shows 59 columns of a wide line.
        QCOMPARE(dlg->M0->TextMatrix(19, 59), lastCell);
        // The sample's messages are cleared, so only the import's closing text is compared.
        messages.clear();
        typeSpecs(dlg, {{QStringLiteral("Name"), QStringLiteral("A")}});
        dlg->Com_MouseDown(0);
        QCOMPARE(messages.texts, QStringList{importMessage});
        QCOMPARE(countRows(QStringLiteral("通讯录")), stored);
        // The progress window has gone by the time the import returns.
        QVERIFY(!ProgressShown());
    }

    // A file the CSV reader refuses part-way stores nothing and names the row.
    void refusedCsvStoresNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray rows = QByteArray("\xd5\xc5\xc8\xfd,1\r\n").repeated(20000);
        // Each problem names its line and the field where it was found: the NUL in field 1, the
        // bad bytes in field 2, the long field in field 1, and 0 for a record that is too long as
        // a whole.
        QTest::newRow("NUL far past the start") << rows + QByteArray("x\0y,2\r\n", 7)
                                                 << CsvProblemMessage({CsvProblem::NulCharacter, 20001, 1});
        QTest::newRow("bytes no character") << rows + "\xb9\xfb,\xff\xff\r\n"
                                             << CsvProblemMessage({CsvProblem::BadBytes, 20001, 2});
        QTest::newRow("field over the limit") << rows + QByteArray(kCsvFieldLimit + 1, 'x') + "\r\n"
                                               << CsvProblemMessage({CsvProblem::FieldTooLong, 20001, 1});
        QByteArray fiveFields;
        for (int i = 0; i < 5; ++i)
            fiveFields += (i ? "," : "") + ('"' + QByteArray(900 * 1024, 'x') + '"');
        QTest::newRow("five quoted fields over the record limit")
            << rows + fiveFields + "\r\n" + rows << CsvProblemMessage({CsvProblem::RecordTooLong, 20001, 0});
    }
    void refusedCsvStoresNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString path = m_home->file(QStringLiteral("坏.csv"));
        QVERIFY(testing::writeFile(path, bytes));
        testing::MessageRecorder messages;
        // The whole file lies within 1 to 30000, so the refusal comes during the import itself.
        int first = 1, last = 30000;
        QStringList specs = {QStringLiteral("A")};
        ImportCsv(QStringLiteral("通讯录"), path, first, last, {QStringLiteral("Name")}, specs);
        QCOMPARE(messages.texts, QStringList{message});
        // Nothing is stored, even though 20,000 good lines came before the problem.
        QCOMPARE(countRows(QStringLiteral("通讯录")), 0);
    }

    // A picture named .csv is refused with a message and imports nothing.
    void notTextCsvRefused()
    {
        const QString path = m_home->file(QStringLiteral("照片.csv"));
        const QByteArray png =
            QByteArray::fromHex("89504E470D0A1A0A0000000D4948445200000010000000100806000000") + QByteArray(100, '\0');
        QVERIFY(testing::writeFile(path, png));
        testing::MessageRecorder messages;
        // The source is refused at opening: no dialog, and the not-text message.
        QCOMPARE(openDialog(path, QString(), QStringLiteral("通讯录")), nullptr);
        QCOMPARE(messages.texts, QStringList{NotTextMessage()});
        QVERIFY(!dialogOpen());
        // Called directly, the import refuses it the same way.
        int first = 1, last = 100;
        // A literal spec would give a record for every line read, so zero rows shows that nothing
        // was read.
        QStringList specs = {QStringLiteral("\"固定\"")};
        ImportCsv(QStringLiteral("通讯录"), path, first, last, {QStringLiteral("Name")}, specs);
        QCOMPARE(messages.texts, (QStringList{NotTextMessage(), NotTextMessage()}));
        QCOMPARE(countRows(QStringLiteral("通讯录")), 0);
    }

    // Cells that are not of their field's type are named with their rows.
    void unreadableCellsAreListed()
    {
        makeNumberTable();
        const QString path = m_home->file(QStringLiteral("日期.csv"));
        writeGbk(path, QStringLiteral("甲,1,2026-05-01\r\n乙,很多,2026-13-45\r\n丙,3,\r\n"));
        testing::MessageRecorder messages;
        InputMap *dlg = openDialog(path, QString(), QStringLiteral("测试表"));
        typeSpecs(dlg, {{QStringLiteral("Name"), QStringLiteral("A")},
                        {QStringLiteral("Num"), QStringLiteral("B")},
                        {QStringLiteral("SD"), QStringLiteral("C")}});
        dlg->T[0]->setText(QStringLiteral("1"));
        dlg->Com_MouseDown(0);
        QCOMPARE(messages.texts.size(), 1);
        const QString text = messages.texts.first();
        // Each cell is named by its line and by the field's title from 参数, followed by the value
        // as it was read.
        QVERIFY2(text.contains(QStringLiteral("第2行“日期”：2026-13-45")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("第2行“数值”：很多")), qPrintable(text));
        // 有2处内容 counts the two unreadable cells; all 3 records are still stored.
        QVERIFY2(text.contains(QStringLiteral("有2处内容")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("本次共导入3条记录。")), qPrintable(text));
        Recordset rs = OpenRecordset(QStringLiteral("SELECT Name, Num, SD FROM 测试表 ORDER BY ID"));
        QCOMPARE(rs.RecordCount(), 3);
        QCOMPARE(rs.value(0, "SD"), QVariant(QDateTime(QDate(2026, 5, 1), QTime(0, 0))));
        QVERIFY(rs.value(1, "SD").isNull());
        QVERIFY(rs.value(2, "SD").isNull());   // an empty cell is not worth a word
    }

    // "50%" and long numbers give the same stored value from every source.
    void numbersFromEverySource()
    {
        makeNumberTable();
        const QString csv = m_home->file(QStringLiteral("数.csv"));
        // 50% and a long number in a CSV, and the same values in an .xlsx made by openpyxl: 0.5
        // with a percent format, and a plain number.
        writeGbk(csv, QStringLiteral("CSV,50%\r\nCSV,1234567.123456789\r\n"));
        const QString xlsx = m_home->file(QStringLiteral("数.xlsx"));
        QCOMPARE(runPython(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = '数据'
ws['A1'] = 'XLSX'; ws['B1'] = 0.5; ws['B1'].number_format = '0%'
ws['A2'] = 'XLSX'; ws['B2'] = 1234567.123456789
wb.save(sys.argv[1])
print('ok')
)"), {xlsx}).trimmed(),
                 QByteArray("ok"));
        testing::MessageRecorder messages;
        // Opens the dialog on one source, maps Name and Num, sets the range and presses OK; each
        // call adds its records to 测试表.
        const auto import = [&](const QString &file, const QString &sheet, const QString &name, const QString &num,
                                int first, int last) {
            InputMap *dlg = openDialog(file, sheet, QStringLiteral("测试表"));
            QVERIFY(dlg);
            typeSpecs(dlg, {{QStringLiteral("Name"), name}, {QStringLiteral("Num"), num}});
            dlg->T[0]->setText(QString::number(first));
            dlg->T[1]->setText(QString::number(last));
            dlg->Com_MouseDown(0);
        };
        import(csv, QString(), QStringLiteral("A"), QStringLiteral("B"), 1, 2);
        import(xlsx, QStringLiteral("数据"), QStringLiteral("A"), QStringLiteral("B"), 1, 2);
        // The old workbook holds 0.5 in B3 and the long number in A3.
        import(QStringLiteral(TRANSFER_DATA_DIR "/transfer_formulas.xls"), QStringLiteral("数据"), QStringLiteral("\"XLS\""),
               QStringLiteral("B"), 3, 3);
        import(QStringLiteral(TRANSFER_DATA_DIR "/transfer_formulas.xls"), QStringLiteral("数据"), QStringLiteral("\"XLS\""),
               QStringLiteral("A"), 3, 3);
        // The old workbook goes on for two rows after row 3.
        const QString xlsDone = doneText(1) + QStringLiteral("\n文件中第3行以后的2行没有导入。\n如需导入，请从第4行开始再导入一次。");
        // Each import ends with its own message. The two imports from the old workbook both read
        // only row 3, so both report the same two rows left.
        QCOMPARE(messages.texts, (QStringList{doneText(2), doneText(2), xlsDone, xlsDone}));
        Recordset rs = OpenRecordset(QStringLiteral("SELECT Name, Num FROM 测试表 ORDER BY ID"));
        QCOMPARE(rs.RecordCount(), 6);
        const QStringList sources = {"CSV", "XLSX", "XLS"};
        for (int i = 0; i < 3; ++i) {
            // Records 0 and 1 come from the CSV and 2 and 3 from the .xlsx. The old workbook adds
            // record 4 (Num from B3, 0.5) and record 5 (Num from A3, the long number).
            const int half = i < 2 ? 2 * i : 4;
            const int longer = i < 2 ? 2 * i + 1 : 5;
            QCOMPARE(rs.value(half, "Name").toString(), sources.at(i));
            // 50% becomes 0.5 whatever the source, and the long number keeps all its digits as a
            // double.
            QCOMPARE(rs.value(half, "Num").toDouble(), 0.5);
            QCOMPARE(rs.value(longer, "Num").toDouble(), 1234567.123456789);
        }
    }

    // Formula cells of an old workbook import their stored results; a cell
    // whose result the file lacks is named, and its field keeps its default.
    void xlsFormulaImport()
    {
        makeNumberTable();
        testing::MessageRecorder messages;
        InputMap *dlg = openDialog(QStringLiteral(TRANSFER_DATA_DIR "/transfer_formulas.xls"), QStringLiteral("数据"),
                                   QStringLiteral("测试表"));
        QVERIFY(dlg);
        // The sample shows B2's formula result, 甲乙.
        QCOMPARE(dlg->M0->TextMatrix(2, 2), QStringLiteral("甲乙"));
        typeSpecs(dlg, {{QStringLiteral("Name"), QStringLiteral("B")},
                        {QStringLiteral("Num"), QStringLiteral("A")},
                        {QStringLiteral("Memo"), QStringLiteral("E")},
                        {QStringLiteral("SD"), QStringLiteral("F")}});
        // Only row 2 is imported.
        dlg->T[0]->setText(QStringLiteral("2"));
        dlg->T[1]->setText(QStringLiteral("2"));
        dlg->Com_MouseDown(0);
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts.first().contains(QStringLiteral("第2行“备注”：单元格E2的公式结果没有保存在文件中")),
                 qPrintable(messages.texts.first()));
        QVERIFY(messages.texts.first().contains(QStringLiteral("本次共导入1条记录。")));
        Recordset rs = OpenRecordset(QStringLiteral("SELECT Name, Num, Memo, SD FROM 测试表"));
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(rs.value(0, "Name").toString(), QStringLiteral("甲乙"));
        QCOMPARE(rs.value(0, "Num").toDouble(), 5.0);
        // E2's formula has no stored result, so Memo keeps its default, null.
        QVERIFY(rs.value(0, "Memo").isNull());
        QCOMPARE(rs.value(0, "SD"), QVariant(QDateTime(QDate(2009, 10, 1), QTime(0, 0))));
    }

    // When the engine itself rolls the transaction back (here: the file may
    // not grow), the import stops at once and says that nothing was saved.
    void engineRollbackEndsTheImport()
    {
        const QString path = m_home->file(QStringLiteral("多.csv"));
        QString text;
        // 3000 lines, each with a name and 200 x's, about 600 KB of text in all.
        for (int i = 0; i < 3000; ++i)
            text += QStringLiteral("姓名%1,%2\r\n").arg(i).arg(QString(200, QLatin1Char('x')));
        writeGbk(path, text);
        InputMap *dlg = openDialog(path, QString(), QStringLiteral("通讯录"));
        typeSpecs(dlg, {{QStringLiteral("Name"), QStringLiteral("A")}, {QStringLiteral("Mem"), QStringLiteral("B")}});
        dlg->T[0]->setText(QStringLiteral("1"));
        dlg->T[1]->setText(QStringLiteral("3000"));
        Connection c = OpenConnection();
        QVERIFY(c);
        // max_page_count caps the database file at its current pages plus 20, so the inserts fill
        // it part-way through the import.
        const int pages = c->exec(QStringLiteral("PRAGMA page_count")).value(0, 0).toInt();
        QVERIFY(c->exec(QStringLiteral("PRAGMA max_page_count=%1").arg(pages + 20)).ok);
        testing::MessageRecorder messages;
        dlg->Com_MouseDown(0);
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts.first().startsWith(QStringLiteral("数据库写入失败，本次导入没有保存任何记录！")),
                 qPrintable(messages.texts.first()));
        // The connection is out of its transaction, and no contact is left.
        QVERIFY(!c->inTransaction());
        QCOMPARE(countRows(QStringLiteral("通讯录")), 0);
        // The cap is lifted again, so later use of the connection is not limited.
        QVERIFY(c->exec(QStringLiteral("PRAGMA max_page_count=1073741823")).ok);
    }

    // The progress window lets events run while rows are read, never while
    // the import's transaction is open.
    void noEventsRunInsideTheTransaction()
    {
        const QString path = m_home->file(QStringLiteral("多.csv"));
        QString text;
        for (int i = 0; i < 2000; ++i)
            text += QStringLiteral("姓名%1\r\n").arg(i);
        writeGbk(path, text);
        InputMap *dlg = openDialog(path, QString(), QStringLiteral("通讯录"));
        typeSpecs(dlg, {{QStringLiteral("Name"), QStringLiteral("A")}});
        dlg->T[0]->setText(QStringLiteral("1"));
        dlg->T[1]->setText(QStringLiteral("2000"));
        // OpenConnection gives the connection the import writes with; the probe reads its
        // transaction state.
        Connection c = OpenConnection();
        int ran = 0, insideTransaction = 0;
        QTimer probe;
        // A zero-interval timer fires on every pass of any event loop, so each pass the import
        // lets run is counted.
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            ++ran;
            if (c->inTransaction())
                ++insideTransaction;
        });
        probe.start();
        testing::MessageRecorder messages;
        dlg->Com_MouseDown(0);
        probe.stop();
        QCOMPARE(countRows(QStringLiteral("通讯录")), 2000);
        QCOMPARE(messages.texts, QStringList{doneText(2000)});
        // The probe ran, so events did run during the import, yet none of those passes found a
        // transaction open.
        QVERIFY(ran > 0);
        QCOMPARE(insideTransaction, 0);
    }

    // The import widens the engine's page cache for its transaction only:
    // the connection every other query of the program uses gets its own
    // size back, also when the engine refuses rows.
    void importLeavesThePageCacheAsItWas()
    {
        const QString path = m_home->file(QStringLiteral("缓存.csv"));
        writeGbk(path, QStringLiteral("甲,1\r\n乙,2\r\n"));
        Connection c = OpenConnection();
        // A negative cache_size is a size in KiB, here 3000 KiB. After the import it must read
        // back as -3000.
        QVERIFY(c->exec(QStringLiteral("PRAGMA cache_size=-3000")).ok);
        InputMap *dlg = openDialog(path, QString(), QStringLiteral("通讯录"));
        typeSpecs(dlg, {{QStringLiteral("Name"), QStringLiteral("A")}, {QStringLiteral("Mob"), QStringLiteral("B")}});
        dlg->T[0]->setText(QStringLiteral("1"));
        testing::MessageRecorder messages;
        dlg->Com_MouseDown(0);
        QCOMPARE(countRows(QStringLiteral("通讯录")), 2);
        QCOMPARE(messages.texts, QStringList{doneText(2)});
        QCOMPARE(c->exec(QStringLiteral("PRAGMA cache_size")).value(0, 0).toInt(), -3000);
    }

    // A click on 确定 (or the close box) that comes while the dialog still
    // loads its sample and the stored mapping does nothing: no import, the
    // stored mapping stays, and the dialog is not used after it has gone.
    void earlyClickWhileLoading_data()
    {
        QTest::addColumn<QString>("source");   // "long line" CSV or "30001 rows" workbook
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("OK, CSV with a 4 MB line") << "long line" << false;
        QTest::newRow("OK, 30,001-row workbook") << "30001 rows" << false;
        QTest::newRow("close box, CSV with a 4 MB line") << "long line" << true;
        QTest::newRow("close box, 30,001-row workbook") << "30001 rows" << true;
    }
    void earlyClickWhileLoading()
    {
        QFETCH(QString, source);
        QFETCH(bool, closeBox);
        const QString table = QStringLiteral("通讯录");
        // A mapping is stored beforehand, so an OK pressed before it is loaded must neither import
        // nor overwrite it.
        QVERIFY(StoreImportMapping(table, {{QStringLiteral("Name"), QStringLiteral("A")},
                                           {QStringLiteral("Mob"), QStringLiteral("B")}}));
        const QString stored = SettingValue(QStringLiteral("映射：") + table);
        QVERIFY(!stored.isEmpty());
        QString path;
        if (source == QLatin1String("long line")) {
            path = m_home->file(QStringLiteral("long.csv"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringEncoder("GBK")(QStringLiteral("姓名,手机\r\n张三,13800138000\r\n")));
            // Four fields of a million digits: a line the reader takes (within
            // its limits), slow to read and to measure for the sample.
            QByteArray line = "x";
            // After x come four fields of a million digits each, one digit repeated per field,
            // about 4 MB on one line.
            for (int i = 0; i < 4; ++i)
                line += "," + QByteArray(1000000, char('1' + i));
            f.write(line + "\r\n");
            f.close();
        } else {
            path = m_home->file(QStringLiteral("rows.xlsx"));
            platform::workbook::WorkbookWriter w;
            auto &sheet = w.addSheet(QStringLiteral("Sheet1"));
            sheet.setText(0, 0, QStringLiteral("姓名"));
            sheet.setText(0, 1, QStringLiteral("手机"));
            // The title row, then 30,001 people.
            for (int r = 1; r <= 30001; ++r) {
                sheet.setText(r, 0, QStringLiteral("人员%1").arg(r));
                sheet.setText(r, 1, QStringLiteral("139%1").arg(r, 8, 10, QLatin1Char('0')));
            }
            QVERIFY(w.save(path));
        }
        testing::MessageRecorder messages;
        QPointer<InputMap> dlg;
        {
            // The EarlyClick lives only while the dialog opens. Destroying it drops any try it
            // still has posted.
            EarlyClick early(closeBox ? EarlyClick::CloseBox : EarlyClick::ClickOk);
            dlg = openDialog(path, source == QLatin1String("long line") ? QString() : QStringLiteral("Sheet1"), table);
            QVERIFY(early.acted);
            QVERIFY(!early.mappingWasIn); // the click came before the mapping was in
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // No import's closing text appears, whatever else was said.
        for (const QString &text : messages.texts)
            QVERIFY2(!text.startsWith(QStringLiteral("导入完成")), qPrintable(text));
        QCOMPARE(countRows(table), 0);
        QCOMPARE(SettingValue(QStringLiteral("映射：") + table), stored);
        // After the close box the dialog is gone. After an early OK it stays open and takes
        // clicks.
        if (closeBox) {
            QVERIFY(dlg.isNull());
            QVERIFY(!dialogOpen());
            return;
        }
        // The dialog opened as usual, with the stored specs, and takes clicks now.
        QVERIFY(dlg);
        QVERIFY(dlg->isVisible());
        QCOMPARE(specShown(dlg, QStringLiteral("Name")), QStringLiteral("A"));
        QCOMPARE(specShown(dlg, QStringLiteral("Mob")), QStringLiteral("B"));
        // OK is enabled now that loading is over.
        QVERIFY(dlg->Com[0]->isEnabled());
        // Button 1 closes the dialog without an import and leaves the stored mapping as it was.
        QTest::mouseClick(dlg->Com[1], Qt::LeftButton, {}, QPoint(5, 5));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dlg.isNull());
        QCOMPARE(countRows(table), 0);
        QCOMPARE(SettingValue(QStringLiteral("映射：") + table), stored);
    }

    // A second click on 确定 that comes while the first one's import runs
    // imports nothing more.
    void secondOkWhileImportingDoesNothing()
    {
        const QString path = m_home->file(QStringLiteral("three.csv"));
        writeGbk(path, QStringLiteral("甲,1\r\n乙,2\r\n丙,3\r\n"));
        testing::MessageRecorder messages;
        QPointer<InputMap> dlg = openDialog(path, QString(), QStringLiteral("通讯录"));
        QVERIFY(dlg);
        typeSpecs(dlg, {{QStringLiteral("Name"), QStringLiteral("A")}});
        dlg->T[0]->setText(QStringLiteral("1"));
        int secondClicks = 0;
        // Whenever an event loop runs during the first import, a zero-time timer presses OK, up to
        // three more times. dlg is a QPointer, so the clicks stop once the dialog is deleted.
        QTimer again;
        connect(&again, &QTimer::timeout, [&] {
            if (dlg && secondClicks < 3) {
                ++secondClicks;
                QTest::mouseClick(dlg->Com[0], Qt::LeftButton, {}, QPoint(5, 5));
            }
        });
        again.start(0);
        // The first click starts the import, and the extra clicks land while it runs.
        QTest::mouseClick(dlg->Com[0], Qt::LeftButton, {}, QPoint(5, 5));
        again.stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The extra clicks did happen, yet the three lines went in only once and a single closing
        // message came.
        QVERIFY(secondClicks > 0);
        QCOMPARE(countRows(QStringLiteral("通讯录")), 3);
        QCOMPARE(messages.texts, QStringList{doneText(3)});
        QVERIFY(dlg.isNull());
    }

    // An import whose mapping holds no spec keeps the stored one.
    void emptyMappingKeepsTheStoredOne()
    {
        const QString path = m_home->file(QStringLiteral("c.csv"));
        writeGbk(path, QStringLiteral("a,b\r\n"));
        QVERIFY(StoreImportMapping(QStringLiteral("通讯录"), {{QStringLiteral("Name"), QStringLiteral("B")}}));
        const QString stored = SettingValue(QStringLiteral("映射：通讯录"));
        InputMap *dlg = openDialog(path, QString(), QStringLiteral("通讯录"));
        // The Name spec, which opened as B, is cleared, so the mapping holds no spec at all.
        typeSpecs(dlg, {{QStringLiteral("Name"), QString()}});
        testing::MessageRecorder messages;
        dlg->Com_MouseDown(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(SettingValue(QStringLiteral("映射：通讯录")), stored);
    }

    void cancelStoresTheSpecs()
    {
        const QString path = m_home->file(QStringLiteral("c.csv"));
        writeGbk(path, QStringLiteral("a,b\r\n"));
        InputMap *dlg = openDialog(path, QString(), QStringLiteral("通讯录"));
        // A quoted spec holding a comma, an apostrophe and a trailing blank, plus a Mob spec with
        // blanks around it.
        const QString tricky = QStringLiteral("A,\"O'Neil \",B");
        typeSpecs(dlg, {{QStringLiteral("Name"), tricky}, {QStringLiteral("Mob"), QStringLiteral("  B ")}});
        dlg->T[0]->setText(QStringLiteral("1"));
        // Cancel imports nothing but still stores the typed specs.
        dlg->Com_MouseDown(1);
        QCOMPARE(countRows(QStringLiteral("通讯录")), 0);
        const QString stored = LookupValue(QStringLiteral("参数"), QStringLiteral("映射：通讯录"), QStringLiteral("Var"),
                                           QStringLiteral("Con"))
                                   .toString();
        // Each entry is field◆spec followed by 〗★〖. Mob is stored trimmed as B. In the Name spec,
        // the quotes and the apostrophe are stored as other characters, and the quoted blank is
        // kept.
        QCOMPARE(stored, QStringLiteral("Name◆A,аO") + QChar(0x0432) + QStringLiteral("Neil а,B〗★〖Mob◆B〗★〖"));
        dlg = openDialog(path, QString(), QStringLiteral("通讯录"));
        // Reopening shows the Name spec exactly as typed.
        QCOMPARE(specShown(dlg, QStringLiteral("Name")), tricky);
        QCOMPARE(specShown(dlg, QStringLiteral("Mob")), QStringLiteral("B"));
    }

    // ---- workbooks ----

    void workbookImportWithSheetChoice()
    {
        // Three sheets with the people on the second one, 名单, so the choice has to move off the
        // first sheet.
        const QString path = m_home->file(QStringLiteral("Book.XLSX"));
        platform::workbook::WorkbookWriter w;
        w.addSheet(QStringLiteral("封面")).setText(0, 0, QStringLiteral("不要导入"));
        platform::workbook::SheetBuilder &s = w.addSheet(QStringLiteral("名单"));
        // Row index 3 is empty in every column and is never set, so the sheet has a blank row 4.
        const QStringList rows[] = {{"姓名", "手机", "生日"}, {"张三", "13800138000", ""}, {"李四", "139", ""},
                                    {"", "", ""}, {"ann", "1", ""}};
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                if (!rows[r].at(c).isEmpty())
                    s.setText(r, c, rows[r].at(c));
        w.addSheet(QStringLiteral("备注")).setText(0, 0, QStringLiteral("x"));
        QVERIFY(w.save(path));

        platform::FakeClock clock(QDateTime(QDate(2012, 3, 4), QTime(5, 6, 7)));
        platform::ScopedClock useClock(&clock);
        bool checked = false;
        // Acts on the sheet window once it has read the workbook, while
        // ChooseImportSource waits for it to close.
        QTimer poll;
        poll.setInterval(20);
        // The poll acts once the sheet window is visible and no progress window shows, that is,
        // once the sheet list has been read. checked keeps it from acting twice.
        connect(&poll, &QTimer::timeout, this, [&checked, &poll] {
            Sheets *sheets = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *s = qobject_cast<Sheets *>(w); s && s->isVisible())
                    sheets = s;
            if (!sheets || ProgressShown() || checked)
                return;
            poll.stop();
            QCOMPARE(sheets->windowTitle(), QStringLiteral("选择要导入数据所在的工作表"));
            // Three sheets under a title row, with the first sheet ticked at the start.
            QCOMPARE(sheets->SHL->Rows(), 4);
            QCOMPARE(sheets->SHL->TextMatrix(3, 0), QStringLiteral("3"));
            QCOMPARE(sheets->SHL->TextMatrix(2, 2), QStringLiteral("名单"));
            QCOMPARE(sheets->SHL->TextMatrix(1, 1), QStringLiteral("√"));
            // Clicking row 2, column 1 moves the tick to 名单, so this window keeps one sheet
            // ticked.
            sheets->clickCell(2, 1);
            QCOMPARE(sheets->SHL->TextMatrix(1, 1), QString());
            QCOMPARE(sheets->SHL->TextMatrix(2, 1), QStringLiteral("√"));
            // Button 0 confirms and closes the window, which lets the source choice return.
            sheets->IMG_MouseDown(0);
            checked = true;
        });
        poll.start();
        {
            ChooserScope chooser(path);
            ChooseImportSource(1);
        }
        QVERIFY(checked);
        QCOMPARE(ImportFile, path);
        QCOMPARE(ImportSheet, QStringLiteral("名单"));

        testing::MessageRecorder messages;
        InputMap *dlg = ShowImportMapping(QStringLiteral("通讯录"));
        QVERIFY(dlg);
        // Sample row 2 is sheet row 2, so the sample starts at the sheet's first row.
        QCOMPARE(dlg->M0->TextMatrix(2, 1), QStringLiteral("张三"));
        QCOMPARE(dlg->M0->TextMatrix(2, 2), QStringLiteral("13800138000"));
        typeSpecs(dlg, {{QStringLiteral("Name"), QStringLiteral("A")}, {QStringLiteral("Mob"), QStringLiteral("B")}});
        // The reversed range 5 to 2 is taken as 2 to 5. The empty row 4 stores nothing, so 3
        // records go in.
        dlg->T[0]->setText(QStringLiteral("5"));
        dlg->T[1]->setText(QStringLiteral("2"));
        dlg->Com_MouseDown(0);
        QCOMPARE(messages.texts, QStringList{doneText(3)});
        const QList<QVariantList> got = contactRows({"Name", "Mob", "WORD", "DAT"});
        const QVariant when(QDateTime(QDate(2012, 3, 4), QTime(5, 6, 7)));
        QCOMPARE(got.size(), 3);   // the empty row 4 adds nothing
        QCOMPARE(got.at(0), (QVariantList{"张三", "13800138000", "Z", when}));
        QCOMPARE(got.at(1), (QVariantList{"李四", "139", "L", when}));
        QCOMPARE(got.at(2), (QVariantList{"ann", "1", "A", when}));
    }

    // The sheet list is read off the window thread beside the progress
    // window: closing that window stops a long reading, and the chooser
    // closes having chosen nothing. A workbook of more sheets than anyone
    // could choose from is refused with its own message.
    void sheetListReadBesideTheProgressWindow_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("message");
        QTest::newRow("three million elements, stopped") << "slow" << ExcelErrorText(platform::workbook::Stopped);
        QTest::newRow("1,001 sheets") << "many" << ExcelErrorText(platform::workbook::TooManySheets);
    }
    void sheetListReadBesideTheProgressWindow()
    {
        QFETCH(QString, shape);
        QFETCH(QString, message);
        // Each expected text says which case it is: 已停止 for a stopped reading, 超过1000张 for the
        // sheet count.
        QVERIFY(message.contains(shape == "slow" ? QStringLiteral("已停止") : QStringLiteral("超过1000张")));
        const QString path = m_home->file(QStringLiteral("slow.xlsx"));
        testing::XlsxParts parts = testing::oneSheetXlsx(testing::sheetXml({"<c r=\"A1\"><v>1</v></c>"}));
        // The slow workbook part follows its one sheet with three million empty elements. The
        // other part lists 1,001 sheets, one more than 1000.
        if (shape == "slow")
            parts[0].second = "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Sheet1\" r:id=\"rId1\"/></sheets>"
                + QByteArray("<x/>").repeated(3000000) + "</workbook>";
        else
            parts[0].second = "<workbook xmlns:r=\"r\"><sheets>"
                + QByteArray("<sheet name=\"S\" r:id=\"rId1\"/>").repeated(1001) + "</sheets></workbook>";
        QVERIFY(testing::writeXlsx(path, parts));
        ImportFile = path;
        ImportSheet.clear();
        testing::MessageRecorder messages;
        QTimer closer;
        closer.setInterval(0);
        // Closes the progress window as soon as it shows, but only for the slow file; the
        // 1,001-sheet file must be refused without that.
        connect(&closer, &QTimer::timeout, this, [&] {
            if (ProgressShown() && shape == "slow")
                ProgressWindow()->close();
        });
        closer.start();
        // The sheet window is built and loaded directly with mode 1. Form_Load returns after the
        // window has closed itself.
        auto *s = new Sheets(1);
        s->show();
        s->Form_Load();
        closer.stop();
        QCOMPARE(messages.texts, QStringList{message});
        QVERIFY(!IsFormOpen(Sheets::caption()));
        QCOMPARE(ImportSheet, QString());
        // With no sheet chosen, the mapping dialog refuses to open.
        QCOMPARE(ShowImportMapping(QStringLiteral("通讯录")), nullptr);
    }

    void sheetChoiceModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<QPoint>>("clicks");   // (row, col)
        QTest::addColumn<QString>("sheet");
        // OK with nothing changed keeps the first sheet, ticked from the start.
        QTest::newRow("OK without changes") << 1 << QList<QPoint>{} << "一";
        // In mode 1, a second click on the same row removes its tick and leaves nothing chosen.
        QTest::newRow("mode 1: second row twice") << 1 << QList<QPoint>{{2, 1}, {2, 1}} << "";
        // In mode 2 the first sheet starts ticked. One click on the title clears every tick, and a
        // second click ticks all three, which are then joined by ‖.
        QTest::newRow("mode 2: title ticks all") << 2 << QList<QPoint>{{0, 1}, {0, 1}} << "一‖二‖三";
        QTest::newRow("mode 2: title clears all") << 2 << QList<QPoint>{{0, 1}} << "";
        // In mode 0 the title click changes nothing, and clicking row 3 adds 三 to the ticked 一.
        QTest::newRow("mode 0: several, no title") << 0 << QList<QPoint>{{0, 1}, {3, 1}} << "一‖三";
    }
    void sheetChoiceModes()
    {
        QFETCH(int, mode);
        QFETCH(QList<QPoint>, clicks);
        QFETCH(QString, sheet);
        const QString path = m_home->file(QStringLiteral("three.xlsx"));
        platform::workbook::WorkbookWriter w;
        for (const char *n : {"一", "二", "三"})
            w.addSheet(QString::fromUtf8(n));
        QVERIFY(w.save(path));
        ImportFile = path;
        auto *s = new Sheets(mode);
        s->show();
        s->Form_Load();
        for (const QPoint &c : clicks)
            s->clickCell(c.x(), c.y());
        s->IMG_MouseDown(0);
        QCOMPARE(ImportSheet, sheet);
        QVERIFY(!IsFormOpen(Sheets::caption()));
        // An empty choice leaves no sheet, and the mapping dialog then refuses to open.
        if (sheet.isEmpty())
            QCOMPARE(ShowImportMapping(QStringLiteral("通讯录")), nullptr);
    }

    void unreadableSources_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing sheet") << "good" << "没有" << "输入表格名称有误，无法打开表格，请重新输入！";
        // Sheet names joined by ‖ do not name a single sheet the import can read.
        QTest::newRow("several sheets joined") << "good" << "名单‖备注" << "输入表格名称有误，无法打开表格，请重新输入！";
        QTest::newRow("not a workbook") << "text" << "名单" << "文件类型不对，请选择Excel文档！";
        // For the missing case, nothing is written at the path at all.
        QTest::newRow("missing file") << "missing" << "名单" << "无法打开Excel文件，请检查后重新输入文件名及路径！";
    }
    void unreadableSources()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sheet);
        QFETCH(QString, message);
        const QString path = m_home->file(QStringLiteral("src.xlsx"));
        if (kind == "good") {
            platform::workbook::WorkbookWriter w;
            w.addSheet(QStringLiteral("名单")).setText(1, 0, QStringLiteral("张三"));
            w.addSheet(QStringLiteral("备注"));
            QVERIFY(w.save(path));
        } else if (kind == "text") {
            writeGbk(path, QStringLiteral("不是工作簿"));
        }
        testing::MessageRecorder messages;
        InputMap *dlg = openDialog(path, sheet, QStringLiteral("通讯录"));
        QVERIFY(dlg);
        QCOMPARE(messages.texts, QStringList{message});   // the sample could not be read
        // A literal would make every row a record if the sheet were read.
        typeSpecs(dlg, {{QStringLiteral("Name"), QStringLiteral("A")}, {QStringLiteral("Tit"), QStringLiteral("\"固定\"")}});
        dlg->Com_MouseDown(0);
        // Pressing OK repeats the same message and stores nothing.
        QCOMPARE(messages.texts, (QStringList{message, message}));
        QCOMPARE(countRows(QStringLiteral("通讯录")), 0);
    }

    void unsupportedSourceName()
    {
        testing::MessageRecorder messages;
        // The .txt name is refused by its ending; no file is ever written at that path.
        InputMap *dlg = openDialog(m_home->file(QStringLiteral("a.txt")), QStringLiteral("x"), QStringLiteral("通讯录"));
        QVERIFY(dlg);
        QCOMPARE(messages.texts, QStringList{QStringLiteral("您选择的文件格式不支持导入，请选择CSV或XLS文件！")});
        // ImportFile is cleared, so OK has nothing to read.
        QCOMPARE(ImportFile, QString());
        dlg->Com_MouseDown(0);
        QCOMPARE(countRows(QStringLiteral("通讯录")), 0);
    }

    // Each workbook the sheet list cannot be read from gets its own text: a
    // damaged structure, a part too large to unpack and too much to hold say
    // so; a file that is no workbook gets "无法打开XLS文件！".
    void unreadableWorkbookInSheetChooser_data()
    {
        namespace wb = platform::workbook;
        QTest::addColumn<QString>("fixture");   // a file of the data folder, or one made here
        QTest::addColumn<QString>("message");
        const QString plain = QStringLiteral("无法打开XLS文件！");
        QTest::newRow("text named .xls") << "<text>" << plain;
        // Files from the data folder: one package whose relationship climbs above its root, and
        // one zip cut short. Both get the plain text.
        QTest::newRow("relationship above the package root") << "transfer_crafted_climb.xlsx" << plain;
        QTest::newRow("zip cut short") << "transfer_crafted_truncated.xlsx" << plain;
        QTest::newRow("directory chain that loops") << "<loop directory>" << ExcelErrorText(wb::Damaged);
        QTest::newRow("workbook stream chain that loops") << "<loop Workbook>" << ExcelErrorText(wb::Damaged);
        // Texts in angle brackets are replaced by ExcelErrorText after the limit has been lowered,
        // because those texts name the limit in force.
        QTest::newRow("part beyond the unpack limit") << "<too large>" << "<TooLarge>";
        QTest::newRow("texts beyond the memory budget") << "<over budget>" << "<OverBudget>";
        QTest::newRow("a document type in the workbook part") << "<doctype>" << ExcelErrorText(wb::Damaged);
        QTest::newRow("a sheet tag of 400,000 attributes") << "<attributes>" << ExcelErrorText(wb::Damaged);
    }
    void unreadableWorkbookInSheetChooser()
    {
        namespace wb = platform::workbook;
        QFETCH(QString, fixture);
        QFETCH(QString, message);
        QString path = m_home->file(QStringLiteral("broken.xls"));
        // The sound .xls from the data folder, which the looped variants are built from.
        const QByteArray records = readBytes(QStringLiteral(TRANSFER_DATA_DIR "/transfer_records.xls"));
        if (fixture == "<text>") {
            writeGbk(path, QStringLiteral("坏文件"));
        } else if (fixture == "<loop directory>") {
            // withSelfLoop makes the chain at the given start point to itself. For the directory
            // case, the start is read as a little-endian 32-bit value at a fixed offset in the
            // header.
            QVERIFY(testing::writeFile(path, testing::withSelfLoop(records, qFromLittleEndian<quint32>(records.constData() + 0x30))));
        } else if (fixture == "<loop Workbook>") {
            // 0xFFFFFFFF is what streamStart returns when it finds no Workbook stream.
            const quint32 start = testing::streamStart(records, QStringLiteral("Workbook"));
            QVERIFY(start != 0xFFFFFFFFu);
            QVERIFY(testing::writeFile(path, testing::withSelfLoop(records, start)));
        } else if (fixture == "<too large>") {
            path = m_home->file(QStringLiteral("大.xlsx"));
            wb::WorkbookWriter w;
            w.addSheet(QStringLiteral("Sheet1")).setText(0, 0, QStringLiteral("x"));
            QVERIFY(w.save(path));
            // Entries over 100 bytes may not be unpacked, and the small workbook's parts are
            // larger than that.
            wb::setMaxEntryBytes(100);
        } else if (fixture == "<doctype>" || fixture == "<attributes>") {
            path = m_home->file(QStringLiteral("坏.xlsx"));
            testing::XlsxParts parts = testing::oneSheetXlsx(testing::sheetXml({"<c r=\"A1\"><v>1</v></c>"}));
            parts[0].second = fixture == "<doctype>" ? testing::entityBomb("workbook", 9) + testing::workbookWithAttributes(0)
                                                     : testing::workbookWithAttributes(400000);
            QVERIFY(testing::writeXlsx(path, parts));
        } else if (fixture == "<over budget>") {
            QVERIFY(testing::writeFile(path, records));
            // Lowering the reading budget to 100 bytes makes the sound .xls too much to hold.
            wb::setMaxReadBytes(100);
        } else {
            path = QStringLiteral(TRANSFER_DATA_DIR "/") + fixture;
        }
        // The texts name the limit in force.
        if (message == "<TooLarge>")
            message = ExcelErrorText(wb::TooLarge);
        else if (message == "<OverBudget>")
            message = ExcelErrorText(wb::OverBudget);
        testing::MessageRecorder messages;
        // No window that stays on top covers the message while it is shown.
        QStringList coveringWindows;
        // The recorder is taken out by setting nullptr, then wrapped so that each message also
        // notes any visible window that stays on top.
        const MessageHandler recorder = SetMessageHandler(nullptr);
        SetMessageHandler([&](const QString &text, MsgButtons buttons, const QString &title) {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint))
                    coveringWindows << w->windowTitle();
            return recorder(text, buttons, title);
        });
        {
            ChooserScope chooser(path);
            ChooseImportSource(1);
        }
        // Both limits are reset with 0 before any check can return early.
        wb::setMaxEntryBytes(0);
        wb::setMaxReadBytes(0);
        SetMessageHandler(recorder);
        QCOMPARE(coveringWindows, QStringList{});
        QCOMPARE(messages.texts, QStringList{message});
        QCOMPARE(ImportSheet, QString());
        QCOMPARE(ShowImportMapping(QStringLiteral("通讯录")), nullptr);
    }

    // Hostile workbooks are refused while they are read, each with its own
    // text, and nothing of them is stored: a cell nested far deeper than
    // any workbook, one text beyond the reading's budget (here lowered to
    // 1 MiB) and an .xls whose workbook stream falls short of its size.
    void hostileWorkbookStoresNothing_data()
    {
        namespace wb = platform::workbook;
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("error");
        QTest::newRow("cell nested 100,000 levels deep") << "nested" << int(wb::Damaged);
        QTest::newRow("inline text beyond the budget") << "inline" << int(wb::OverBudget);
        QTest::newRow("shared text beyond the budget that never ends") << "shared" << int(wb::OverBudget);
        QTest::newRow(".xls stream whose chain leaves the file") << "outside" << int(wb::Damaged);
        QTest::newRow(".xls stream whose chain ends early") << "ended" << int(wb::Damaged);
        QTest::newRow("entities that would expand to gigabytes") << "entities" << int(wb::Damaged);
        QTest::newRow("a cell tag of 400,000 attributes") << "attributes" << int(wb::Damaged);
        QTest::newRow("shared texts copied into many cells") << "fanned out" << int(wb::OverBudget);
        QTest::newRow(".xls of MULRK records beyond the budget") << "mulrk" << int(wb::OverBudget);
    }
    void hostileWorkbookStoresNothing()
    {
        namespace wb = platform::workbook;
        QFETCH(QString, shape);
        QFETCH(int, error);
        // 20 people in column A, with the rows above and below them good.
        QList<QByteArray> rows;
        QByteArray xlsCells;
        // Twenty good rows in both forms: inline-text cells for the .xlsx, and for the .xls a
        // label with the name and one of 60 memo characters.
        for (int r = 0; r < 20; ++r) {
            const QString name = QStringLiteral("人员%1").arg(r + 1);
            rows << "<c r=\"A" + QByteArray::number(r + 1) + "\" t=\"inlineStr\"><is><t>" + name.toUtf8() + "</t></is></c>";
            xlsCells += testing::xlsLabel(r, 0, name) + testing::xlsLabel(r, 1, QString(60, QChar(u'备')));
        }
        QString path = m_home->file(QStringLiteral("坏.xlsx"));
        QByteArray sharedStrings;
        // nested: a cell in row 11 holding 100,000 nested elements.
        if (shape == "nested")
            rows[10] += "<c r=\"B11\">" + QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000) + "</c>";
        else if (shape == "inline")
            rows[19] = "<c r=\"A20\" t=\"inlineStr\"><is><t>" + QByteArray(2 << 20, 'x') + "</t></is></c>";
        else if (shape == "shared")
            sharedStrings = "<sst><si><t>" + QByteArray(2 << 20, 'x');
        if (shape == "entities") {
            // entities: a document type whose entities nest nine levels deep, used by the one
            // shared text that B6 refers to.
            sharedStrings = testing::entityBomb("sst", 9) + "<sst><si><t>&l8;</t></si></sst>";
            rows[5] += "<c r=\"B6\" t=\"s\"><v>0</v></c>";
        }
        if (shape == "attributes") {
            QByteArray attributes;
            // attributes: 400,000 empty attributes on one cell in row 11.
            for (int i = 0; i < 400000; ++i)
                attributes += " a" + QByteArray::number(i) + "=\"\"";
            rows[10] += "<c r=\"B11\"" + attributes + "/>";
        }
        if (shape == "fanned out") {
            // 100 texts of 2,000 characters, each copied into every row.
            sharedStrings = testing::fannedOutXlsx(100, 2000, 1).at(3).second;
            QByteArray copies;
            // Each row gets 100 cells referring to texts 0 to 99, so 20 rows copy the texts 2,000
            // times, about 4 million characters against the 1 MiB budget.
            for (int i = 0; i < 100; ++i)
                copies += "<c t=\"s\"><v>" + QByteArray::number(i) + "</v></c>";
            for (QByteArray &row : rows)
                row += copies;
        }
        if (shape == "mulrk") {
            path = m_home->file(QStringLiteral("坏.xls"));
            // mulrk: the 20 rows followed by MULRK records built for 300 << 10, that is 307,200.
            QVERIFY(testing::writeFile(path, testing::largeXls(xlsCells + testing::xlsMulRkRows(300 << 10))));
        } else if (shape == "outside" || shape == "ended") {
            path = m_home->file(QStringLiteral("坏.xls"));
            const QByteArray good = testing::handMadeXls(xlsCells);
            // The Workbook stream's chain is cut after two links and, as the row names say,
            // pointed either outside the file or at a chain end.
            const quint32 next = shape == "outside" ? 0x00100000 : 0xFFFFFFFE;
            QVERIFY(testing::writeFile(path, testing::withChainCut(good, testing::streamStart(good, QStringLiteral("Workbook")), 2, next)));
        } else {
            QVERIFY(testing::writeXlsx(path, testing::oneSheetXlsx(testing::sheetXml(rows), sharedStrings)));
        }
        // 1 << 20 is the 1 MiB reading budget.
        wb::setMaxReadBytes(1 << 20);
        const QString expected = ExcelErrorText(error);
        testing::MessageRecorder messages;
        int first = 1, last = 100;
        // A reading keeps only the columns its mapping takes: where the
        // copies fill a row across its columns, the mapping takes every
        // column it can name (A to ZZ), so they are all kept.
        QStringList every;
        // Columns 1 to 702 are A to ZZ: 26 single letters plus 676 pairs.
        for (int c = 1; c <= 702; ++c)
            every << ColumnNumberToLetters(c);
        const bool across = shape == "fanned out" || shape == "mulrk";
        QStringList specs = {across ? every.join(QLatin1Char(',')) : QStringLiteral("A")};
        const int got = ImportExcel(QStringLiteral("通讯录"), path, QStringLiteral("Sheet1"), first, last,
                                    {QStringLiteral("Name")}, specs);
        wb::setMaxReadBytes(0);
        QCOMPARE(messages.texts, QStringList{expected});
        // ImportExcel returns the reader's error code, which must equal the expected refusal.
        QCOMPARE(got, error);
        QCOMPARE(countRows(QStringLiteral("通讯录")), 0);
    }

    void oldXlsImport()
    {
        testing::MessageRecorder messages;
        InputMap *dlg = openDialog(QStringLiteral(TRANSFER_DATA_DIR "/transfer_contacts.xls"), QStringLiteral("名单"),
                                   QStringLiteral("通讯录"));
        QCOMPARE(dlg->M0->TextMatrix(1, 1), QStringLiteral("姓名"));
        typeSpecs(dlg, {{QStringLiteral("Name"), QStringLiteral("A")},
                        {QStringLiteral("Corp"), QStringLiteral("B")},
                        {QStringLiteral("Mob"), QStringLiteral("C")}});
        dlg->Com_MouseDown(0);
        QCOMPARE(messages.texts, QStringList{doneText(2)});
        const QList<QVariantList> got = contactRows({"Name", "Corp", "Mob", "WORD"});
        QCOMPARE(got.size(), 2);
        QCOMPARE(got.at(0), (QVariantList{"张三", "东方公司", "13800138000", "Z"}));
        QCOMPARE(got.at(1), (QVariantList{"李四", "西城商行", "13912345678", "L"}));
    }

    // A workbook the reader refuses gets a text that says why: each refusal
    // its own words, never the "unknown error" of a number without text.
    void workbookRefusalsSayWhy()
    {
        namespace wb = platform::workbook;
        const QList<int> codes = {wb::FileNotOpened, wb::TooLarge, wb::Damaged, wb::NoSuchSheet, wb::NotAWorkbook,
                                  wb::OutOfRange, wb::OverBudget, wb::Stopped, wb::SheetTooLarge,
                                  wb::SheetTooManyItems};
        QSet<QString> texts;
        for (int code : codes) {
            const QString text = ExcelErrorText(code);
            QVERIFY2(!text.contains(QStringLiteral("未知错误")), qPrintable(text));
            texts.insert(text);
        }
        // Ten codes give ten different texts, so no two refusals share their words.
        QCOMPARE(texts.size(), codes.size());
        // A part that unpacks beyond the limit (a zip bomb) is refused with its own text.
        const QString path = m_home->file(QStringLiteral("大.xlsx"));
        wb::WorkbookWriter w;
        // One cell of 5000 characters makes the sheet's part larger than the 2000-byte entry limit
        // set next.
        w.addSheet(QStringLiteral("Sheet1")).setText(0, 0, QString(5000, QLatin1Char('x')));
        QVERIFY(w.save(path));
        wb::setMaxEntryBytes(2000);
        testing::MessageRecorder messages;
        int first = 1, last = 10;
        QStringList specs = {QStringLiteral("A")};
        QCOMPARE(ImportExcel(QStringLiteral("通讯录"), path, QStringLiteral("Sheet1"), first, last,
                             {QStringLiteral("Name")}, specs),
                 int(wb::TooLarge));
        const QString expected = ExcelErrorText(wb::TooLarge);
        wb::setMaxEntryBytes(0);
        QCOMPARE(messages.texts, QStringList{expected});
        QVERIFY(messages.texts.first().startsWith(QStringLiteral("Excel文件太大")));
        QCOMPARE(countRows(QStringLiteral("通讯录")), 0);
    }

    // Texts and cells beyond the reading's memory budget are refused with
    // their own message, from an .xlsx and an .xls alike.
    void workbookOverBudgetRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("xlsx") << QString() << QStringLiteral("Sheet1");
        QTest::newRow("xls") << QStringLiteral(TRANSFER_DATA_DIR "/transfer_records.xls") << QStringLiteral("记录");
    }
    void workbookOverBudgetRefused()
    {
        namespace wb = platform::workbook;
        QFETCH(QString, file);
        QFETCH(QString, sheet);
        if (file.isEmpty()) {
            file = m_home->file(QStringLiteral("多.xlsx"));
            wb::WorkbookWriter w;
            wb::SheetBuilder &b = w.addSheet(sheet);
            // 200 rows of text against a reading budget of 4000 bytes.
            for (int r = 0; r < 200; ++r)
                b.setText(r, 0, QStringLiteral("第%1行").arg(r));
            QVERIFY(w.save(file));
        }
        wb::setMaxReadBytes(4000);
        const QString expected = ExcelErrorText(wb::OverBudget);
        testing::MessageRecorder messages;
        int first = 1, last = 300;
        QStringList specs = {QStringLiteral("A")};
        const int error = ImportExcel(QStringLiteral("通讯录"), file, sheet, first, last, {QStringLiteral("Name")}, specs);
        wb::setMaxReadBytes(0);
        QCOMPARE(error, int(wb::OverBudget));
        QCOMPARE(messages.texts, QStringList{expected});
        QVERIFY(expected.contains(QStringLiteral("太多")));
        QCOMPARE(countRows(QStringLiteral("通讯录")), 0);
        // The progress window has gone after the refusal.
        QVERIFY(!ProgressShown());
    }

    // What an import took is given back when it ends: after 30,000 rows went
    // in through the mapping dialog, the allocator holds no free memory at
    // the heap's top, and handing back all it holds free frees next to
    // nothing more of what the program keeps.
    void importGivesItsMemoryBack()
    {
        // The macro skips the test when it is built with a sanitizer.
        MOSVEL_SKIP_MEMORY_FIGURES_UNDER_SANITIZER();
        const QString path = m_home->file(QStringLiteral("名单.csv"));
        // Title plus 30,000 people. The default start line, 2, and an end of 30001 take all of
        // them.
        writeGbk(path, peopleRows(30000).join(QStringLiteral("\r\n")));
        testing::MessageRecorder messages;
        InputMap *dlg = openDialog(path, QString(), QStringLiteral("通讯录"));
        QVERIFY(dlg);
        typeSpecs(dlg, {{QStringLiteral("Name"), QStringLiteral("A")}, {QStringLiteral("Mob"), QStringLiteral("B")}});
        dlg->T[1]->setText(QStringLiteral("30001"));
        dlg->Com_MouseDown(0);
        QCOMPARE(messages.texts, QStringList{doneText(30000)});
        QCoreApplication::processEvents();
        // keepcost is the free memory glibc's malloc keeps at the top of the heap, and it must be
        // under 1 MiB.
        const qint64 top = qint64(mallinfo2().keepcost);
        const qint64 held = testing::residentKb();
        // malloc_trim(0) hands back all the free memory it can. Resident memory may fall by less
        // than 4 MiB, so little was being held free.
        malloc_trim(0);
        const qint64 stillFree = held - testing::residentKb();
        QVERIFY2(top < (1 << 20), qPrintable(QStringLiteral("%1 bytes free at the top").arg(top)));
        QVERIFY2(stillFree < 4 * 1024, qPrintable(QStringLiteral("%1 KiB held free").arg(stillFree)));
    }

    // No allocator setting outlives the import: in a process that imported
    // 30,000 rows, memory freed later at the heap's top goes back to the
    // system as the allocator's own limits have it (its adaptive trim
    // limit is at most 64 MiB), where settings made for the import kept the
    // 90 MB of a probe.
    void importLeavesTheAllocatorAsItWas()
    {
        MOSVEL_SKIP_MEMORY_FIGURES_UNDER_SANITIZER();
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Runs this same program with --probe-after-import, so the import and the probe happen in
        // a process of their own.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--probe-after-import")});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitCode(), 0);
        bool read = false;
        // The child prints a single number, the KiB kept at the top. The bound is 64 MiB plus 1
        // MiB of slack.
        const qint64 topKb = child.readAllStandardOutput().trimmed().toLongLong(&read);
        QVERIFY(read);
        QVERIFY2(topKb <= 64 * 1024 + 1024, qPrintable(QStringLiteral("%1 KiB kept at the top").arg(topKb)));
    }

    // A sound workbook larger than one read takes (300,000 rows of four
    // columns, its sheet unpacking to more than the 64 MiB a read unpacks)
    // gives the rows asked for: rows 2 to 30,001 go into the table, and the
    // rows after them are counted in the closing message.
    void largeSheetGivesTheRowsAsked()
    {
        namespace wb = platform::workbook;
        const QString path = m_home->file(QStringLiteral("大名单.xlsx"));
        // 300,000 people after the title row, with the library's temporary files kept in the home.
        QVERIFY(writeLargeWorkbook(path, QStringLiteral("名单"), 300000, m_home->path()));
        const qint64 sheetBytes = unpackedSize(path, "xl/worksheets/sheet1.xml");
        // The unpacked sheet must be larger than what one read unpacks, or the test would not
        // cover the case it is named for.
        QVERIFY2(sheetBytes > wb::maxEntryBytes(), qPrintable(QString::number(sheetBytes)));
        testing::MessageRecorder messages;
        InputMap *dlg = openDialog(path, QStringLiteral("名单"), QStringLiteral("通讯录"));
        QVERIFY(dlg);
        QCOMPARE(messages.texts, QStringList{});
        QCOMPARE(dlg->M0->TextMatrix(2, 1), QStringLiteral("人员1"));   // the sample, from the sheet's start
        typeSpecs(dlg, {{QStringLiteral("Name"), QStringLiteral("A")},
                        {QStringLiteral("Corp"), QStringLiteral("B")},
                        {QStringLiteral("Mob"), QStringLiteral("C")},
                        {QStringLiteral("Addr"), QStringLiteral("D")}});
        dlg->T[0]->setText(QStringLiteral("2"));
        dlg->T[1]->setText(QStringLiteral("30001"));
        dlg->Com_MouseDown(0);
        QCOMPARE(messages.texts, QStringList{doneText(30000) + RowsNotImportedText(30001, 270000).prepend(QLatin1Char('\n'))});
        QCOMPARE(countRows(QStringLiteral("通讯录")), 30000);
        Recordset rs = OpenRecordset(QStringLiteral("SELECT COUNT(DISTINCT Name) AS names, MIN(ID) AS a, MAX(ID) AS b FROM 通讯录"));
        QCOMPARE(rs.Field(QStringLiteral("names")).toInt(), 30000);
        // The lowest and highest IDs hold people 1 and 30000, whose mobile numbers are 13800000000
        // plus their number.
        const qint64 firstId = rs.Field(QStringLiteral("a")).toLongLong(), lastId = rs.Field(QStringLiteral("b")).toLongLong();
        const auto row = [](qint64 id) {
            Recordset r = OpenRecordset(QStringLiteral("SELECT Name, Corp, Mob, Addr FROM 通讯录 WHERE ID=") + QString::number(id));
            return QStringList{r.Field(QStringLiteral("Name")).toString(), r.Field(QStringLiteral("Corp")).toString(),
                               r.Field(QStringLiteral("Mob")).toString(), r.Field(QStringLiteral("Addr")).toString()};
        };
        QCOMPARE(row(firstId), (QStringList{QStringLiteral("人员1"), QStringLiteral("东方贸易公司"), QStringLiteral("13800000001"),
                                            QStringLiteral("北京市朝阳区某路1号")}));
        QCOMPARE(row(lastId), (QStringList{QStringLiteral("人员30000"), QStringLiteral("东方贸易公司"),
                                           QStringLiteral("13800030000"), QStringLiteral("北京市朝阳区某路30000号")}));
    }

    // A sound sheet of 16,384 columns by 100 rows, three columns mapped,
    // gives all its rows 2 to 100: the reading keeps only the cells the
    // mapping takes (the sample those it shows), as the CSV import keeps
    // only the fields it takes.
    void wideSheetGivesEveryRow()
    {
        const QString path = m_home->file(QStringLiteral("宽表.xlsx"));
        QVERIFY(testing::writeWideXlsx(path));
        testing::MessageRecorder messages;
        InputMap *dlg = openDialog(path, QStringLiteral("Sheet1"), QStringLiteral("通讯录"));
        QVERIFY(dlg);
        QCOMPARE(messages.texts, QStringList{});
        QCOMPARE(dlg->M0->TextMatrix(2, 1), QStringLiteral("人员1"));
        // Sample column 59 shows 59, so the sample reads columns far out as well.
        QCOMPARE(dlg->M0->TextMatrix(2, 59), QStringLiteral("59"));
        typeSpecs(dlg, {{QStringLiteral("Name"), QStringLiteral("A")},
                        {QStringLiteral("Corp"), QStringLiteral("C")},
                        {QStringLiteral("Mob"), QStringLiteral("ZZ")}});
        dlg->T[0]->setText(QStringLiteral("2"));
        dlg->T[1]->setText(QStringLiteral("100"));
        dlg->Com_MouseDown(0);
        QCOMPARE(messages.texts, QStringList{doneText(99)});
        const QList<QVariantList> rows = contactRows({QStringLiteral("Name"), QStringLiteral("Corp"), QStringLiteral("Mob")});
        QCOMPARE(rows.size(), 99);
        QCOMPARE(rows.first(), (QVariantList{QStringLiteral("人员1"), QStringLiteral("东方贸易公司"), QStringLiteral("13800000001")}));
        QCOMPARE(rows.last(), (QVariantList{QStringLiteral("人员99"), QStringLiteral("东方贸易公司"), QStringLiteral("13800000099")}));
    }

    // A workbook past one of the reading's bounds is refused with a text
    // that names that bound, never one that calls a sound file damaged.
    // The bounds are lowered here to try them on small files, but for the
    // sheet whose directory claims 2 GiB, past the bound in force.
    void workbookPastABoundSaysWhich_data()
    {
        namespace wb = platform::workbook;
        QTest::addColumn<QString>("bound");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("named");   // the figure the text gives
        // Each row lowers one bound, or fakes a size claim, and gives the figure its text must
        // show: 64KB for 64 << 10 bytes, 1024MB for the bound in force against a 2 GiB claim, and
        // 2万个 for 20,000 elements.
        QTest::newRow("sheet past the sheet's bound") << "sheet bytes" << int(wb::SheetTooLarge) << "64KB";
        QTest::newRow("sheet claiming 2 GiB") << "sheet claim" << int(wb::SheetTooLarge) << "1024MB";
        QTest::newRow("sheet of more elements than its bound") << "sheet items" << int(wb::SheetTooManyItems) << "2万个";
        QTest::newRow("rows asked for past what a read takes") << "read bytes" << int(wb::TooLarge) << "64KB";
    }
    void workbookPastABoundSaysWhich()
    {
        namespace wb = platform::workbook;
        QFETCH(QString, bound);
        QFETCH(int, error);
        QFETCH(QString, named);
        // 5,000 rows, some 1.2 MB of sheet and 45,000 elements.
        const QString path = m_home->file(QStringLiteral("名单.xlsx"));
        QVERIFY(writeLargeWorkbook(path, QStringLiteral("名单"), 5000, m_home->path()));
        // Rows 2 to 101 by default. The read-bytes row asks for 2 to 2001, so what one read has to
        // unpack passes 64 KiB.
        int first = 2, last = 101;
        if (bound == "sheet bytes")
            wb::setMaxSheetBytes(64 << 10);
        else if (bound == "sheet claim")
            QVERIFY(testing::setClaimedSize(path, "xl/worksheets/sheet1.xml", 0x80000000u));
        else if (bound == "sheet items")
            wb::setMaxSheetItems(20000);
        else {
            wb::setMaxEntryBytes(64 << 10);
            last = 2001;
        }
        const QString expected = ExcelErrorText(error);
        testing::MessageRecorder messages;
        QStringList specs = {QStringLiteral("A")};
        const int got = ImportExcel(QStringLiteral("通讯录"), path, QStringLiteral("名单"), first, last,
                                    {QStringLiteral("Name")}, specs);
        // Every bound is reset with 0 before the checks run.
        wb::setMaxSheetBytes(0);
        wb::setMaxSheetItems(0);
        wb::setMaxEntryBytes(0);
        QCOMPARE(got, error);
        QCOMPARE(messages.texts, QStringList{expected});
        QVERIFY2(expected.contains(named), qPrintable(expected));
        // The text never says 损坏, so a sound file is not called damaged.
        QVERIFY2(!expected.contains(QStringLiteral("损坏")), qPrintable(expected));
        QCOMPARE(countRows(QStringLiteral("通讯录")), 0);
    }
};

// The child of importLeavesTheAllocatorAsItWas: in a process of its own,
// 30,000 CSV rows imported through the mapping dialog, then the probe;
// prints what the allocator keeps at the heap's top of the probe's freed
// memory, in KiB.
int probeAfterImport()
{
    // Each failure returns 1, so the parent sees a nonzero exit code instead of a number.
    testing::TempHome home;
    if (!home.makeSharedDatabase())
        return 1;
    const QString path = home.file(QStringLiteral("名单.csv"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write(QStringEncoder("GBK").encode(peopleRows(30000).join(QStringLiteral("\r\n"))));
    f.close();
    testing::MessageRecorder messages;
    ImportFile = path;
    InputMap *dlg = ShowImportMapping(QStringLiteral("通讯录"));
    if (!dlg)
        return 1;
    // Writes A into Name's spec column directly, without opening the editor.
    for (int r = dlg->M1->FixedRows(); r < dlg->M1->Rows(); ++r)
        if (dlg->M1->TextMatrix(r, 0) == QLatin1String("Name"))
            dlg->M1->setTextMatrix(r, 3, QStringLiteral("A"));
    dlg->T[1]->setText(QStringLiteral("30001"));
    dlg->Com_MouseDown(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    if (messages.texts != QStringList{doneText(30000)})
        return 1;
    // Runs the probe; its result is not used, only the allocator's state afterwards is.
    testing::heldAfterFreeProbeKb();
    // Prints keepcost in KiB, which the parent reads from standard output.
    std::printf("%lld\n", qint64(mallinfo2().keepcost / 1024));
    return 0;
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Assumes 96 DPI whatever the screen, so sizes worked out from fonts do not depend on the
    // display.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // With the probe argument, the program runs only probeAfterImport and exits with its code;
    // otherwise the tests run.
    if (argc == 2 && qstrcmp(argv[1], "--probe-after-import") == 0)
        return probeAfterImport();
    TestTransfer test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_transfer.moc"
