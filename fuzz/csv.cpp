// A CSV file as the import reads it: the encoding judged from its bytes,
// physical lines joined into records while a quote is open, and every field
// converted as each kind of table column would take it.
#include "common/csv.h"
#include "fuzz/fuzzing.h"

#include <QDateTime>
#include <QVariant>

namespace sql = platform::sql;

namespace {

void convertField(const QString &field)
{
    mosvel::ParseImportDate(field);
    bool readable = false;
    mosvel::ImportNumber(field, &readable);
    for (const sql::ColumnKind kind : {sql::ColumnKind::Text, sql::ColumnKind::Integer, sql::ColumnKind::Real,
                                       sql::ColumnKind::Boolean, sql::ColumnKind::DateTime}) {
        QVariant value;
        mosvel::ConvertImportValue(field, kind, &value, &readable);
    }
}

// What the export writes for a record reads back as the same fields.
void checkRoundTrip(const QStringList &fields)
{
    if (fields.isEmpty() || (fields.size() == 1 && fields.first().isEmpty()))
        return;   // an empty line is no record
    QStringList written;
    for (const QString &f : fields)
        written << mosvel::CsvField(f);
    const mosvel::ParsedCsvRecord back = mosvel::ParseCsvLine(written.join(QLatin1Char(',')));
    FUZZ_CHECK(back.complete);
    FUZZ_CHECK(back.fields == fields);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = mosvel::fuzz::WriteScratchFile(mosvel::fuzz::Bytes(data, size), QStringLiteral("csv"));
    mosvel::CsvLineReader reader;
    if (!reader.open(path))
        return 0;
    int records = 0;
    while (!reader.atEnd()) {
        const QString line = reader.readLine();
        if (line.isEmpty())
            continue;
        const QStringList record = mosvel::AssembleCsvRecord(line, reader);
        ++records;
        if (reader.failed()) {
            // A refused file gives no record and a message that names the line.
            FUZZ_CHECK(record.isEmpty());
            FUZZ_CHECK(mosvel::CsvProblemMessage(reader.problem()).contains(QString::number(reader.problem().line)));
            break;
        }
        for (const QString &field : record) {
            FUZZ_CHECK(field.size() <= mosvel::kCsvFieldLimit);
            FUZZ_CHECK(!field.contains(QChar(0)));
        }
        for (const QString &field : record)
            convertField(field);
        const mosvel::ParsedCsvRecord whole = mosvel::ParseCsvLine(line);
        if (whole.complete) {
            FUZZ_CHECK(whole.fields == record);
            checkRoundTrip(whole.fields);
        }
    }
    if (reader.failed())
        return 0;
    // The count of records from the bytes agrees with the records read, and
    // a reader keeping two fields keeps the first two of each record.
    mosvel::CsvLineReader counting;
    FUZZ_CHECK(counting.open(path));
    FUZZ_CHECK(mosvel::CountCsvRecords(counting) == records);
    mosvel::CsvLineReader full, narrow;
    FUZZ_CHECK(full.open(path) && narrow.open(path));
    while (!full.atEnd()) {
        const QString a = full.readLine(), b = narrow.readLine();
        FUZZ_CHECK(a == b);
        if (a.isEmpty())
            continue;
        const QStringList all = mosvel::AssembleCsvRecord(a, full);
        FUZZ_CHECK(mosvel::AssembleCsvRecord(b, narrow, 2) == all.mid(0, 2));
    }
    return 0;
}
