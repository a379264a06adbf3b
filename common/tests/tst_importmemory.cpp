// What an import leaves in the program: each end of an import (its closing
// message, a refusal, a cancelled mapping window) leaves the program within
// a few MB of where it was before, however often it imports. Each case runs
// in a process of its own (this program started again with the case's
// name and its files), whose memory holds only what that case did; it
// prints its resident figures, in KiB, and the test reads them.
#include "common/database.h"
#include "common/grid.h"
#include "common/importmap.h"
#include "common/messages.h"
#include "common/transfer.h"
#include "platform/heap.h"
#include "testing/busyallocators.h"
#include "testing/sanitizer.h"
#include "testing/testsupport.h"
#include "testing/xlsxfiles.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStringEncoder>
#include <QtTest>

#include <cstdio>

using namespace mosvel;

namespace {

// A few MB: what a program may keep of an import it has ended (the
// engine's statements, a larger table of the list's columns).
constexpr qint64 kFewMbKb = 4 * 1024;
// What only a program's first import adds beside it: the engine's own page
// cache (2 MiB) filled, and the import's code read in.
constexpr qint64 kFirstImportKb = 2 * 1024;
const QString kTable = QStringLiteral("通讯录");

// ---- the sources ----

// Rows of people, four columns (name, company, mobile, address) after a
// title row: as CSV in GBK, or as a sheet of an .xlsx.
QString personCell(int row, int column)
{
    switch (column) {
    case 0: return QStringLiteral("人员%1").arg(row);
    case 1: return QStringLiteral("东方贸易公司");
    case 2: return QString::number(13800000000ll + row);
    default: return QStringLiteral("北京市朝阳区某路%1号").arg(row);
    }
}

bool writePeopleCsv(const QString &path, int rows)
{
    QString text = QStringLiteral("姓名,公司,手机,地址\r\n");
    for (int r = 1; r <= rows; ++r)
        text += personCell(r, 0) + QLatin1Char(',') + personCell(r, 1) + QLatin1Char(',') + personCell(r, 2)
            + QLatin1Char(',') + personCell(r, 3) + QStringLiteral("\r\n");
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(QStringEncoder("GBK").encode(text)) > 0;
}

QByteArray inlineCell(int column, int row, const QString &text)
{
    return "<c r=\"" + ColumnNumberToLetters(column).toLatin1() + QByteArray::number(row) + "\" t=\"inlineStr\"><is><t>"
        + text.toUtf8() + "</t></is></c>";
}

bool writePeopleXlsx(const QString &path, int rows)
{
    QList<QByteArray> sheet;
    sheet << inlineCell(1, 1, QStringLiteral("姓名")) + inlineCell(2, 1, QStringLiteral("公司"))
            + inlineCell(3, 1, QStringLiteral("手机")) + inlineCell(4, 1, QStringLiteral("地址"));
    for (int r = 1; r <= rows; ++r) {
        QByteArray cells;
        for (int c = 0; c < 4; ++c)
            cells += inlineCell(c + 1, r + 1, personCell(r, c));
        sheet << cells;
    }
    return testing::writeXlsx(path, testing::oneSheetXlsx(testing::sheetXml(sheet)), 1);
}

// 30,000 rows of ten remarks of 250 characters: the rows an import may
// take at once unpack to more than a reading takes (64 MiB), so the import
// is refused, its reading having held well over 100 MB by then.
bool writeRemarksXlsx(const QString &path)
{
    QList<QByteArray> sheet;
    sheet.reserve(30001);
    sheet << inlineCell(1, 1, QStringLiteral("备注"));
    for (int r = 2; r <= 30001; ++r) {
        QByteArray cells;
        for (int c = 1; c <= 10; ++c)
            cells += inlineCell(c, r, QString::number(r * 10 + c).leftJustified(250, QLatin1Char('x')));
        sheet << cells;
    }
    return testing::writeXlsx(path, testing::oneSheetXlsx(testing::sheetXml(sheet)), 1);
}

// ---- the program's side ----

// The list window of a record program: its list grid, refilled from the
// table when the mapping window closes on it (as the programs' import
// refresh does) and after rows are deleted.
class ListWindow {
public:
    ListWindow()
    {
        QStringList names, titles;
        LoadFieldLayout(kTable, names, titles, true);
        SetGridHeaders(&m_grid, names, titles);
        m_grid.setTag(kTable);
        m_form.resize(800, 600);
        m_form.show();
        SetImportRefreshHook([this](const QString &) { refresh(); });
    }
    ~ListWindow() { SetImportRefreshHook(nullptr); }
    void refresh() { FillGrid(&m_grid, GridFilter(), QStringLiteral("ID")); }
    int rows() const { return m_grid.Rows() - m_grid.FixedRows(); }
    QWidget *window() { return &m_form; }
    void deleteAll()
    {
        RunSql(QStringLiteral("DELETE FROM ") + kTable);
        refresh();
    }

private:
    QWidget m_form;
    RecordGrid m_grid{&m_form};
};

// Answers every message as its box would once it showed: the box's event
// loop turns for a moment, as it does while the message is read (what
// waits for its first turn runs), then the resident memory is taken, and
// the box answered.
class MessageProbe {
public:
    MessageProbe()
    {
        m_previous = SetMessageHandler([this](const QString &text, MsgButtons, const QString &) {
            QTest::qWait(50);
            texts << text;
            residentKb << testing::residentKb();
            return MsgResult::Ok;
        });
    }
    ~MessageProbe() { SetMessageHandler(m_previous); }
    QStringList texts;
    QList<qint64> residentKb;

private:
    MessageHandler m_previous;
};

// The mapping window over the list for the source, loaded; the fields
// mapped and the range typed. Null when it did not open.
InputMap *openMapping(ListWindow &list, const QString &file, const QString &sheet, const QHash<QString, QString> &specs,
                      int first, int last)
{
    ImportFile = file;
    ImportSheet = sheet;
    InputMap *dlg = ShowImportMapping(kTable, list.window());
    if (!dlg)
        return nullptr;
    for (int r = dlg->M1->FixedRows(); r < dlg->M1->Rows(); ++r)
        dlg->M1->setTextMatrix(r, 3, specs.value(dlg->M1->TextMatrix(r, 0)));
    dlg->T[0]->setText(QString::number(first));
    dlg->T[1]->setText(QString::number(last));
    return dlg;
}

// The events a closed window leaves (its deletion) carried out.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

const QHash<QString, QString> kPeopleSpecs = {{QStringLiteral("Name"), QStringLiteral("A")},
                                              {QStringLiteral("Corp"), QStringLiteral("B")},
                                              {QStringLiteral("Mob"), QStringLiteral("C")},
                                              {QStringLiteral("Addr"), QStringLiteral("D")}};

// ---- the cases, each in its own process ----

// Ten imports of 30,000 rows, the rows deleted between: for each, a line
// "before at-message after-list" (the list empty before OK, at the closing
// message, and with its 30,000 rows listed).
int tenImports(const QString &file, const QString &sheet)
{
    ListWindow list;
    list.refresh();
    for (int round = 0; round < 10; ++round) {
        InputMap *dlg = openMapping(list, file, sheet, kPeopleSpecs, 2, 30001);
        if (!dlg)
            return 2;
        settle();
        const qint64 before = testing::residentKb();
        MessageProbe messages;
        dlg->Com_MouseDown(0);
        settle();
        const qint64 after = testing::residentKb();
        if (messages.texts != QStringList{QStringLiteral("导入完成，共导入30000条记录。")} || list.rows() != 30000) {
            std::printf("the import said: %s; %d rows listed\n", qPrintable(messages.texts.join(QLatin1Char('|'))),
                        list.rows());
            return 3;
        }
        std::printf("%lld %lld %lld\n", before, messages.residentKb.first(), after);
        list.deleteAll();
    }
    return 0;
}

// An import refused as its reading goes: "before at-message after".
int refusedImport(const QString &file)
{
    ListWindow list;
    list.refresh();
    QHash<QString, QString> specs;
    const QStringList fields = {"Name", "Corp", "Tit", "Phone", "Fax", "ICQ", "Mob", "EMail", "Addr", "Mem"};
    for (int c = 0; c < fields.size(); ++c)
        specs.insert(fields.at(c), ColumnNumberToLetters(c + 1));
    InputMap *dlg = openMapping(list, file, QStringLiteral("Sheet1"), specs, 2, 30001);
    if (!dlg)
        return 2;
    settle();
    const qint64 before = testing::residentKb();
    MessageProbe messages;
    dlg->Com_MouseDown(0);
    settle();
    const qint64 after = testing::residentKb();
    if (messages.texts.size() != 1 || !messages.texts.first().startsWith(QStringLiteral("Excel文件太大"))
        || CountRecords(CurrentDb(), kTable, GridFilter()).value(0, 0).toInt() != 0) {
        std::printf("the import said: %s\n", qPrintable(messages.texts.join(QLatin1Char('|'))));
        return 3;
    }
    std::printf("%lld %lld %lld\n", before, messages.residentKb.first(), after);
    return 0;
}

// The mapping window of the file opened (its sample read) and cancelled,
// after one of a small workbook was (what a first window costs the
// program is no part of it): "before after".
int cancelledMapping(const QString &file, const QString &small)
{
    ListWindow list;
    list.refresh();
    MessageProbe messages;
    const auto openAndCancel = [&list](const QString &source) {
        InputMap *dlg = openMapping(list, source, QStringLiteral("Sheet1"), {}, 2, 100);
        if (!dlg || dlg->M0->TextMatrix(1, 1) != QStringLiteral("姓名"))
            return false;
        dlg->Com_MouseDown(1);
        settle();
        return true;
    };
    if (!writePeopleXlsx(small, 10) || !openAndCancel(small))
        return 2;
    const qint64 before = testing::residentKb();
    if (!openAndCancel(file))
        return 2;
    const qint64 after = testing::residentKb();
    if (!messages.texts.isEmpty())
        return 3;
    std::printf("%lld %lld\n", before, after);
    return 0;
}

// Imports one after another while threads allocate beside them, each of
// rows 2 to 30,001 (the most the mapping window takes) of a file of 200
// rows, as the mapping window hands them on: "checked changed", the blocks
// the threads checked and of them the blocks whose bytes changed.
int importsBesideThreads(const QString &file)
{
    MessageProbe messages;
    testing::BusyAllocators threads(4);
    for (int round = 0; round < 60; ++round) {
        int first = 2;
        int last = 130001;
        QStringList specs{QStringLiteral("A"), QStringLiteral("C")};
        ImportCsv(kTable, file, first, last, {QStringLiteral("Name"), QStringLiteral("Mob")}, specs);
        if (messages.texts.size() != round + 1 || CountRecords(CurrentDb(), kTable, GridFilter()).value(0, 0).toInt() != 200) {
            std::printf("the import said: %s\n", qPrintable(messages.texts.join(QLatin1Char('|'))));
            return 3;
        }
        RunSql(QStringLiteral("DELETE FROM ") + kTable);
    }
    threads.stop();
    std::printf("%lld %lld\n", threads.checked(), threads.changed());
    return 0;
}

int runCase(const QStringList &args)
{
    testing::TempHome home;
    if (!home.makeSharedDatabase())
        return 1;
    const QString kind = args.value(0);
    const QString file = args.value(1);
    if (kind == QLatin1String("ten"))
        return tenImports(file, file.endsWith(QLatin1String(".csv")) ? QString() : QStringLiteral("Sheet1"));
    if (kind == QLatin1String("refused"))
        return refusedImport(file);
    if (kind == QLatin1String("cancelled"))
        return cancelledMapping(file, home.file(QStringLiteral("小表.xlsx")));
    if (kind == QLatin1String("threads"))
        return importsBesideThreads(file);
    return 1;
}

// Runs a case in a process of its own; its lines of figures.
QList<QList<qint64>> caseFigures(const QString &kind, const QString &file)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--case"), kind, file});
    const bool ended = child.waitForFinished(240000);
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    QList<QList<qint64>> out;
    bool numbers = true;
    for (const QByteArray &line : lines) {
        QList<qint64> figures;
        for (const QByteArray &word : line.split(' ')) {
            bool ok = false;
            figures << word.toLongLong(&ok);
            numbers = numbers && ok;
        }
        out << figures;
    }
    if (!ended || child.exitCode() != 0 || !numbers) {
        qWarning("the case %s ended with %d: %s", qPrintable(kind), child.exitCode(), lines.join('\n').constData());
        return {};
    }
    return out;
}

QString mb(qint64 kb) { return QString::number(kb / 1024.0, 'f', 1) + QStringLiteral(" MB"); }

} // namespace

class TestImportMemory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_files.isValid()); }

    // Ten imports of 30,000 rows in one run, the rows deleted between: the
    // program keeps no more after the tenth than after the first, at the
    // closing message as with the rows listed, and each import's closing
    // message finds it within a few MB of where it was at its OK (the first
    // also fills the engine's page cache).
    void tenImportsKeepNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("CSV") << "名单.csv";
        QTest::newRow("xlsx") << "名单.xlsx";
    }
    void tenImportsKeepNothing()
    {
        MOSVEL_SKIP_MEMORY_FIGURES_UNDER_SANITIZER();
        QFETCH(QString, name);
        const QString path = m_files.filePath(name);
        QVERIFY(name.endsWith(QLatin1String(".csv")) ? writePeopleCsv(path, 30000) : writePeopleXlsx(path, 30000));
        const QList<QList<qint64>> rounds = caseFigures(QStringLiteral("ten"), path);
        QCOMPARE(rounds.size(), 10);
        QStringList shown;
        for (const QList<qint64> &r : rounds)
            shown << mb(r.at(0)) + QStringLiteral(" → ") + mb(r.at(1)) + QStringLiteral(" → ") + mb(r.at(2));
        const QString figures = shown.join(QStringLiteral("; "));
        qInfo("OK, at the closing message, listed: %s", qPrintable(figures));
        for (int round = 0; round < rounds.size(); ++round)
            QVERIFY2(rounds.at(round).at(1) - rounds.at(round).at(0) <= kFewMbKb + (round == 0 ? kFirstImportKb : 0),
                     qPrintable(QStringLiteral("import %1: %2").arg(round + 1).arg(shown.at(round))));
        QVERIFY2(rounds.last().at(1) - rounds.first().at(1) <= kFewMbKb, qPrintable(figures));
        QVERIFY2(rounds.last().at(2) - rounds.first().at(2) <= kFewMbKb, qPrintable(figures));
    }

    // An import refused while its reading goes (the rows asked for unpack
    // past what a reading takes) has given back what the reading held by
    // the time its message shows.
    void refusedImportGivesItsMemoryBack()
    {
        MOSVEL_SKIP_MEMORY_FIGURES_UNDER_SANITIZER();
        const QString path = m_files.filePath(QStringLiteral("备注.xlsx"));
        QVERIFY(writeRemarksXlsx(path));
        const QList<QList<qint64>> figures = caseFigures(QStringLiteral("refused"), path);
        QCOMPARE(figures.size(), 1);
        const QList<qint64> f = figures.first();
        const QString text = QStringLiteral("OK %1, at the message %2, after %3").arg(mb(f.at(0)), mb(f.at(1)), mb(f.at(2)));
        qInfo("%s", qPrintable(text));
        QVERIFY2(f.at(1) - f.at(0) <= kFewMbKb, qPrintable(text));
        QVERIFY2(f.at(2) - f.at(0) <= kFewMbKb, qPrintable(text));
    }

    // A mapping window opened on a sheet of 16,384 columns and cancelled
    // leaves the program where it was before the window opened.
    void cancelledMappingKeepsNothing()
    {
        MOSVEL_SKIP_MEMORY_FIGURES_UNDER_SANITIZER();
        const QString path = m_files.filePath(QStringLiteral("宽表.xlsx"));
        QVERIFY(testing::writeWideXlsx(path));
        const QList<QList<qint64>> figures = caseFigures(QStringLiteral("cancelled"), path);
        QCOMPARE(figures.size(), 1);
        const QList<qint64> f = figures.first();
        const QString text = QStringLiteral("before %1, after %2").arg(mb(f.at(0)), mb(f.at(1)));
        qInfo("%s", qPrintable(text));
        QVERIFY2(f.at(1) - f.at(0) <= kFewMbKb, qPrintable(text));
    }

    // The import's memory work (made ready for the rows asked, given back
    // at its end) never touches a block another thread holds: threads that
    // allocate, fill and check their blocks all through sixty imports
    // find every block as they left it, and the program runs to its end.
    void importsLeaveOtherThreadsBlocksAlone()
    {
        const QString path = m_files.filePath(QStringLiteral("线程.csv"));
        QVERIFY(writePeopleCsv(path, 200));
        const QList<QList<qint64>> figures = caseFigures(QStringLiteral("threads"), path);
        QCOMPARE(figures.size(), 1);
        const QList<qint64> f = figures.first();
        qInfo("%lld blocks checked, %lld changed", f.at(0), f.at(1));
        QVERIFY(f.at(0) > 0);
        QCOMPARE(f.at(1), qint64(0));
    }

private:
    QTemporaryDir m_files;
};

int main(int argc, char *argv[])
{
    platform::shareOneHeap(); // as the programs start
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--case"))
        return runCase(args.mid(1));
    TestImportMemory test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_importmemory.moc"
