// SharedInstance<T>: the design's shareInstance singletons. T derives from SharedInstance<T>;
// shareInstance() makes the one object on first use, ResetShareInstance() destroys it so the next
// use builds it anew (language-bound singletons after a language switch, and tests). Main thread
// only.
#pragma once

#include <memory>

template <class T>
class SharedInstance {
public:
    static T& shareInstance() {
        auto& slot = Slot();
        if (!slot) slot.reset(new T());
        return *slot;
    }
    static bool HasShareInstance() { return Slot() != nullptr; }
    static void ResetShareInstance() { Slot().reset(); }

protected:
    SharedInstance() = default;

private:
    static std::unique_ptr<T>& Slot() {
        static std::unique_ptr<T> slot;
        return slot;
    }
};
