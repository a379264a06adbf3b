// An .xls file (the old binary workbook, formula results included) as the import reads it.
#include "fuzz/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    mosvel::fuzz::ReadWorkbookInput(mosvel::fuzz::Bytes(data, size), QStringLiteral("xls"));
    return 0;
}
