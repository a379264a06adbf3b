#include "fuzz/fuzzing.h"
#include "platform/workbook.h"

namespace mosvel::fuzz {

namespace wb = platform::workbook;

void ReadWorkbookInput(const QByteArray &bytes, const QString &suffix)
{
    // A read budget of 4 MiB instead of the programs' 256: its refusals
    // (texts, cells, one piece the XML reader holds) come after megabytes,
    // so the fuzzer reaches them at its pace and the seeds that show them
    // stay small. The unpack limit stays, so a part's claimed size is read
    // as the programs read it.
    wb::setMaxReadBytes(4 << 20);
    // Elements likewise: 150,000 instead of 8 million, so a seed of long
    // rows or many styles reaches its refusal in a fraction of a second
    // under the sanitizers, and no input runs into the fuzzer's time limit.
    wb::setMaxReadItems(150000);
    const QString path = WriteScratchFile(bytes, suffix);
    QStringList names;
    if (wb::readSheetNames(path, &names) != wb::NoError)
        return;
    // The programs read one chosen sheet. A few are enough to reach every
    // path: read them all and a workbook of a thousand sheets costs a
    // thousand reads of the file for one input.
    names = names.mid(0, 3);
    names << QStringLiteral("no such sheet");
    for (const QString &name : names) {
        wb::SheetData sheet;
        if (wb::readSheet(path, name, 1, 1000000, &sheet) != wb::NoError)
            continue;
        FUZZ_CHECK(sheet.lastRow() >= 0 && sheet.lastColumn() >= 0);
        for (int r = 1; r <= qMin(sheet.lastRow(), 50); ++r)
            for (int c = 1; c <= qMin(sheet.lastColumn(), 50); ++c)
                sheet.text(r, c);
        sheet.unreadableCells();
        // A band further down holds no row above it.
        wb::SheetData band;
        if (wb::readSheet(path, name, 3, 4, &band) == wb::NoError)
            FUZZ_CHECK(!band.hasCell(1, 1) && !band.hasCell(2, 1));
    }
}

} // namespace mosvel::fuzz
