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

// Asks for the picture of the file at the target's size, in `mode`, `reserved` bytes reserved
// already; false when the helper failed.
bool Ask(HelperLease& lease, int fd, PictureMode mode, const PictureReader::Target& target = {}, uint64_t reserved = 0) {
    std::vector<uint8_t> body{uint8_t(mode)};
    PutTarget(body, target);
    Put64(body, reserved);
    return lease && lease.Ask(kReadPicture, body, fd);
}

// The pixels of a Picture answer, `body` past the size it shows at; null (the helper ended) when
// they are not the size asked.
QImage Pixels(HelperLease& lease, Message& answer, const ByteReader& body, QSize shown, const PictureReader::Target& target) {
    const QSize wanted = PictureReader::Wanted(shown, target);
    QImage image = HelperPixels::Take(answer, body.Position(), wanted);
    if (image.size() == wanted) return image;
    lease.Fail("sent a picture that is not the one asked for");
    return {};
}

}  // namespace

QImage Read(int fd, const PictureReader::Target& target, const std::string& what, QSize* shownSize) {
    HelperLease lease(what, true);
    // A decode that costs no more than kAtOnce goes on without another word when that much can be
    // reserved now (one exchange with the helper); a costlier one waits for its own reservation.
    DecodeBudget::Reservation reserved = DecodeBudget::Process().TryReserve(kAtOnce);
    if (!Ask(lease, fd, kWhole, target, reserved.Bytes())) return {};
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
    QImage image = Pixels(lease, *answer, body, shown, target);
    if (!image.isNull() && shownSize) *shownSize = shown;
    return image;
}

void ReadSeveral(std::span<const File> files, const PictureReader::Target& target,
                 const std::function<void(size_t, QImage)>& done) {
    std::vector<size_t> alone;  // read one by one after the others
    {
        HelperLease lease(files.empty() ? std::string() : files.front().what, true);
        // One reservation serves them all: the helper decodes one picture at a time.
        const DecodeBudget::Reservation reserved = DecodeBudget::Process().TryReserve(kAtOnce);
        size_t asked = 0;
        while (reserved && asked < files.size() && Ask(lease, files[asked].fd, kFollowed, target, reserved.Bytes())) ++asked;
        size_t answered = 0;
        for (; answered < asked && lease; ++answered) {
            lease.Name(files[answered].what);
            std::optional<Message> answer = Expect(lease, kPicture, kCost);
            if (!answer) {
                if (lease) done(answered, {});  // refused
                continue;
            }
            ByteReader body(answer->Body());
            const QSize shown = ShownIn(lease, body);
            if (!shown.isValid()) continue;
            if (answer->kind == kCost) {
                if (!body.U64() || !body.AtEnd()) lease.Fail("answered out of the protocol");
                else alone.push_back(answered);  // it waits for a reservation of its own
                continue;
            }
            QImage image = Pixels(lease, *answer, body, shown, target);
            if (lease) done(answered, std::move(image));
        }
        // The picture whose helper failed fails with it; those not answered yet are read alone.
        if (!lease && answered > 0) done(answered - 1, {});
        for (size_t i = answered; i < files.size(); ++i) alone.push_back(i);
    }
    for (const size_t i : alone) done(i, Read(files[i].fd, target, files[i].what));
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
    if (!Ask(lease, fd, kSizeOnly)) return {};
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
