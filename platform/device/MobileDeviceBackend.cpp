/*
 * Watches for phones and opens sessions to them through libimobiledevice. An event of the library
 * enters through a static callback, is filtered and translated into a DeviceEvent, and reaches the
 * receiver under a lock; starting and stopping exchange the receiver under the same lock. A
 * connect looks the phone up, makes the lockdown handshake and moves both library handles into a
 * session object, whose destruction frees them.
 */
#include "MobileDeviceBackend.h"

#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <plist/plist.h>

#include <memory>

namespace {

// Label this program gives itself in the phone's lockdown log.
constexpr const char* kClientLabel = "recory";

// The three deleters tie the library's handles to unique_ptr, which calls them only for a handle
// that is not null, so a call that failed and left null needs no special case.
struct IdeviceFreer {
    void operator()(idevice_t device) const { idevice_free(device); }
};
struct LockdownFreer {
    void operator()(lockdownd_client_t client) const { lockdownd_client_free(client); }
};
struct NodeFreer {
    void operator()(plist_t node) const { plist_free(node); }
};
using IdevicePtr = std::unique_ptr<idevice_private, IdeviceFreer>;
using LockdownPtr = std::unique_ptr<lockdownd_client_private, LockdownFreer>;
using NodePtr = std::unique_ptr<void, NodeFreer>;

// The open session: members are released in reverse order, the lockdown client (which ends
// the session) before the connection to the phone.
class MobileDeviceSession final : public DeviceSession {
public:
    MobileDeviceSession(IdevicePtr device, LockdownPtr client)
        : m_device(std::move(device)), m_client(std::move(client)) {}

    std::optional<std::string> ReadValue(const std::string& key) override {
        plist_t raw = nullptr;
        // The null domain asks for the phone's general values rather than those of one named
        // domain.
        if (lockdownd_get_value(m_client.get(), nullptr, key.c_str(), &raw) != LOCKDOWN_E_SUCCESS) {
            plist_free(raw);
            return std::nullopt;
        }
        // Owns the node from here on, so every return below frees it. The text pointer leads into
        // the node, so the text is copied into the result before the node goes.
        NodePtr node(raw);
        if (!node || plist_get_node_type(node.get()) != PLIST_STRING) return std::nullopt;
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node.get(), &length);
        if (!text) return std::nullopt;
        return std::string(text, static_cast<size_t>(length));
    }

private:
    IdevicePtr m_device;
    LockdownPtr m_client;
};

}  // namespace

MobileDeviceBackend::~MobileDeviceBackend() { StopMonitoring(); }

bool MobileDeviceBackend::StartMonitoring(EventFn onEvent) {
    // A second start while subscribed is refused and leaves the present receiver in place.
    if (m_subscribed) return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set before subscribing, because events may arrive on another thread before the subscribe
        // call has returned; with no receiver they would be dropped.
        m_onEvent = std::move(onEvent);
    }
    // A lambda without captures converts to the plain function pointer the library takes; the
    // object itself travels as the user data.
    auto callback = [](const idevice_event_t* event, void* self) { OnLibraryEvent(event, self); };
    if (idevice_event_subscribe(callback, this) != IDEVICE_E_SUCCESS) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_onEvent = nullptr;
        return false;
    }
    m_subscribed = true;
    return true;
}

void MobileDeviceBackend::StopMonitoring() {
    {
        // After this block no callback runs the receiver: one in flight holds the lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_onEvent = nullptr;
    }
    // Done outside the lock: a callback may be waiting for the lock in Deliver, and if the library
    // waits for that callback while unsubscribing, holding the lock would block both.
    if (m_subscribed) {
        idevice_event_unsubscribe();
        m_subscribed = false;
    }
}

void MobileDeviceBackend::OnLibraryEvent(const void* raw, void* self) {
    const auto* event = static_cast<const idevice_event_t*>(raw);
    if (!event || !event->udid || !*event->udid) return;
    // A phone reachable both over USB and the network would otherwise be announced twice.
    if (event->conn_type != CONNECTION_USBMUXD) return;
    DeviceEvent out;
    switch (event->event) {
    case IDEVICE_DEVICE_ADD: out.kind = DeviceEvent::Kind::Attach; break;
    case IDEVICE_DEVICE_REMOVE: out.kind = DeviceEvent::Kind::Detach; break;
    case IDEVICE_DEVICE_PAIRED: out.kind = DeviceEvent::Kind::Paired; break;
    // Other kinds of event are dropped and do not reach the receiver.
    default: return;
    }
    out.udid = event->udid;
    static_cast<MobileDeviceBackend*>(self)->Deliver(out);
}

void MobileDeviceBackend::Deliver(const DeviceEvent& event) {
    // Held while the receiver runs, which is what lets StopMonitoring promise that no call is
    // still in flight. The receiver must therefore not call StopMonitoring from within the event.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_onEvent) m_onEvent(event);
}

// Sorts the library's errors by what the caller can do next. A phone locked with a passcode counts
// as NotTrusted, together with an unanswered or refused trust prompt, since the user settles these
// on the phone. An error not listed here becomes ConnectFailed.
HandshakeStatus MobileDeviceBackend::StatusOfHandshake(int lockdownError) {
    switch (static_cast<lockdownd_error_t>(lockdownError)) {
    case LOCKDOWN_E_SUCCESS: return HandshakeStatus::Connected;
    case LOCKDOWN_E_PAIRING_DIALOG_RESPONSE_PENDING:
    case LOCKDOWN_E_PASSWORD_PROTECTED:
    case LOCKDOWN_E_INVALID_HOST_ID:
    case LOCKDOWN_E_USER_DENIED_PAIRING: return HandshakeStatus::NotTrusted;
    case LOCKDOWN_E_PAIRING_FAILED:
    case LOCKDOWN_E_MISSING_PAIR_RECORD:
    case LOCKDOWN_E_INVALID_PAIR_RECORD:
    case LOCKDOWN_E_SAVE_PAIR_RECORD_FAILED: return HandshakeStatus::PairingInvalid;
    case LOCKDOWN_E_SSL_ERROR:
    case LOCKDOWN_E_NO_RUNNING_SESSION:
    case LOCKDOWN_E_SESSION_ACTIVE:
    case LOCKDOWN_E_SESSION_INACTIVE:
    case LOCKDOWN_E_MISSING_SESSION_ID:
    case LOCKDOWN_E_INVALID_SESSION_ID: return HandshakeStatus::SessionFailed;
    default: return HandshakeStatus::ConnectFailed;
    }
}

ConnectResult MobileDeviceBackend::Connect(const std::string& udid) {
    ConnectResult result;
    idevice_t rawDevice = nullptr;
    // Looks for the phone on USB only, in step with the event filter, which drops phones announced
    // over the network.
    if (idevice_new_with_options(&rawDevice, udid.c_str(), IDEVICE_LOOKUP_USBMUX) != IDEVICE_E_SUCCESS) {
        idevice_free(rawDevice);
        return result;  // ConnectFailed
    }
    IdevicePtr device(rawDevice);
    lockdownd_client_t rawClient = nullptr;
    const lockdownd_error_t error = lockdownd_client_new_with_handshake(device.get(), &rawClient, kClientLabel);
    // Wrapped before the error is looked at, so the client is freed on every path. It is declared
    // after the device and so is destroyed first, while the connection it uses still exists.
    LockdownPtr client(rawClient);
    result.status = StatusOfHandshake(error);
    // Connected is reported only together with a session: success without a client is turned into
    // SessionFailed.
    if (result.status == HandshakeStatus::Connected && client)
        result.session = std::make_unique<MobileDeviceSession>(std::move(device), std::move(client));
    else if (result.status == HandshakeStatus::Connected)
        result.status = HandshakeStatus::SessionFailed;
    return result;
}
