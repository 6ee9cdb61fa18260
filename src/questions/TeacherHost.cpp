#include "questions/Location.h"

#include <QSettings>

namespace bravikon {

namespace {

// The lab's administrator puts the system-wide file on every pupil's machine; a user's own file
// overrides it. The program only reads them. Read afresh each time: it costs a file read per
// stage, and a changed file takes effect without a restart.
QVariant Setting(const QString& key)
{
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                             QStringLiteral("Bravikon"), QStringLiteral("Bravikon"));
    return settings.value(key);
}

} // namespace

QString TeacherHost()
{
    const QString host = Setting(QStringLiteral("TeacherHost")).toString().trimmed();
    return host.isEmpty() ? QStringLiteral(BRAVIKON_TEACHER_HOST) : host;
}

quint16 TeacherPort()
{
    bool ok = false;
    const int port = Setting(QStringLiteral("TeacherPort")).toInt(&ok);
    return ok && port > 0 && port <= 65535 ? quint16(port) : 0;
}

} // namespace bravikon
