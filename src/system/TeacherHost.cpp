// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/TeacherHost.h"
#include "system/Settings.h"

namespace bravikon {

// The lab's administrator sets these in the read-only settings files. Read afresh each time: it
// costs a file read per stage, and a changed file takes effect without a restart.

QString TeacherHost() {
    const QString host = Setting(QStringLiteral("TeacherHost")).toString().trimmed();
    return host.isEmpty() ? QStringLiteral(BRAVIKON_TEACHER_HOST) : host;
}

quint16 TeacherPort() {
    bool ok = false;
    const int port = Setting(QStringLiteral("TeacherPort")).toInt(&ok);
    return ok && port > 0 && port <= 65535 ? quint16(port) : 0;
}

} // namespace bravikon
