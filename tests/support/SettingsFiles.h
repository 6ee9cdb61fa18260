// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The read-only settings files, system-wide and per user, made for one test in a folder of its own
// (a fresh one each time: Qt caches a settings file by its path).

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace bravikon::test {

class SettingsFiles {
public:
    // Each text is a whole file; an empty one makes no file.
    SettingsFiles(const QByteArray& system, const QByteArray& user) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, m_dir.filePath("system"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("user"));
        for (const auto& [scope, bytes] : {std::pair{"system", system}, std::pair{"user", user}}) {
            if (bytes.isEmpty())
                continue;
            QDir(m_dir.path()).mkpath(QString(scope) + "/Bravikon");
            QFile file(m_dir.filePath(QString(scope) + "/Bravikon/Bravikon.conf"));
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        }
    }
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

} // namespace bravikon::test
