// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/TeacherHost.h"
#include "system/Settings.h"

#include <cstdio>
#include <utility>

namespace bravikon {

// The lab's administrator sets these in the read-only settings files. Read afresh each time: it
// costs a file read per stage, and a changed file takes effect without a restart.

QString TeacherHost() {
    const QString host = Setting(QStringLiteral("TeacherHost")).toString().trimmed();
    return host.isEmpty() ? QStringLiteral(BRAVIKON_TEACHER_HOST) : host;
}

bool TeacherHostIsSet() {
    return !Setting(QStringLiteral("TeacherHost")).toString().trimmed().isEmpty();
}

quint16 TeacherPort() {
    bool ok = false;
    const int port = Setting(QStringLiteral("TeacherPort")).toInt(&ok);
    return ok && port > 0 && port <= 65535 ? quint16(port) : 0;
}

bool NetworkVariantAtStart() {
    const QList<SettingSource> sources = SettingSources(QStringLiteral("Variant"));
    if (sources.isEmpty())
        return false;
    const QString value = sources.front().text.trimmed();
    if (value.compare(QLatin1String("network"), Qt::CaseInsensitive) == 0)
        return true;
    static bool warned = false;
    if (value.compare(QLatin1String("local"), Qt::CaseInsensitive) != 0 && !std::exchange(warned, true)) {
        std::fprintf(stderr, "bravikon: Variant=%s в %s пропущено: ожидается network или local.\n",
                     qUtf8Printable(value), qUtf8Printable(sources.front().file));
        std::fflush(stderr);
    }
    return false;
}

} // namespace bravikon
