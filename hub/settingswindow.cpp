/*
 * Provides the settings window for the alarm and hourly-chime sound files and the weather province
 * and city, plus the two database lookups that fill the combo lists. The constructor shows the
 * stored values, or the default sound files, and takes a snapshot of them. hasUnsavedChanges
 * compares the screen with that snapshot. store writes all four values in one call, refreshes the
 * snapshot and may ask for a weather restart. Confirm, cancel and the close box all end in
 * closeEvent, which asks about unconfirmed edits unless cancel has set m_dropChanges.
 */
#include "hub/settingswindow.h"
#include "hub/backup.h"
#include "hub/chime.h"
#include "hub/reminderwindow.h"

#include "common/database.h"
#include "common/editorclose.h"
#include "common/settings.h"
#include "platform/folders.h"
#include "platform/sound.h"

#include "button/zbutton.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace mosvel {

namespace {

const QString kSoundFilter = QStringLiteral("所有文件(*.*)|*.*|音波文件(*.wav)|*.wav|MP3文件(*.mp3)|*.mp3");

// The window's skinned buttons act on the press of any mouse button.
ZButton *pressButton(const QString &caption, const QString &name, QWidget *parent)
{
    auto *b = new ZButton(parent);
    b->setObjectName(name);
    b->setCaption(caption);
    b->setBackColor(parent->palette().color(QPalette::Window));
    // Captions longer than two characters get the larger size: "确    定" (6 characters) becomes
    // 96x30, while "浏览" (2 characters) becomes 64x26.
    b->setFixedSize(caption.size() > 2 ? QSize(96, 30) : QSize(64, 26));
    return b;
}

// Sets a combo's list and keeps the text it showed.
void refill(QComboBox *combo, const QStringList &items)
{
    // The text is read before clear() drops it. Index -1 then leaves no list item selected, so the
    // earlier text stays even when the new list does not contain it.
    const QString text = combo->currentText();
    // Signals are blocked so that clearing and refilling report no changes to anything connected
    // to the combo.
    combo->blockSignals(true);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
    combo->blockSignals(false);
}

} // namespace

QStringList ProvinceNames()
{
    QStringList out;
    // GROUP BY yields each province once, and the list is sorted by name.
    Recordset rs = OpenRecordset(QStringLiteral("SELECT 省份 FROM 城市 GROUP BY 省份 ORDER BY 省份"));
    for (; !rs.EOF_(); rs.MoveNext())
        out << rs.Field(QStringLiteral("省份")).toString();
    CloseRecordset(rs);
    return out;
}

QStringList CityNames(const QString &province)
{
    QStringList out;
    // The first row of the province counts.
    Recordset rs = OpenRecordset(QStringLiteral("SELECT 城市 FROM 城市 WHERE 省份=? ORDER BY ID LIMIT 1"), {province});
    // The row's 城市 field holds the province's cities joined by "、", so "A、B、C" becomes three
    // entries. An unknown province or an empty field gives an empty list.
    if (rs.RecordCount() > 0) {
        const QString cities = rs.Field(QStringLiteral("城市")).toString();
        if (!cities.isEmpty())
            out = cities.split(QStringLiteral("、"));
    }
    CloseRecordset(rs);
    return out;
}

SettingsWindow::SettingsWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    // The window deletes itself on close, so no plain pointer to it may be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("系统设置"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *root = new QVBoxLayout(this);
    // Builds one sound row, hands its line edit back through the reference and returns its browse
    // and listen buttons.
    auto soundFrame = [&](const QString &title, QLineEdit *&box, const QString &browseName, const QString &listenName) {
        auto *frame = new QGroupBox(title, this);
        auto *row = new QHBoxLayout(frame);
        box = new QLineEdit(frame);
        box->setMinimumWidth(300);
        row->addWidget(box, 1);
        ZButton *browse = pressButton(QStringLiteral("浏览"), browseName, frame);
        ZButton *listen = pressButton(QStringLiteral("试听"), listenName, frame);
        row->addWidget(browse);
        row->addWidget(listen);
        root->addWidget(frame);
        return std::make_pair(browse, listen);
    };
    // Index 1 is the alarm box and index 0 the chime box, even though the alarm row comes first.
    // Every later use keeps this mapping.
    auto [browseAlarmButton, listenAlarmButton] =
        soundFrame(QStringLiteral("闹铃音乐选择"), m_txt[1], QStringLiteral("ZB0"), QStringLiteral("ZB2"));
    auto [browseChimeButton, listenChimeButton] =
        soundFrame(QStringLiteral("整点报时音乐选择"), m_txt[0], QStringLiteral("ZB1"), QStringLiteral("ZB5"));
    m_txt[1]->setObjectName(QStringLiteral("Txt1"));
    m_txt[0]->setObjectName(QStringLiteral("Txt0"));

    auto *weather = new QGroupBox(QStringLiteral("天气预报城市选择"), this);
    auto *grid = new QGridLayout(weather);
    for (int i = 0; i < 2; ++i) {
        m_fcity[i] = new QComboBox(weather);
        m_fcity[i]->setEditable(true);
        // Typed text is never added to the list; it is kept only as the edit text.
        m_fcity[i]->setInsertPolicy(QComboBox::NoInsert);
        m_fcity[i]->setObjectName(QStringLiteral("FCity%1").arg(i));
        m_fcity[i]->setMinimumWidth(150);
    }
    grid->addWidget(new QLabel(QStringLiteral("所在省份："), weather), 0, 0);
    grid->addWidget(m_fcity[0], 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("所在城市："), weather), 0, 2);
    grid->addWidget(m_fcity[1], 0, 3);
    root->addWidget(weather);

    auto *buttons = new QHBoxLayout;
    ZButton *ok = pressButton(QStringLiteral("确    定"), QStringLiteral("ZB3"), this);
    ZButton *no = pressButton(QStringLiteral("取    消"), QStringLiteral("ZB4"), this);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addSpacing(30);
    buttons->addWidget(no);
    buttons->addStretch();
    root->addLayout(buttons);

    connect(browseAlarmButton, &ZButton::MouseDown, this, [this](int, int, int, int) { browseAlarm(); });
    connect(browseChimeButton, &ZButton::MouseDown, this, [this](int, int, int, int) { browseChime(); });
    connect(listenAlarmButton, &ZButton::MouseDown, this, [this](int, int, int, int) { listenAlarm(); });
    connect(listenChimeButton, &ZButton::MouseDown, this, [this](int, int, int, int) { listenChime(); });
    connect(ok, &ZButton::MouseDown, this, [this](int, int, int, int) { confirm(); });
    connect(no, &ZButton::MouseDown, this, [this](int, int, int, int) { cancel(); });
    // Choosing from the province list; typing alone does not refill.
    connect(m_fcity[0], &QComboBox::activated, this, &SettingsWindow::provinceChosen);

    // Loading: the defaults are shown, and only written on "确    定".
    m_txt[1]->setText(AlarmSoundFile());
    m_txt[0]->setText(ChimeSoundFile());
    FillProvince(m_fcity[0]);
    // The province text is set before the city list is filled, because FillCity reads the combo's
    // current text.
    m_fcity[0]->setEditText(SettingValue(QStringLiteral("省份")));
    FillCity(m_fcity[0]->currentText(), m_fcity[1]);
    m_fcity[1]->setEditText(SettingValue(QStringLiteral("城市")));
    // Kept so store can tell whether the city really changed.
    m_loadedCity = m_fcity[1]->currentText();
    // The snapshot is taken after all loading, so the window opens with no unsaved changes even
    // when defaults fill empty settings.
    m_storedValues = shownValues();
    adjustSize();
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::FillProvince(QComboBox *combo)
{
    refill(combo, ProvinceNames());
}

void SettingsWindow::FillCity(const QString &province, QComboBox *combo)
{
    refill(combo, CityNames(province));
}

void SettingsWindow::provinceChosen()
{
    // Refills the city list for the chosen province. The city text shown before stays until the
    // user picks another.
    FillCity(m_fcity[0]->currentText(), m_fcity[1]);
}

void SettingsWindow::browseInto(QLineEdit *box)
{
    // The chooser opens in the program folder's wav subfolder. An empty result leaves the box
    // unchanged.
    const QString chosen =
        ChooseHubFile(kSoundFilter, true, QDir(platform::programFolder()).filePath(QStringLiteral("wav")));
    if (!chosen.isEmpty())
        box->setText(chosen.trimmed());
}

void SettingsWindow::browseAlarm() { browseInto(m_txt[1]); }
void SettingsWindow::browseChime() { browseInto(m_txt[0]); }

void SettingsWindow::listen(const QString &path)
{
    // The hub's one device: whatever plays (alarm, chime, an earlier preview) ends.
    platform::soundDevice().stop();
    // The box text is trimmed before playing, and the result of PlayHubSound is not checked.
    PlayHubSound(path.trimmed());
}

void SettingsWindow::listenAlarm() { listen(m_txt[1]->text()); }
void SettingsWindow::listenChime() { listen(m_txt[0]->text()); }

QStringList SettingsWindow::shownValues() const
{
    // The order is alarm, chime, province, city. Whole lists are compared, so any single
    // difference counts as a change.
    return {m_txt[1]->text(), m_txt[0]->text(), m_fcity[0]->currentText(), m_fcity[1]->currentText()};
}

bool SettingsWindow::hasUnsavedChanges() const
{
    return shownValues() != m_storedValues;
}

bool SettingsWindow::store()
{
    // One transaction: a new alarm never goes without its chime, nor a
    // province without its city (the weather would ask for a city of
    // another province).
    if (!SaveSettingValues({{QStringLiteral("闹铃铃声"), m_txt[1]->text()},
                            {QStringLiteral("整点铃声"), m_txt[0]->text()},
                            {QStringLiteral("省份"), m_fcity[0]->currentText()},
                            {QStringLiteral("城市"), m_fcity[1]->currentText()}}))
        return false;
    // The weather restart runs only when the city differs from the one shown at load and a restart
    // function is set. A province change that keeps the same city text does not trigger it.
    if (m_fcity[1]->currentText() != m_loadedCity && m_weatherRestart)
        m_weatherRestart();
    // The snapshot moves to what was just stored, so a later close asks nothing.
    m_storedValues = shownValues();
    return true;
}

void SettingsWindow::confirm()
{
    // What could not be stored stays on screen, to try again or cancel.
    if (store())
        leave();
}

void SettingsWindow::cancel()
{
    // Makes closeEvent skip the save question; nothing is stored.
    m_dropChanges = true;
    leave();
}

void SettingsWindow::leave()
{
    // Every exit goes through close(), so closeEvent's checks apply to the buttons as well as to
    // the close box.
    close();
}

void SettingsWindow::closeEvent(QCloseEvent *event)
{
    // Its close box, the hub's exit or a logout: what was typed or chosen
    // and not confirmed is asked about ("取    消" is the user's own word).
    if (!m_dropChanges
        && !MayCloseEditor(hasUnsavedChanges(), QStringLiteral("系统设置已经被修改，是否需要保存？"),
                           [this] { return store(); }, windowTitle())) {
        // Ignoring the event keeps the window open whenever MayCloseEditor returns false.
        event->ignore();
        return;
    }
    // A preview that still plays stops with the window.
    platform::SoundDevice &device = platform::soundDevice();
    // The device is stopped only when it reports that something is playing.
    if (device.isPlaying())
        device.stop();
    QWidget::closeEvent(event);
}

} // namespace mosvel
