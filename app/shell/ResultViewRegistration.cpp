/*
 * Fills the shared view factory with the result views, group by group, once per process.
 */
#include "ResultViewRegistration.h"

#include "NSSelectRecoryFileTypeView.h"
#include "RecoryViewFactory.h"
#include "RegisterMediaViews.h"
#include "RegisterMessageViews.h"
#include "RegisterPersonalViews.h"
#include "RegisterWeChatViews.h"
#include "RegisterWhatsAppViews.h"

void RegisterResultViews() {
    // The initializer of a local static runs on the first call only, so later calls register
    // nothing twice.
    static const bool registered = [] {
        RegisterMessageViews(RecoryViewFactory::shared());
        RegisterPersonalViews(RecoryViewFactory::shared());
        RegisterMediaViews(RecoryViewFactory::shared());
        RegisterWhatsAppViews(RecoryViewFactory::shared());
        RegisterWeChatViews(RecoryViewFactory::shared());
        // Comes last, so that the offered kinds include every group registered above.
        NSSelectRecoryFileTypeView::SetOfferedKinds(RecoryViewFactory::shared().OfferedKinds());
        return true;
    }();
    (void)registered;
}
