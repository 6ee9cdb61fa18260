// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures an import brings along, written beside the question file.

#include "interchange/Import.h"
#include "questions/FileText.h"
#include "questions/Location.h"

#include <QRegularExpression>

namespace bravikon {

QString SafePictureName(const QString& name) {
    const qsizetype separator =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const QString base = name.mid(separator + 1);
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString safe;
    for (const char32_t c : base.toUcs4()) {
        // Controls and invisible format marks (a right-to-left override shows "exe.png" as
        // "gnp.exe") have no place in a file name.
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            continue;
        if (forbidden.contains(QChar(c))) {
            safe += QLatin1Char('_');
            continue;
        }
        const FileText fitted = ToFileText(QString::fromUcs4(&c, 1));
        safe += fitted.Fits() && !fitted.Text.isEmpty() ? fitted.Text : QStringLiteral("_");
    }
    while (!safe.isEmpty() && (safe.endsWith(QLatin1Char('.')) || safe.endsWith(QLatin1Char(' '))))
        safe.chop(1);
    while (safe.startsWith(QLatin1Char(' ')))
        safe.remove(0, 1);
    // No hidden files, no bare extension.
    if (safe.isEmpty() || safe.startsWith(QLatin1Char('.')))
        safe.prepend(QStringLiteral("картинка"));
    if (safe.size() > 100)
        safe = safe.left(60) + safe.right(40);
    // Windows keeps these names for devices, whatever the extension: "CON.png" is the console.
    static const QRegularExpression device(
        QStringLiteral("^(con|prn|aux|nul|com[0-9¹²³]|lpt[0-9¹²³])(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    if (device.match(safe).hasMatch())
        safe.prepend(QLatin1Char('_'));
    return safe;
}

QString StorePicture(const QByteArray& data, const QString& name, const QString& folder, FileSystem& files,
                     bool* created) {
    if (created)
        *created = false;
    const QString prefix = FolderPrefix(folder);
    const QString safe = SafePictureName(name);
    const qsizetype dot = safe.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? safe.left(dot) : safe;
    const QString suffix = dot > 0 ? safe.mid(dot) : QString();
    for (int n = 1; n <= 1000; ++n) {
        const QString candidate = n == 1 ? safe : QStringLiteral("%1-%2%3").arg(stem).arg(n).arg(suffix);
        const QString path = prefix + candidate;
        if (files.FileExists(path)) {
            try {
                if (files.ReadAll(path) == data)
                    return candidate;
            } catch (const EInOutError&) {
                // Unreadable: certainly not ours to overwrite.
            }
            continue;
        }
        std::unique_ptr<FileWriter> writer = files.CreateNew(path);
        if (!writer)
            continue; // something of that name after all (a folder, another letter case)
        try {
            writer->Write(data);
            writer->Sync();
            writer->Close();
        } catch (const EInOutError&) {
            writer.reset();
            try {
                files.Remove(path);
            } catch (const EInOutError&) {
            }
            throw;
        }
        if (created)
            *created = true;
        return candidate;
    }
    throw InOutError(FileOperation::Create, prefix + safe,
                     QStringLiteral("слишком много файлов с похожими именами"));
}

} // namespace bravikon
