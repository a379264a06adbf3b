// A calculator expression as typed or pasted into the calculator's box.
#include "fuzz/fuzzing.h"
#include "common/evaluator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(mosvel::fuzz::Bytes(data, size));
    const QString result = mosvel::hub::EvaluateExpression(text);
    // A result that is a number reads back as one.
    const double value = mosvel::hub::ReadNumber(result);
    mosvel::hub::WriteNumber(value);
    mosvel::hub::WriteNumber(mosvel::hub::ReadNumber(text));
    return 0;
}
