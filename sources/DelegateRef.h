// DelegateRef<I>: a non-owning link to a delegate that is a QObject adopting the interface I.
// It reads as null once the object is destroyed, so a page that goes away is never called.
// Main thread only.
#pragma once

#include <QObject>
#include <QPointer>

#include <type_traits>

template <class I>
class DelegateRef {
public:
    template <class T>
    void Set(T* delegate) {
        static_assert(std::is_base_of_v<QObject, T> && std::is_base_of_v<I, T>,
                      "a delegate is a QObject adopting the interface");
        m_object = delegate;
        m_interface = delegate;
    }
    void Clear() {
        m_object = nullptr;
        m_interface = nullptr;
    }
    I* get() const { return m_object ? m_interface : nullptr; }

private:
    QPointer<QObject> m_object;
    I* m_interface = nullptr;
};
