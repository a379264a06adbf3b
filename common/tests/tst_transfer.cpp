// Export of list grids and import through the mapping dialog, against a real
// database file and real files in temporary folders.
#include "common/csv.h"
#include "common/database.h"
#include "common/grid.h"
#include "common/helpers.h"
#include "common/importmap.h"
#include "common/popmenu.h"
#include "common/progress.h"
#include "common/settings.h"
#include "common/sheetchooser.h"
#include "common/transfer.h"
#include "platform/clock.h"
#include "platform/workbook.h"
#include "testing/testsupport.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace mosvel;

namespace {

using testing::runPython;

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeGbk(const QString &path, const QString &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QStringEncoder enc("GBK");
    f.write(enc(text));
}

// Answers the file dialogs with one path (or a cancel) and records what they were asked.
struct ChooserScope {
    explicit ChooserScope(const QString &answer, bool cancel = false)
    {
        m_previous = SetFileChooser([this, answer, cancel](const FileDialogRequest &r) -> std::optional<QString> {
            requests << r;
            if (cancel)
                return std::nullopt;
            return answer;
        });
    }
    ~ChooserScope() { SetFileChooser(m_previous); }
    QList<FileDialogRequest> requests;
private:
    FileChooser m_previous;
};

int countRows(const QString &table)
{
    Recordset rs = OpenRecordset(QStringLiteral("SELECT COUNT(*) AS n FROM ") + QuoteIdentifier(table));
    return rs.Field(QStringLiteral("n")).toInt();
}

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

void addContact(const QString &name, const QString &corp, const QString &mob, const QString &mem)
{
    QVERIFY(ExecuteSql(QStringLiteral("INSERT INTO 通讯录(Name,Corp,Mob,Mem,DAT) VALUES(?,?,?,?,?)"),
                       {name, corp, mob, mem, QDateTime(QDate(2011, 1, 1), QTime(0, 0))}));
}

// The contacts list grid as the contacts program fills it.
std::unique_ptr<RecordGrid> contactsGrid(QWidget *form)
{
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
    for (int r = dlg->M1->FixedRows(); r < dlg->M1->Rows(); ++r) {
        const QString f = dlg->M1->TextMatrix(r, 0);
        if (specs.contains(f)) {
            dlg->M1_Click(r, 3);
            QVERIFY(dlg->TT->isVisible());
            dlg->TT->setText(specs.value(f));
        }
    }
}

QString specShown(InputMap *dlg, const QString &field)
{
    for (int r = dlg->M1->FixedRows(); r < dlg->M1->Rows(); ++r)
        if (dlg->M1->TextMatrix(r, 0) == field)
            return dlg->M1->TextMatrix(r, 3);
    return QStringLiteral("<no row>");
}

bool dialogOpen() { return IsFormOpen(InputMap::caption()); }

} // namespace

class TestTransfer : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testing::TempHome> m_home;
    QWidget *m_form = nullptr;

    // Opens the mapping dialog for a source, types the specs and the range, presses a button.
    InputMap *openDialog(const QString &file, const QString &sheet, const QString &table)
    {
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
        ImportFile.clear();
        ImportSheet.clear();
        ImportTable.clear();
        SetImportRefreshHook(nullptr);
    }
    void cleanup()
    {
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
        addContact(QStringLiteral("张三"), QStringLiteral("东方,公司"), QStringLiteral("13800138000"),
                   QStringLiteral("第一行\r\n第二行"));
        addContact(QStringLiteral("李四"), QStringLiteral("说\"好\""), QStringLiteral("13912345678"), QString());
        addContact(QStringLiteral("堃"), QString(), QString(), QStringLiteral("=1+2"));
        auto grid = contactsGrid(m_form);
        QCOMPARE(grid->Rows(), 5);
        testing::MessageRecorder messages;

        const QString csv = m_home->file(QStringLiteral("通讯录.CSV"));
        {
            ChooserScope chooser(csv);
            QVERIFY(ExportGrid(grid.get(), PopMenu::instance()->Comm, QString(), QStringLiteral("我的通讯录")));
            QCOMPARE(chooser.requests.size(), 1);
            QVERIFY(!chooser.requests.first().open);
            QCOMPARE(chooser.requests.first().filter, ExportFilter());
            QCOMPARE(chooser.requests.first().filterIndex, 1);
        }
        const QByteArray bytes = readBytes(csv);
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.endsWith("\r\n"));
        const QString text = QStringDecoder("GB18030")(bytes);
        QVERIFY(text.contains(QStringLiteral("堃")));   // GBK-only character survives
        QStringList titles;
        for (int c = 1; c < grid->Cols(); ++c)
            titles << grid->TextMatrix(1, c);
        QVERIFY(!titles.contains(QStringLiteral("ID")));
        QVERIFY(text.startsWith(titles.join(',') + QStringLiteral("\r\n")));
        QVERIFY(text.startsWith(QStringLiteral("序号,姓名,单位,")));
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
        for (int r = 2; r < 5; ++r)
            for (int c = 1; c < grid->Cols(); ++c)
                QCOMPARE(records.at(r - 1).value(c - 1), grid->TextMatrix(r, c));

        const QString xlsx = m_home->file(QStringLiteral("通讯录.xlsx"));
        {
            ChooserScope chooser(xlsx);
            QVERIFY(ExportGrid(grid.get(), PopMenu::instance()->Comm, QString(), QStringLiteral("我的通讯录")));
        }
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
        for (const QJsonValue &f : o.value("titleFill").toArray())
            QVERIFY(f.toString().endsWith(QStringLiteral("FFC080")));
        QVERIFY(!o.value("dataBold").toBool());
        QVERIFY(o.value("dataFill").isNull());
        for (const QJsonValue &b : o.value("borders").toArray())
            QCOMPARE(b.toString(), QStringLiteral("thin"));
        const QJsonArray widths = o.value("widths").toArray();
        int k = 0;
        for (int c = 0; c < grid->Cols(); ++c)
            if (grid->ColWidth(c) > 0)
                // A column of width w is stored as w plus the cell padding (5 of 7 pixels).
                QCOMPARE(qFloor(widths.at(k++).toDouble()), grid->ColWidth(c) / 123);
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
        const QString ask = QStringLiteral("该文件已存在，是否覆盖？");
        QTest::newRow("no keeps the file") << false << "表" << false << false << QStringList{ask};
        QTest::newRow("yes replaces it") << true << "表" << true << true << QStringList{ask};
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
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        testing::MessageRecorder recorder;
        recorder.answers << (yes ? MsgResult::Yes : MsgResult::No);
        ChooserScope chooser(path);
        QCOMPARE(ExportGrid(grid.get(), PopMenu::instance()->Comm, QString(), title), result);
        QCOMPARE(recorder.texts, messages);
        QCOMPARE(readBytes(path) != QByteArray("old"), replaced);
    }

    void exportWritesEveryRow()
    {
        RecordGrid grid(m_form);
        grid.setCols(2);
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
        QVERIFY(bytes.endsWith("33001,\r\n"));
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
        menu->mOutpuMSF->trigger();
        QVERIFY(menu->MSFCtl.isNull());
        QStringList names;
        QCOMPARE(platform::workbook::readSheetNames(path, &names), 0);
        QCOMPARE(names, QStringList{PopMenu::popupSheetTitle()});
        QCOMPARE(menu->M_OutputMSF->actions().size(), 1);
        QCOMPARE(menu->mOutpuMSF->text(), QStringLiteral("导出表格"));
    }

    // ---- source choice ----

    void chooseFileRemembersThePath()
    {
        const QString chosen = m_home->file(QStringLiteral("MixedCase/Data.CSV"));
        QString filter;
        {
            ChooserScope chooser(chosen);
            QCOMPARE(ChooseFile(filter, true, QString()), chosen);
            QCOMPARE(filter, DefaultOpenFilter());
            QVERIFY(chooser.requests.first().open);
        }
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
        QCOMPARE(iDir(), chosen);
        {
            ChooserScope chooser(chosen);
            ChooseImportSource(1);
        }
        QCOMPARE(ImportFile, chosen);   // letter case kept
        QCOMPARE(ImportSheet, QString());
    }

    void filterTexts()
    {
        QCOMPARE(QtFileFilter(ExportFilter()), QStringLiteral("CSV (逗号分隔)(*.csv);;MS Excel文件  (*.xlsx)"));
        QCOMPARE(QtFileFilter(DefaultOpenFilter()),
                 QStringLiteral("Microsoft Office Excel 工作簿(*.xlsx *.xls);;CSV (逗号分隔)(*.csv)"));
        QCOMPARE(QtFileFilter(QStringLiteral("备份文件|*.DVT")), QStringLiteral("备份文件 (*.DVT)"));
    }

    // ---- CSV import through the dialog ----

    void csvImportThroughTheDialog()
    {
        const QString path = m_home->file(QStringLiteral("Contacts.CSV"));
        writeGbk(path, QStringLiteral("姓名,单位,手机,备注\r\n"
                                      "张三,\"东方,公司\",13800138000,\"两行\r\n备注\"\r\n"
                                      "\r\n"
                                      "李四,西城,13912345678,\n"
                                      "堃,,,\"\"\r\n"));
        QString refreshed;
        SetImportRefreshHook([&refreshed](const QString &t) { refreshed = t; });
        testing::MessageRecorder messages;
        InputMap *dlg = openDialog(path, QString(), QStringLiteral("通讯录"));
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("导入数据映射"));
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
        QCOMPARE(dlg->M1->ColWidth(0), 0);
        QCOMPARE(dlg->T[0]->text(), QStringLiteral("2"));
        QCOMPARE(dlg->T[1]->text(), QStringLiteral("100"));

        typeSpecs(dlg, {{QStringLiteral("Name"), QStringLiteral("A")},
                        {QStringLiteral("Corp"), QStringLiteral("B,\"（\",C,\"）\"")},
                        {QStringLiteral("Mob"), QStringLiteral("C")},
                        {QStringLiteral("Mem"), QStringLiteral("“备注：”，D")}});
        dlg->M1_Click(2, 2);
        QVERIFY(!dlg->TT->isVisible());
        dlg->Com_MouseDown(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialogOpen());
        QCOMPARE(refreshed, QStringLiteral("通讯录"));
        QCOMPARE(messages.texts, QStringList{});

        const QList<QVariantList> rows = contactRows({"Name", "Corp", "Mob", "Mem", "WORD", "Tit"});
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0), (QVariantList{"张三", "东方,公司（13800138000）", "13800138000", "备注：两行\r\n备注",
                                           QVariant(), QVariant()}));
        QCOMPARE(rows.at(1), (QVariantList{"李四", "西城（13912345678）", "13912345678", "备注：", QVariant(), QVariant()}));
        QCOMPARE(rows.at(2).at(0), QVariant("堃"));

        // The next opening shows the stored specs again.
        dlg = openDialog(path, QString(), QStringLiteral("通讯录"));
        QCOMPARE(specShown(dlg, QStringLiteral("Name")), QStringLiteral("A"));
        QCOMPARE(specShown(dlg, QStringLiteral("Mem")), QStringLiteral("“备注：”，D"));
        QCOMPARE(specShown(dlg, QStringLiteral("Fax")), QString());
        dlg->Com_MouseDown(1);
        QCOMPARE(countRows(QStringLiteral("通讯录")), 3);
    }

    void csvLineRange_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QStringList>("names");
        // Line 3 is empty; the record of line 4 runs over line 5.
        QTest::newRow("2 to 5") << "2" << "5" << QStringList{"b", "d", "f"};
        QTest::newRow("reversed") << "5" << "2" << QStringList{"b", "d", "f"};
        QTest::newRow("4 to 6") << "4" << "6" << QStringList{"d", "f", "g"};
        QTest::newRow("text is line 0") << "abc" << "2" << QStringList{"a", "b"};
        QTest::newRow("beyond the end") << "7" << "30000" << QStringList{"g", "h"};
    }
    void csvLineRange()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QStringList, names);
        const QString path = m_home->file(QStringLiteral("range.csv"));
        writeGbk(path, QStringLiteral("a\r\nb\r\n\r\nd,\"x\r\ny\"\r\nf\r\ng\r\nh\r\n"));
        InputMap *dlg = openDialog(path, QString(), QStringLiteral("通讯录"));
        typeSpecs(dlg, {{QStringLiteral("Name"), QStringLiteral("A")}});
        dlg->T[0]->setText(first);
        dlg->T[1]->setText(last);
        dlg->Com_MouseDown(0);
        QStringList got;
        for (const QVariantList &r : contactRows({"Name"}))
            got << r.at(0).toString();
        QCOMPARE(got, names);
    }

    void rowRangeCap_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("refused");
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
        dlg->T[0]->setText(QStringLiteral("1"));
        dlg->T[1]->setText(last);
        dlg->Com_MouseDown(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (refused) {
            QCOMPARE(messages.texts, QStringList{QStringLiteral("一次性导入数据不得超过3万条记录，请重新设置！")});
            QVERIFY(dialogOpen());
            QCOMPARE(dlg->pos(), where);
            QCOMPARE(countRows(QStringLiteral("通讯录")), 0);
        } else {
            QVERIFY(messages.texts.isEmpty());
            QVERIFY(!dialogOpen());
            QCOMPARE(countRows(QStringLiteral("通讯录")), 2);
        }
    }

    void datesAndNumbersConvertByFieldType()
    {
        const QString path = m_home->file(QStringLiteral("log.csv"));
        writeGbk(path, QStringLiteral("2009.10.1 8:30,2009-10-01,完成,√\r\n"
                                      "2009/10/1 08:30:15,2009.10.02 17:00,写报告,\r\n"
                                      "明天,,空,x\r\n"));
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
        QCOMPARE(rs.value(2, "Sta").toString(), QStringLiteral("尚未完成"));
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
        QVERIFY(messages.texts.first().startsWith(QStringLiteral("有1条记录被数据库拒绝，没有导入（第2行）")));
        Recordset rs = OpenRecordset(QStringLiteral("SELECT Name, Num FROM 测试表 ORDER BY ID"));
        QCOMPARE(rs.RecordCount(), 2);
        QCOMPARE(rs.value(0, "Name").toString(), QStringLiteral("甲"));
        QCOMPARE(rs.value(1, "Num").toInt(), 3);
    }

    void cancelStoresTheSpecs()
    {
        const QString path = m_home->file(QStringLiteral("c.csv"));
        writeGbk(path, QStringLiteral("a,b\r\n"));
        InputMap *dlg = openDialog(path, QString(), QStringLiteral("通讯录"));
        const QString tricky = QStringLiteral("A,\"O'Neil \",B");
        typeSpecs(dlg, {{QStringLiteral("Name"), tricky}, {QStringLiteral("Mob"), QStringLiteral("  B ")}});
        dlg->T[0]->setText(QStringLiteral("1"));
        dlg->Com_MouseDown(1);
        QCOMPARE(countRows(QStringLiteral("通讯录")), 0);
        const QString stored = LookupValue(QStringLiteral("参数"), QStringLiteral("映射：通讯录"), QStringLiteral("Var"),
                                           QStringLiteral("Con"))
                                   .toString();
        QCOMPARE(stored, QStringLiteral("Name◆A,аO") + QChar(0x0432) + QStringLiteral("Neil а,B〗★〖Mob◆B〗★〖"));
        dlg = openDialog(path, QString(), QStringLiteral("通讯录"));
        QCOMPARE(specShown(dlg, QStringLiteral("Name")), tricky);
        QCOMPARE(specShown(dlg, QStringLiteral("Mob")), QStringLiteral("B"));
    }

    // ---- workbooks ----

    void workbookImportWithSheetChoice()
    {
        const QString path = m_home->file(QStringLiteral("Book.XLSX"));
        platform::workbook::WorkbookWriter w;
        w.addSheet(QStringLiteral("封面")).setText(0, 0, QStringLiteral("不要导入"));
        platform::workbook::SheetBuilder &s = w.addSheet(QStringLiteral("名单"));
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
        connect(&poll, &QTimer::timeout, this, [&checked, &poll] {
            Sheets *sheets = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *s = qobject_cast<Sheets *>(w); s && s->isVisible())
                    sheets = s;
            if (!sheets || ProgressShown() || checked)
                return;
            poll.stop();
            QCOMPARE(sheets->windowTitle(), QStringLiteral("选择要导入数据所在的工作表"));
            QCOMPARE(sheets->SHL->Rows(), 4);
            QCOMPARE(sheets->SHL->TextMatrix(3, 0), QStringLiteral("3"));
            QCOMPARE(sheets->SHL->TextMatrix(2, 2), QStringLiteral("名单"));
            QCOMPARE(sheets->SHL->TextMatrix(1, 1), QStringLiteral("√"));
            sheets->clickCell(2, 1);
            QCOMPARE(sheets->SHL->TextMatrix(1, 1), QString());
            QCOMPARE(sheets->SHL->TextMatrix(2, 1), QStringLiteral("√"));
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
        QCOMPARE(dlg->M0->TextMatrix(2, 1), QStringLiteral("张三"));
        QCOMPARE(dlg->M0->TextMatrix(2, 2), QStringLiteral("13800138000"));
        typeSpecs(dlg, {{QStringLiteral("Name"), QStringLiteral("A")}, {QStringLiteral("Mob"), QStringLiteral("B")}});
        dlg->T[0]->setText(QStringLiteral("5"));
        dlg->T[1]->setText(QStringLiteral("2"));
        dlg->Com_MouseDown(0);
        QCOMPARE(messages.texts, QStringList{});
        const QList<QVariantList> got = contactRows({"Name", "Mob", "WORD", "DAT"});
        const QVariant when(QDateTime(QDate(2012, 3, 4), QTime(5, 6, 7)));
        QCOMPARE(got.size(), 3);   // the empty row 4 adds nothing
        QCOMPARE(got.at(0), (QVariantList{"张三", "13800138000", "Z", when}));
        QCOMPARE(got.at(1), (QVariantList{"李四", "139", "L", when}));
        QCOMPARE(got.at(2), (QVariantList{"ann", "1", "A", when}));
    }

    void sheetChoiceModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<QPoint>>("clicks");   // (row, col)
        QTest::addColumn<QString>("sheet");
        QTest::newRow("OK without changes") << 1 << QList<QPoint>{} << "一";
        QTest::newRow("mode 1: second row twice") << 1 << QList<QPoint>{{2, 1}, {2, 1}} << "";
        QTest::newRow("mode 2: title ticks all") << 2 << QList<QPoint>{{0, 1}, {0, 1}} << "一‖二‖三";
        QTest::newRow("mode 2: title clears all") << 2 << QList<QPoint>{{0, 1}} << "";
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
        if (sheet.isEmpty())
            QCOMPARE(ShowImportMapping(QStringLiteral("通讯录")), nullptr);
    }

    void unreadableSources_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing sheet") << "good" << "没有" << "输入表格名称有误，无法打开表格，请重新输入！";
        QTest::newRow("several sheets joined") << "good" << "名单‖备注" << "输入表格名称有误，无法打开表格，请重新输入！";
        QTest::newRow("not a workbook") << "text" << "名单" << "文件类型不对，请选择Excel文档！";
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
        QCOMPARE(messages.texts, (QStringList{message, message}));
        QCOMPARE(countRows(QStringLiteral("通讯录")), 0);
    }

    void unsupportedSourceName()
    {
        testing::MessageRecorder messages;
        InputMap *dlg = openDialog(m_home->file(QStringLiteral("a.txt")), QStringLiteral("x"), QStringLiteral("通讯录"));
        QVERIFY(dlg);
        QCOMPARE(messages.texts, QStringList{QStringLiteral("您选择的文件格式不支持导入，请选择CSV或XLS文件！")});
        QCOMPARE(ImportFile, QString());
        dlg->Com_MouseDown(0);
        QCOMPARE(countRows(QStringLiteral("通讯录")), 0);
    }

    void unreadableWorkbookInSheetChooser()
    {
        const QString path = m_home->file(QStringLiteral("broken.xls"));
        writeGbk(path, QStringLiteral("坏文件"));
        testing::MessageRecorder messages;
        {
            ChooserScope chooser(path);
            ChooseImportSource(1);
        }
        QCOMPARE(messages.texts, QStringList{QStringLiteral("无法打开XLS文件！")});
        QCOMPARE(ImportSheet, QString());
        QCOMPARE(ShowImportMapping(QStringLiteral("通讯录")), nullptr);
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
        QCOMPARE(messages.texts, QStringList{});
        const QList<QVariantList> got = contactRows({"Name", "Corp", "Mob", "WORD"});
        QCOMPARE(got.size(), 2);
        QCOMPARE(got.at(0), (QVariantList{"张三", "东方公司", "13800138000", "Z"}));
        QCOMPARE(got.at(1), (QVariantList{"李四", "西城商行", "13912345678", "L"}));
    }
};

QTEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
