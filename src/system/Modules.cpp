// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/Modules.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

#include <map>
#include <memory>
#include <mutex>

namespace bravikon {

namespace {

QString ProgramFolder() {
#ifdef Q_OS_LINUX
    // Readable before (and without) an application object, and from any thread.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!program.isEmpty())
        return QFileInfo(program).path();
#endif
    return QCoreApplication::applicationDirPath();
}

} // namespace

QString ModuleFolder() {
    // The same relative path leads from bin/ to lib/.../bravikon when installed, and from any
    // program of the build tree (src/, tests/, bench/) to the modules built beside them.
    return QFileInfo(ProgramFolder() + QStringLiteral("/" BRAVIKON_MODULES_FROM_PROGRAM)).absoluteFilePath();
}

QFunctionPointer ModuleFunction(const QString& name, const char* symbol, QString* error) {
    struct Module {
        std::unique_ptr<QLibrary> library;
        QString failure; // why it did not load; it is not tried again
    };
    static std::mutex mutex;
    static auto* const modules = new std::map<QString, Module>; // never unloaded
    const std::lock_guard lock(mutex);
    Module& module = (*modules)[name];
    if (!module.library) {
        module.library = std::make_unique<QLibrary>(ModuleFolder() + QLatin1Char('/') + name);
        // Calls that were given up on may still run inside a module when the program ends.
        module.library->setLoadHints(QLibrary::PreventUnloadHint);
        if (!module.library->load())
            module.failure = module.library->errorString();
    }
    if (!module.failure.isEmpty()) {
        if (error)
            *error = module.failure;
        return nullptr;
    }
    const QFunctionPointer function = module.library->resolve(symbol);
    if (!function && error)
        *error = module.library->errorString();
    return function;
}

} // namespace bravikon
