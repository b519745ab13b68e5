// DeliveryHooks: what the result delivery calls back into the scan driver while it converts:
// the pause point (before each node of a database kind and each conversation) and the
// progress of a chat delivery. Called on the scan worker.
#pragma once

#include <functional>

using PausePoint = std::function<void()>;
// Conversation chatNo of chatCount, message messageNo of messageCount.
using ChatProgressFn = std::function<void(int chatNo, int chatCount, int messageNo, int messageCount)>;
