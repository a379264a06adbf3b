// A value of the project planner's parameter table as read back: the rows of
// one key joined by "|", then taken apart as the planner does (the recent
// list, numbers such as colours and the splitter position, the title date).
#include "fuzz/fuzzing.h"
#include "projects/tasksheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString value = QString::fromUtf8(mosvel::fuzz::Bytes(data, size));
    const QStringList parts = value.isEmpty() ? QStringList() : value.split(QLatin1Char('|'));
    for (const QString &part : parts) {
        bool ok = false;
        projects::LeadingNumber(part, &ok);
        const QDate d = projects::DateFromCell(part);
        if (d.isValid())
            FUZZ_CHECK(projects::DateFromCell(projects::DateCellText(d)) == d);
    }
    projects::LeadingNumber(value);
    return 0;
}
