// DelegateChannel<I>: the road from an engine worker to a delegate on the main thread. Post
// hands a call to the installed dispatcher; on the main thread the call reaches the delegate
// set at that moment, or nobody when none is set or it went away. Shared (std::shared_ptr) by
// the sender and the posted calls, so a call still queued after the sender is gone is safe.
// Thread-safe: Post from any thread; SetDelegate and SetDispatcher from the main thread.
#pragma once

#include "DelegateLifetime.h"
#include "MainThreadDispatcher.h"

#include <functional>
#include <memory>
#include <mutex>

template <class I>
class DelegateChannel : public std::enable_shared_from_this<DelegateChannel<I>> {
public:
    void SetDelegate(I* delegate) { m_delegate.Set(delegate); }
    I* Delegate() const { return m_delegate.get(); }

    void SetDispatcher(MainThreadDispatcher dispatcher) {
        std::lock_guard lock(m_mutex);
        m_dispatcher = std::move(dispatcher);
    }

    // Sends call(delegate) through the dispatcher. The arguments travel inside the call, as
    // values or shared immutable collections.
    void Post(std::function<void(I&)> call) {
        MainThreadDispatcher dispatcher;
        {
            std::lock_guard lock(m_mutex);
            dispatcher = m_dispatcher;
        }
        auto self = this->shared_from_this();
        MainThreadTask task = [self, call = std::move(call)] {
            if (I* target = self->Delegate()) call(*target);
        };
        if (dispatcher)
            dispatcher(std::move(task));
        else
            task();
    }

private:
    DelegateRef<I> m_delegate;
    mutable std::mutex m_mutex;
    MainThreadDispatcher m_dispatcher;
};
