// wechat_chat_view_bench: the WeChat chat view over one conversation of a generated account, by
// default 100,000 messages of mixed kinds (texts of varied length, pictures and videos with
// thumbnails of their own in a folder standing in for the backup, voice, links, cards, calls,
// locations, red packets, files and system lines; 5% deleted), on the offscreen platform: the
// delivery, opening the conversation until its first screen is drawn, the list's batched layout
// of all rows (heights from text measures and the thumbnails' headers, nothing decoded), and a
// scroll through the whole
// conversation a screen at a time, each screen drawn. Prints each step's time, messages/s and
// screens/s, the pictures decoded against the headers read, and the peak memory.
//   wechat_chat_view_bench [messages]
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>

#include "BenchApp.h"
#include "BenchMeasure.h"
#include "BenchWords.h"
#include "ChatImages.h"
#include "NSRecoryWXChatRecordView.h"
#include "NSUserDefaults.h"

namespace {

const std::string kRoot = "/var/mobile/Containers/Data/Application/B/Documents/bench";

// The backed-up files of the generated account: device path -> file in the backup folder.
class FolderLookup : public IResourceLookup {
public:
    BackupFilePath SearchWXResources(std::string_view devicePath) const override {
        const auto it = files.find(std::string(devicePath));
        return it == files.end() ? BackupFilePath() : BackupFilePath{it->second, folder};
    }
    BackupFilePath SearchWhatsAppResources(std::string_view) const override { return {}; }
    std::map<std::string, std::string> files;
    std::string folder;
};

QByteArray Jpeg(int w, int h, int seed) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 37 % 360, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    return bytes;
}

Delivered<NSWxChatAccount> Account(int count, const QString& folder, std::shared_ptr<FolderLookup> lookup) {
    std::mt19937_64 rng(11);
    auto group = std::make_shared<NSWxChatGroup>();
    group->FrinedWxNicek = "Bench partner";
    group->Time = "2024-01-01";
    static const int64_t kinds[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 43, 34, 49, 42, 50, 48, 10000, 100001, 100002, 1};
    for (int i = 0; i < count; ++i) {
        auto m = std::make_shared<NSWxChatModel>();
        m->eType = kinds[rng() % std::size(kinds)];
        m->bFromMe = rng() % 2 == 0;
        m->bDelete = rng() % 20 == 0;
        m->lTime = 1700000000 + i * 30;
        m->csNicek = m->bFromMe ? "Me" : "Bench partner";
        m->sRoot = kRoot;
        m->Resources = lookup;
        switch (m->eType) {
        case 3:
        case 43: {
            m->Content = (m->eType == 3 ? "Img/p/" : "Video/p/") + std::to_string(i);
            const std::string ending = m->eType == 3 ? ".pic_thum" : ".video_thum";
            const QString file = QDir(folder).filePath(QString::number(i));
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            out.write(Jpeg(80 + int(rng() % 160), 60 + int(rng() % 120), i));
            lookup->files[kRoot + "/" + m->Content + ending] = file.toStdString();
            break;
        }
        case 49: m->Content = "https://example.invalid/a^^Article " + std::to_string(i) + "^A short description"; break;
        case 42: m->Content = "id" + std::to_string(i) + "^Friend " + std::to_string(i) + "^"; break;
        case 50: m->Content = std::to_string(rng() % 2) + "^" + std::to_string(rng() % 600); break;
        case 48: m->Content = "Somewhere street " + std::to_string(i); break;
        case 34: m->Content = "Audio/p/" + std::to_string(i); break;
        default: m->Content = Words(rng, 2, rng() % 8 == 0 ? 400 : 60); break;
        }
        group->AddWXSMSContent(m);
    }
    auto account = std::make_shared<NSWxChatAccount>();
    account->sWxNicek = "Bench";
    account->AddWXChatFriendObj(group, "partner");
    return Deliver(RecordList<NSWxChatAccount>{account});
}

}  // namespace

int main(int argc, char** argv) {
    const bench::BenchApp app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    auto lookup = std::make_shared<FolderLookup>();
    QDir().mkpath(app.FilePath(QStringLiteral("backup")));
    lookup->folder = app.FilePath(QStringLiteral("backup")).toStdString();
    const Delivered<NSWxChatAccount> accounts = Account(count, app.FilePath(QStringLiteral("backup")), lookup);

    NSRecoryWXChatRecordView view;
    view.view()->resize(1200, 800);
    view.view()->show();
    QCoreApplication::processEvents();
    QListView* list = view.ChatTableView();
    QImage screen(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const auto draw = [&] {
        QPainter p(&screen);
        list->viewport()->render(&p);
    };

    bench::ResetPeakRss();
    const double deliver = bench::Timed([&] {
        view.StartUpdateUI();
        view.AddRecoryFile(accounts);
    });
    const int headersBefore = ChatImages::HeaderReads();
    const double open = bench::Timed([&] {
        view.SelectClickEvent(0);
        QCoreApplication::processEvents();
        draw();
    });
    const int decodesBefore = ChatImages::Decodes();
    // The batched layout lays out every row over the event loop (each row's height computed
    // once: text measured, picture sizes read from headers).
    const double layout = bench::Timed([&] {
        while (view.Messages()->KnownHeights() < size_t(view.Messages()->rowCount()))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::processEvents();
    });
    const int headers = ChatImages::HeaderReads() - headersBefore;
    QScrollBar* bar = list->verticalScrollBar();
    int screens = 0;
    const double scroll = bench::Timed([&] {
        for (int y = 0; y <= bar->maximum(); y += list->viewport()->height()) {
            bar->setValue(y);
            draw();
            ++screens;
        }
    });
    const long peak = bench::PeakRssMb();

    std::printf("messages %d in one conversation (%d thumbnails)\n", count, int(lookup->files.size()));
    std::printf("delivery                                  %8.3f s\n", deliver);
    std::printf("open the conversation, first screen drawn %8.3f s\n", open);
    std::printf("batched layout of all rows                %8.3f s  %10.0f messages/s  (%d headers read, scroll range %d px)\n",
                layout, count / std::max(layout, 1e-9), headers, bar->maximum());
    std::printf("scroll through, %6d screens drawn       %8.3f s  %10.1f screens/s  %8.2f ms a screen\n", screens,
                scroll, screens / scroll, 1000 * scroll / std::max(1, screens));
    std::printf("pictures decoded while scrolling          %8d\n", ChatImages::Decodes() - decodesBefore);
    std::printf("peak memory                               %8ld MiB\n", peak);
    return 0;
}
