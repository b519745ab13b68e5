// Screenshot pages of the WhatsApp and WeChat chat views over the sample backup's chats (or the
// named backup's): a conversation ticked, one opened with its bubbles.
#include <QVBoxLayout>

#include "FixedColorView.h"
#include "NSRecoryWXChatRecordView.h"
#include "NSRecoryWhatsAppChatRecordView.h"
#include "RecoryDataType.h"
#include "SampleScan.h"
#include "ScreenshotRegistry.h"

namespace {
constexpr QSize kSize(1000, 640);

template <class View>
std::unique_ptr<QWidget> Host(View*& made, qint64 kind) {
    auto page = std::make_unique<NSWhiteAquaDark>();
    page->resize(kSize);
    made = new View(page.get());
    auto* layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(made->view());
    made->StartUpdateUI();
    made->AddRecoryFile(SampleScan::Shared().Of(kind));
    made->UpdateLanguage();
    return page;
}

const ScreenshotPage kWhatsApp("results.whatsapp", kSize, [] {
    NSRecoryWhatsAppChatRecordView* view = nullptr;
    auto page = Host(view, RecoryDataType::WhatsApp);
    view->TickRow(0, true);
    view->SelectClickEvent(0);
    view->Table()->selectRow(0);
    return page;
});

const ScreenshotPage kWeChat("results.wechat", kSize, [] {
    NSRecoryWXChatRecordView* view = nullptr;
    auto page = Host(view, RecoryDataType::WXChat);
    view->TickRow(1, true);
    const int row = view->Proxy()->rowCount() > 2 ? 2 : 0;
    view->SelectClickEvent(row);
    view->Table()->selectRow(row);
    return page;
});

}  // namespace
