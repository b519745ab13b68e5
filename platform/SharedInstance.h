// SharedInstance<T>: the design's shareInstance singletons. T derives from SharedInstance<T>;
// shareInstance() makes the one object on first use, ResetShareInstance() destroys it so the next
// use builds it anew (language-bound singletons after a language switch, and tests).
// SharedInstances::ResetAll() destroys every one still alive, newest first: the program and the
// test mains call it before the application object goes, so no window outlives it. Main thread
// only.
#pragma once

#include <memory>

namespace SharedInstances {
// Remembers a reset function of a live singleton (once, however often it is registered). Any
// thread.
void Register(void (*reset)());
// Destroys every registered singleton, the newest first, until none is left (a destructor that
// makes another singleton gets that one destroyed too). Main thread.
void ResetAll();
}  // namespace SharedInstances

template <class T>
class SharedInstance {
public:
    static T& shareInstance() {
        auto& slot = Slot();
        if (!slot) {
            slot.reset(new T());
            SharedInstances::Register(&SharedInstance::ResetShareInstance);
        }
        return *slot;
    }
    static bool HasShareInstance() { return Slot() != nullptr; }
    static void ResetShareInstance() {
        // Moved out first: the destructor may ask HasShareInstance() or build a different singleton.
        std::unique_ptr<T> gone = std::move(Slot());
    }

protected:
    SharedInstance() = default;

private:
    static std::unique_ptr<T>& Slot() {
        static std::unique_ptr<T> slot;
        return slot;
    }
};
