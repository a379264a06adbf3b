#pragma once
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QWidget;

namespace finance {

// The digits and points of a text read as a number ("V1.60" 1.6, "1.6.1" 1.6).
double VersionNumber(const QString &text);
// The version text between "软件版本：" and "软件售价：" of a page's text,
// "" when the markers are missing or the page is an error page.
QString PageVersionText(const QString &pageText);
// The product page: the setting Finance/VersionPage with the product number
// appended; empty (the check is off) while the setting is empty.
QUrl ProductPageUrl(int productNumber);

// Once per run: reads the product page and asks whether to open it when the
// version there differs from the window's. Nothing it reads is ever run.
class VersionCheck : public QObject {
    Q_OBJECT
public:
    explicit VersionCheck(QObject *parent = nullptr);
    void ResetVersionCheck() { m_state.clear(); }
    // Starts the check unless it has run in this run.
    void CheckNewVersion(QWidget *window, int productNumber);
    QString NewVersionText() const { return m_state; }
signals:
    void finished();
private:
    QString m_state;
    QNetworkAccessManager *m_net = nullptr;
};

} // namespace finance
