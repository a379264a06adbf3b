#pragma once
// What the fuzz targets share: the Qt application object some classes want,
// a scratch file for readers that only take a path, and a check that stops
// the run (a finding) when a parser breaks a rule it promises.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace mosvel::fuzz {

// A QCoreApplication unless one stands already (the replay test makes its
// own). LLVMFuzzerInitialize, defined beside it, calls it for every target.
void EnsureApplication();
// Writes the bytes to this process's scratch file with the given suffix
// ("csv", "xlsx") and returns its path. Each process has its own folder, so
// targets running side by side never share a file.
QString WriteScratchFile(const QByteArray &bytes, const QString &suffix);
// The fuzzer's input as a byte array over its memory (no copy).
inline QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
}
// A workbook file as the import reads it (the reader takes a path): its
// sheet names, then every sheet's cells. suffix: "xlsx" or "xls".
void ReadWorkbookInput(const QByteArray &bytes, const QString &suffix);
// Prints the broken rule and aborts, which the fuzzer and the replay test
// both report as a failure.
[[noreturn]] void Fail(const char *rule, const char *file, int line);

} // namespace mosvel::fuzz

#define FUZZ_CHECK(rule) \
    do { \
        if (!(rule)) \
            ::mosvel::fuzz::Fail(#rule, __FILE__, __LINE__); \
    } while (false)
