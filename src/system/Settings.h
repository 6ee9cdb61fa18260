// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace bravikon {

// The settings files the program only reads: a system-wide one, which the lab's administrator puts
// on every machine, and a per-user one, which wins (Linux: /etc/xdg/Bravikon/Bravikon.conf and
// ~/.config/Bravikon/Bravikon.conf; Windows: the registry). Read afresh at every call.

// The per-user value of key, else the system-wide one; invalid when neither file has it.
QVariant Setting(const QString& key);

struct SettingSource {
    QString text; // a list value (a=1,5) joined back with commas
    QString file; // where it was found, for messages
};
// Each file's own value of key, the per-user file first; a file without the key is left out.
QList<SettingSource> SettingSources(const QString& key);

} // namespace bravikon
