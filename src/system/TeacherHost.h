// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace bravikon {

// The network name of the teacher's computer (build default, overridable by a settings file).
QString TeacherHost();
// The TCP port of the teacher's file server, from the setting TeacherPort; 0 (the standard
// ports) when it is not set or not a port number. Not used on Windows, where a UNC path names
// no port.
quint16 TeacherPort();

} // namespace bravikon
