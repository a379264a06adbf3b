#pragma once
// The hub's settings window "系统设置": the alarm and chime sound files with
// a preview each, and the province and city of the weather display.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;

namespace mosvel {

// Province names of the reference table 城市, in the table's order by name.
QStringList ProvinceNames();
// The cities of a province: its first row of 城市 split at "、" (empty pieces
// kept); empty when the province has no row or an empty one.
QStringList CityNames(const QString &province);

class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWindow(QWidget *parent = nullptr);
    ~SettingsWindow() override;

    // Refills a combo box with the provinces; its text stays.
    void FillProvince(QComboBox *combo);
    // Refills a combo box with the cities of a province; its text stays.
    void FillCity(const QString &province, QComboBox *combo);

    // Switches the main window's weather timer on (the city changed).
    void setWeatherRestart(std::function<void()> restart) { m_weatherRestart = std::move(restart); }

    QLineEdit *alarmBox() const { return m_txt[1]; }
    QLineEdit *chimeBox() const { return m_txt[0]; }
    QComboBox *provinceBox() const { return m_fcity[0]; }
    QComboBox *cityBox() const { return m_fcity[1]; }
    QString loadedCity() const { return m_loadedCity; }
    // The boxes differ from what was loaded or last confirmed.
    bool hasUnsavedChanges() const;

public slots:
    void browseAlarm();   // ZB(0)
    void browseChime();   // ZB(1)
    void listenAlarm();   // ZB(2)
    void listenChime();   // ZB(5)
    void confirm();       // ZB(3) "确    定"
    void cancel();        // ZB(4) "取    消"
    void provinceChosen();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void browseInto(QLineEdit *box);
    static void listen(const QString &path);
    void leave();
    QStringList shownValues() const;
    bool store();

    QLineEdit *m_txt[2] = {nullptr, nullptr};
    QComboBox *m_fcity[2] = {nullptr, nullptr};
    QString m_loadedCity;
    std::function<void()> m_weatherRestart;
    bool m_stopped = false;
    QStringList m_storedValues;
    bool m_dropChanges = false;
};

} // namespace mosvel
