#include "platform/sound.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform;

// The multimedia device runs on the gstreamer backend; on machines without an
// audio device gstreamer still plays a file to its end, which is what the
// alarm's repeat relies on.
class TstSound : public QObject {
    Q_OBJECT
private:
    static QString wav(const QString &name) { return QStringLiteral(WAV_DIR "/") + name; }

private slots:
    void shippedSoundsPlayToTheirEnd_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("chime") << wav(QStringLiteral("Broad.wav"));
        QTest::newRow("alarm") << wav(QStringLiteral("闹铃1.wav"));
    }
    void shippedSoundsPlayToTheirEnd()
    {
        QFETCH(QString, file);
        SoundDevice &d = soundDevice();
        QVERIFY(d.play(file));
        // Playing at once: the alarm's next tick must not take a sound that is
        // still starting for one that has ended.
        QVERIFY(d.isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(!d.isPlaying(), 15000);
    }

    void unplayableFilesFailQuietly_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("empty path") << QString();
        QTest::newRow("missing") << QStringLiteral("/nonexistent/none.wav");
        QTest::newRow("folder") << QStringLiteral(WAV_DIR);
    }
    void unplayableFilesFailQuietly()
    {
        QFETCH(QString, file);
        SoundDevice &d = soundDevice();
        QVERIFY(!d.play(file));
        QVERIFY(!d.isPlaying());
    }

    void garbageFileEndsInSilence()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.wav"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        SoundDevice &d = soundDevice();
        d.play(path);
        QTRY_VERIFY_WITH_TIMEOUT(!d.isPlaying(), 10000);
    }

    void soundStartedLastEndsTheOneBefore()
    {
        SoundDevice &d = soundDevice();
        QVERIFY(d.play(wav(QStringLiteral("Broad.wav"))));
        QTRY_VERIFY_WITH_TIMEOUT(d.isPlaying(), 5000);
        QVERIFY(d.play(wav(QStringLiteral("闹铃1.wav"))));
        QTRY_VERIFY_WITH_TIMEOUT(d.isPlaying(), 5000);
        // One device: stopping it silences everything, no earlier sound runs on.
        d.stop();
        QVERIFY(!d.isPlaying());
        QTest::qWait(300);
        QVERIFY(!d.isPlaying());
    }

    void installedDeviceReplacesTheMultimediaOne()
    {
        FakeSoundDevice fake;
        {
            ScopedSoundDevice guard(&fake);
            QCOMPARE(&soundDevice(), static_cast<SoundDevice *>(&fake));
            QVERIFY(soundDevice().play(wav(QStringLiteral("Broad.wav"))));
            QVERIFY(soundDevice().play(wav(QStringLiteral("闹铃1.wav"))));
            QVERIFY(!soundDevice().play(QStringLiteral("/nonexistent.wav")));
        }
        QVERIFY(&soundDevice() != static_cast<SoundDevice *>(&fake));
        QCOMPARE(fake.played, QStringList({wav(QStringLiteral("Broad.wav")), wav(QStringLiteral("闹铃1.wav"))}));
        QCOMPARE(fake.stops, 2);
        QVERIFY(!fake.isPlaying());
    }
};

QTEST_GUILESS_MAIN(TstSound)
#include "tst_sound.moc"
