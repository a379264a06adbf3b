// A fetched page's bytes and its Content-Type header: the charset it declares
// and the text it decodes to. The first line of the input is the header.
#include "fuzz/fuzzing.h"
#include "platform/webfetch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = mosvel::fuzz::Bytes(data, size);
    const qsizetype lineEnd = input.indexOf('\n');
    const QByteArray header = lineEnd < 0 ? QByteArray() : input.left(lineEnd);
    const QByteArray body = lineEnd < 0 ? input : input.mid(lineEnd + 1);
    const QByteArray declared = platform::declaredCharset(body, header);
    FUZZ_CHECK(declared == declared.toLower());
    QByteArray used;
    platform::decodePage(body, header, &used);
    platform::decodePage(body, QByteArray(), &used);
    return 0;
}
