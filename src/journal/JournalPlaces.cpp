// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/JournalPlaces.h"

#include "questions/Location.h"
#include "system/Settings.h"
#include "system/TeacherHost.h"

#include <QDir>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>

#include <cstdio>

namespace bravikon::journal {

namespace {

// Every caller compares the result with a fixed word such as "off" or "true", so the trimming lets
// a value written with spaces around it, like " off ", still count.
QString SettingText(const QString& key) {
    const QVariant value = Setting(key);
    // An unquoted comma makes a list of an INI value.
    return (value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                     : value.toString())
        .trimmed();
}

// One line on standard error for each bad value, not one per game.
void WarnOnce(const QString& value) {
    // Both are function statics, so the once-per-value rule holds for the whole process, and the
    // mutex keeps it when several threads ask for the destination at once.
    static QMutex mutex;
    static QSet<QString> warned;
    const QMutexLocker lock(&mutex);
    if (warned.contains(value))
        return;
    warned.insert(value);
    std::fprintf(stderr,
                 "bravikon: настройка Journal=%s не называет папку (пишите //компьютер/папка или полный "
                 "путь); журнал ведётся так, как без неё.\n",
                 qUtf8Printable(value));
    std::fflush(stderr);
}

// The folder a Journal value names in the game's form, or empty when it names none.
QString FolderOf(QString value) {
    // Both slash forms end up with backslashes and no trailing separator: "//lab/drop/8a/" becomes
    // "\\lab\drop\8a", whose parts "lab", "drop" and "8a" pass. "//lab" alone has one part and
    // names no folder. So does any blank, "." or ".." part, as in "\\lab\drop\..\x", or a third
    // leading slash, which makes the first part empty.
    if (value.startsWith(QLatin1String("//")) || value.startsWith(QLatin1String("\\\\"))) {
        value.replace(QLatin1Char('/'), QLatin1Char('\\'));
        while (value.endsWith(QLatin1Char('\\')))
            value.chop(1);
        const QStringList parts = value.mid(2).split(QLatin1Char('\\'));
        if (parts.size() < 2)
            return {};
        for (const QString& part : parts) {
            if (part.trimmed().isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
                return {};
        }
        return value;
    }
    // A local value must be absolute. cleanPath collapses doubled separators, "." and "..", and
    // drops a trailing separator, as Destination::folder requires.
    if (!QDir::isAbsolutePath(value))
        return {};
    const QString clean = QDir::cleanPath(value);
    return clean;
}

// Only the part before the first dot is compared, trimmed and upper-cased, so "con.txt" and
// "Com1.json" both count as reserved. "sent" is compared as the whole name, so a class called
// "Sent" cannot land in the folder of delivered records.
bool Reserved(const QString& name) {
    const QString base = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QSet<QString> reserved = [] {
        QSet<QString> names{"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
        for (int i = 0; i <= 9; ++i)
            names << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
        return names;
    }();
    return reserved.contains(base) || name.compare(QLatin1String(SentFolderName), Qt::CaseInsensitive) == 0;
}

// Spaces and dots go from the end (Windows drops them), spaces from the start.
QString TrimEnds(QString name) {
    name = name.trimmed();
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return name;
}

} // namespace

QString LocalJournalFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Bravikon/journal");
}

Destination JournalDestination(bool networkVariant) {
    const QString value = SettingText(QStringLiteral("Journal"));
    if (value.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
        return {Destination::Off, {}};
    if (!value.isEmpty()) {
        const QString folder = FolderOf(value);
        if (!folder.isEmpty())
            return {Destination::Folder, folder};
        WarnOnce(value);
    }
    // A lab machine sends every game to the teacher: the variant says where the questions come
    // from, not where results go.
    if (networkVariant || TeacherHostIsSet())
        return {Destination::Folder, QStringLiteral("\\\\%1\\журнал").arg(TeacherHost())};
    return {Destination::LocalOnly, {}};
}

bool AskPupilName() {
    // A name would go nowhere.
    if (SettingText(QStringLiteral("Journal")).compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
        return false;
    const QString value = SettingText(QStringLiteral("JournalAskName")).toLower();
    return value == QLatin1String("true") || value == QLatin1String("1") || value == QLatin1String("yes");
}

// Control characters, DEL and the nine characters Windows refuses each become "_", so "8/А"
// becomes "8_А".
QString ClassFolderName(const QString& classText) {
    QString name;
    for (const QChar c : classText)
        name += c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("<>:\"/\\|?*").contains(c)
                    ? QChar(u'_')
                    : c;
    name = TrimEnds(name);
    // The cut to 64 UTF-16 units can split a surrogate pair, so a lone high surrogate at the end
    // is dropped. Trimming runs again because the cut may leave a space or dot at the end.
    if (name.size() > 64) {
        name.truncate(64);
        if (name.back().isHighSurrogate())
            name.chop(1);
        name = TrimEnds(name);
    }
    // A leading dot is replaced, not removed, so the name keeps its length. Then "" becomes "_"
    // and "CON" becomes "_CON"; ".." was already trimmed to "" above.
    if (name.startsWith(QLatin1Char('.')))
        name[0] = u'_';
    if (name.isEmpty() || Reserved(name))
        name.prepend(u'_');
    return name;
}

// A record with no valid start time is named by the current time. The computer is its first
// dot-separated label, cut to 40 characters, with everything but letters, digits, '-' and '_'
// replaced: "PC 7.school.local" gives "PC_7". The random 32-bit value keeps two games started in
// one second on one computer apart.
QString RecordFileName(const GameRecord& record) {
    const QDateTime started = record.Started.isValid() ? record.Started : QDateTime::currentDateTime();
    QString computer;
    for (const QChar c : record.Computer.section(QLatin1Char('.'), 0, 0).left(40))
        computer += c.isLetterOrNumber() || c == u'-' || c == u'_' ? c : QChar(u'_');
    if (computer.isEmpty())
        computer = QStringLiteral("computer");
    return QStringLiteral("%1-%2-%3.json")
        .arg(started.toString(QStringLiteral("yyyyMMdd-HHmmss")), computer)
        .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
}

} // namespace bravikon::journal
