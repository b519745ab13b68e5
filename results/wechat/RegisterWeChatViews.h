// RegisterWeChatViews: registers the WeChat chats view and the WeChat contacts view with the
// results container's view factory. Main thread, at start-up.
#pragma once

class RecoryViewFactory;

void RegisterWeChatViews(RecoryViewFactory& factory);
