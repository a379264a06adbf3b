#pragma once
#include <QString>
#include <QVariant>

namespace platform {

// Stand-in for the per-user registry: one INI file per root key
// (<config>/Mosvel/<root>.ini); a key's default value is the entry "Default"
// under the key path.
//
// The settings files are the suite's own files (files.h): a link, a pipe, a
// folder or a device standing at one's name is never opened, read or
// written through; reads give nothing (the caller's default) and writes
// fail, and a warning names it once per process. A write puts a whole new
// owner-only file in place of a regular one.
class RegistryStore {
public:
    // Writes the default value of root\path (the path separated by '\').
    static bool setDefaultValue(const QString &root, const QString &path, const QString &text);
    // Reads the default value; false when the key or its value is absent.
    static bool queryDefaultValue(const QString &root, const QString &path, QString *text);
    // Named values under a key (used by programs that keep one value per setting).
    static bool setValue(const QString &root, const QString &path, const QString &name, const QString &text);
    static bool queryValue(const QString &root, const QString &path, const QString &name, QString *text);
    static QString fileOf(const QString &root);
};

// The suite's own settings (database keys and the like), <config>/Mosvel/Mosvel.ini.
QVariant suiteSetting(const QString &key, const QVariant &defaultValue);
void setSuiteSetting(const QString &key, const QVariant &value);

} // namespace platform
