#include "EngineLog.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_logMutex;
EngineLogSink g_sink;
}  // namespace

void EngineLog(std::string_view text) {
    std::string line = "【日志】";
    line.append(text);
    std::lock_guard lock(g_logMutex);
    if (g_sink) {
        g_sink(line);
        return;
    }
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

EngineLogSink SetEngineLogSink(EngineLogSink sink) {
    std::lock_guard lock(g_logMutex);
    EngineLogSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}
