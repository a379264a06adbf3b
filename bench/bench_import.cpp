// Times a 30,000-row CSV import into 通讯录 through the mapping dialog beside
// the sqlcipher tool's own .import of the same file, five times each and
// interleaved, so a machine that gets busier or quieter meanwhile weighs on
// both alike; then the export of those rows to CSV and to .xlsx.
#include "common/csv.h"
#include "common/database.h"
#include "common/grid.h"
#include "common/importmap.h"
#include "common/transfer.h"
#include "testing/testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>

#include <algorithm>
#include <cstdio>

namespace {

const int kRows = 30000;
const int kRuns = 5;
const QStringList kFields = {"Name", "Corp", "Tit", "Phone", "Mob", "HPhone", "Fax", "EMail", "ICQ", "Addr", "PC", "Mem"};

QString makeCsv(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    QStringEncoder enc("GBK");
    for (int i = 0; i < kRows; ++i) {
        const QString line = QStringLiteral("张%1,东方贸易公司,经理,010-6%2,138%3,010-8%2,010-5%2,u%1@example.com,%1,"
                                            "北京市朝阳区某路%1号,1000%4,\"备注,第%1行\"\r\n")
                                 .arg(i).arg(i, 7, 10, QLatin1Char('0')).arg(i, 8, 10, QLatin1Char('0')).arg(i % 100);
        f.write(enc(line));
    }
    return path;
}

// The tool in a process of its own, into a new file each time: start, key,
// table, .import (one transaction) and count. -1 when it is missing or did
// not store every row.
double sqlcipherImport(const QString &csv, const QString &dir)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (tool.isEmpty())
        return -1;
    const QString db = dir + QStringLiteral("/tool.db");
    QFile::remove(db);
    QString script = QStringLiteral("PRAGMA key='46382417';\nCREATE TABLE 通讯录 (");
    for (int i = 0; i < kFields.size(); ++i)
        script += (i ? QStringLiteral(",") : QString()) + kFields.at(i) + QStringLiteral(" TEXT");
    script += QStringLiteral(");\n.mode csv\n.import ") + csv + QStringLiteral(" 通讯录\nSELECT COUNT(*) FROM 通讯录;\n");
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(tool, {db});
    p.write(script.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(120000);
    const double ms = t.nsecsElapsed() / 1e6;
    if (p.readAllStandardOutput().trimmed() != QByteArray::number(kRows))
        return -1;
    return ms;
}

// The import as a user runs it: the mapping dialog with the fields mapped by
// name, the line range typed, OK pressed. The table is emptied before, outside
// the time, so every run starts alike.
double mappedImport(const QString &csv, int *stored)
{
    mosvel::RunSql(QStringLiteral("DELETE FROM 通讯录"));
    mosvel::RunSql(QStringLiteral("VACUUM"));
    mosvel::ImportFile = csv;
    mosvel::InputMap *dlg = mosvel::ShowImportMapping(QStringLiteral("通讯录"));
    for (int r = dlg->M1->FixedRows(); r < dlg->M1->Rows(); ++r) {
        const int k = kFields.indexOf(dlg->M1->TextMatrix(r, 0));
        if (k >= 0)
            dlg->M1->setTextMatrix(r, 3, mosvel::ColumnNumberToLetters(k + 1));
    }
    dlg->T[0]->setText(QStringLiteral("1"));
    dlg->T[1]->setText(QString::number(kRows));
    QElapsedTimer t;
    t.start();
    dlg->Com_MouseDown(0);
    const double ms = t.nsecsElapsed() / 1e6;
    *stored = mosvel::RunSql(QStringLiteral("SELECT COUNT(*) FROM 通讯录")).value(0, 0).toInt();
    return ms;
}

struct Spread {
    double median, low, high;
};

Spread spreadOf(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return {n % 2 ? v.at(n / 2) : (v.at(n / 2 - 1) + v.at(n / 2)) / 2, v.first(), v.last()};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::TempHome home;   // private folders before the application starts
    QApplication app(argc, argv);
    if (!home.makeSharedDatabase())
        return 1;
    const QString csv = makeCsv(home.file(QStringLiteral("bench.csv")));

    QList<double> ours, tool, ratios;
    for (int run = 1; run <= kRuns; ++run) {
        int stored = 0;
        const double ms = mappedImport(csv, &stored);
        const double toolMs = sqlcipherImport(csv, home.path());
        if (stored != kRows || toolMs <= 0) {
            std::printf("run %d: %d of %d rows stored; sqlcipher tool %s\n", run, stored, kRows,
                        toolMs > 0 ? "ran" : "missing or FAILED");
            return 1;
        }
        ours << ms;
        tool << toolMs;
        ratios << ms / toolMs;
        std::printf("run %d: through the mapping %.0f ms, sqlcipher .import %.0f ms, ratio %.2f x\n", run, ms, toolMs,
                    ms / toolMs);
    }
    const Spread o = spreadOf(ours), s = spreadOf(tool), r = spreadOf(ratios);
    std::printf("import of %d CSV rows into 通讯录 through the mapping (one transaction), %d runs interleaved:\n", kRows,
                kRuns);
    std::printf("  ours: median %.0f ms (%.0f to %.0f)\n", o.median, o.low, o.high);
    std::printf("  sqlcipher tool .import of the same file (process, key and all): median %.0f ms (%.0f to %.0f)\n",
                s.median, s.low, s.high);
    std::printf("  ratio: median %.2f x, spread %.2f to %.2f x (target: within 2 x)\n", r.median, r.low, r.high);

    QWidget form;
    mosvel::RecordGrid grid(&form);
    QStringList names, titles;
    mosvel::LoadFieldLayout(QStringLiteral("通讯录"), names, titles, true);
    mosvel::SetGridHeaders(&grid, names, titles);
    grid.setTag(QStringLiteral("通讯录"));
    QElapsedTimer t;
    t.start();
    mosvel::FillGrid(&grid, mosvel::GridFilter(), QStringLiteral("ID"));
    const double fillMs = t.nsecsElapsed() / 1e6;
    t.restart();
    const bool csvOk = mosvel::ExportGridToCsv(&grid, home.file(QStringLiteral("out.csv")));
    const double csvMs = t.nsecsElapsed() / 1e6;
    t.restart();
    const bool xlsxOk = mosvel::ExportGridToExcel(&grid, home.file(QStringLiteral("out.xlsx")), QStringLiteral("我的通讯录"));
    const double xlsxMs = t.nsecsElapsed() / 1e6;

    std::printf("grid fill of %d rows (not part of the export): %.0f ms\n", grid.Rows() - grid.FixedRows(), fillMs);
    std::printf("export to CSV: %.0f ms (%s)\n", csvMs, csvOk ? "written" : "FAILED");
    std::printf("export to .xlsx: %.0f ms (%s)\n", xlsxMs, xlsxOk ? "written" : "FAILED");
    return csvOk && xlsxOk ? 0 : 1;
}
