// RegisterWhatsAppViews: registers the WhatsApp chats view with the results container's view
// factory. Main thread, at start-up.
#pragma once

class RecoryViewFactory;

void RegisterWhatsAppViews(RecoryViewFactory& factory);
