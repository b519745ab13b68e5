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

// The pixels of a Picture answer, its rows from `at`; null (the helper ended) when they are not
// the size asked.
QImage Pixels(HelperLease& lease, Message& answer, size_t at, QSize shown, const PictureReader::Target& target) {
    const QSize wanted = PictureReader::Wanted(shown, target);
    QImage image = HelperPixels::Take(answer, at, wanted);
    if (image.size() == wanted) return image;
    lease.Fail("sent a picture that is not the one asked for");
    return {};
}

// The first answer to a picture asked: a Picture (its rows from `pixelsAt`), or a Cost past the
// bytes reserved; with the size the picture shows at.
struct FirstAnswer {
    Message message;
    QSize shown;
    size_t pixelsAt = 0;
    std::optional<uint64_t> cost;
};

// The first answer; nothing when the picture was refused or the helper failed (one that tells a
// cost no more than `reserved`, or more after it, is ended).
std::optional<FirstAnswer> AwaitFirst(HelperLease& lease, uint64_t reserved) {
    std::optional<Message> message = Expect(lease, kPicture, kCost);
    if (!message) return std::nullopt;
    ByteReader body(message->Body());
    const QSize shown = ShownIn(lease, body);
    if (!shown.isValid()) return std::nullopt;
    const size_t pixelsAt = body.Position();
    std::optional<uint64_t> cost;
    if (message->kind == kCost) {
        cost = body.U64();
        if (!cost || !body.AtEnd() || *cost <= reserved) {
            lease.Fail("answered out of the protocol");
            return std::nullopt;
        }
    }
    return FirstAnswer{std::move(*message), shown, pixelsAt, cost};
}

// The next answer to a request of several (kFollowed): the picture, or null when it was refused or
// its helper failed; `costly` when it costs more than `reserved` (it is read alone later).
QImage Following(HelperLease& lease, const PictureReader::Target& target, uint64_t reserved, bool* costly) {
    std::optional<FirstAnswer> answer = AwaitFirst(lease, reserved);
    if (!answer) return {};
    *costly = answer->cost.has_value();
    return *costly ? QImage() : Pixels(lease, answer->message, answer->pixelsAt, answer->shown, target);
}

}  // namespace

QImage Read(int fd, const PictureReader::Target& target, const std::string& what, QSize* shownSize) {
    HelperLease lease(what, true);
    // A decode that costs no more than kAtOnce goes on without another word when that much can be
    // reserved now (one exchange with the helper); a costlier one waits for its own reservation.
    DecodeBudget::Reservation reserved = DecodeBudget::Process().TryReserve(kAtOnce);
    if (!Ask(lease, fd, kWhole, target, reserved.Bytes())) return {};
    std::optional<FirstAnswer> answer = AwaitFirst(lease, reserved.Bytes());
    if (!answer) return {};
    if (answer->cost) {
        reserved = {};
        reserved = DecodeBudget::Process().Reserve(*answer->cost);
        if (!reserved) {
            lease.Ask(kDrop);
            return {};
        }
        if (!lease.Ask(kGo)) return {};
        std::optional<Message> picture = Expect(lease, kPicture);
        if (!picture) return {};
        ByteReader body(picture->Body());
        if (ReadSize(body) != answer->shown) {
            lease.Fail("told another size");
            return {};
        }
        answer->pixelsAt = body.Position();
        answer->message = std::move(*picture);
    }
    QImage image = Pixels(lease, answer->message, answer->pixelsAt, answer->shown, target);
    if (!image.isNull() && shownSize) *shownSize = answer->shown;
    return image;
}

void ReadSeveral(std::span<const File> files, const PictureReader::Target& target,
                 const std::function<void(size_t, QImage)>& done) {
    if (files.empty()) return;  // no helper is borrowed for none
    std::vector<size_t> alone;  // read one by one after the others
    {
        HelperLease lease(files.front().what, true);
        // One reservation serves them all: the helper decodes one picture at a time.
        const DecodeBudget::Reservation reserved = DecodeBudget::Process().TryReserve(kAtOnce);
        size_t asked = 0;
        while (reserved && asked < files.size() && Ask(lease, files[asked].fd, kFollowed, target, reserved.Bytes())) ++asked;
        size_t answered = 0;
        for (; answered < asked && lease; ++answered) {
            // The helper holds a few answers before it sends them: one that ends it may be any
            // of those not answered yet.
            const size_t owed = asked - answered;
            lease.Name(owed == 1 ? files[answered].what
                                 : files[answered].what + " or one of the " + std::to_string(owed - 1) + " asked after it");
            bool costly = false;
            QImage image = Following(lease, target, reserved.Bytes(), &costly);
            if (!lease) break;                      // it ended: this one is read alone, as those after it
            if (costly) alone.push_back(answered);  // it waits for a reservation of its own
            else done(answered, std::move(image));  // null when refused
        }
        // Those not answered by a helper that ended are read alone, so that a picture that ends a
        // helper fails alone.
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
