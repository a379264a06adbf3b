// Replays every input a fuzz target keeps (its seeds and the inputs of past
// findings) through the target's entry point, so a plain test run catches a
// fault that comes back. A crash or a broken rule fails the test.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));

class FuzzReplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (LLVMFuzzerInitialize) {
            int argc = 0;
            char **argv = nullptr;
            LLVMFuzzerInitialize(&argc, &argv);
        }
        // The seeds are what the fuzzer starts from; a target without any
        // is a mistake in the tree.
        QVERIFY2(!inputs(QStringLiteral(MOSVEL_FUZZ_SEEDS)).isEmpty(), MOSVEL_FUZZ_SEEDS);
    }

    void replay_data()
    {
        QTest::addColumn<QString>("file");
        const QList<QPair<QString, QString>> folders = {{QStringLiteral("seed"), QStringLiteral(MOSVEL_FUZZ_SEEDS)},
                                                        {QStringLiteral("regression"), QStringLiteral(MOSVEL_FUZZ_REGRESSIONS)}};
        for (const auto &[kind, folder] : folders) {
            const QDir base(folder);
            for (const QString &path : inputs(folder))
                QTest::newRow(qPrintable(kind + QLatin1Char('/') + base.relativeFilePath(path))) << path;
        }
    }

    void replay()
    {
        QFETCH(QString, file);
        QFile f(file);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(file));
        const QByteArray bytes = f.readAll();
        // A copy of exactly the file's size, so reading past its end shows
        // under a memory checker as it does under the fuzzer.
        std::vector<uint8_t> data(bytes.begin(), bytes.end());
        QCOMPARE(LLVMFuzzerTestOneInput(data.data(), data.size()), 0);
    }

private:
    static QStringList inputs(const QString &folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        return files;
    }
};

QTEST_GUILESS_MAIN(FuzzReplay)
#include "replay.moc"
