#pragma once
// The hourly chime: while switched on, a 5 s timer plays the chime sound in
// the first seconds of every full hour.
#include <QObject>
#include <QString>
#include <QTimer>

namespace mosvel {

// The chime file: the setting "整点铃声", or wav/Broad.wav in the program folder.
QString ChimeSoundFile();

class HourlyChime : public QObject {
    Q_OBJECT
public:
    explicit HourlyChime(QObject *parent = nullptr);
    // On exactly while the tray item "整点报时" is checked.
    void setEnabled(bool on);
    bool isEnabled() const { return m_timeBroad.isActive(); }
    QTimer &timer() { return m_timeBroad; }

public slots:
    // The tick: plays the chime when the minute is 0 and the second 5 or less.
    // Returns whether it started the chime.
    bool TimeBroad_Timer();

private:
    QTimer m_timeBroad;
};

} // namespace mosvel
