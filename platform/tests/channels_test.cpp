// Channels over real web sockets: authentication, counters notices to the right user only.
#include "support/platform_fixture.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;

// Unlike the hub tests, these tests run against the running platform, so each socket goes through
// the HTTP upgrade and the token is a real access token from sign_in.
class Channels : public PlatformTest {
protected:
    // Opens a socket, sends the token frame and checks that the reply is the success line.
    // value_or makes a missing reply show up as "(nothing)" in the failure message instead of an
    // empty optional. The socket is returned still open so the caller can read later notices.
    std::unique_ptr<WsClient> authenticated(const std::string& name, const std::string& access) {
        auto channel = open_channel(name);
        channel->send(json{{"token", access}}.dump());
        auto answer = channel->receive();
        EXPECT_EQ(answer.value_or("(nothing)"), "Authentication successful.");
        return channel;
    }
};

// For each of the eight token channels, a forged token is refused first and then a fresh socket is
// accepted with Alice's token. Streaming the name labels any failure with the channel it happened
// on.
TEST_F(Channels, TokenFrameIsAnsweredOnEveryTokenChannel) {
    auto alice = sign_in("alice@velmora.local");
    for (const char* name : {"counters", "call-intent", "messages", "comments", "new-feed-posts", "new-blog-posts",
                             "new-moments", "new-timeline-items"}) {
        auto refused = open_channel(name);
        refused->send(R"({"token": "forged"})");
        EXPECT_EQ(refused->receive().value_or("(nothing)"), "Token is invalid or expired.") << name;
        authenticated(name, alice.access);
    }
}

TEST_F(Channels, UnknownChannelAndForeignOriginAreRefused) {
    EXPECT_EQ(ws_upgrade_status("127.0.0.1", server_->port(), "/ws/nothing/"), 404);
    EXPECT_EQ(ws_upgrade_status("127.0.0.1", server_->port(), "/ws/counters"), 404);
    EXPECT_EQ(ws_upgrade_status("127.0.0.1", server_->port(), "/ws/counters/", {{"Origin", "https://evil.example"}}), 403);
    EXPECT_EQ(ws_upgrade_status("127.0.0.1", server_->port(), "/ws/counters/", {{"Origin", "velmora://localhost"}}), 101);
}

// Bob's record is captured before the change so it can later be shown to be untouched.
TEST_F(Channels, CountersNoticeReachesOnlyThatUsersCountersChannels) {
    auto alice = sign_in("alice@velmora.local");
    auto bob = sign_in("bob@velmora.local");
    auto alice_counters = authenticated("counters", alice.access);
    auto alice_calls = authenticated("call-intent", alice.access);
    auto bob_counters = authenticated("counters", bob.access);
    auto bob_before = get("/api-general/counters/v1/get/all/", bob.access).json();

    // A counters change made through the control endpoint answers with "notified": 1. Only Alice's
    // counters socket gets the notice. Her call-intent socket and Bob's counters socket stay
    // silent for 300 ms.
    auto changed = control("POST", "/control/counters/alice", {{"chats", 3}, {"each_chat", {{"7", {{"messages", 2}}}}}});
    ASSERT_EQ(changed.status, 200) << changed.body;
    EXPECT_EQ(changed.json()["notified"], 1);

    auto notice = alice_counters->receive();
    ASSERT_TRUE(notice);
    EXPECT_EQ(json::parse(*notice)["chats"], 3);
    EXPECT_FALSE(bob_counters->receive(std::chrono::milliseconds(300)));
    EXPECT_FALSE(alice_calls->receive(std::chrono::milliseconds(300)));

    auto record = get("/api-general/counters/v1/get/all/", alice.access).json();
    EXPECT_EQ(record["chats"], 3);
    EXPECT_EQ(record["each_chat"]["7"]["messages"], 2);
    EXPECT_EQ(get("/api-general/counters/v1/get/all/", bob.access).json(), bob_before);
}

// Three partial updates in a row. The chat 1 entry from the first update survives the second, chat
// 2 is overwritten from 5 to 0, and "calls" stays 4 after the third update sets only "events". So
// each update changes only the fields and chat keys it names. The sync record then holds every
// listed field, including ones never set.
TEST_F(Channels, CountersUpdateMergesEachChat) {
    auto alice = sign_in("alice@velmora.local");
    control("POST", "/control/counters/alice", {{"each_chat", {{"1", {{"messages", 1}}}, {"2", {{"messages", 5}}}}}});
    control("POST", "/control/counters/alice", {{"calls", 4}, {"each_chat", {{"2", {{"messages", 0}}}}}});
    control("POST", "/control/counters/alice", {{"events", 1}});
    auto record = get("/api-general/counters/v1/sync/", alice.access).json();
    EXPECT_EQ(record["calls"], 4);
    EXPECT_EQ(record["events"], 1);
    EXPECT_EQ(record["each_chat"]["1"]["messages"], 1);
    EXPECT_EQ(record["each_chat"]["2"]["messages"], 0);
    for (const char* field : {"notifications", "timeline", "chats", "chats_personal", "chats_public", "chats_events",
                              "chats_favorite", "events", "events_personal", "events_public", "blogs", "blogs_feed",
                              "blogs_moments", "calls", "each_chat"})
        EXPECT_TRUE(record.contains(field)) << field;
}

// A wrong type and an unknown field both give 400. An unknown user gives 404.
TEST_F(Channels, CountersControlRejectsBadRecordsAndUnknownUsers) {
    EXPECT_EQ(control("POST", "/control/counters/alice", {{"chats", "many"}}).status, 400);
    EXPECT_EQ(control("POST", "/control/counters/alice", {{"unheard_of", 1}}).status, 400);
    EXPECT_EQ(control("POST", "/control/counters/nobody", {{"chats", 1}}).status, 404);
}

// The push goes straight to the control port with a raw body. The received frame equals that body
// byte for byte, spacing included, and only the targeted user's call-intent socket gets it.
TEST_F(Channels, PushedNoticeReachesOnlyThatUsersChannel) {
    auto alice = sign_in("alice@velmora.local");
    auto bob = sign_in("bob@velmora.local");
    auto alice_calls = authenticated("call-intent", alice.access);
    auto alice_counters = authenticated("counters", alice.access);
    auto bob_calls = authenticated("call-intent", bob.access);

    HttpCall push;
    push.method = "POST";
    push.target = "/control/push/call-intent/alice";
    push.body = R"({"from_user": "bob"})";
    auto pushed = http_request("127.0.0.1", server_->control_port(), push);
    ASSERT_EQ(pushed.status, 200) << pushed.body;
    EXPECT_EQ(pushed.json()["notified"], 1);
    EXPECT_EQ(alice_calls->receive().value_or(""), R"({"from_user": "bob"})");
    EXPECT_FALSE(bob_calls->receive(std::chrono::milliseconds(300)));
    EXPECT_FALSE(alice_counters->receive(std::chrono::milliseconds(300)));

    // Pushing to the channel without tokens, to an unknown channel or to an unknown user all give
    // 404.
    EXPECT_EQ(control("POST", "/control/push/qr-login/alice").status, 404);
    EXPECT_EQ(control("POST", "/control/push/nothing/alice").status, 404);
    EXPECT_EQ(control("POST", "/control/push/call-intent/nobody").status, 404);
}

// Logging out ends the session behind the access token, and the server closes that session's
// socket.
TEST_F(Channels, LogoutClosesTheSessionsChannels) {
    auto alice = sign_in("alice@velmora.local");
    auto channel = authenticated("counters", alice.access);
    ASSERT_EQ(call("DELETE", "/api-general/auth/v1/logout/", nullptr, alice.access).status, 200);
    EXPECT_TRUE(channel->closed_by_server());
}

}  // namespace
}  // namespace velmora::testing
