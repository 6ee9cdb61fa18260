// SPDX-License-Identifier: GPL-3.0-or-later
// Screenshots of every tab of the journal window, for looking at under a real window manager:
//   xvfb-run -a -s '-screen 0 1280x800x24' sh -c 'openbox & sleep 1;
//       build/tools/journal/bravikon_journal_screenshots --out DIR [--games N]'
// Makes a journal of N games (default 400) in a temporary folder, opens it maximised, selects a
// row in each tab and saves the whole screen as DIR/journal-TAB.png.

#include "JournalGenerator.h"
#include "journalview/app/JournalWindow.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

void Settle(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString out;
    int games = 400;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--out"))
            out = args[i + 1];
        else if (args[i] == QLatin1String("--games"))
            games = args[i + 1].toInt();
    }
    if (out.isEmpty()) {
        std::fprintf(stderr, "usage: %s --out DIR [--games N]\n", argv[0]);
        return 2;
    }
    QDir().mkpath(out);
    QTemporaryDir scratch;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    const QString journal = scratch.filePath(QStringLiteral("журнал"));
    const QString share = scratch.filePath(QStringLiteral("сеть"));
    bravikon::journalgen::Options options;
    options.Games = games;
    options.Unreadable = 2;
    options.Duplicates = 2;
    options.Edited = 2;
    options.Days = 21;
    bravikon::journalgen::Generate(journal, share + QStringLiteral("/Бравикон"), options);

    bravikon::journalview::JournalWindow window(scratch.filePath(QStringLiteral("index.sqlite")));
    window.SetQuestionsFolder(share);
    window.showMaximized();
    QEventLoop reading;
    QObject::connect(&window, &bravikon::journalview::JournalWindow::ReadingDone, &reading,
                     &QEventLoop::quit);
    window.OpenFolder(journal);
    reading.exec();
    Settle(500);
    const QStringList names{QStringLiteral("games"), QStringLiteral("pupils"), QStringLiteral("questions"),
                            QStringLiteral("classes"), QStringLiteral("problems")};
    QList<QTableView*> views{window.GamesView(), window.PupilsView(), window.QuestionsView(), nullptr,
                             window.ProblemsView()};
    for (int tab = 0; tab < window.Tabs()->count(); ++tab) {
        window.Tabs()->setCurrentIndex(tab);
        if (QTableView* view = views.value(tab); view && view->model()->rowCount() > 2)
            view->setCurrentIndex(view->model()->index(2, 0));
        Settle(400);
        const QPixmap shot = window.screen()->grabWindow(0);
        const QString path = out + QStringLiteral("/journal-%1.png").arg(names.value(tab));
        if (!shot.save(path))
            return 1;
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
