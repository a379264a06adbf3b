// The imaging window's Para.txt as read back from its file.
#include "fuzz/fuzzing.h"
#include "imaging/parafile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = mosvel::fuzz::WriteScratchFile(mosvel::fuzz::Bytes(data, size), QStringLiteral("txt"));
    QString text;
    if (!imaging::ReadParaFile(path, &text))
        return 0;
    QStringList values;
    if (!imaging::DecodeParaValues(text, &values))
        return 0;
    FUZZ_CHECK(values.size() == imaging::kParaValueCount);
    // Saved again, the values read back unchanged, whatever they hold.
    QStringList again;
    FUZZ_CHECK(imaging::DecodeParaValues(imaging::EncodeParaValues(values), &again));
    FUZZ_CHECK(again == values);
    return 0;
}
