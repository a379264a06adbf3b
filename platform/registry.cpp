#include "registry.h"
#include "folders.h"

#include <QDir>
#include <QSettings>

namespace platform {
namespace {

QString keyOf(const QString &path, const QString &name)
{
    QString p = path;
    p.replace('\\', '/');
    while (p.startsWith('/'))
        p.remove(0, 1);
    return p.isEmpty() ? name : p + '/' + name;
}

bool validRoot(const QString &root)
{
    return !root.isEmpty() && !root.contains('/') && !root.contains('\\') && root != "." && root != "..";
}

} // namespace

QString RegistryStore::fileOf(const QString &root)
{
    return settingsFolder() + "/" + root + ".ini";
}

bool RegistryStore::setValue(const QString &root, const QString &path, const QString &name, const QString &text)
{
    if (!validRoot(root))
        return false;
    makePrivateFolder(settingsFolder());
    QSettings s(fileOf(root), QSettings::IniFormat);
    s.setValue(keyOf(path, name), text);
    s.sync();
    makePrivateFile(fileOf(root));
    return s.status() == QSettings::NoError;
}

bool RegistryStore::queryValue(const QString &root, const QString &path, const QString &name, QString *text)
{
    if (!validRoot(root))
        return false;
    QSettings s(fileOf(root), QSettings::IniFormat);
    s.sync(); // another program may have written it
    const QString k = keyOf(path, name);
    if (!s.contains(k))
        return false;
    if (text)
        *text = s.value(k).toString();
    return true;
}

bool RegistryStore::setDefaultValue(const QString &root, const QString &path, const QString &text)
{
    return setValue(root, path, "Default", text);
}

bool RegistryStore::queryDefaultValue(const QString &root, const QString &path, QString *text)
{
    return queryValue(root, path, "Default", text);
}

QVariant suiteSetting(const QString &key, const QVariant &defaultValue)
{
    QSettings s(suiteSettingsFile(), QSettings::IniFormat);
    s.sync();
    return s.value(key, defaultValue);
}

void setSuiteSetting(const QString &key, const QVariant &value)
{
    makePrivateFolder(settingsFolder());
    QSettings s(suiteSettingsFile(), QSettings::IniFormat);
    s.setValue(key, value);
    s.sync();
    makePrivateFile(suiteSettingsFile());
}

} // namespace platform
