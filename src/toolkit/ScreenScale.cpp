// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/ScreenScale.h"
#include "system/Settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextStream>
#include <cmath>
#include <optional>
#include <vector>

namespace bravikon {

namespace {

constexpr QSize kGameSize{800, 600};
constexpr double kLargest = 4;

const char kExpected[] = "нужно fit или число от 1 до 4";

// "fit", or a factor from 1 to 4; a decimal comma is taken as a point.
std::optional<ScaleRequest> ParseScale(QString text) {
    text = text.trimmed();
    if (text.compare(QLatin1String("fit"), Qt::CaseInsensitive) == 0)
        return ScaleRequest{true, 1};
    bool ok = false;
    const double factor = text.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !(factor >= 1 && factor <= kLargest))
        return std::nullopt;
    return ScaleRequest{false, factor};
}

} // namespace

ScaleRequest RequestedScale(const QStringList& arguments, QTextStream& err) {
    // The command line: the last valid --scale counts.
    std::optional<ScaleRequest> fromCommandLine;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString value;
        if (arguments[i] == QLatin1String("--scale")) {
            if (i + 1 == arguments.size()) {
                err << "bravikon: после --scale нет значения: " << kExpected << "\n";
                break;
            }
            value = arguments[++i];
        } else if (arguments[i].startsWith(QLatin1String("--scale="))) {
            value = arguments[i].mid(8);
        } else {
            continue;
        }
        if (const auto request = ParseScale(value))
            fromCommandLine = request;
        else
            err << "bravikon: --scale «" << value << "» пропущен: " << kExpected << "\n";
    }
    if (fromCommandLine)
        return *fromCommandLine;

    for (const SettingSource& setting : SettingSources(QStringLiteral("Scale"))) {
        if (const auto request = ParseScale(setting.text))
            return *request;
        err << "bravikon: Scale=" << setting.text << " в " << setting.file << " пропущено: " << kExpected
            << "\n";
    }
    return {};
}

double FitFactor(const QSize& screenPixels) {
    const double room = std::min(double(screenPixels.width()) / kGameSize.width(),
                                 double(screenPixels.height()) / kGameSize.height());
    return std::clamp(std::floor(room * 4) / 4, 1.0, kLargest);
}

namespace {

// The factor at which the game fits the screen the main window opens on, asked of a short-lived
// application object, since Qt reads its scale factor only when the real one is made.
double FitFactorOfScreen(int argc, char** argv, const QPoint& mainWindowAt) {
    // A copy: the application object takes the options it knows out of its list.
    std::vector<char*> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    int count = argc;
    const QGuiApplication probe(count, arguments.data());
    QScreen* screen = QGuiApplication::screenAt(mainWindowAt);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // No screen, or one the desktop already scales (its own setting, or QT_SCALE_FACTOR).
    if (!screen || screen->devicePixelRatio() != 1)
        return 1;
    return FitFactor(screen->geometry().size());
}

} // namespace

void ApplyRequestedScale(int argc, char** argv, const QPoint& mainWindowAt) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QTextStream err(stderr);
    const ScaleRequest request = RequestedScale(arguments, err);
    err.flush();
    const double factor = request.fit ? FitFactorOfScreen(argc, argv, mainWindowAt) : request.factor;
    if (factor == 1)
        return;
    bool ok = false;
    double own = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    if (!ok || own <= 0)
        own = 1;
    qputenv("QT_SCALE_FACTOR", QByteArray::number(own * factor));
}

} // namespace bravikon
