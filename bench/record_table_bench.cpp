// record_table_bench: the notes view (a record table that ticks by title) over a generated list
// of notes, by default 100,000 (20% deleted, every tenth text shared by two notes), on the
// offscreen platform: the delivery to the shown table, a search over every note, the
// show-deleted filter, 1,000 ticks of single rows by title, the container's select-all and the
// CSV export of everything. Prints each step's time, notes/s where it walks the list, and the
// peak memory after the delivery.
//   record_table_bench [notes]
#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "BenchApp.h"
#include "BenchMeasure.h"
#include "BenchWords.h"
#include "NSRecoryRemindersView.h"
#include "NSUserDefaults.h"
#include "SaveRun.h"

namespace {

class BenchNotesView : public NSRecoryRemindersView {
public:
    void Refresh() { UpdataUiFinish(); }
};

Delivered<NSRemindersData> Notes(int count) {
    std::vector<std::shared_ptr<NSRemindersData>> list;
    list.reserve(size_t(count));
    std::mt19937_64 rng(7);
    for (int i = 0; i < count; ++i) {
        auto n = std::make_shared<NSRemindersData>();
        const int text = i % 10 == 1 ? i - 1 : i;  // every tenth note has a twin
        n->Title = n->Content = "Note " + std::to_string(text) + "\n" + Words(rng, 40, 200);
        n->bDelete = i % 5 == 0;
        n->lDataTime = 1700000000 + i;
        list.push_back(std::move(n));
    }
    return Deliver(std::move(list));
}

}  // namespace

int main(int argc, char** argv) {
    const bench::BenchApp app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const Delivered<NSRemindersData> notes = Notes(count);

    BenchNotesView view;
    view.view()->resize(1000, 700);
    view.view()->show();
    bench::ResetPeakRss();
    const double deliver = bench::Timed([&] {
        view.StartUpdateUI();
        view.AddRecoryFile(notes);
        view.Refresh();
        QCoreApplication::processEvents();
    });
    const long peak = bench::PeakRssMb();
    const double search = bench::Timed([&] { view.SearchKey("note 4"); });
    const int found = view.Proxy()->rowCount();
    view.SearchKey(QString());
    const double filter = bench::Timed([&] { view.SetShowDeleteFile(true); });
    view.SetShowDeleteFile(false);
    const double ticks = bench::Timed([&] {
        for (int i = 0; i < 1000; ++i) view.TickRow((i * 97) % count, true);
    });
    const int ticked = view.Records()->TickedCount();
    const double selectAll = bench::Timed([&] { view.AllSelect(); });
    const double save = bench::Timed([&] {
        SaveRun run(SaveFolder::OpenChosen(app.Folder()), nullptr);
        view.SaveSnapshot()->RecoryData(run);
    });

    std::printf("notes %d\n", count);
    std::printf("delivery to the shown table   %8.3f s\n", deliver);
    std::printf("search (%d found)         %8.3f s  %10.0f notes/s\n", found, search, count / search);
    std::printf("show-deleted filter           %8.3f s  %10.0f notes/s\n", filter, count / filter);
    std::printf("1000 ticks by title (%d)   %8.3f s  %10.3f ms a tick\n", ticked, ticks, ticks);
    std::printf("container's select-all        %8.3f s\n", selectAll);
    std::printf("CSV export of all             %8.3f s  %10.0f notes/s\n", save, count / save);
    std::printf("peak memory after delivery    %8ld MiB\n", peak);
    return 0;
}
