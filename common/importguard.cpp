#include "common/importguard.h"

#include "common/importmap.h"
#include "common/transfer.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace mosvel {

namespace {

// Enables the list window again when the mapping window hides or closes
// (its close box included); it is owned by the mapping window.
class ListReleaser : public QObject {
public:
    ListReleaser(QWidget *list, QObject *map) : QObject(map), m_list(list) {}
    void release()
    {
        if (m_list)
            m_list->setEnabled(true);
    }
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close)
            release();
        return QObject::eventFilter(watched, event);
    }
private:
    QPointer<QWidget> m_list;
};

} // namespace

InputMap *ImportIntoTable(QWidget *listWindow, const QString &table)
{
    listWindow->setEnabled(false);
    ChooseImportSource(1);
    InputMap *map = ShowImportMapping(table, listWindow);
    if (!map) {
        listWindow->setEnabled(true);
        return nullptr;
    }
    auto *releaser = new ListReleaser(listWindow, map);
    map->installEventFilter(releaser);
    QObject::connect(map, &QObject::destroyed, listWindow, [listWindow] { listWindow->setEnabled(true); });
    return map;
}

} // namespace mosvel
