// An .xlsx file (a zip of XML parts) as the import reads it.
#include "fuzz/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    mosvel::fuzz::ReadWorkbookInput(mosvel::fuzz::Bytes(data, size), QStringLiteral("xlsx"));
    return 0;
}
