// TestDispatcher: a main-thread loop for tests. The engine's dispatcher queues work here; the
// test thread runs it with RunUntil. Hold() makes the next dispatching engine thread wait
// inside the dispatcher until Release(), so a test can keep the worker busy at a known point.
// Post from any thread; RunUntil, Hold, Release and WaitUntilHeld from the test thread.
#pragma once

#include "MainThreadDispatcher.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class TestDispatcher {
public:
    MainThreadDispatcher Dispatcher() {
        return [this](MainThreadTask task) { Post(std::move(task)); };
    }

    void Post(MainThreadTask task) {
        std::unique_lock lock(m_mutex);
        m_tasks.push_back(std::move(task));
        m_changed.notify_all();
        if (m_hold) {
            ++m_held;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_hold; });
            --m_held;
        }
    }

    // Runs queued work on this thread until done() holds after a task (or at once).
    void RunUntil(const std::function<bool()>& done) {
        while (!done()) {
            MainThreadTask task;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_tasks.empty(); });
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    void Hold() {
        std::lock_guard lock(m_mutex);
        m_hold = true;
    }
    void WaitUntilHeld() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_held > 0; });
    }
    void Release() {
        {
            std::lock_guard lock(m_mutex);
            m_hold = false;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<MainThreadTask> m_tasks;
    bool m_hold = false;
    int m_held = 0;
};
