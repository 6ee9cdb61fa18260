// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/Settings.h"

#include <QSettings>

namespace bravikon {

namespace {

const QString kOrganisation = QStringLiteral("Bravikon");
const QString kApplication = QStringLiteral("Bravikon");

} // namespace

QVariant Setting(const QString& key) {
    // Fallbacks are left on here, so a key missing from the per-user file is looked up in the
    // system-wide one.
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
    return settings.value(key);
}

QList<SettingSource> SettingSources(const QString& key) {
    QList<SettingSource> found;
    // The per-user scope comes first, so front() of the result is the value that wins.
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
        QSettings settings(QSettings::NativeFormat, scope, kOrganisation, kApplication);
        // With fallbacks on, the user-scope lookup would also return the system-wide value. That
        // value would then show up twice, once under the user file's name.
        settings.setFallbacksEnabled(false);
        const QVariant value = settings.value(key);
        if (!value.isValid())
            continue;
        // An unquoted comma makes a list of an INI value: "1,5" arrives as {"1", "5"}.
        const QString text = value.typeId() == QMetaType::QStringList
                                 ? value.toStringList().join(QLatin1Char(','))
                                 : value.toString();
        // fileName() is where this scope's value comes from: a path, or a registry key on Windows.
        found.append({text, settings.fileName()});
    }
    return found;
}

} // namespace bravikon
