// The hub with recording subscribers instead of sockets.
#include <gtest/gtest.h>

#include "channel_hub.hpp"

namespace velmora {
namespace {

// Stands in for a socket. It copies each delivered message into `received`, so a test can compare
// the exact text the hub sent. It also records whether the hub called close on it.
class RecordingSubscriber : public ChannelSubscriber {
public:
    void send(std::shared_ptr<const std::string> message) override { received.push_back(*message); }
    void close() override { closed = true; }
    std::vector<std::string> received;
    bool closed = false;
};

// Each test starts with three channels. "counters" and "new-blog-posts" are defined with true and
// no join callback. "qr-login" is defined with false and a callback that sends the joining
// subscriber the id returned by add_client. The authenticator accepts exactly two tokens. The
// tests below show that a Principal's first number is the user that publish targets and its second
// is the session that close_session targets.
class Hub : public ::testing::Test {
protected:
    void SetUp() override {
        hub_.define("counters", ChannelSpec{true, {}});
        hub_.define("new-blog-posts", ChannelSpec{true, {}});
        hub_.define("qr-login", ChannelSpec{false, [](ChannelHub& hub, const std::shared_ptr<ChannelSubscriber>& s) {
                                                s->send(std::make_shared<const std::string>(hub.add_client(s)));
                                            }});
        hub_.set_authenticator([](std::string_view token) -> std::optional<Principal> {
            if (token == "alice-token") return Principal{1, 11, "alice"};
            if (token == "bob-token") return Principal{2, 22, "bob"};
            return std::nullopt;
        });
    }
    // Joins first, then feeds `first_message` as if the client had sent it. Passing nullptr leaves
    // the subscriber joined but never authenticated, which the anonymous cases rely on.
    std::shared_ptr<RecordingSubscriber> connect(const char* channel, const char* first_message = nullptr) {
        auto subscriber = std::make_shared<RecordingSubscriber>();
        hub_.join(subscriber, channel);
        if (first_message) hub_.receive(subscriber, first_message);
        return subscriber;
    }
    ChannelHub hub_;
};

// A known token gets the success line. An unknown token and a frame that is not JSON get the same
// refusal. The refused subscriber is left open rather than closed.
TEST_F(Hub, TokenFrameAuthenticatesOrIsRefused) {
    auto good = connect("counters", R"({"token": "alice-token"})");
    auto bad = connect("counters", R"({"token": "stolen"})");
    auto garbage = connect("counters", "not json");
    EXPECT_EQ(good->received, std::vector<std::string>{"Authentication successful."});
    EXPECT_EQ(bad->received, std::vector<std::string>{"Token is invalid or expired."});
    EXPECT_EQ(garbage->received, std::vector<std::string>{"Token is invalid or expired."});
    EXPECT_FALSE(bad->closed);
}

// Alice has two counters connections and one blog connection, Bob has one counters connection, and
// one counters connection never authenticates.
TEST_F(Hub, PublishReachesOnlyThatUsersConnectionsOnThatChannel) {
    auto alice_counters = connect("counters", R"({"token": "alice-token"})");
    auto alice_second = connect("counters", R"({"token": "alice-token"})");
    auto alice_blog = connect("new-blog-posts", R"({"token": "alice-token", "blog_id": 5})");
    auto bob_counters = connect("counters", R"({"token": "bob-token"})");
    auto anonymous = connect("counters");

    // publish returns the number of subscribers reached. Here that is 2, both of Alice's counters
    // connections. Her blog connection, Bob and the anonymous subscriber keep only what they had
    // before: the success line, or nothing at all.
    EXPECT_EQ(hub_.publish("counters", 1, "{\"calls\":1}"), 2u);
    EXPECT_EQ(alice_counters->received.back(), "{\"calls\":1}");
    EXPECT_EQ(alice_second->received.back(), "{\"calls\":1}");
    EXPECT_EQ(alice_blog->received.size(), 1u);
    EXPECT_EQ(bob_counters->received.size(), 1u);
    EXPECT_TRUE(anonymous->received.empty());
}

// The filter receives the parameters of the subscriber's first frame with "token" removed. So only
// blog_id 5 passes, sent is 1, and the blog 6 subscriber still holds just its success line.
TEST_F(Hub, FilterSeesTheFirstMessageWithoutToken) {
    auto blog5 = connect("new-blog-posts", R"({"token": "alice-token", "blog_id": 5})");
    auto blog6 = connect("new-blog-posts", R"({"token": "alice-token", "blog_id": 6})");
    auto sent = hub_.publish("new-blog-posts", 1, "post", [](const nlohmann::json& params) {
        return !params.contains("token") && params.value("blog_id", 0) == 5;
    });
    EXPECT_EQ(sent, 1u);
    EXPECT_EQ(blog5->received.back(), "post");
    EXPECT_EQ(blog6->received.back(), "Authentication successful.");
}

// Both routes out of the hub are covered: an explicit leave, and a subscriber destroyed at the end
// of its scope. In each case publish then reaches 0 subscribers.
TEST_F(Hub, LeftAndDestroyedSubscribersGetNothing) {
    auto alice = connect("counters", R"({"token": "alice-token"})");
    hub_.leave(alice.get());
    EXPECT_EQ(hub_.publish("counters", 1, "x"), 0u);
    {
        auto gone = connect("counters", R"({"token": "alice-token"})");
    }  // the hub holds it weakly
    EXPECT_EQ(hub_.publish("counters", 1, "x"), 0u);
}

// The client id arrives as the first message and contains only lowercase hex digits. Sending with
// the third argument true delivers once and then drops the id, so has_client turns false and a
// second send returns false.
TEST_F(Hub, QrClientIdIsHandedOutAndUsableOnce) {
    auto waiting = connect("qr-login");
    ASSERT_EQ(waiting->received.size(), 1u);
    auto client_id = waiting->received[0];
    EXPECT_EQ(client_id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_TRUE(hub_.has_client(client_id));
    EXPECT_TRUE(hub_.send_to_client(client_id, "tokens", true));
    EXPECT_EQ(waiting->received.back(), "tokens");
    EXPECT_FALSE(hub_.has_client(client_id));
    EXPECT_FALSE(hub_.send_to_client(client_id, "again", true));
}

// On the channel defined with false, a token frame is not answered, so the client id stays the
// only message.
TEST_F(Hub, QrChannelIgnoresTokenFrames) {
    auto waiting = connect("qr-login", R"({"token": "alice-token"})");
    EXPECT_EQ(waiting->received.size(), 1u);  // only the client id
}

// Session 11 belongs to Alice and session 22 to Bob, so closing session 11 closes Alice's
// subscriber and leaves Bob's open.
TEST_F(Hub, ClosingASessionClosesItsConnectionsOnly) {
    auto alice = connect("counters", R"({"token": "alice-token"})");
    auto bob = connect("counters", R"({"token": "bob-token"})");
    EXPECT_TRUE(hub_.session_online(11));
    hub_.close_session(11);
    EXPECT_TRUE(alice->closed);
    EXPECT_FALSE(bob->closed);
}

// join on a name that was never defined closes the subscriber at once.
TEST_F(Hub, UnknownChannelIsClosed) {
    auto stray = std::make_shared<RecordingSubscriber>();
    hub_.join(stray, "nope");
    EXPECT_TRUE(stray->closed);
}

}  // namespace
}  // namespace velmora
