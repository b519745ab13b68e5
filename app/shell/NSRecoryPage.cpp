/*
 * Registers the category views first, then builds the results container on the engine link and
 * becomes its delegate.
 */
#include "NSRecoryPage.h"

#include "DeviceManage.h"
#include "ResultViewRegistration.h"

NSRecoryPage::NSRecoryPage(DeviceManage& manager)
    : m_engine(std::make_unique<RecoryScanEngineOf<DeviceManage>>(manager)) {
    RegisterResultViews();
    m_page = std::make_unique<NSRecoryView>(*m_engine);
    m_page->setDelegate(this);
}

NSRecoryPage::~NSRecoryPage() = default;
