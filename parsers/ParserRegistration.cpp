#include "ParserRegistration.h"

#include "CAddressBook.h"
#include "CCalendar.h"
#include "CCallHistory.h"
#include "CReminder.h"
#include "CReminderEx.h"
#include "CSMS.h"

void RegisterPhoneParsers(ParserRegistry& registry) {
    registry.contacts = [](CScanManager& engine) { CAddressBook(&engine).Run(); };
    registry.callHistory = [](CScanManager& engine) { CCallHistory(&engine).Run(); };
    registry.messages = [](CScanManager& engine) { CSMS(&engine).Run(); };
    registry.calendar = [](CScanManager& engine) { CCalendar(&engine).Run(); };
    registry.reminders = [](CScanManager& engine) { CReminder(&engine).Run(); };
    registry.reminderStores = [](CScanManager& engine) { CReminderEx(&engine).Run(); };
}

ParserRegistry MakeParserRegistry() {
    ParserRegistry registry;
    RegisterPhoneParsers(registry);
    return registry;
}
