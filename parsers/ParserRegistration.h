// ParserRegistration: the one place that ties the real database parsers to the scan engine's
// steps. The engine never includes a parser; whoever starts a scan hands it this registry.
// Pure functions; any thread.
#pragma once

#include "ParserRegistry.h"

// The registry of every parser built so far; steps without a parser stay empty.
ParserRegistry MakeParserRegistry();

// Fills the steps of the phone database parsers built so far.
void RegisterPhoneParsers(ParserRegistry& registry);

// Fills the WeChat contact and chat steps of both stores and the session step.
void RegisterWeChatParsers(ParserRegistry& registry);
