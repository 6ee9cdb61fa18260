// bravikon-editor [FOLDER]: the teachers' question editor.

#include "editor/EditorWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Bravikon"));
    QApplication::setApplicationName(QStringLiteral("bravikon-editor"));
    QApplication::setApplicationVersion(QStringLiteral(BRAVIKON_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("bravikon-editor"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/editor/assets/bravikon-editor-256.png")));

    // Qt's own dialogs and buttons in Russian too, where the translations are installed.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Редактор файлов вопросов игры «Бравикон»."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("ПАПКА"),
                                 QStringLiteral("папка с файлами «Вопросы1.txt».."
                                                "«Вопросы3.txt» (или «вопросы1.txt».. в папке класса), или один "
                                                "из этих файлов: папка откроется на его этапе"));
    parser.process(app);

    bravikon::editor::EditorWindow window;
    window.show();
    const QStringList folders = parser.positionalArguments();
    if (!folders.isEmpty())
        window.OpenPath(folders.front());
    else
        window.OpenAtStart(QStringLiteral(BRAVIKON_DATA_DIR));
    return QApplication::exec();
}
