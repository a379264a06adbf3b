#pragma once
#include <QString>
#include <QtGlobal>

#include <mutex>

namespace platform {

// A system library the programs reach only through some of their work (the
// database engine, the workbook writer, the hash functions): loaded by its
// SONAME when first asked for, not named by the executables, so the loader
// maps and binds none of it before main() runs. Loaded once per process from
// whichever thread asks first, symbols bound at once and kept to itself
// (RTLD_NOW | RTLD_LOCAL), never unloaded.
class LazyLibrary {
public:
    explicit LazyLibrary(const char *soname) : m_soname(soname) {}
    LazyLibrary(const LazyLibrary &) = delete;
    LazyLibrary &operator=(const LazyLibrary &) = delete;

    const char *soname() const { return m_soname; }

    // True when the library is loaded; otherwise *why (when given) says in
    // one line that it could not be, naming it.
    bool load(QString *why = nullptr);

    // The address of one of its functions, null when the library cannot be
    // loaded or has no such function; *why then names what is missing.
    void *address(const char *name, QString *why = nullptr);

    // Fills a function pointer from the library; false as address() is null.
    template <class Function>
    bool bind(Function &slot, const char *name, QString *why = nullptr)
    {
        slot = reinterpret_cast<Function>(address(name, why));
        return slot != nullptr;
    }

private:
    const char *m_soname;
    std::once_flag m_once;
    void *m_handle = nullptr;
    QString m_loadError;
};

// A function of one of the suite's own modules, built beside the programs (a
// part whose libraries only some of the work needs, so that a start never
// loads them): the module is looked for in the running program's folder,
// then in the suite's program folder, loaded once and never unloaded. Null
// when neither holds the module or it lacks the function; *why (when given)
// then says so in Chinese, naming the file, for the user's message (the
// loader's own detail goes to the log). Needs the application object.
QFunctionPointer ProgramModuleFunction(const QString &fileName, const char *symbol, QString *why = nullptr);

} // namespace platform
