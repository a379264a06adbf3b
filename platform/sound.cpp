#include "platform/sound.h"

#include "platform/lazylibrary.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace platform {

namespace {

bool playableFile(const QString &file)
{
    const QFileInfo info(file);
    return !file.isEmpty() && info.isFile() && info.isReadable();
}

// The multimedia device lives in a module of its own, loaded at the first
// sound: linking Qt Multimedia brought some twenty sound libraries into
// every start of the hub. Without the module the device stays silent and
// says why (unavailable()), for the hub to tell the user.
class ModuleSoundDevice : public SoundDevice {
public:
    bool play(const QString &file) override
    {
        if (!QCoreApplication::instance())
            return false;
        SoundDevice *d = device();
        return d && d->play(file);
    }

    void stop() override
    {
        if (m_device)
            m_device->stop();
    }

    bool isPlaying() const override { return m_device && m_device->isPlaying(); }

    QString unavailable() const override { return m_failure; }

private:
    SoundDevice *device()
    {
        if (m_device || m_tried)
            return m_device;
        m_tried = true;
        using Create = SoundDevice *(*)();
        if (auto create = reinterpret_cast<Create>(
                ProgramModuleFunction(QStringLiteral(MOSVEL_SOUND_MODULE), "mosvelMediaSoundDevice", &m_failure)))
            m_device = create();
        if (!m_device)
            qWarning("platform: no sound: %s", qPrintable(m_failure));
        return m_device;
    }

    SoundDevice *m_device = nullptr;
    bool m_tried = false;
    QString m_failure;
};

SoundDevice *g_installed = nullptr;

} // namespace

SoundDevice &soundDevice()
{
    if (g_installed)
        return *g_installed;
    static ModuleSoundDevice media;
    return media;
}

void setSoundDevice(SoundDevice *device)
{
    g_installed = device;
}

bool FakeSoundDevice::play(const QString &file)
{
    if (m_playing)
        ++stops;
    m_playing = false;
    current.clear();
    if (m_refuseMissing && !playableFile(file))
        return false;
    played << file;
    current = file;
    m_playing = true;
    return true;
}

void FakeSoundDevice::stop()
{
    if (m_playing)
        ++stops;
    m_playing = false;
    current.clear();
}

} // namespace platform
