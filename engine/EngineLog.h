// EngineLog: the engine's log line. Every line the program writes itself starts with
// "【日志】" and goes to standard error, which the application redirects into the per-launch
// log file. Tests may install a sink to capture lines. Thread-safe.
#pragma once

#include <functional>
#include <string>
#include <string_view>

using EngineLogSink = std::function<void(std::string_view line)>;

// Writes one line "【日志】<text>".
void EngineLog(std::string_view text);
// Replaces where lines go (empty function: back to standard error). Returns the previous sink.
EngineLogSink SetEngineLogSink(EngineLogSink sink);
