#include "HelperPictures.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "ByteReader.h"
#include "DecodeBudget.h"
#include "HelperLease.h"
#include "HelperPixels.h"
#include "MediaHelperProtocol.h"
#include "UniqueFd.h"

namespace HelperPictures {

namespace {

using namespace MediaHelperProtocol;
using Message = HelperLease::Message;

std::atomic<int64_t> g_stepDeadline{0};  // ms; 0: kStepDeadline

std::chrono::milliseconds StepDeadline() {
    const int64_t set = g_stepDeadline.load();
    return set > 0 ? std::chrono::milliseconds(set) : std::chrono::duration_cast<std::chrono::milliseconds>(kStepDeadline);
}

// The answer of kind `expected`; nothing when the picture was refused or the helper failed (one
// answering out of the protocol is ended).
std::optional<Message> Expect(HelperLease& lease, Kind expected) {
    std::optional<Message> answer = lease.Await(StepDeadline());
    if (!answer || answer->kind == kRefused) return std::nullopt;
    if (answer->kind != expected) {
        lease.Fail("answered out of the protocol");
        return std::nullopt;
    }
    return answer;
}

// The size the picture shows at, told by its helper; invalid when refused or the helper failed.
QSize AskShown(HelperLease& lease, int fd, bool sizeOnly) {
    if (!lease || !lease.Ask(kReadPicture, std::vector<uint8_t>{uint8_t(sizeOnly ? 1 : 0)}, fd)) return {};
    std::optional<Message> answer = Expect(lease, kShown);
    if (!answer) return {};
    ByteReader body(answer->Body());
    const QSize shown = ReadSize(body).value_or(QSize());
    if (body.AtEnd() && PictureReader::WithinBudget(shown)) return shown;
    lease.Fail("told a size past the budget");
    return {};
}

}  // namespace

void SetStepDeadline(std::chrono::milliseconds wait) { g_stepDeadline.store(wait.count()); }

QImage Read(int fd, const PictureReader::Target& target, const std::string& what, QSize* shownSize) {
    HelperLease lease(what, true);
    const QSize shown = AskShown(lease, fd, false);
    if (!shown.isValid()) return {};
    if (shownSize) *shownSize = shown;
    const QSize wanted = PictureReader::Wanted(shown, target);
    if (!PictureReader::WithinBudget(wanted)) {
        lease.Ask(kDrop);
        return {};
    }
    if (!lease.Ask(kWanted, SizeBody(wanted))) return {};
    std::optional<Message> answer = Expect(lease, kCost);
    if (!answer) return {};
    ByteReader body(answer->Body());
    const auto cost = body.U64();
    if (!cost || !body.AtEnd()) {
        lease.Fail("answered out of the protocol");
        return {};
    }
    const DecodeBudget::Reservation reserved = DecodeBudget::Process().Reserve(*cost);
    if (!reserved) {
        lease.Ask(kDrop);
        return {};
    }
    if (!lease.Ask(kGo)) return {};
    answer = Expect(lease, kPicture);
    if (!answer) return {};
    QImage image = HelperPixels::Take(*answer, wanted);
    if (image.size() != wanted) {
        lease.Fail("sent a picture that is not the one asked for");
        return {};
    }
    return image;
}

QImage Read(const QByteArray& bytes, const PictureReader::Target& target, const std::string& what) {
    // The bytes as a file of their own, sealed against any change.
    UniqueFd file(memfd_create("picture", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!file.Valid()) return {};
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t n = write(file.Get(), bytes.constData() + at, size_t(bytes.size() - at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        at += n;
    }
    if (fcntl(file.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) return {};
    return Read(file.Get(), target, what);
}

QSize Size(int fd, const std::string& what) {
    HelperLease lease(what, true);
    const QSize shown = AskShown(lease, fd, true);
    if (shown.isValid()) lease.Ask(kDrop);
    return shown;
}

}  // namespace HelperPictures
