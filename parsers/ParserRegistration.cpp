/*
 * Fills a registry with callables, each of which builds a parser on the engine it is given and
 * runs it. Registering runs no parser; the work happens when a step is called. Most steps drop
 * their parser when they return, but the session step hands its object back so that it can be
 * passed to the chat steps.
 */
#include "ParserRegistration.h"

#include "CAddressBook.h"
#include "CBookMark.h"
#include "CCalendar.h"
#include "CCallHistory.h"
#include "CNewWxAddressBook.h"
#include "CNewWxChat.h"
#include "CMemo.h"
#include "CReminder.h"
#include "CReminderEx.h"
#include "CSMS.h"
#include "CWaChat.h"
#include "CWxAddressBook.h"
#include "CWxChat.h"
#include "CWxSession.h"

// The lambdas capture nothing, so the registry depends on no object from here. Each parser is a
// temporary that ends with its statement.
void RegisterPhoneParsers(ParserRegistry& registry) {
    registry.contacts = [](CScanManager& engine) { CAddressBook(&engine).Run(); };
    registry.callHistory = [](CScanManager& engine) { CCallHistory(&engine).Run(); };
    registry.messages = [](CScanManager& engine) { CSMS(&engine).Run(); };
    registry.calendar = [](CScanManager& engine) { CCalendar(&engine).Run(); };
    registry.reminders = [](CScanManager& engine) { CReminder(&engine).Run(); };
    registry.reminderStores = [](CScanManager& engine) { CReminderEx(&engine).Run(); };
    registry.notes = [](CScanManager& engine) { CMemo(&engine).Run(); };
    registry.bookmarks = [](CScanManager& engine) { CBookMark(&engine).Run(); };
    registry.whatsApp = [](CScanManager& engine) { CWaChat(&engine).Run(); };
}

void RegisterWeChatParsers(ParserRegistry& registry) {
    registry.wxContactsOld = [](CScanManager& engine, int32_t nAccountIndex) {
        CWxAddressBook(&engine, nAccountIndex).Run();
    };
    registry.wxContactsNew = [](CScanManager& engine, int32_t nAccountIndex) {
        CNewWxAddressBook(&engine, nAccountIndex).Run();
    };
    registry.wxSession = [](CScanManager& engine, int32_t nAccountIndex) -> std::unique_ptr<IWxSession> {
        auto session = std::make_unique<CWxSession>(&engine, nAccountIndex);
        // Run comes before the return, so the caller receives a session that has already been
        // read, and owns it from then on.
        session->Run();
        return session;
    };
    registry.wxChatNew = [](CScanManager& engine, IWxSession* session, int32_t nAccountIndex) {
        // The cast gives null for a null session or for another kind of IWxSession, and the parser
        // is then built with that null. The session is only borrowed for the call.
        CNewWxChat(&engine, dynamic_cast<CWxSession*>(session), nAccountIndex).Run();
    };
    registry.wxChatOld = [](CScanManager& engine, IWxSession* session, int32_t nAccountIndex) {
        CWxChat(&engine, dynamic_cast<CWxSession*>(session), nAccountIndex).Run();
    };
}

ParserRegistry MakeParserRegistry() {
    ParserRegistry registry;
    // The two calls set different members, so their order does not matter.
    RegisterPhoneParsers(registry);
    RegisterWeChatParsers(registry);
    return registry;
}
