#include "ParserRegistration.h"

#include "CAddressBook.h"
#include "CCallHistory.h"
#include "CSMS.h"

void RegisterPhoneParsers(ParserRegistry& registry) {
    registry.contacts = [](CScanManager& engine) { CAddressBook(&engine).Run(); };
    registry.callHistory = [](CScanManager& engine) { CCallHistory(&engine).Run(); };
    registry.messages = [](CScanManager& engine) { CSMS(&engine).Run(); };
}

ParserRegistry MakeParserRegistry() {
    ParserRegistry registry;
    RegisterPhoneParsers(registry);
    return registry;
}
