// bravikon-editor [FOLDER [--at FILE:NUMBER]]: the teachers' question editor.

#include "editor/EditorWindow.h"
#include "editor/OpenAt.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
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
                                                "«Вопросы3.txt» (или «вопросы1.txt».. в папке класса)"));
    const QCommandLineOption at(QStringLiteral("at"),
                                QStringLiteral("открыть на вопросе: файл этапа и номер вопроса в нём (вопросы2.txt:7)"),
                                QStringLiteral("файл:номер"));
    parser.addOption(at);
    parser.process(app);

    bravikon::editor::EditorWindow window;
    window.show();
    const QStringList folders = parser.positionalArguments();
    if (!folders.isEmpty()) {
        // A question file stands for its folder.
        const QFileInfo given(folders.front());
        if (window.OpenFolder(given.isFile() ? given.absolutePath() : given.absoluteFilePath()) && parser.isSet(at))
            ShowRecordAt(window, parser.value(at));
    } else {
        window.OfferLeftRecovery();
    }
    return QApplication::exec();
}
