// DelegateLifetime and DelegateRef: how the engine holds a delegate without owning it. Every
// delegate interface derives from DelegateLifetime, which carries a token that dies with the
// object; a DelegateRef reads as null once its delegate is gone, so a receiver that went away
// is never called. Set, clear and call a delegate on the thread its owner lives on (the main
// thread); DelegateRef itself may be copied and set from any thread.
#pragma once

#include <memory>
#include <mutex>

class DelegateLifetime {
public:
    std::weak_ptr<const void> LifetimeToken() const { return m_token; }

protected:
    DelegateLifetime() = default;
    // A copy is another object with a token of its own.
    DelegateLifetime(const DelegateLifetime&) : DelegateLifetime() {}
    DelegateLifetime& operator=(const DelegateLifetime&) { return *this; }
    ~DelegateLifetime() = default;

private:
    std::shared_ptr<const int> m_token = std::make_shared<const int>(0);
};

template <class I>
class DelegateRef {
public:
    void Set(I* delegate) {
        std::lock_guard lock(m_mutex);
        m_delegate = delegate;
        m_token = delegate ? delegate->LifetimeToken() : std::weak_ptr<const void>();
    }
    void Clear() { Set(nullptr); }
    // The delegate, or null when none was set or it has been destroyed.
    I* get() const {
        std::lock_guard lock(m_mutex);
        return m_token.expired() ? nullptr : m_delegate;
    }

private:
    mutable std::mutex m_mutex;
    I* m_delegate = nullptr;
    std::weak_ptr<const void> m_token;
};
