#include "fuzz/fuzzing.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace mosvel::fuzz {

void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);   // lives for the whole run
}

QString WriteScratchFile(const QByteArray &bytes, const QString &suffix)
{
    static std::unique_ptr<QTemporaryDir> dir;
    if (!dir)
        dir = std::make_unique<QTemporaryDir>();
    const QString path = dir->filePath(QStringLiteral("input.") + suffix);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "fuzz: cannot write the scratch file %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

void Fail(const char *rule, const char *file, int line)
{
    std::fprintf(stderr, "fuzz: rule broken at %s:%d: %s\n", file, line, rule);
    std::fflush(stderr);
    std::abort();
}

} // namespace mosvel::fuzz

// Every target starts with the application object made (libFuzzer calls this
// once before the first input; the replay test calls it too).
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    mosvel::fuzz::EnsureApplication();
    return 0;
}
