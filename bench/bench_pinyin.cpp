// Time of 100,000 GetInitials calls, the contacts' save and import path.
#include "bench/benchsupport.h"
#include "common/pinyin.h"

#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

int main()
{
    using namespace mosvel;
    constexpr int kCalls = 100000;
    const QStringList names = {
        QStringLiteral("王小明ABC12"), QStringLiteral("张三"), QStringLiteral("欧阳鬯"),
        QStringLiteral("李"), QStringLiteral("诸葛亮 Kongming"), QStringLiteral("齄黯鼯佟佝"),
    };

    QElapsedTimer timer;
    timer.start();
    // The table set-up is timed on its own and done before any call loop, so its cost stays out of
    // the per-call figures.
    InitInitialTables();
    const qint64 initNs = timer.nsecsElapsed();

    struct Case
    {
        const char *label;
        QStringList texts;
    };
    const Case cases[] = {
        {"first character of a name", {QStringLiteral("王"), QStringLiteral("张"), QStringLiteral("齄")}},
        {"\"王小明ABC12\"", {QStringLiteral("王小明ABC12")}},
        {"mixed names (avg 5 chars)", names},
    };

    std::printf("InitInitialTables: %.3f ms\n", initNs / 1e6);
    // The lengths of all results are summed and printed at the end, so every call's result is
    // used.
    qsizetype sink = 0;
    for (const Case &c : cases) {
        timer.restart();
        // The index cycles through the case's texts: with the six mixed names, i % 6 gives each
        // name about 16,667 of the 100,000 calls.
        for (int i = 0; i < kCalls; ++i)
            sink += GetInitials(c.texts.at(i % c.texts.size())).size();
        const qint64 ns = timer.nsecsElapsed();
        // Per call is ns / 1e3 / kCalls: a 50 ms total prints 0.50 us per call.
        std::printf("%d GetInitials calls, %s: %.1f ms (%.2f us per call)\n", kCalls, c.label, ns / 1e6,
                    ns / 1e3 / kCalls);
    }
    std::printf("(letters produced: %lld)   %s\n", static_cast<long long>(sink), qPrintable(bench::loadAverage()));
    return 0;
}
