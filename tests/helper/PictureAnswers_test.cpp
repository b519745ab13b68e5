// The helper's answers to pictures asked several at once: held while the next request of the few
// waits, then sent together and in order, before any other answer.
#include <gtest/gtest.h>
#include <QImage>
#include <sys/socket.h>

#include "MediaHelperProtocol.h"
#include "PictureService.h"

namespace {

using Channel = MediaHelperChannel;

struct Ends {
    Channel program, helper;
};
Ends Connected() {
    int fds[2] = {-1, -1};
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    return {Channel(UniqueFd(fds[0]), 1 << 20, false), Channel(UniqueFd(fds[1]), 1 << 20, false)};
}

// The kinds of the messages that have come to `end` by now.
std::vector<uint32_t> Arrived(Channel& end) {
    std::vector<uint32_t> kinds;
    Channel::Message message;
    while (end.Receive(message, Channel::Clock::now()) == Channel::Io::Done) kinds.push_back(message.kind);
    return kinds;
}

void Request(Channel& from) { ASSERT_EQ(from.Send(MediaHelperProtocol::kReadPicture, {}, Channel::Clock::time_point::max()), Channel::Io::Done); }

}  // namespace

TEST(PictureAnswers, FollowedAnswersWaitForTheLastOfTheFewAndKeepTheirOrder) {
    using namespace MediaHelperProtocol;
    Ends ends = Connected();
    PictureService::Answers answers(ends.helper);
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);

    Request(ends.program);  // the next of the few waits: the answers are held
    EXPECT_TRUE(answers.Give(true, kPicture, {1, 2}, picture));
    EXPECT_TRUE(answers.Give(true, kRefused));
    EXPECT_TRUE(Arrived(ends.program).empty());
    Channel::Message request;
    ASSERT_EQ(ends.helper.Receive(request, Channel::Clock::now()), Channel::Io::Done);
    EXPECT_TRUE(answers.Give(true, kCost, {3}));  // none waits now: all go
    EXPECT_EQ(Arrived(ends.program), (std::vector<uint32_t>{kPicture, kRefused, kCost}));

    // The eighth held goes with the others, though another request waits.
    Request(ends.program);
    for (size_t i = 1; i < PictureService::Answers::kMostHeld; ++i) EXPECT_TRUE(answers.Give(true, kRefused));
    EXPECT_TRUE(Arrived(ends.program).empty());
    EXPECT_TRUE(answers.Give(true, kRefused));
    EXPECT_EQ(Arrived(ends.program).size(), PictureService::Answers::kMostHeld);

    // Any other answer goes at once, after those held (the request still waits).
    EXPECT_TRUE(answers.Give(true, kRefused));
    EXPECT_TRUE(answers.Give(false, kShown, {4}));
    EXPECT_EQ(Arrived(ends.program), (std::vector<uint32_t>{kRefused, kShown}));
}
