// SPDX-License-Identifier: GPL-3.0-or-later
// What bravikon's command line asks for before the game starts: help, the version, or a
// teachers' command.

#include "cli/Commands.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>

namespace bravikon {

namespace {

const char kUsage[] =
    "Использование: bravikon [--scale fit|ЧИСЛО]\n"
    "               bravikon --check [--json] ПУТЬ...\n"
    "               bravikon --import [--json] [--format gift|aiken|csv|moodle] ИСТОЧНИК... --to ФАЙЛ\n"
    "               bravikon --export ФАЙЛ --to ВЫХОД.gift|ВЫХОД.xml\n"
    "Викторина по школьной физике. Без ключей запускается игра: вопросы берутся из файлов\n"
    "«Вопросы1.txt»..«Вопросы3.txt» в текущей папке или, в сетевом варианте, с компьютера учителя.\n"
    "  --scale fit|ЧИСЛО  окна игры крупнее: по размеру экрана или в ЧИСЛО раз (от 1 до 4).\n"
    "  --check            проверить файлы вопросов: что прочтёт игра и что в них не так.\n"
    "  --import           добавить в файл вопросов вопросы из GIFT, Aiken, CSV или Moodle XML.\n"
    "  --export           выгрузить файл вопросов для Moodle (GIFT или Moodle XML).\n"
    "  Проверке, импорту и экспорту экран не нужен; их ключи: bravikon --check --help и т. д.\n"
    "  -h, --help         эта справка.\n"
    "  -v, --version      версия программы.\n";

bool Is(const char* argument, const char* name) {
    return std::strcmp(argument, name) == 0;
}

} // namespace

std::optional<int> AnswerHelpOrVersion(int argc, char** argv) {
    if (IsTeachersCommand(argc, argv))
        return std::nullopt; // each command answers its own --help
    for (int i = 1; i < argc; ++i) {
        if (Is(argv[i], "--help") || Is(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (Is(argv[i], "--version") || Is(argv[i], "-v")) {
            std::fputs("bravikon " BRAVIKON_VERSION "\n", stdout);
            return 0;
        }
    }
    return std::nullopt;
}

bool IsTeachersCommand(int argc, char** argv) {
    return argc > 1 && (Is(argv[1], "--check") || Is(argv[1], "--import") || Is(argv[1], "--export"));
}

std::unique_ptr<QCoreApplication> TeachersApplication(int& argc, char** argv) {
    // The checker's rules measure texts with the game's fonts on a copy of its screen that is
    // never shown: the offscreen platform, whatever display the session has or lacks.
    if (argc > 1 && (Is(argv[1], "--check") || Is(argv[1], "--import"))) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Run by root through sudo there is no session runtime folder, which a window system
        // would need and Qt warns about; a copy of the screen that is never shown needs none.
        static QtMessageHandler previous = nullptr;
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                if (previous && !text.startsWith(QLatin1String("QStandardPaths:")))
                    previous(type, context, text);
            });
        auto application = std::make_unique<QApplication>(argc, argv);
        qInstallMessageHandler(previous);
        return application;
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

int RunTeachersCommand(const QStringList& arguments) {
    const QString command = arguments.value(0);
    const QStringList rest = arguments.mid(1);
    if (command == QLatin1String("--check"))
        return RunChecker(rest);
    if (command == QLatin1String("--import"))
        return RunImport(rest);
    return RunExport(rest);
}

} // namespace bravikon
