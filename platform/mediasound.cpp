// The multimedia sound device, built as a module of its own: Qt Multimedia
// and the sound libraries under it are loaded when the hub first plays a
// sound, not at every start of the hub (platform/sound.cpp loads it).
#include "platform/sound.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>

namespace platform {

namespace {

bool playableFile(const QString &file)
{
    const QFileInfo info(file);
    return !file.isEmpty() && info.isFile() && info.isReadable();
}

// Qt Multimedia on its default (gstreamer) backend. Without an audio device
// gstreamer still runs the file to its end, so the alarm's repeat logic works
// the same way with or without speakers.
class MediaSoundDevice : public SoundDevice {
public:
    bool play(const QString &file) override
    {
        if (!QCoreApplication::instance())
            return false;
        ensurePlayer();
        m_player->stop();
        if (!playableFile(file)) {
            m_player->setSource(QUrl());
            return false;
        }
        m_player->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
        m_player->play();
        return true;
    }

    void stop() override
    {
        if (m_player)
            m_player->stop();
    }

    bool isPlaying() const override
    {
        return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
    }

private:
    void ensurePlayer()
    {
        if (m_player)
            return;
        // Owned by the application object so they go before the multimedia backend does.
        m_output = new QAudioOutput(QCoreApplication::instance());
        m_player = new QMediaPlayer(QCoreApplication::instance());
        m_player->setAudioOutput(m_output);
        // A file the backend cannot decode ends as silence, never as a message.
        QObject::connect(m_player, &QMediaPlayer::errorOccurred, m_player, [this] { m_player->stop(); });
    }

    QPointer<QMediaPlayer> m_player;
    QPointer<QAudioOutput> m_output;
};

} // namespace

} // namespace platform

extern "C" Q_DECL_EXPORT platform::SoundDevice *mosvelMediaSoundDevice()
{
    static platform::MediaSoundDevice device;
    return &device;
}
