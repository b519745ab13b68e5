// The device half of the device manager over the scripted fake backend: which phones reach
// the home window, when the trust prompt and the error alert are asked for, and that events
// raised on the backend's own thread are handled on the main thread.
#include "DeviceManageDevice.h"
#include "EngineLog.h"
#include "FakeDeviceBackend.h"
#include "MobileDeviceBackend.h"
#include "QtTestMain.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>
#include <thread>
#include <vector>

namespace {

using Kind = DeviceEvent::Kind;

// Records what the manager tells its delegate. onMainThread starts true and is and-ed with a check
// at each callback, so a single call from another thread turns it false for good and a later good
// call can't hide that. The check compares with the thread that the application object belongs to.
class Receiver : public QObject, public DeviceManageDelegate {
public:
    void AddDevice(const std::shared_ptr<DeviceInfo>& info) override {
        added.push_back(info);
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    void RemoveDevice(const std::shared_ptr<DeviceInfo>& info) override {
        removed.push_back(info);
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    std::vector<std::shared_ptr<DeviceInfo>> added;
    std::vector<std::shared_ptr<DeviceInfo>> removed;
    bool onMainThread = true;
};

// Builds a scripted phone: the handshake results to give, one per connection, and the values to
// read from it. An untrusted phone takes {NotTrusted, Connected} to fail the first check and pass
// the second; without a list the phone is expected to connect at once. The serial number gets the
// prefix "SN-" so that a mix-up with the udid shows up in a comparison.
FakeDeviceBackend::Phone PhoneNamed(const std::string& udid, const std::string& name,
                                    std::vector<HandshakeStatus> handshakes = {}) {
    return {std::move(handshakes),
            {{"DeviceName", name},
             {"SerialNumber", "SN-" + udid},
             {"UniqueDeviceID", udid},
             {"ProductType", "iPhone10,3"},
             {"ProductVersion", "16.7"}}};
}

// One manager over a fake backend, its receiver and spies on its requests.
struct Rig {
    // The member order matters: backend is declared before manager, so the raw pointer is set
    // before the unique_ptr built from it hands ownership over. The receiver and the spies have
    // their own initializers and exist before this body runs, so they miss nothing that
    // CreateDeviceConnection sets off.
    Rig() : backend(new FakeDeviceBackend), manager(std::unique_ptr<DeviceBackend>(backend)) {
        manager.setDelegate(&receiver);
        manager.CreateDeviceConnection();
    }
    // Raises on the calling thread, then lets the main thread handle what was posted.
    void Raise(Kind kind, const std::string& udid) {
        // One pass of the event loop handles what the backend's event posted. Work posted during
        // that pass waits for the next one, which is why the alert tests call processEvents once
        // more after Raise.
        backend->Raise(kind, udid);
        QCoreApplication::processEvents();
    }
    FakeDeviceBackend* backend;  // owned by manager
    DeviceManageDevice manager;
    Receiver receiver;
    QSignalSpy trustPrompts{&manager, &DeviceManageDevice::trustPromptRequested};
    QSignalSpy trustDone{&manager, &DeviceManageDevice::trustPromptDone};
    QSignalSpy alerts{&manager, &DeviceManageDevice::alertRequested};
};

}  // namespace

// Needed for HandshakeStatus to travel through the addColumn and QFETCH tables. It has to stand at
// global scope, because the macro specializes a Qt template and that can't be done from inside the
// unnamed namespace.
Q_DECLARE_METATYPE(HandshakeStatus)

class DeviceManageDeviceTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test and replaces the log sink with one that drops each message,
    // so the provoked failures don't fill the test output.
    void initTestCase() { SetEngineLogSink([](std::string_view) {}); }

    // Two attach events and a pairing event for the same udid must leave one record and one
    // AddDevice call. The udid decides whether a phone is already known, not the kind of event.
    void repeatedAnnouncementsListOnePhoneOnce() {
        Rig rig;
        rig.backend->SetPhone("udid-A", PhoneNamed("udid-A", "Anna's phone"));
        rig.Raise(Kind::Attach, "udid-A");
        rig.Raise(Kind::Attach, "udid-A");
        rig.Raise(Kind::Paired, "udid-A");

        QCOMPARE(rig.receiver.added.size(), size_t(1));
        QCOMPARE(rig.manager.GetAllDeviceInfo().size(), size_t(1));
        const auto& info = rig.receiver.added.front();
        // Comparing shared_ptrs compares addresses: the delegate and the list must hold the same
        // object, not two equal copies.
        QCOMPARE(info, rig.manager.GetAllDeviceInfo().front());
        QCOMPARE(info->getDeviceName(), std::string("Anna's phone"));
        QCOMPARE(info->getIdentifyNumber(), std::string("udid-A"));
        QCOMPARE(info->getSerialNumber(), std::string("SN-udid-A"));
        QCOMPARE(info->getProductType(), std::string("iPhone10,3"));
        QCOMPARE(info->getSysVersion(), std::string("16.7"));
        QCOMPARE(info->getDeviceHandle(), std::string("udid-A"));
        QCOMPARE(rig.backend->OpenSessions(), 0);  // every session closed once read
        QCOMPARE(rig.trustPrompts.count(), 0);
    }

    void detachRemovesOnlyAListedPhoneOnce() {
        Rig rig;
        rig.backend->SetPhone("udid-A", PhoneNamed("udid-A", "A"));
        rig.backend->SetPhone("udid-B", PhoneNamed("udid-B", "B"));
        rig.Raise(Kind::Attach, "udid-A");
        rig.Raise(Kind::Attach, "udid-B");
        // A detach for a udid that was not listed must leave both the delegate and the list
        // untouched, so the counts stay at 0 removed and 2 listed.
        rig.Raise(Kind::Detach, "udid-unknown");
        QCOMPARE(rig.receiver.removed.size(), size_t(0));
        QCOMPARE(rig.manager.GetAllDeviceInfo().size(), size_t(2));

        rig.Raise(Kind::Detach, "udid-A");
        rig.Raise(Kind::Detach, "udid-A");
        QCOMPARE(rig.receiver.removed.size(), size_t(1));
        QCOMPARE(rig.receiver.removed.front(), rig.receiver.added.front());  // the very record
        QCOMPARE(rig.manager.GetAllDeviceInfo().size(), size_t(1));
        QCOMPARE(rig.manager.GetAllDeviceInfo().front()->getIdentifyNumber(), std::string("udid-B"));
    }

    void untrustedPhoneWaitsForTheUsersTrust() {
        Rig rig;
        // The script is used up one entry per check: the attach gets the first NotTrusted, the
        // first pairing event the second, and the next pairing event Connected. The last pairing
        // event then meets a phone that is already listed and must not add it again.
        rig.backend->SetPhone("udid-T", PhoneNamed("udid-T", "T", {HandshakeStatus::NotTrusted, HandshakeStatus::NotTrusted,
                                                                    HandshakeStatus::Connected}));
        rig.Raise(Kind::Attach, "udid-T");
        QCOMPARE(rig.trustPrompts.count(), 1);
        QCOMPARE(rig.receiver.added.size(), size_t(0));

        // A pairing event while the phone still waits: checked again, no second prompt.
        rig.Raise(Kind::Paired, "udid-T");
        QCOMPARE(rig.trustPrompts.count(), 1);
        QCOMPARE(rig.receiver.added.size(), size_t(0));

        // The phone trusted the computer: the next pairing event adds it once and closes the prompt.
        rig.Raise(Kind::Paired, "udid-T");
        rig.Raise(Kind::Paired, "udid-T");
        QCOMPARE(rig.receiver.added.size(), size_t(1));
        // Fixes that the prompt is told to close, but leaves open how many times the signal comes.
        QVERIFY(rig.trustDone.count() >= 1);
        QCOMPARE(rig.alerts.count(), 0);
        QCOMPARE(rig.backend->StartCount(), 1);  // one subscription for the whole run
    }

    void trustPromptCompletionChecksTheWaitingPhoneAgain() {
        Rig rig;
        rig.backend->SetPhone("udid-T", PhoneNamed("udid-T", "T", {HandshakeStatus::NotTrusted, HandshakeStatus::NotTrusted,
                                                                    HandshakeStatus::Connected}));
        // A phone that passes at once. It stays listed during the whole test to show that
        // completing the prompt rechecks just the phones still waiting.
        rig.backend->SetPhone("udid-K", PhoneNamed("udid-K", "K"));
        rig.Raise(Kind::Attach, "udid-K");
        rig.Raise(Kind::Attach, "udid-T");
        QCOMPARE(rig.trustPrompts.count(), 1);

        rig.manager.TrustPromptCompleted();  // pressed before trusting on the phone
        QCOMPARE(rig.backend->ConnectCount("udid-T"), 1);  // not inside the button's handler
        QCoreApplication::processEvents();
        // The button ended the first prompt, so a phone that still fails needs a new one. This
        // differs from a pairing event, which leaves the open prompt in place and asks for no
        // second.
        QCOMPARE(rig.trustPrompts.count(), 2);
        QCOMPARE(rig.receiver.added.size(), size_t(1));

        rig.manager.TrustPromptCompleted();
        QCoreApplication::processEvents();
        QCOMPARE(rig.receiver.added.size(), size_t(2));
        QCOMPARE(rig.receiver.added.back()->getIdentifyNumber(), std::string("udid-T"));
        QCOMPARE(rig.backend->ConnectCount("udid-K"), 1);  // a listed phone is not checked again

        rig.manager.TrustPromptCompleted();  // nothing waits any more
        QCoreApplication::processEvents();
        // Three connections in all: the attach and the first two completions. The third completion
        // finds no waiting phone and opens no connection.
        QCOMPARE(rig.backend->ConnectCount("udid-T"), 3);
    }

    void connectionErrorsAskForAnAlertOnlyOnAttach_data() {
        QTest::addColumn<HandshakeStatus>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("connect") << HandshakeStatus::ConnectFailed << "AMDeviceConnect Failure";
        QTest::newRow("pairing") << HandshakeStatus::PairingInvalid << "AMDeviceValidatePairing Failure";
        QTest::newRow("session") << HandshakeStatus::SessionFailed << "AMDeviceStartSession Failure";
    }
    void connectionErrorsAskForAnAlertOnlyOnAttach() {
        QFETCH(HandshakeStatus, status);
        QFETCH(QString, text);
        Rig rig;
        // The pairing event comes first and the attach second, so the same failing status must be
        // met on both paths: silent on the first, with an alert on the second.
        rig.backend->SetPhone("udid-E", PhoneNamed("udid-E", "E", {status}));
        rig.Raise(Kind::Paired, "udid-E");
        QCoreApplication::processEvents();
        QCOMPARE(rig.alerts.count(), 0);  // a re-check only logs

        rig.Raise(Kind::Attach, "udid-E");
        QCOMPARE(rig.alerts.count(), 0);  // posted: the notification handling ends first
        QCoreApplication::processEvents();
        QCOMPARE(rig.alerts.count(), 1);
        // The first front() is the argument list of the first emission, the second is its first
        // argument, the alert text.
        QCOMPARE(rig.alerts.front().front().toString(), text);
        QCOMPARE(rig.receiver.added.size(), size_t(0));
        QCOMPARE(rig.trustPrompts.count(), 0);
    }

    void eventsFromAnotherThreadAreHandledOnTheMainThread() {
        Rig rig;
        rig.backend->SetPhone("udid-1", PhoneNamed("udid-1", "one"));
        rig.backend->SetPhone("udid-2", PhoneNamed("udid-2", "two"));
        // The lambda captures rig by reference, which holds because join() comes before rig goes
        // out of scope. The order of the four events matters: the second attach of udid-1 arrives
        // while it is still listed and is ignored. Handled after the detach instead, it would add
        // a third record.
        std::thread monitor([&] {
            rig.backend->Raise(Kind::Attach, "udid-1");
            rig.backend->Raise(Kind::Attach, "udid-2");
            rig.backend->Raise(Kind::Attach, "udid-1");
            rig.backend->Raise(Kind::Detach, "udid-1");
        });
        monitor.join();
        QCOMPARE(rig.receiver.added.size(), size_t(0));  // nothing handled on the monitor thread
        QCoreApplication::processEvents();
        // Four events come down to two adds and one removal, which leaves udid-2 as the one listed
        // phone.
        QCOMPARE(rig.receiver.added.size(), size_t(2));
        QCOMPARE(rig.receiver.removed.size(), size_t(1));
        QVERIFY(rig.receiver.onMainThread);
        QCOMPARE(rig.manager.GetAllDeviceInfo().size(), size_t(1));
    }

    void delegateIsWeakAndOptional() {
        auto* backend = new FakeDeviceBackend;
        // The braces are needed: with round brackets this line would declare a function taking a
        // parameter named backend instead of creating a manager. The raw pointer stays usable
        // because the manager keeps the backend alive until the test ends.
        DeviceManageDevice manager{std::unique_ptr<DeviceBackend>(backend)};
        manager.CreateDeviceConnection();
        backend->SetPhone("udid-A", PhoneNamed("udid-A", "A"));
        backend->SetPhone("udid-B", PhoneNamed("udid-B", "B"));
        backend->Raise(Kind::Attach, "udid-A");
        QCoreApplication::processEvents();
        QCOMPARE(manager.GetAllDeviceInfo().size(), size_t(1));  // listed without a delegate

        auto receiver = std::make_unique<Receiver>();
        manager.setDelegate(receiver.get());
        // QCOMPARE wants the same type on both sides. The cast also gives the address of the
        // delegate base, which may differ from that of the Receiver object since it inherits from
        // QObject too.
        QCOMPARE(manager.delegate(), static_cast<DeviceManageDelegate*>(receiver.get()));
        receiver.reset();
        QVERIFY(manager.delegate() == nullptr);
        backend->Raise(Kind::Attach, "udid-B");  // would touch the destroyed receiver
        QCoreApplication::processEvents();
        QCOMPARE(manager.GetAllDeviceInfo().size(), size_t(2));
    }

    void monitoringFailureIsToldAndEndsMonitoringCleanly() {
        auto* backend = new FakeDeviceBackend;
        backend->SetMonitoringFails(true);
        {
            // The manager is here to own the backend and doesn't start monitoring itself, so the
            // start count below comes from the calls on line. Being declared after the manager,
            // line is destroyed first, while the backend it refers to still exists.
            DeviceManageDevice manager{std::unique_ptr<DeviceBackend>(backend)};
            NSDeviceLine line(*backend);
            QCOMPARE(line.CreateDeviceConnection(), 5);
            backend->SetMonitoringFails(false);
            QCOMPARE(line.CreateDeviceConnection(), 0);
            QCOMPARE(line.CreateDeviceConnection(), 0);
            // The failed attempt and the successful one make two starts. The third call returns 0
            // without starting again, because monitoring already runs.
            QCOMPARE(backend->StartCount(), 2);
            QVERIFY(backend->IsMonitoring());
        }
    }

    // Maps the numeric result of a handshake to a status. Four different results become
    // NotTrusted, a denied pairing among them, so they lead to the trust prompt rather than an
    // alert. A result without a status of its own falls back to ConnectFailed, as the last row
    // shows.
    void handshakeResultsMapToWhatTheUserSees_data() {
        QTest::addColumn<int>("lockdownError");
        QTest::addColumn<HandshakeStatus>("status");
        QTest::newRow("success") << 0 << HandshakeStatus::Connected;
        QTest::newRow("pairing dialog pending") << -19 << HandshakeStatus::NotTrusted;
        QTest::newRow("password protected") << -17 << HandshakeStatus::NotTrusted;
        QTest::newRow("invalid host id") << -21 << HandshakeStatus::NotTrusted;
        QTest::newRow("user denied pairing") << -18 << HandshakeStatus::NotTrusted;
        QTest::newRow("pairing failed") << -4 << HandshakeStatus::PairingInvalid;
        QTest::newRow("ssl error") << -5 << HandshakeStatus::SessionFailed;
        QTest::newRow("mux error") << -8 << HandshakeStatus::ConnectFailed;
        QTest::newRow("unknown") << -256 << HandshakeStatus::ConnectFailed;
    }
    void handshakeResultsMapToWhatTheUserSees() {
        // StatusOfHandshake is called on the class itself, so the mapping is tested without a
        // backend object or a phone.
        QFETCH(int, lockdownError);
        QFETCH(HandshakeStatus, status);
        QCOMPARE(MobileDeviceBackend::StatusOfHandshake(lockdownError), status);
    }
};

// The moc file has to be included after this point because the class with Q_OBJECT is defined in
// this source file and not in a header.
RECORY_QTEST_GUILESS_MAIN(DeviceManageDeviceTest)
#include "DeviceManageDevice_test.moc"
