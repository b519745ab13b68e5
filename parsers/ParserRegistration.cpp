#include "ParserRegistration.h"

ParserRegistry MakeParserRegistry() {
    ParserRegistry registry;
    // Each parser registers here as it lands, e.g.
    // registry.messages = [](CScanManager& engine) { CSMS(&engine).Run(); };
    return registry;
}
