// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's share at its first use in a run: loading the share module and Samba's client
// library, connecting, and reading a stage file and one picture, as the first network lookup of a
// game does. Each run is a fresh process, so nothing is loaded before the clock starts; a second
// lookup in the same process shows what remains once everything is loaded.
//
// Needs root, smbd and smbclient (as the share tests do); it serves the sample files from a Samba
// server of its own on 127.0.0.1 and sends nothing elsewhere.

#include "BenchCommon.h"

#include "support/SambaServer.h"
#include "support/ShareFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <iostream>

using namespace bravikon;
using namespace bravikon::bench;
using namespace bravikon::test;

namespace {

const QString Stage = QStringLiteral("\\\\127.0.0.1\\сеть\\Бравикон\\8кл\\вопросы1.txt");
const QString Picture = QStringLiteral("\\\\127.0.0.1\\сеть\\Бравикон\\8кл\\мензурка.bmp");

double Lookup(TeacherShare& share) {
    const Clock::time_point start = Clock::now();
    const NetworkWaitBudget budget;
    if (!share.FileExists(Stage) || share.ReadAll(Stage).isEmpty() || share.ReadAll(Picture).isEmpty())
        throw std::runtime_error("the share did not give the files");
    return SecondsSince(start) * 1e3;
}

// One run, in a process of its own: prints "first-ms second-ms".
int Child(quint16 port) {
    TeacherShare share(ShareOnPort(port));
    const double first = Lookup(share);
    const double second = Lookup(share);
    std::printf("%.2f %.2f\n", first, second);
    share.WaitUntilIdle(5000);
    return 0;
}

QByteArray Sample(const QString& name) {
    QFile file(QStringLiteral(BRAVIKON_SOURCE_DIR "/samples/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no sample " + name.toStdString());
    return file.readAll();
}

int Run(int runs) {
    std::printf(
        "Share benchmark: the first network lookup of a run (stage file and one picture, module loading\n"
        "included), each run a fresh process, %d runs, medians\n",
        runs);
    if (const QString why = SambaServer::Unavailable(); !why.isEmpty()) {
        std::printf("not measured: %s\n", qPrintable(why));
        return 0;
    }
    SambaServer server;
    server.AddFile("Бравикон/8кл/вопросы1.txt", Sample("Вопросы1.txt"));
    server.AddFile("Бравикон/8кл/мензурка.bmp", Sample("мензурка.bmp"));
    if (!server.Start())
        throw std::runtime_error("smbd did not start: " + server.Error().toStdString());

    std::vector<double> first, second;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--child", QString::number(server.Port())});
        if (!child.waitForFinished(30000) || child.exitCode() != 0)
            throw std::runtime_error("a run failed: " + child.readAllStandardError().toStdString());
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 2)
            throw std::runtime_error("a run printed nothing");
        first.push_back(figures[0].toDouble());
        second.push_back(figures[1].toDouble());
    }
    const double median = Median(first);
    std::printf("first lookup in a run    %8.1f ms (min %.1f, max %.1f)\n", median,
                *std::min_element(first.begin(), first.end()), *std::max_element(first.begin(), first.end()));
    std::printf("second lookup, same run  %8.1f ms\n", Median(second));
    std::printf("goal: first use at most 150 ms: %.1f ms -> %s\n", median, median <= 150 ? "met" : "MISSED");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    try {
        if (arguments.size() == 2 && arguments[0] == "--child")
            return Child(quint16(arguments[1].toUInt()));
        int runs = 15;
        if (arguments.size() == 2 && arguments[0] == "--runs")
            runs = std::max(1, arguments[1].toInt());
        else if (!arguments.isEmpty()) {
            std::cerr << "usage: bravikon_bench_share [--runs N]\n";
            return 2;
        }
        return Run(runs);
    } catch (const std::exception& error) {
        std::cerr << "bravikon_bench_share: " << error.what() << "\n";
        return 1;
    }
}
