// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace bravikon {

// The network name of the teacher's computer (build default, overridable by a settings file).
QString TeacherHost();
// Whether a settings file names the teacher's computer: the machine belongs to a lab, whose games
// go to the teacher whatever the variant.
bool TeacherHostIsSet();
// The TCP port of the teacher's file server, from the setting TeacherPort; 0 (the standard
// ports) when it is not set or not a port number. Not used on Windows, where a UNC path names
// no port.
quint16 TeacherPort();
// Variant=network: the run starts in the network variant (the settings window still changes it
// for the run). Anything else but "local" costs one line on standard error, once.
bool NetworkVariantAtStart();

} // namespace bravikon
