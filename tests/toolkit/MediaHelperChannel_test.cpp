// The channel between the program and a media helper, and the pixels a helper sends, as the
// program takes them from a helper that may be broken or taken over: messages whole however the
// bytes arrive, a descriptor carried with its message, every rule of the framing (a body past the
// limit, descriptors where none are taken or one too many, an end in the middle of a message, no
// answer by the deadline), pictures taken only of the size, format and bytes asked, also when a
// frame's rows come through the frame memory, and the large bodies kept for the next.
#include <QTest>
#include <fcntl.h>
#include <set>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include "FrameMemory.h"
#include "HelperPixels.h"
#include "MediaHelperChannel.h"
#include "MediaHelperProtocol.h"
#include "QtTestMain.h"

namespace {

using Clock = MediaHelperChannel::Clock;
using Io = MediaHelperChannel::Io;

// A connected pair: the program's end (a channel) and the raw other end.
struct Pair {
    Pair(size_t maxBody, bool takesDescriptors) {
        int ends[2];
        QVERIFY(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
        channel.emplace(UniqueFd(ends[0]), maxBody, takesDescriptors);
        other.Reset(ends[1]);
    }
    // Raw bytes from the other end, with descriptors attached when given.
    void Write(const QByteArray& bytes, std::vector<int> fds = {}) {
        iovec part{const_cast<char*>(bytes.constData()), size_t(bytes.size())};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        std::vector<char> control(CMSG_SPACE(sizeof(int) * fds.size()));
        if (!fds.empty()) {
            message.msg_control = control.data();
            message.msg_controllen = control.size();
            cmsghdr* c = CMSG_FIRSTHDR(&message);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
            memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
        }
        QCOMPARE(sendmsg(other.Get(), &message, MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    std::optional<MediaHelperChannel> channel;
    UniqueFd other;
};

QByteArray Head(uint32_t kind, uint32_t length) {
    std::vector<uint8_t> head;
    MediaHelperProtocol::Put32(head, kind);
    MediaHelperProtocol::Put32(head, length);
    return QByteArray(reinterpret_cast<const char*>(head.data()), qsizetype(head.size()));
}

Clock::time_point Soon() { return Clock::now() + std::chrono::milliseconds(2000); }

// A pixels message: size, format, then `rows` bytes.
MediaHelperChannel::Message Pixels(QSize size, uint32_t format, size_t rows) {
    std::vector<uint8_t> body = MediaHelperProtocol::SizeBody(size);
    MediaHelperProtocol::Put32(body, format);
    body.resize(body.size() + rows, 0x7F);
    MediaHelperChannel::Message message;
    message.kind = MediaHelperProtocol::kPicture;
    message.size = body.size();
    message.body = MessageBody::Allocate(body.size());
    memcpy(message.body.get(), body.data(), body.size());
    return message;
}

}  // namespace

class MediaHelperChannelTest : public QObject {
    Q_OBJECT
private slots:
    // A message and its descriptor arrive whole, also a byte at a time, and one sent by a channel
    // reads back as it went.
    void messagesArriveWhole() {
        Pair pair(1024, true);
        const QByteArray body = "twelve bytes";
        const QByteArray message = Head(7, uint32_t(body.size())) + body;
        UniqueFd file(open("/dev/null", O_RDONLY | O_CLOEXEC));
        pair.Write(message.left(1), {file.Get()});
        MediaHelperChannel::Message got;
        for (qsizetype i = 1; i < message.size(); ++i) {
            QCOMPARE(pair.channel->Receive(got, Clock::time_point::min()), Io::TimedOut);  // not whole yet
            pair.Write(message.mid(i, 1));
        }
        QCOMPARE(pair.channel->Receive(got, Soon()), Io::Done);
        QCOMPARE(got.kind, 7u);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(got.body.get()), qsizetype(got.size)), body);
        QVERIFY(got.fd.Valid());
        QVERIFY(fcntl(got.fd.Get(), F_GETFD) & FD_CLOEXEC);

        int ends[2];
        QVERIFY(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
        MediaHelperChannel sender(UniqueFd(ends[0]), 1024, false), receiver(UniqueFd(ends[1]), 1024, true);
        const uint8_t first[] = {1, 2}, second[] = {3};
        QCOMPARE(sender.Send(9, first, Soon(), file.Get(), second), Io::Done);
        QCOMPARE(receiver.Receive(got, Soon()), Io::Done);
        QCOMPARE(got.kind, 9u);
        QCOMPARE(got.size, size_t(3));
        QCOMPARE(got.body[2], uint8_t(3));
        QVERIFY(got.fd.Valid());
    }

    // Rules F1 to F3: what breaks the channel (every later call reads Closed too) and what only
    // times out.
    void framingRules() {
        UniqueFd a(open("/dev/null", O_RDONLY | O_CLOEXEC)), b(open("/dev/null", O_RDONLY | O_CLOEXEC));
        const struct {
            const char* what;
            bool takesDescriptors;
            QByteArray bytes;
            std::vector<int> fds;
            bool closeAfter;
            Io io;
        } cases[] = {
            {"a body at the limit", false, Head(1, 16) + QByteArray(16, 'x'), {}, false, Io::Done},
            {"rule F1: a body past the limit", false, Head(1, 17) + QByteArray(17, 'x'), {}, false, Io::Closed},
            {"rule F1: a length of 4 GiB - 1", false, Head(1, 0xFFFFFFFF), {}, false, Io::Closed},
            {"rule F2: a descriptor where none is taken", false, Head(1, 0), {a.Get()}, false, Io::Closed},
            {"rule F2: two descriptors in one message", true, Head(1, 0), {a.Get(), b.Get()}, false, Io::Closed},
            {"the end in the middle of a message", false, Head(1, 8) + "abc", {}, true, Io::Closed},
            {"rule F3: nothing by the deadline", false, {}, {}, false, Io::TimedOut},
            {"rule F3: half a head by the deadline", false, Head(1, 0).left(5), {}, false, Io::TimedOut},
        };
        for (const auto& c : cases) {
            Pair pair(16, c.takesDescriptors);
            if (!c.bytes.isEmpty()) pair.Write(c.bytes, c.fds);
            if (c.closeAfter) pair.other.Reset();
            MediaHelperChannel::Message got;
            QVERIFY2(pair.channel->Receive(got, Clock::now() + std::chrono::milliseconds(100)) == c.io, c.what);
            if (c.io == Io::Closed) QVERIFY2(pair.channel->Receive(got, Soon()) == Io::Closed, c.what);
        }
    }

    // A send that the other end does not take by the deadline times out; once part of it went, the
    // channel is out of step and refuses more (rule F4).
    void aSendCutOffBreaksTheChannel() {
        Pair pair(16, false);
        const std::vector<uint8_t> large(8 << 20, 1);  // far more than the socket holds
        QCOMPARE(pair.channel->Send(1, large, Clock::now() + std::chrono::milliseconds(100)), Io::TimedOut);
        QCOMPARE(pair.channel->Send(1, {}, Soon()), Io::Closed);
    }

    // The program takes a helper's pixels only as asked: a format of 4 bytes a pixel, a size within
    // the one asked, exactly its rows.
    void pixelsAreTakenOnlyAsAsked() {
        const QSize most(8, 4);
        const struct {
            const char* what;
            QSize size;
            uint32_t format;
            size_t rows;
            bool taken;
        } cases[] = {
            {"the size asked", {8, 4}, QImage::Format_RGB32, 8 * 4 * 4, true},
            {"smaller, with alpha", {2, 1}, QImage::Format_ARGB32, 2 * 1 * 4, true},
            {"wider than asked", {9, 4}, QImage::Format_RGB32, 9 * 4 * 4, false},
            {"taller than asked", {8, 5}, QImage::Format_RGB32, 8 * 5 * 4, false},
            {"no pixels", {0, 4}, QImage::Format_RGB32, 0, false},
            {"a format of 3 bytes a pixel", {8, 4}, QImage::Format_RGB888, 8 * 4 * 4, false},
            {"an indexed format", {8, 4}, QImage::Format_Indexed8, 8 * 4 * 4, false},
            {"no such format", {8, 4}, 1000, 8 * 4 * 4, false},
            {"a byte short", {8, 4}, QImage::Format_RGB32, 8 * 4 * 4 - 1, false},
            {"a byte more", {8, 4}, QImage::Format_RGB32, 8 * 4 * 4 + 1, false},
        };
        for (const auto& c : cases) {
            MediaHelperChannel::Message message = Pixels(c.size, c.format, c.rows);
            const QImage image = HelperPixels::Take(message, 0, most);
            QVERIFY2(!image.isNull() == c.taken, c.what);
            if (c.taken) {
                QCOMPARE(image.size(), c.size);
                QCOMPARE(image.pixel(0, 0), QImage::Format(c.format) == QImage::Format_RGB32 ? 0xFF7F7F7F : 0x7F7F7F7F);
            }
        }
    }

    // A frame whose rows went into the frame memory reads back whole; its message holds the size
    // and format alone, within the size asked, and its rows are read only within the memory. The
    // helper can neither grow nor shrink the memory, and a memory given back is taken again.
    void framesThroughTheFrameMemory() {
        FrameMemory memory = FrameMemory::Take();
        QVERIFY(memory.Valid());
        QVERIFY(ftruncate(memory.Descriptor(), 0) != 0);
        QVERIFY(ftruncate(memory.Descriptor(), off_t(FrameMemory::kBytes) * 2) != 0);

        QImage frame(8, 4, QImage::Format_RGB32);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) frame.setPixel(x, y, qRgb(x * 30, y * 60, 7));
        int ends[2];
        QVERIFY(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
        MediaHelperChannel helper(UniqueFd(ends[0]), 1024, false), program(UniqueFd(ends[1]), 1024, false);
        QCOMPARE(HelperPixels::SendThrough(helper, MediaHelperProtocol::kFrameInMemory, memory.Descriptor(), FrameMemory::kBytes, frame),
                 Io::Done);
        MediaHelperChannel::Message got;
        QCOMPARE(program.Receive(got, Soon()), Io::Done);
        QCOMPARE(got.size, size_t(12));
        QCOMPARE(HelperPixels::TakeFrom(got, {8, 4}, memory.Descriptor(), FrameMemory::kBytes), frame);
        QCOMPARE(HelperPixels::SendThrough(helper, MediaHelperProtocol::kFrameInMemory, memory.Descriptor(), 8 * 4 * 4 - 1, frame),
                 Io::Closed);  // rows past the memory are not written

        UniqueFd shortMemory(memfd_create("short", MFD_CLOEXEC));
        QVERIFY(ftruncate(shortMemory.Get(), 16) == 0);
        const struct {
            const char* what;
            QSize size;
            QSize most;
            int trailing;
            bool shortMemory;
            bool taken;
        } cases[] = {
            {"the frame", {8, 4}, {8, 4}, 0, false, true},
            {"larger than asked", {8, 4}, {4, 4}, 0, false, false},
            {"a byte after the head", {8, 4}, {8, 4}, 1, false, false},
            {"rows past a memory shorter than said", {8, 4}, {8, 4}, 0, true, false},
            {"rows past the memory", {8192, 8192}, {8192, 8192}, 0, false, false},
        };
        for (const auto& c : cases) {
            MediaHelperChannel::Message message = Pixels(c.size, QImage::Format_RGB32, size_t(c.trailing));
            const int fd = c.shortMemory ? shortMemory.Get() : memory.Descriptor();
            QVERIFY2(!HelperPixels::TakeFrom(message, c.most, fd, FrameMemory::kBytes).isNull() == c.taken, c.what);
        }

        struct stat before {}, after {};
        QVERIFY(fstat(memory.Descriptor(), &before) == 0);
        FrameMemory::Give(std::move(memory));
        const FrameMemory again = FrameMemory::Take();
        QVERIFY(fstat(again.Descriptor(), &after) == 0);
        QCOMPARE(after.st_ino, before.st_ino);
    }

    // A large body given back serves the next of a like size; small ones, and one that would waste
    // half of itself, are not kept for it; what is kept stays within its bound.
    void largeBodiesAreKeptForTheNext() {
        const size_t large = MessageBody::kLarge * 4;
        uint8_t* first = nullptr;
        {
            MessageBody::Owner body = MessageBody::Allocate(large);
            QVERIFY(body);
            first = body.get();
        }
        QCOMPARE(MessageBody::Allocate(large).get(), first);
        { MessageBody::Owner body = MessageBody::Allocate(large); }
        QVERIFY(MessageBody::Allocate(large / 2).get() != first);  // too small for it: its own
        const size_t keptBefore = MessageBody::KeptBytes();
        { MessageBody::Owner small = MessageBody::Allocate(MessageBody::kLarge / 2); }
        QCOMPARE(MessageBody::KeptBytes(), keptBefore);

        std::vector<MessageBody::Owner> many;
        for (int i = 0; i < 40; ++i) many.push_back(MessageBody::Allocate(size_t(2) << 20));
        many.clear();
        QVERIFY(MessageBody::KeptBytes() <= MessageBody::kKeptBytes);
    }
};

RECORY_QTEST_MAIN(MediaHelperChannelTest)
#include "MediaHelperChannel_test.moc"
