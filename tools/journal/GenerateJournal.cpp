// SPDX-License-Identifier: GPL-3.0-or-later
// bravikon_generate_journal: a made-up journal and the question folders it was played on.
//   bravikon_generate_journal --journal DIR [--questions DIR] [--games N] [--seed S]
//       [--classes 7кл,8кл] [--pupils N] [--unreadable N] [--duplicates N] [--edited N] [--days N]

#include "JournalGenerator.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

// Command-line front end that reads flag–value pairs into generator options and two target
// folders, hands them to Generate, and prints the four counts from the returned summary. Parsing
// is strictly pairwise, so every flag, including an unknown one, takes the next argument before it
// is checked. Any error exits with status 2 before anything is written.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bravikon::journalgen::Options options;
    QString journal, questions;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A flag in last position has no value to take, so the run stops here rather than reading
        // past the argument list.
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "%s needs a value\n", qPrintable(arg));
            return 2;
        }
        // Numbers go through QString::toInt or toUInt, which yield 0 for text that is not a
        // number, so a mistyped count becomes zero without a message.
        const QString value = args[++i];
        if (arg == QLatin1String("--journal"))
            journal = value;
        else if (arg == QLatin1String("--questions"))
            questions = value;
        else if (arg == QLatin1String("--games"))
            options.Games = value.toInt();
        else if (arg == QLatin1String("--seed"))
            options.Seed = value.toUInt();
        else if (arg == QLatin1String("--classes"))
            options.Classes = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (arg == QLatin1String("--pupils"))
            options.PupilsPerClass = value.toInt();
        else if (arg == QLatin1String("--unreadable"))
            options.Unreadable = value.toInt();
        else if (arg == QLatin1String("--duplicates"))
            options.Duplicates = value.toInt();
        else if (arg == QLatin1String("--edited"))
            options.Edited = value.toInt();
        else if (arg == QLatin1String("--days"))
            options.Days = value.toInt();
        else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(arg));
            return 2;
        }
    }
    // Either folder is enough: with only --questions the generator writes the question files and
    // returns an empty summary, since games need a journal folder.
    if (journal.isEmpty() && questions.isEmpty()) {
        std::fprintf(stderr,
                     "usage: %s --journal DIR [--questions DIR] [--games N] [--seed S] [--classes A,B] "
                     "[--pupils N] [--unreadable N] [--duplicates N] [--edited N] [--days N]\n",
                     argv[0]);
        return 2;
    }
    const auto summary = bravikon::journalgen::Generate(journal, questions, options);
    // When games are played, records and edited together equal the number of games; duplicates and
    // unreadable files come on top.
    std::printf("records %d, unreadable %d, duplicates %d, edited %d\n", summary.Records, summary.Unreadable,
                summary.Duplicates, summary.Edited);
    return 0;
}
