/*
 * Helpers for chat tests, layered on PlatformTest. SetUp signs in three users, and the methods
 * create chats, post messages, read a chat or its messages over HTTP, and open websocket channels
 * authenticated with a user's token. create_chat and send record any non-200 status as a non-fatal
 * failure and carry on with whatever JSON came back.
 */
#include "support/messaging_fixture.hpp"

namespace velmora::testing {

using nlohmann::json;

void MessagingTest::SetUp() {
    PlatformTest::SetUp();
    alice_ = sign_in("alice@velmora.local");
    bob_ = sign_in("bob@velmora.local");
    carol_ = sign_in("carol@velmora.local");
}

std::string MessagingTest::create_chat(const SignedIn& owner, const std::vector<std::string>& members, bool is_public) {
    json body = {{"is_public", is_public}};
    // A public chat gets a fixed name and description and no participant list; its members then
    // join one by one.
    if (is_public) {
        body["chat_name"] = "Open room";
        body["chat_description"] = "Anyone may join";
    } else {
        body["participants"] = members;
    }
    auto created = post("/api-general/chats/v1/chat/create/", body, owner.access);
    EXPECT_EQ(created.status, 200) << created.body;
    // value() yields an empty string when creation failed, so later requests go out with an empty
    // chat id instead of throwing.
    auto chat_id = created.json().value("chat_id", "");
    if (is_public) {
        for (const auto& member : members) {
            // Member names map to the fixture's users: bob, carol, and any other string to alice_.
            auto user = member == "bob" ? bob_ : member == "carol" ? carol_ : alice_;
            auto joined = post("/api-general/chats/v1/chat/" + chat_id + "/join/", nullptr, user.access);
            EXPECT_EQ(joined.status, 200) << joined.body;
        }
    }
    return chat_id;
}

json MessagingTest::send(const SignedIn& user, const std::string& chat_id, const json& content) {
    auto sent = post("/api-general/messages/v1/message/" + chat_id + "/create/", {{"content", content}}, user.access);
    EXPECT_EQ(sent.status, 200) << sent.body;
    return sent.json();
}

json MessagingTest::chat_of(const SignedIn& user, const std::string& chat_id) {
    return get("/api-general/chats/v1/chat/" + chat_id + "/", user.access).json();
}

json MessagingTest::messages_of(const SignedIn& user, const std::string& chat_id) {
    return get("/api-general/messages/v1/" + chat_id + "/all/", user.access).json();
}

std::unique_ptr<WsClient> MessagingTest::listen(const std::string& channel, const SignedIn& user) {
    auto client = open_channel(channel);
    // The first frame sent is the access token as JSON, and the channel must answer with the exact
    // success text before the client is returned.
    client->send(json{{"token", user.access}}.dump());
    EXPECT_EQ(client->receive().value_or("(nothing)"), "Authentication successful.");
    return client;
}

json MessagingTest::next_frame(WsClient& channel, std::chrono::milliseconds timeout) {
    auto text = channel.receive(timeout);
    // A timeout returns null. A frame that is not valid JSON returns a discarded value, because
    // parse runs with exceptions turned off.
    if (!text) return nullptr;
    return json::parse(*text, nullptr, false);
}

}  // namespace velmora::testing
