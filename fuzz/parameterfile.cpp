// Bookkeeping's Parameter.dat as the program reads it back: GBK bytes (read as
// GB18030), one quoted field per entry.
#include "bookkeeping/parameterfile.h"
#include "fuzz/fuzzing.h"

#include <QStringDecoder>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringDecoder decoder("GB18030");
    const QString text = decoder.decode(mosvel::fuzz::Bytes(data, size));
    const QStringList fields = finance::ParseParameterText(text, finance::kParameterCount);
    FUZZ_CHECK(fields.size() <= finance::kParameterCount);
    // Entries the program saves again read back as they were (a quote inside
    // an entry is the one thing the file cannot hold).
    bool quoted = false;
    for (const QString &f : fields)
        quoted = quoted || f.contains(QLatin1Char('"'));
    if (!quoted) {
        QStringList entries = fields;
        while (entries.size() < finance::kParameterCount)
            entries << QString();
        FUZZ_CHECK(finance::ParseParameterText(finance::ParameterText(entries), finance::kParameterCount) == entries);
    }
    return 0;
}
