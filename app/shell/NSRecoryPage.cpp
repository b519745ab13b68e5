#include "NSRecoryPage.h"

#include "DeviceManage.h"
#include "RegisterMessageViews.h"
#include "RegisterPersonalViews.h"

NSRecoryPage::NSRecoryPage(DeviceManage& manager)
    : m_engine(std::make_unique<RecoryScanEngineOf<DeviceManage>>(manager)) {
    // The category views that exist register with the container's factory.
    static const bool registered = [] {
        RegisterMessageViews(RecoryViewFactory::shared());
        RegisterPersonalViews(RecoryViewFactory::shared());
        return true;
    }();
    (void)registered;
    m_page = std::make_unique<NSRecoryView>(*m_engine);
    m_page->setDelegate(this);
}

NSRecoryPage::~NSRecoryPage() = default;
