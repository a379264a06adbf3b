// The window's controls as settings: the pipeline's settings for the
// preview and the batch, and the values of the settings file Para.txt.
#include "imaging/mainwindow.h"

#include "imaging/parafile.h"

#include "common/csv.h"
#include "common/helpers.h"
#include "common/messages.h"
#include "platform/folders.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>

namespace imaging {

namespace {

// Written for a checked button. On reading, any non-empty value counts as checked, so only empty
// means unchecked.
const QString kMark = QStringLiteral("√");

QString checkText(bool on) { return on ? kMark : QString(); }

// Ten significant digits keep a fractional size without trailing zeros: 10.5 becomes "10.5" and 12
// becomes "12".
QString fontSizeText(double points)
{
    return QString::number(points, 'g', 10);
}

} // namespace

// Each chained choice takes the first checked button in the order tested. When none of the tested
// ones is checked, it falls to the last case, so index 24 or no button at all gives Turn::None.
PipelineSettings MainWindow::currentSettings() const
{
    using mosvel::LeadingNumber;
    PipelineSettings s;
    s.scaleStep = m_op[5]->isChecked();
    s.cropStep = m_op[6]->isChecked();
    s.rotateStep = m_op[7]->isChecked();
    auto on = [this](int i) { return m_op1[i]->isChecked(); };
    s.turn = on(0) ? Turn::Clockwise90 : on(1) ? Turn::Anticlockwise90 : on(2) ? Turn::Turn180
           : on(22) ? Turn::FlipHorizontal : on(23) ? Turn::FlipVertical : Turn::None;
    s.scaleMode = on(14) ? ScaleMode::Ratio : on(12) ? ScaleMode::ToWidth : on(13) ? ScaleMode::ToHeight
                                                                                   : ScaleMode::ToSize;
    s.scaleRatio = m_txt[7]->text();
    s.scaleToWidth = LeadingNumber(m_txt[5]->text());
    s.scaleToHeight = LeadingNumber(m_txt[6]->text());
    s.sizeWidth = LeadingNumber(m_txt[12]->text());
    s.sizeHeight = LeadingNumber(m_txt[13]->text());
    // Button 10 (height) is the fallback, so Txt3 counts only when 9 and 11 are both unchecked.
    s.cropTarget = on(9) ? CropTarget::Ratio : on(11) ? CropTarget::Width : CropTarget::Height;
    s.cropRatio = m_txt[2]->text();
    s.cropHeight = LeadingNumber(m_txt[3]->text());
    s.cropWidth = LeadingNumber(m_txt[4]->text());
    s.cropHorizontal = on(3) ? CropSide::End : on(4) ? CropSide::Start : CropSide::Both;
    s.cropVertical = on(6) ? CropSide::End : on(7) ? CropSide::Start : CropSide::Both;

    s.pictureMark = m_pictureMark;
    // The size sent to the pipeline is capped at kMaxPictureMarkSide while the field keeps what
    // was typed. For example, 99999 is passed as that maximum.
    s.pictureMarkWidth = std::min(LeadingNumber(m_txt[18]->text()), double(kMaxPictureMarkSide));
    s.pictureMarkHeight = std::min(LeadingNumber(m_txt[19]->text()), double(kMaxPictureMarkSide));
    s.pictureMarkKey = m_keyColor;
    s.pictureMarkPlace.horizontal = on(25) ? Align::End : on(27) ? Align::Centre : Align::Start;
    s.pictureMarkPlace.vertical = on(28) ? Align::End : on(30) ? Align::Centre : Align::Start;
    s.pictureMarkPlace.horizontalMargin = LeadingNumber(m_txt[14]->text());
    s.pictureMarkPlace.verticalMargin = LeadingNumber(m_txt[15]->text());
    s.pictureMarkPlace.transparency = m_hs[5]->value();
    s.pictureMarkPlace.shadowDepth = m_hs[6]->value();

    s.textMark = m_textMark;
    // The text mark's fallback is Align::End, while the picture mark's above is Align::Start.
    s.textMarkPlace.horizontal = on(32) ? Align::Start : on(33) ? Align::Centre : Align::End;
    s.textMarkPlace.vertical = on(35) ? Align::Start : on(36) ? Align::Centre : Align::End;
    s.textMarkPlace.horizontalMargin = LeadingNumber(m_txt[22]->text());
    s.textMarkPlace.verticalMargin = LeadingNumber(m_txt[23]->text());
    s.textMarkPlace.transparency = m_hs[8]->value();
    s.textMarkPlace.shadowDepth = m_hs[7]->value();
    return s;
}

// Fixed positions: 0 to 30 texts, 31 to 51 bars, 52 to 72 m_op, 73 to 123 m_op1, 124 to 144 check
// boxes, 145 key colour, 146 to 151 font, 152 mark colour; 153 values in all. An index with no
// control gives an empty value, so every position keeps its place.
QStringList MainWindow::settingsValues() const
{
    QStringList v;
    for (int i = 0; i <= 30; ++i)
        v << (i == 17 ? m_txt17->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"))
                      : m_txt.contains(i) ? m_txt[i]->text() : QString());
    for (int i = 0; i <= 20; ++i)
        v << (m_hs.contains(i) ? QString::number(m_hs[i]->value()) : QString());
    for (int i = 0; i <= 20; ++i)
        v << (m_op.contains(i) ? checkText(m_op[i]->isChecked()) : QString());
    for (int i = 0; i <= 50; ++i)
        v << (m_op1.contains(i) ? checkText(m_op1[i]->isChecked()) : QString());
    for (int i = 0; i <= 20; ++i)
        v << (m_chk.contains(i) ? QString::number(m_chk[i]->isChecked() ? 1 : 0) : QString());
    v << QString::number(mosvel::BgrFromColor(m_keyColor));
    v << checkText(m_markFont.bold()) << checkText(m_markFont.italic()) << m_markFont.family()
      << fontSizeText(m_markFont.pointSizeF()) << checkText(m_markFont.strikeOut())
      << checkText(m_markFont.underline());
    v << QString::number(mosvel::BgrFromColor(m_markColor));
    return v;
}

// m_loading stays set until the end, so Txt_Change, newOp1's handler and HS_Change refresh nothing
// partway through. A position beyond the list reads as an empty string, so a text control in that
// range is cleared.
void MainWindow::applySettingsValues(const QStringList &values)
{
    using mosvel::LeadingNumber;
    m_loading = true;
    int at = 0;
    for (int i = 0; i <= 30; ++i, ++at) {
        if (i == 17)
            m_txt17->setPlainText(QString(values.value(at)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        else if (m_txt.contains(i))
            m_txt[i]->setText(values.value(at));
    }
    // A mark size beyond what can be made is brought down to the largest,
    // and said once; the settings saved at the end keep that.
    const qint64 markWidth = mosvel::roundHalfEvenToInt(LeadingNumber(m_txt[18]->text()));
    const qint64 markHeight = mosvel::roundHalfEvenToInt(LeadingNumber(m_txt[19]->text()));
    if (markWidth > kMaxPictureMarkSide || markHeight > kMaxPictureMarkSide) {
        // The message is built before the fields are lowered, so it reports the sizes that were
        // loaded.
        const QString message = PictureMarkSizeMessage(markWidth, markHeight);
        if (markWidth > kMaxPictureMarkSide)
            m_txt[18]->setText(QString::number(kMaxPictureMarkSide));
        if (markHeight > kMaxPictureMarkSide)
            m_txt[19]->setText(QString::number(kMaxPictureMarkSide));
        mosvel::MsgBox(message, mosvel::MsgButtons::Ok, mosvel::MsgIcon::Warning, kTitle);
    }
    for (int i = 0; i <= 20; ++i, ++at) {
        QScrollBar *b = m_hs.value(i);
        // Bar 2 is skipped, because its HS_Change would reload the thumbnails.
        if (!b || i == 2)
            continue;
        const qint64 v = mosvel::roundHalfEvenToInt(LeadingNumber(values.value(at)));
        if (v >= b->minimum() && v <= b->maximum()) {
            b->setValue(int(v));
            HS_Change(i); // labels follow even when the value was already there
        }
    }
    // Exclusivity is switched off while states are set, because an exclusive group would uncheck
    // the others on each check and refuse to uncheck its checked button. Each button instead takes
    // exactly its saved state at base + index.
    auto applyGroup = [&](const QMap<int, QRadioButton *> &buttons, int base) {
        QSet<QButtonGroup *> groups;
        for (auto it = buttons.begin(); it != buttons.end(); ++it)
            if (it.value()->group())
                groups.insert(it.value()->group());
        for (QButtonGroup *g : groups)
            g->setExclusive(false);
        for (auto it = buttons.begin(); it != buttons.end(); ++it)
            it.value()->setChecked(!values.value(base + it.key()).isEmpty());
        for (QButtonGroup *g : groups)
            g->setExclusive(true);
    };
    applyGroup(m_op, 52);
    applyGroup(m_op1, 73);
    // The radio sections use fixed bases rather than `at`, so the position is set again here
    // (after the bars, `at` is 52).
    at = 124;
    for (int i = 0; i <= 20; ++i, ++at)
        if (m_chk.contains(i))
            m_chk[i]->setChecked(mosvel::roundHalfEvenToInt(LeadingNumber(values.value(at))) != 0);
    setKeyColor(mosvel::ColorFromBgr(mosvel::roundHalfEvenToInt(LeadingNumber(values.value(145)))));
    QFont f = m_markFont;
    f.setBold(!values.value(146).isEmpty());
    f.setItalic(!values.value(147).isEmpty());
    if (!values.value(148).isEmpty())
        f.setFamily(values.value(148));
    // A size of zero or below keeps the current point size. A larger one is capped at
    // kMaxMarkFontPoints.
    const double size = LeadingNumber(values.value(149));
    if (size > 0)
        f.setPointSizeF(std::min(size, kMaxMarkFontPoints));
    f.setStrikeOut(!values.value(150).isEmpty());
    f.setUnderline(!values.value(151).isEmpty());
    setMarkFont(f);
    setMarkColor(mosvel::ColorFromBgr(mosvel::roundHalfEvenToInt(LeadingNumber(values.value(152)))));
    // Panels and the quality bar follow the options that were loaded.
    for (int i : {5, 6, 7})
        if (m_op[i]->isChecked())
            emit m_op[i]->toggled(true);
    // The toggled signals from applyGroup fired while the button groups were not exclusive, so the
    // quality row is set from the final state here.
    m_lbl[3]->setVisible(!m_op[0]->isChecked());
    m_hs[1]->setVisible(!m_op[0]->isChecked());
    m_loading = false;
}

// The values are applied only when Para.txt both reads and decodes; otherwise the controls keep
// their built defaults.
void MainWindow::LoadSettingsFile()
{
    QString text;
    QStringList values;
    if (ReadParaFile(platform::dataFile(QStringLiteral("Para.txt")), &text) && DecodeParaValues(text, &values))
        applySettingsValues(values);
    m_toleranceText = mosvel::GetRegString(QStringLiteral("MosvelPicBatch"), QStringLiteral("Transparent"),
                                           QStringLiteral("PicDColor"), QString());
    // An empty stored value gives a tolerance of 60; otherwise the value's leading number is
    // rounded half to even.
    m_tolerance = m_toleranceText.isEmpty() ? 60
                                            : int(mosvel::roundHalfEvenToInt(mosvel::LeadingNumber(m_toleranceText)));
}

// Writes the same 153-value layout that applySettingsValues reads.
void MainWindow::SaveSettingsFile()
{
    WriteParaFile(platform::dataFile(QStringLiteral("Para.txt")), EncodeParaValues(settingsValues()));
}

} // namespace imaging
