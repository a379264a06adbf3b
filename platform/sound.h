#pragma once
// The hub's one sound device. Every sound of the hub (reminder alarm, hourly
// chime, preview in the settings window) goes through the same device, so the
// sound started last ends the one before.
#include <QString>
#include <QStringList>

#include <memory>

namespace platform {

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // Ends whatever plays and starts this file once. False (and silence) when
    // the file cannot be played; never shows anything.
    virtual bool play(const QString &file) = 0;
    // Ends the sound that plays, if any.
    virtual void stop() = 0;
    // True while a sound plays.
    virtual bool isPlaying() const = 0;
    // Why the device plays nothing at all, in Chinese and naming the file
    // that is missing or broken (its module, once a sound was asked for);
    // empty while it can play.
    virtual QString unavailable() const { return QString(); }
};

// The device of this process: the multimedia device unless a test installed
// another one.
SoundDevice &soundDevice();
// Installs a device (not owned); nullptr restores the multimedia device.
void setSoundDevice(SoundDevice *device);

// A device that plays nothing and records what it was asked to play. A sound
// "plays" until finish() or stop().
class FakeSoundDevice : public SoundDevice {
public:
    bool play(const QString &file) override;
    void stop() override;
    bool isPlaying() const override { return m_playing; }
    // The sound came to its end.
    void finish() { m_playing = false; }
    // Files that fail to play (e.g. unreadable ones) are refused like the real device.
    void setRefuseMissingFiles(bool refuse) { m_refuseMissing = refuse; }

    QStringList played;   // every file started, in order
    int stops = 0;        // how many times a playing sound was ended by stop() or by a new play()
    QString current;      // file of the sound that plays now (empty when silent)
private:
    bool m_playing = false;
    bool m_refuseMissing = true;
};

// Installs a device for the lifetime of the guard.
class ScopedSoundDevice {
public:
    explicit ScopedSoundDevice(SoundDevice *d) { setSoundDevice(d); }
    ~ScopedSoundDevice() { setSoundDevice(nullptr); }
};

} // namespace platform
