// Result-delivery throughput: the scan driver turning engine lists into record collections and
// handing them over (inline, no main loop): 1 M messages in 20 000 conversations, 200 000
// photos, and 500 000 WeChat messages in 5 000 conversations of one account with per-message
// progress. Prints records/s and peak RSS.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "CMbdbFileParser.h"
#include "DeviceScanManager.h"

namespace {

// Uses the monotonic clock, so a change of the system time during a run cannot distort a rate.
double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Linux gives ru_maxrss in kilobytes, hence the division. It is the high-water mark of the whole
// process and never falls, so it includes building the input lists.
long PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// Counts what arrives and keeps the last collection, as a results container would.
class KeepingDelegate : public ScanFileDelegate {
public:
    DeliveredSms sms;
    Delivered<NSDeletedFile> photos;
    Delivered<NSWxChatAccount> chats;
    // Not reset between the three passes, so the printed figure counts every Scanning call since
    // the start.
    long progress = 0;
    void ScanSMS(DeliveredSms s) override { sms = s; }
    void ScanPhoto(Delivered<NSDeletedFile> f) override { photos = f; }
    void ScanWXChat(Delivered<NSWxChatAccount> a) override { chats = a; }
    void Scanning(int, int, const std::string&) override { ++progress; }
};

}  // namespace

int main() {
    KeepingDelegate keep;
    auto channel = std::make_shared<DelegateChannel<ScanFileDelegate>>();
    // The channel gets a plain pointer, so keep is declared before the channel and the driver and
    // is destroyed after both.
    channel->SetDelegate(&keep);
    ScanFileSuffix suffix;
    DeviceScanManager driver(channel, suffix);
    driver.Reset(true);
    CMbdbFileParser manifest;
    auto account = std::make_shared<WxAccountRecord>();
    account->sNickName = "owner";
    // The account joins the manifest's list before PrepareDelivery is handed the manifest.
    manifest.GetWxAccountList().push_back(account);
    driver.PrepareDelivery(manifest, "/backup", nullptr);

    constexpr int kThreads = 20'000, kPerThread = 50;
    ScanNodeList<SmsThreadNode> sms;
    for (int t = 0; t < kThreads; ++t) {
        SmsThreadNode* thread = sms.EmplaceBack();
        thread->sAddress = "+1555" + std::to_string(t);
        for (int m = 0; m < kPerThread; ++m) {
            SmsMessageNode* msg = thread->MessageList.EmplaceBack();
            msg->sText = "a message of ordinary length, sent at some time";
            msg->lDataTime = 1500000000 + m;
        }
    }
    // Started only once the list is built, so filling the nodes stays out of the rate.
    auto t0 = std::chrono::steady_clock::now();
    driver.OnScanResult(0x1, &sms);
    // The rate counts messages, not conversations: 20000 * 50 = 1000000, so a pass of 0.5 s prints
    // 2.00.
    std::printf("messages   %d: %.2f M records/s\n", kThreads * kPerThread, kThreads * kPerThread / Seconds(t0) / 1e6);

    constexpr int kPhotos = 200'000;
    ScanNodeList<MediaFileNode> photos;
    for (int i = 0; i < kPhotos; ++i) {
        MediaFileNode* n = photos.EmplaceBack();
        n->sDay = "2019-05-20";
        n->sFileName = "000001.jpg";
        n->sLocation = "ab/ab0123456789abcdef0123456789abcdef0123";
    }
    t0 = std::chrono::steady_clock::now();
    driver.OnScanResult(0x80, &photos);
    std::printf("photos     %d: %.2f M records/s\n", kPhotos, kPhotos / Seconds(t0) / 1e6);

    constexpr int kChats = 5'000, kPerChat = 100;
    // Chats and messages point at nodes owned by this list, so it must outlive the delivery
    // although it is never passed to the driver. Those pointers are kept while the list grows, so
    // nodes must not move on EmplaceBack.
    ScanNodeList<WxContactNode> contacts;
    ScanNodeList<WxChatNode> chats;
    for (int c = 0; c < kChats; ++c) {
        WxContactNode* partner = contacts.EmplaceBack();
        partner->sUserName = "wxid_" + std::to_string(c);
        partner->sNickName = "friend " + std::to_string(c);
        WxChatNode* chat = chats.EmplaceBack();
        chat->pContact = partner;
        for (int m = 0; m < kPerChat; ++m) {
            WxMessageNode* msg = chat->MessageList.EmplaceBack();
            msg->pSender = partner;
            msg->sContent = "a WeChat message of ordinary length";
            msg->lTime = 1500000000 + m;
        }
    }
    t0 = std::chrono::steady_clock::now();
    driver.OnScanResult(0x2000, &chats);
    std::printf("wechat     %d: %.2f M records/s, %ld progress messages\n", kChats * kPerChat,
                kChats * kPerChat / Seconds(t0) / 1e6, keep.progress);
    // Read last, while all input lists and the kept collections are still in scope, so the peak
    // covers the three workloads together.
    std::printf("peak RSS %ld MB\n", PeakRssMb());
    return 0;
}
