// ParserRegistry: the database steps of a scan, one factory per step, each of which makes its
// parser over the engine, runs it once and destroys it. The engine runs the steps in its fixed
// order and never includes a parser; the application's composition unit fills the registry with
// the real parsers, tests with fakes. A step left empty finds nothing (its kind is still
// reported). Immutable once handed to an engine; the steps run on the scan worker.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "IWxSession.h"

class CScanManager;

struct ParserRegistry {
    // A phone database step: make the parser with the engine as owner, run it, destroy it.
    using Step = std::function<void(CScanManager& engine)>;
    // A WeChat contact reader for one account (it fills the account's contact list and sets
    // pSelfContact).
    using WxAccountStep = std::function<void(CScanManager& engine, int32_t nAccountIndex)>;
    // Makes and runs the session reader of one account; the engine keeps what it returns while
    // the account's chat reader runs.
    using WxSessionStep = std::function<std::unique_ptr<IWxSession>(CScanManager& engine, int32_t nAccountIndex)>;
    // A WeChat chat reader for one account with that account's session (may be null).
    using WxChatStep = std::function<void(CScanManager& engine, IWxSession* session, int32_t nAccountIndex)>;

    Step bookmarks;       // 0x8
    Step calendar;        // 0x40
    Step reminders;       // 0x10, first
    Step reminderStores;  // 0x10, second
    Step notes;           // 0x20
    Step contacts;        // 0x1, 0x2, 0x4
    Step callHistory;     // 0x2
    Step messages;        // 0x1
    WxAccountStep wxContactsOld;  // accounts of the older store
    WxAccountStep wxContactsNew;  // accounts with chat record files (the newer store)
    WxSessionStep wxSession;
    WxChatStep wxChatOld;
    WxChatStep wxChatNew;
    Step whatsApp;        // 0x8000
};
