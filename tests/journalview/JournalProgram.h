// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// bravikon-journal run as a teacher runs it, with a cache and settings of the test's own; and the
// exported workbook read back (unzip, then the sheets' XML).

#include <QDate>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace bravikon::test {

// Status keeps -1 both when the program did not finish within the wait and when it crashed, so a
// test cannot mistake either case for a real exit code; Out and Err hold the program's standard
// output and standard error.
struct Run {
    int Status = -1;
    QByteArray Out, Err;
};

// Starts the program named by BRAVIKON_JOURNAL_PROGRAM with XDG cache and config folders under
// home, so a run reads no settings but the test's own and leaves its cache there. If the program
// has not finished within 120 s, the default Run comes back with Status -1 and empty output.
inline Run RunJournal(const QStringList& arguments, const QString& home) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    // With DISPLAY removed, the run has no X display to reach.
    environment.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("BRAVIKON_JOURNAL_PROGRAM"), arguments);
    Run run;
    if (!process.waitForFinished(120000))
        return run;
    // A crash gives -1 rather than whatever exit code the crashed process happens to report.
    run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
}

// With -p, unzip writes only the member's bytes to standard output, so whatever it wrote within 60
// s is returned; a missing archive or member gives whatever unzip put on standard output.
inline QByteArray Unzip(const QString& archive, const QString& member) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, member});
    unzip.waitForFinished(60000);
    return unzip.readAllStandardOutput();
}

// A sheet's cells as text, by row and column (0-based), strings shared or inline alike.
using Sheet = QList<QStringList>;

// Collects the text of each si element by joining every t inside it, so a string split into
// formatted runs comes back whole. A cell of type "s" holds its position in this list.
inline QStringList SharedStrings(const QString& workbook) {
    QStringList strings;
    QXmlStreamReader xml(Unzip(workbook, QStringLiteral("xl/sharedStrings.xml")));
    QString current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            current.clear();
        else if (xml.isStartElement() && xml.name() == QLatin1String("t"))
            current += xml.readElementText();
        else if (xml.isEndElement() && xml.name() == QLatin1String("si"))
            strings << current;
    }
    return strings;
}

// Reads the leading letters as a base-26 number with A as 1 and stops at the first digit. For
// example, "AB12" gives 1*26+2 = 28, which becomes 27 as a 0-based column. Only upper-case Latin
// letters give these values.
inline int ColumnOf(const QString& reference) {
    int column = 0;
    for (QChar c : reference) {
        if (!c.isLetter())
            break;
        column = column * 26 + (c.unicode() - 'A' + 1);
    }
    return column - 1;
}

// Rows are padded so that row r lands at index r-1, and cells are padded with empty strings up to
// their column. Each cell is written into the last row in the list, which is the current row as
// long as rows come in ascending order.
inline Sheet ReadSheet(const QString& workbook, int number) {
    const QStringList shared = SharedStrings(workbook);
    Sheet sheet;
    QXmlStreamReader xml(Unzip(workbook, QStringLiteral("xl/worksheets/sheet%1.xml").arg(number)));
    int column = 0;
    QString type, value;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("row")) {
                // The r attribute is 1-based: r="3" gives index 2 and grows the sheet to 3 rows.
                const int row = xml.attributes().value(QLatin1String("r")).toInt() - 1;
                while (sheet.size() <= row)
                    sheet.append(QStringList());
            } else if (xml.name() == QLatin1String("c")) {
                column = ColumnOf(xml.attributes().value(QLatin1String("r")).toString());
                type = xml.attributes().value(QLatin1String("t")).toString();
                // Cleared here so that a cell with no v or t element stays empty instead of taking
                // the previous cell's text.
                value.clear();
            } else if (xml.name() == QLatin1String("v") || xml.name() == QLatin1String("t")) {
                // Numbers and shared-string indexes arrive in v, inline strings in is/t; both go
                // into value.
                value += xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
            if (type == QLatin1String("s"))
                value = shared.value(value.toInt());
            QStringList& cells = sheet.back();
            while (cells.size() <= column)
                cells.append(QString());
            cells[column] = value;
        }
    }
    return sheet;
}

// The names of the sheet elements, in the order they appear in workbook.xml.
inline QStringList SheetNames(const QString& workbook) {
    QStringList names;
    QXmlStreamReader xml(Unzip(workbook, QStringLiteral("xl/workbook.xml")));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("sheet"))
            names << xml.attributes().value(QLatin1String("name")).toString();
    }
    return names;
}

// Excel's number for a moment: days since 30.12.1899.
inline double ExcelTime(const QDateTime& local) {
    // Uses the local date and time as given, with no time-zone shift. For example, 31.12.1899
    // 12:00 is 1 day plus 43200000/86400000, so 1.5.
    return double(QDate(1899, 12, 30).daysTo(local.date())) +
           local.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace bravikon::test
