// save_names_bench: a save of many items of one name, as a backup with thousands of chats of
// one nickname gives it: that many CSV files of one name made through the save's file helpers
// (each numbered "name (n).csv") in a temporary folder, by default 8,000. Prints the time, items
// per second, the names tried, and the peak memory.
//   save_names_bench [items]
#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "BenchMeasure.h"
#include "SaveRun.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int items = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8000;
    QTemporaryDir out;
    SaveRun run(SaveFolder::OpenChosen(out.path()), nullptr);
    bench::ResetPeakRss();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < items; ++i)
        if (auto file = run.CreateFile(run.Folder(), QStringLiteral("Anna.csv"))) file->Write("header\n");
    const double seconds = bench::SecondsSince(start);
    std::printf("%d files of one name: %.2f s, %.0f files/s, %lld names tried, %d failed, peak %ld MiB\n",
                items, seconds, items / seconds, static_cast<long long>(run.NameTries()), run.Failures(),
                bench::PeakRssMb());
    return 0;
}
