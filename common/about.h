#pragma once
// The about window Rightform ("版权说明"): picture, notice, version and
// contact lines. The hub's has "退  出" and "使 用 手 册"; the tools that
// link it use the single-button form "确  定", kept above other windows.
#include <QString>
#include <QTimer>
#include <QWidget>

class ZButton;

namespace mosvel::hub {

class Rightform : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Hub, Tool };
    explicit Rightform(Kind kind = Kind::Hub, const QString &programName = QStringLiteral("MosvelAssistant"),
                       const QString &version = QStringLiteral("1.13"), QWidget *parent = nullptr);

    // Shows the one about window (created on first use), modeless and centred.
    static Rightform *showAbout(Kind kind = Kind::Hub, const QString &programName = QStringLiteral("MosvelAssistant"),
                                const QString &version = QStringLiteral("1.13"));

    QTimer TCom;
    // The pressed button's index waiting for TCom.
    QString tcomTag;
    ZButton *ZB(int index) const { return index == 0 ? m_quit : (index == 4 ? m_manual : nullptr); }
    void TCom_Timer();
    // The manual's path: the program folder's Help.html.
    static QString manualPath();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void press(int index);
    Kind m_kind;
    ZButton *m_quit = nullptr;
    ZButton *m_manual = nullptr;
    bool m_shownOnce = false;
};

} // namespace mosvel::hub
