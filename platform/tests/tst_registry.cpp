// The settings files through the suite's door against QSettings in its INI
// format on the same texts: what the door reads is what QSettings reads,
// and what it writes is, byte for byte, what QSettings writes; hand-written
// files and characters outside the Basic Multilingual Plane included.
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "testing/testsupport.h"

#include <QDebug>
#include <QSettings>
#include <QtTest>

namespace {

// Given as the default to both readers, so a missing key compares equal only when both report it
// missing.
const QVariant kAbsent = QStringLiteral("<absent>");

// Renders a QVariant through QDebug, type included, so failure messages show type differences that
// toString would hide.
QString shown(const QVariant &v)
{
    QString text;
    QDebug(&text) << v;
    return text;
}

// Raw bytes of a file, read up to 1 << 20 = 1048576 bytes, for byte-for-byte comparisons.
QByteArray bytesOf(const QString &path)
{
    return platform::readOwnFile(path, 1 << 20).data;
}

// The registry door's path and name for a key ("a/b/c": path "a\b", name "c").
QString registryPath(const QString &key)
{
    // Example: "a/b/c" gives "a\b". "k" has no slash, so it gives an empty path.
    const qsizetype slash = key.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : key.left(slash).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString registryName(const QString &key)
{
    // lastIndexOf returns -1 when there is no slash, so "k" gives "k" and "a/b/c" gives "c".
    return key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
}

const char kRoot[] = "DovettaDesktop";

} // namespace

// Each row runs against the same text in three files: the suite settings file, the registry
// store's file for kRoot, and a reference file that only QSettings opens.
class TstRegistry : public QObject {
    Q_OBJECT
private slots:
    void readsAsQSettings_data();
    void readsAsQSettings();
    void writesAsQSettings_data();
    void writesAsQSettings();
};

void TstRegistry::readsAsQSettings_data()
{
    QTest::addColumn<QByteArray>("text");
    // Looked up besides every key QSettings finds in the text.
    QTest::addColumn<QStringList>("alsoAsked");
    // The extra keys cover lookups QSettings does not list, so the two readers must also agree on
    // what is absent.
    QTest::newRow("outside the BMP") << QByteArray("[Para]\niDir\\Default=/home/u/𠮷野家/a😀.csv\n")
                                     << QStringList{"Para/iDir/Default"};
    QTest::newRow("plain UTF-8 section and key") << QByteArray("[手写]\n城市=北京\n") << QStringList{"手写/城市"};
    QTest::newRow("escaped section and key") << QByteArray("[%U624B%U5199]\n%U57CE%U5E02=%U5317\n")
                                             << QStringList{"手写/城市"};
    QTest::newRow("unquoted ; ends a value") << QByteArray("[Database]\nPassword=abc;def\n")
                                             << QStringList{"Database/Password"};
    QTest::newRow("quoted ; stays") << QByteArray("[Database]\nPassword=\"abc;def\"\n")
                                    << QStringList{"Database/Password"};
    QTest::newRow("; and # lines") << QByteArray("; note\n[Hub]\n;LookupHost=https://a\n#City=x\nCity=y\n# tail\n")
                                   << QStringList{"Hub/LookupHost", "Hub/#City", "Hub/City", "#City"};
    // The three spellings of a General section must map to the same groups as in QSettings. That
    // is why top-level "x" and "y" are asked alongside General/y.
    QTest::newRow("[General] and [general]")
        << QByteArray("[General]\nx=1\n[general]\ny=2\n[%General]\nz=3\n") << QStringList{"General/y", "general/y", "x", "y"};
    QTest::newRow("continued lines") << QByteArray("[a]\nk=one \\\n  two\\\nthree\nm=4\n") << QStringList{"a/k", "a/m"};
    QTest::newRow("quoted list items") << QByteArray("[a]\nk=\"x, y\", z , \"\"\n") << QStringList{"a/k"};
    QTest::newRow("one-item list as Qt writes it") << QByteArray("[a]\nk=x,\n") << QStringList{"a/k"};
    QTest::newRow("escapes") << QByteArray("[a]\nk=tab\\there\\x4e2d\\101\\\"q\\\" \\\\ \\n\\0end\n")
                             << QStringList{"a/k"};
    QTest::newRow("quotes and spaces") << QByteArray("[a]\nk =  \" padded \"  \nm=  bare  \n") << QStringList{"a/k", "a/m"};
    QTest::newRow("@ forms") << QByteArray("[a]\nb=@ByteArray(abc)\nn=@Invalid()\nt=@@at\ns=@String(x)\n")
                             << QStringList{"a/b", "a/n", "a/t", "a/s"};
    // The backslash in the key splits it into groups, so the row also asks the middle level
    // "Para/iDir".
    QTest::newRow("key with a backslash") << QByteArray("[Para]\niDir\\Default=/x\n")
                                          << QStringList{"Para/iDir/Default", "Para/iDir"};
    QTest::newRow("section met twice, key twice")
        << QByteArray("[a]\nk=1\n[b]\nx=1\n[a]\nm=2\nk=3\n") << QStringList{"a/k", "a/m", "b/x"};
    // A byte-order mark and CRLF line ends must not become part of the section name, the key or
    // the value.
    QTest::newRow("CRLF and a byte-order mark") << QByteArray("\xEF\xBB\xBF[a]\r\nk=1\r\n") << QStringList{"a/k"};
    QTest::newRow("GBK bytes") << QByteArray("[a]\nk=\xB1\xB1\xBE\xA9\n") << QStringList{"a/k"};
    QTest::newRow("unclosed section") << QByteArray("[abc\nk=1\n") << QStringList{"abc/k", "k"};
    QTest::newRow("no = on a line") << QByteArray("[a]\nlonely\nk=1\n") << QStringList{"a/lonely", "a/k"};
    QTest::newRow("empty value") << QByteArray("[a]\nk=\n") << QStringList{"a/k"};
}

void TstRegistry::readsAsQSettings()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, alsoAsked);
    testing::TempHome home;
    QVERIFY(platform::makePrivateFolder(platform::settingsFolder()));
    QVERIFY(testing::writeFile(platform::suiteSettingsFile(), text));
    QVERIFY(testing::writeFile(platform::RegistryStore::fileOf(kRoot), text));
    const QString reference = home.path() + QStringLiteral("/reference.ini");
    QVERIFY(testing::writeFile(reference, text));
    // Const, so QSettings only reads the reference and never writes it back.
    const QSettings qt(reference, QSettings::IniFormat);

    for (const QString &key : qt.allKeys() + alsoAsked) {
        const QVariant expected = qt.value(key, kAbsent);
        // Compared as QVariants, so the type must match as well as the text, for example a list or
        // a byte array from the @ forms.
        const QVariant suite = platform::suiteSetting(key, kAbsent);
        QVERIFY2(suite == expected, qPrintable(QStringLiteral("%1: %2, QSettings %3").arg(key, shown(suite), shown(expected))));
        QString registry;
        // The registry door returns text only. It must report a key exactly when QSettings
        // contains it, with the same text as expected.toString().
        const bool found = platform::RegistryStore::queryValue(kRoot, registryPath(key), registryName(key), &registry);
        QVERIFY2(found == qt.contains(key), qPrintable(key));
        if (found)
            QVERIFY2(registry == expected.toString(), qPrintable(QStringLiteral("%1: %2").arg(key, registry)));
    }
    // Reading writes nothing: the files are as they were.
    QCOMPARE(bytesOf(platform::suiteSettingsFile()), text);
}

void TstRegistry::writesAsQSettings_data()
{
    // With fileThere false, no file exists before the write, so each writer must create its file
    // from nothing.
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    const QString beyondBmp = QStringLiteral("/home/u/𠮷野家/a😀.csv");
    QTest::newRow("outside the BMP, new file") << false << QByteArray() << "Para/iDir/Default" << QVariant(beyondBmp);
    QTest::newRow("outside the BMP, key") << true << QByteArray("[Lookup]\nx=1\n") << "Lookup/𠮷😀" << QVariant("v");
    QTest::newRow("beside a plain UTF-8 section")
        << true << QByteArray("[手写]\n城市=北京\n") << "Hub/City" << QVariant(QStringLiteral("上海"));
    QTest::newRow("into a plain UTF-8 section") << true << QByteArray("[手写]\n城市=北京\n; 注\n") << "手写/城市"
                                                << QVariant(QStringLiteral("广州"));
    QTest::newRow("hand-written comments and ;")
        << true << QByteArray("; mine\n[Database]\nPassword=abc;def\n# old\n[Hub]\nCity=x\n") << "Hub/City"
        << QVariant("y");
    QTest::newRow("[general] by hand") << true << QByteArray("[general]\nx=1\n") << "y" << QVariant("2");
    QTest::newRow("continued line by hand") << true << QByteArray("[a]\nk=one\\\ntwo\n") << "a/m" << QVariant("3");
    QTest::newRow("one-item list") << true << QByteArray("[a]\nk=1\n") << "a/list" << QVariant(QStringList{"x"});
    QTest::newRow("list with quotes and commas")
        << false << QByteArray() << "a/list" << QVariant(QStringList{"a,b", " c ", "\"q\"", "", "@at"});
    QTest::newRow("empty list") << false << QByteArray() << "a/list" << QVariant(QStringList{});
    QTest::newRow("escapes") << false << QByteArray() << "Lookup/x"
                             << QVariant(QStringLiteral("t\tn\nnul") + QChar(0) + QStringLiteral("1 \x01" "f\\ \"q\""));
    QTest::newRow("; , = and spaces") << false << QByteArray() << "Lookup/中文键"
                                      << QVariant(QStringLiteral(" 值 = ;,\"x\" "));
    QTest::newRow("@ at the start") << false << QByteArray() << "a/k" << QVariant("@String(x)");
    QTest::newRow("key with symbols") << false << QByteArray() << "Lookup/a b=c;d%e" << QVariant("1");
    QTest::newRow("General group") << false << QByteArray() << "General/k" << QVariant("1");
    QTest::newRow("top-level key") << true << QByteArray("[Hub]\nx=1\n") << "k" << QVariant("1");
    // The read-back check compares with what a fresh QSettings returns for the stored digits, not
    // with the int that was written.
    QTest::newRow("number") << true << QByteArray("[Hub]\nToolCloseWaitMs=1\n") << "Hub/ToolCloseWaitMs"
                            << QVariant(5000);
    QTest::newRow("empty text") << true << QByteArray("[Hub]\nx=1\n") << "Hub/x" << QVariant(QString(""));
    QTest::newRow("sections keep their order") << true << QByteArray("[b]\nx=1\n\n[a]\ny=2\n") << "a/z" << QVariant("3");
}

void TstRegistry::writesAsQSettings()
{
    QFETCH(bool, fileThere);
    QFETCH(QByteArray, text);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    testing::TempHome home;
    QVERIFY(platform::makePrivateFolder(platform::settingsFolder()));
    const QString suiteFile = platform::suiteSettingsFile();
    const QString registryFile = platform::RegistryStore::fileOf(kRoot);
    const QString reference = home.path() + QStringLiteral("/reference.ini");
    // All three files start from the same text, so equal bytes after the write show that the door
    // changed the file just as QSettings did.
    if (fileThere) {
        for (const QString &file : {suiteFile, registryFile, reference})
            QVERIFY(testing::writeFile(file, text));
    }

    platform::setSuiteSetting(key, value);
    {
        QSettings qt(reference, QSettings::IniFormat);
        qt.setValue(key, value);
        qt.sync();
        // An access error would leave the reference unwritten, and the byte comparison below would
        // test nothing.
        QVERIFY(qt.status() != QSettings::AccessError);
    }
    const QByteArray expected = bytesOf(reference);
    // Guards against both sides producing an empty file and passing the comparison trivially.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(bytesOf(suiteFile), expected);
    // Read back as QSettings reads what it wrote, in a process that did not
    // write it (this one keeps what it wrote in memory under the name).
    const QString readBack = home.path() + QStringLiteral("/read-back.ini");
    // The expected bytes go to a new file name, so the QSettings below must parse them rather than
    // reuse what this process cached.
    QVERIFY(testing::writeFile(readBack, expected));
    const QVariant back = QSettings(readBack, QSettings::IniFormat).value(key, kAbsent);
    QCOMPARE(platform::suiteSetting(key, kAbsent), back);

    // Only string values go through RegistryStore, whose calls take QString. The same key and
    // value written over the same starting text must also give the reference bytes exactly.
    if (value.typeId() == QMetaType::QString) {
        QVERIFY(platform::RegistryStore::setValue(kRoot, registryPath(key), registryName(key), value.toString()));
        QCOMPARE(bytesOf(registryFile), expected);
        QString registry;
        QVERIFY(platform::RegistryStore::queryValue(kRoot, registryPath(key), registryName(key), &registry));
        // Compared with what QSettings read back rather than with value, so the escapes resolve
        // the way QSettings resolves them.
        QCOMPARE(registry, back.toString());
    }
}

QTEST_GUILESS_MAIN(TstRegistry)
#include "tst_registry.moc"
