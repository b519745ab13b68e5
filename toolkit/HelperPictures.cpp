#include "HelperPictures.h"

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

// The cost of a thumbnail of a phone's photo, and more: reserved before the helper is told the size
// wanted, so that most decodes take two exchanges with it, not three.
constexpr uint64_t kAtOnce = uint64_t(16) << 20;

// The answer of kind `expected` (or `other`); nothing when the picture was refused or the helper
// failed (one answering out of the protocol is ended).
std::optional<Message> Expect(HelperLease& lease, Kind expected, Kind other = kRefused) {
    std::optional<Message> answer = lease.Await(kStepLimits);
    if (!answer || answer->kind == kRefused) return std::nullopt;
    if (answer->kind != expected && answer->kind != other) {
        lease.Fail("answered out of the protocol");
        return std::nullopt;
    }
    return answer;
}

// The size a picture shows at, as an answer tells it first; invalid (and the helper ended) when
// it is no size within the budget.
QSize ShownIn(HelperLease& lease, ByteReader& body) {
    const QSize shown = ReadSize(body).value_or(QSize());
    if (PictureReader::WithinBudget(shown)) return shown;
    lease.Fail("told a size past the budget");
    return {};
}

// Asks for the picture of the file at the target's size (or only its size), `reserved` bytes
// reserved already; false when the helper failed.
bool Ask(HelperLease& lease, int fd, bool sizeOnly, const PictureReader::Target& target = {}, uint64_t reserved = 0) {
    std::vector<uint8_t> body{uint8_t(sizeOnly ? 1 : 0)};
    PutTarget(body, target);
    Put64(body, reserved);
    return lease && lease.Ask(kReadPicture, body, fd);
}

}  // namespace

QImage Read(int fd, const PictureReader::Target& target, const std::string& what, QSize* shownSize) {
    HelperLease lease(what, true);
    // A decode that costs no more than kAtOnce goes on without another word when that much can be
    // reserved now (one exchange with the helper); a costlier one waits for its own reservation.
    DecodeBudget::Reservation reserved = DecodeBudget::Process().TryReserve(kAtOnce);
    if (!Ask(lease, fd, false, target, reserved.Bytes())) return {};
    std::optional<Message> answer = Expect(lease, kPicture, kCost);
    if (!answer) return {};
    ByteReader body(answer->Body());
    const QSize shown = ShownIn(lease, body);
    if (!shown.isValid()) return {};
    if (answer->kind == kCost) {
        const auto bytes = body.U64();
        if (!bytes || !body.AtEnd() || *bytes <= reserved.Bytes()) {
            lease.Fail("answered out of the protocol");
            return {};
        }
        reserved = {};
        reserved = DecodeBudget::Process().Reserve(*bytes);
        if (!reserved) {
            lease.Ask(kDrop);
            return {};
        }
        if (!lease.Ask(kGo)) return {};
        answer = Expect(lease, kPicture);
        if (!answer) return {};
        body = ByteReader(answer->Body());
        if (ReadSize(body) != shown) {
            lease.Fail("told another size");
            return {};
        }
    }
    const QSize wanted = PictureReader::Wanted(shown, target);
    QImage image = HelperPixels::Take(*answer, body.Position(), wanted);
    if (image.size() != wanted) {
        lease.Fail("sent a picture that is not the one asked for");
        return {};
    }
    if (shownSize) *shownSize = shown;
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
    if (!Ask(lease, fd, true)) return {};
    std::optional<Message> answer = Expect(lease, kShown);
    if (!answer) return {};
    ByteReader body(answer->Body());
    const QSize shown = ShownIn(lease, body);
    if (!body.AtEnd()) {
        lease.Fail("answered out of the protocol");
        return {};
    }
    return shown;
}

}  // namespace HelperPictures
