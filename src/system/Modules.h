// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFunctionPointer>
#include <QString>

namespace bravikon {

// Optional parts of the program that are loaded when first needed, so that their libraries cost
// nothing at start-up: the client for the teacher's share and the metafile decoders. They live in
// a folder of their own, found relative to the running program both in the build tree and when
// installed (lib/.../bravikon beside bin/).

// The folder the modules are looked for in.
QString ModuleFolder();

// The function `symbol` of module `name` ("bravikon-share"), loading the module at the first call;
// the module stays loaded to the end of the process. nullptr when the module, one of the libraries
// it needs, or the function is missing, with `error` saying which. Safe to call from any thread.
QFunctionPointer ModuleFunction(const QString& name, const char* symbol, QString* error = nullptr);

} // namespace bravikon
