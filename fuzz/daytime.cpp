// A DAYTIME server's reply, taken as Latin-1 bytes as the socket delivers it.
#include "fuzz/fuzzing.h"
#include "hub/clocksync.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QDateTime utc = mosvel::hub::ParseDaytimeReply(QString::fromLatin1(mosvel::fuzz::Bytes(data, size)));
    if (utc.isValid())
        FUZZ_CHECK(utc.date().year() >= 2000 && utc.timeSpec() == Qt::UTC);
    return 0;
}
