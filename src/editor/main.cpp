// SPDX-License-Identifier: GPL-3.0-or-later
// bravikon-editor [FOLDER [--at FILE:NUMBER]]: the teachers' question editor.

#include "editor/EditorWindow.h"
#include "editor/OpenAt.h"
#include "toolkit/DisplayCheck.h"
#include "toolkit/StartupProbe.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

namespace {

// For the benchmarks: BRAVIKON_STARTUP_PROBE set, the window's first frame, painted once the
// folder is open, is reported and the program ends.
class FirstFrameProbe : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Once the frame is flushed and the window takes input.
            QTimer::singleShot(0, [] {
                bravikon::PrintFirstFrame();
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv) {
    bravikon::MarkMainStarted();
    bravikon::DisplayCheck display(
        QStringLiteral("bravikon-editor"),
        QStringLiteral("нет экрана: редактору нужен графический сеанс (X11 или Wayland)"));
    QApplication app(argc, argv);
    display.End();
    QApplication::setOrganizationName(QStringLiteral("Bravikon"));
    QApplication::setApplicationName(QStringLiteral("bravikon-editor"));
    QApplication::setApplicationVersion(QStringLiteral(BRAVIKON_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("bravikon-editor"));
    // The title bar's and the task switcher's sizes; the menu's comes from the icon theme.
    QIcon icon;
    for (int size : {16, 48})
        icon.addFile(QStringLiteral(":/editor/assets/bravikon-editor-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    // Qt's own dialogs and buttons in Russian too, where the translations are installed.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Редактор файлов вопросов игры «Бравикон»."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("ПАПКА"),
        QStringLiteral("папка с файлами «Вопросы1.txt».."
                       "«Вопросы3.txt» (или «вопросы1.txt».. в папке класса), или один "
                       "из этих файлов: папка откроется на его этапе"));
    const QCommandLineOption at(
        QStringLiteral("at"),
        QStringLiteral("открыть на вопросе: файл этапа и номер вопроса в нём (вопросы2.txt:7)"),
        QStringLiteral("файл:номер"));
    parser.addOption(at);
    parser.process(app);

    bravikon::editor::EditorWindow window;
    FirstFrameProbe probe;
    if (!qEnvironmentVariableIsEmpty("BRAVIKON_STARTUP_PROBE"))
        window.installEventFilter(&probe);
    window.show();
    const QStringList folders = parser.positionalArguments();
    if (!folders.isEmpty()) {
        if (window.OpenPath(folders.front()) && parser.isSet(at))
            bravikon::editor::ShowRecordAt(window, parser.value(at));
    } else {
        window.OpenAtStart(QStringLiteral(BRAVIKON_DATA_DIR));
    }
    return QApplication::exec();
}
