// Chats over real sockets: who may do what, lists, membership, flags, deletion and its notices.
#include "support/case_name.hpp"
#include "support/messaging_fixture.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;

// Each search restarts just past the inserted text, at `at + to.size()`, so a replacement that
// itself contains `from` is not expanded again. For example, "/{chat}/x/{chat}/" with "{chat}"
// replaced by "12" becomes "/12/x/12/".
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// alice creates the chat, writes a message and a poll; bob is a member; carol is not.
enum class Actor { creator, member, outsider };

// One row of the permission table: whether the chat is public, who calls, the method and path
// template, an optional JSON body (nullptr for none) and the expected HTTP status.
struct PermissionCase {
    const char* name;
    bool is_public;
    Actor actor;
    const char* method;
    const char* path;  // {chat}, {message}, {poll}, {option}, {member} are filled in
    json body;
    int expected;
    // Lets gtest print a failing case by its name instead of a byte dump of the struct.
    friend void PrintTo(const PermissionCase& test, std::ostream* os) { *os << test.name; }
};

class Permissions : public MessagingTest, public ::testing::WithParamInterface<PermissionCase> {};

// Each case builds its own fixture data. Alice creates a chat with Bob, writes one message and
// opens a poll with three options. Only then are the path placeholders filled and the call made as
// the chosen actor.
TEST_P(Permissions, FollowTheTable) {
    const auto& test = GetParam();
    auto chat_id = create_chat(alice_, {"bob"}, test.is_public);
    auto message = send_text(alice_, chat_id, "first words");
    auto poll = post("/api-general/polls/v1/poll/create/",
                     {{"options_add", {"yes", "no", "maybe"}}, {"chat", chat_id}, {"poll_name", "Lunch?"}}, alice_.access)
                    .json();
    ASSERT_TRUE(poll.contains("poll_id")) << poll.dump();

    auto path = replace_all(test.path, "{chat}", chat_id);
    // value() falls back to 0 when the reply has no message_id, so the path still builds and the
    // status check reports the failure.
    path = replace_all(path, "{message}", std::to_string(message.value("message_id", 0)));
    path = replace_all(path, "{poll}", std::to_string(poll["poll_id"].get<int>()));
    // The voting cases use the poll's first option id.
    path = replace_all(path, "{option}", std::to_string(poll["options"][0]["option_id"].get<int>()));
    // Maps the actor to the fixture user: creator is Alice, member is Bob, outsider is Carol.
    const auto& actor = test.actor == Actor::creator ? alice_ : test.actor == Actor::member ? bob_ : carol_;
    auto result = call(test.method, "/api-general" + path, test.body, actor.access);
    EXPECT_EQ(result.status, test.expected) << test.method << " " << path << " -> " << result.body;
    // The body must be a JSON object or array for every status, refusals included.
    ASSERT_TRUE(result.json().is_object() || result.json().is_array()) << result.body;
}

// A shared message body for the create and update cases.
const json kText = {{"content", {{"text", "changed"}}}};

// Read across the table: an outsider gets 404 on a private chat's resources, as if the chat did
// not exist, but 403 on a public chat's. CaseName() names each instance after its `name` field.
INSTANTIATE_TEST_SUITE_P(
    Cases, Permissions,
    ::testing::Values(
        PermissionCase{"private_chat_hidden_from_outsider", false, Actor::outsider, "GET", "/chats/v1/chat/{chat}/", nullptr, 404},
        PermissionCase{"private_chat_seen_by_member", false, Actor::member, "GET", "/chats/v1/chat/{chat}/", nullptr, 200},
        PermissionCase{"public_chat_seen_by_outsider", true, Actor::outsider, "GET", "/chats/v1/chat/{chat}/", nullptr, 200},
        PermissionCase{"private_messages_hidden_from_outsider", false, Actor::outsider, "GET", "/messages/v1/{chat}/all/", nullptr, 404},
        PermissionCase{"public_messages_need_joining", true, Actor::outsider, "GET", "/messages/v1/{chat}/all/", nullptr, 403},
        PermissionCase{"member_reads_messages", true, Actor::member, "GET", "/messages/v1/{chat}/all/", nullptr, 200},
        PermissionCase{"outsider_cannot_write", true, Actor::outsider, "POST", "/messages/v1/message/{chat}/create/", kText, 403},
        PermissionCase{"outsider_cannot_read_one_message", false, Actor::outsider, "GET", "/messages/v1/{chat}/message/{message}/", nullptr, 404},
        PermissionCase{"member_cannot_edit_others_message", false, Actor::member, "PATCH", "/messages/v1/{chat}/message/{message}/update/", kText, 403},
        PermissionCase{"author_edits_own_message", false, Actor::creator, "PATCH", "/messages/v1/{chat}/message/{message}/update/", kText, 200},
        PermissionCase{"member_cannot_delete_others_message", false, Actor::member, "DELETE", "/messages/v1/{chat}/message/{message}/delete/", nullptr, 403},
        PermissionCase{"author_deletes_own_message", true, Actor::creator, "DELETE", "/messages/v1/{chat}/message/{message}/delete/", nullptr, 200},
        PermissionCase{"member_cannot_add_history", false, Actor::member, "POST", "/messages/v1/{chat}/message/{message}/history/add/", {{"previous_content", {{"text", "x"}}}}, 403},
        PermissionCase{"member_reacts", false, Actor::member, "POST", "/messages/v1/{chat}/message/{message}/reaction/add/", {{"reaction", 1}}, 200},
        PermissionCase{"outsider_cannot_react", true, Actor::outsider, "POST", "/messages/v1/{chat}/message/{message}/reaction/add/", {{"reaction", 1}}, 403},
        PermissionCase{"outsider_cannot_tag", false, Actor::outsider, "GET", "/messages/v1/message/{message}/tag/news/add/", nullptr, 404},
        PermissionCase{"member_cannot_update_chat", false, Actor::member, "PATCH", "/chats/v1/chat/{chat}/update/", {{"chat_name", "Mine"}}, 403},
        PermissionCase{"creator_updates_chat", true, Actor::creator, "PATCH", "/chats/v1/chat/{chat}/update/", {{"chat_name", "Ours"}}, 200},
        PermissionCase{"member_cannot_delete_chat", true, Actor::member, "DELETE", "/chats/v1/chat/{chat}/delete/", nullptr, 403},
        PermissionCase{"outsider_cannot_delete_private_chat", false, Actor::outsider, "DELETE", "/chats/v1/chat/{chat}/delete/", nullptr, 404},
        PermissionCase{"creator_deletes_chat", false, Actor::creator, "DELETE", "/chats/v1/chat/{chat}/delete/", nullptr, 200},
        PermissionCase{"outsider_joins_public_chat", true, Actor::outsider, "POST", "/chats/v1/chat/{chat}/join/", nullptr, 200},
        PermissionCase{"outsider_cannot_join_private_chat", false, Actor::outsider, "POST", "/chats/v1/chat/{chat}/join/", nullptr, 404},
        PermissionCase{"member_cannot_remove_participants", false, Actor::member, "DELETE", "/chats/v1/chat/{chat}/participant/alice/delete/", nullptr, 403},
        PermissionCase{"creator_removes_participant", false, Actor::creator, "DELETE", "/chats/v1/chat/{chat}/participant/bob/delete/", nullptr, 200},
        PermissionCase{"outsider_cannot_mark_read", true, Actor::outsider, "GET", "/chats/v1/chat/{chat}/mark-as-read/", nullptr, 403},
        PermissionCase{"outsider_cannot_see_private_statistics", false, Actor::outsider, "GET", "/chats/v1/chat/{chat}/statistics/", nullptr, 404},
        PermissionCase{"member_cannot_delete_poll", false, Actor::member, "DELETE", "/polls/v1/poll/{poll}/delete/", nullptr, 403},
        PermissionCase{"creator_deletes_poll", false, Actor::creator, "DELETE", "/polls/v1/poll/{poll}/delete/", nullptr, 200},
        PermissionCase{"member_cannot_add_poll_option", false, Actor::member, "POST", "/polls/v1/poll/{poll}/option/add/", {{"option_name", "later"}}, 403},
        PermissionCase{"member_votes", false, Actor::member, "POST", "/polls/v1/poll/{poll}/vote/{option}/", nullptr, 200},
        PermissionCase{"outsider_cannot_vote", true, Actor::outsider, "POST", "/polls/v1/poll/{poll}/vote/{option}/", nullptr, 403},
        PermissionCase{"outsider_cannot_see_private_results", false, Actor::outsider, "GET", "/polls/v1/poll/{poll}/result/", nullptr, 404}),
    CaseName());

class Chats : public MessagingTest {};

// Alice shares a private chat with Bob. Carol creates a public room with no other participants, so
// Alice is not a member of it.
TEST_F(Chats, ListsHoldTheRightChats) {
    auto personal = create_chat(alice_, {"bob"});
    auto room = create_chat(carol_, {}, true);

    auto alice_personal = get("/api-general/chats/v1/private/", alice_.access).json();
    // Tells whether a list of chats holds the given chat_id.
    auto has = [](const json& list, const std::string& id) {
        return std::any_of(list.begin(), list.end(), [&](const json& chat) { return chat["chat_id"] == id; });
    };
    EXPECT_TRUE(has(alice_personal, personal));
    EXPECT_FALSE(has(alice_personal, room));
    // Alice's private list also holds a "Saved Messages" chat the test never created.
    EXPECT_TRUE(std::any_of(alice_personal.begin(), alice_personal.end(),
                            [](const json& chat) { return chat["chat_name"] == "Saved Messages"; }));
    EXPECT_FALSE(has(get("/api-general/chats/v1/private/", carol_.access).json(), personal));

    // Public chats are listed for everybody, joined or not; their messages only for members.
    auto public_list = get("/api-general/chats/v1/public/", alice_.access).json();
    ASSERT_TRUE(has(public_list, room));
    for (const auto& chat : public_list) {
        if (chat["chat_id"] != room) continue;
        // Alice sees the room in the public list but is not subscribed, and a non-member's entry
        // has no most_recent_message.
        EXPECT_FALSE(chat["additional_data"]["is_subscribed"]);
        EXPECT_FALSE(chat["additional_data"].contains("most_recent_message"));
    }

    // An unnamed personal chat is called after the other member.
    EXPECT_EQ(chat_of(alice_, personal)["chat_name"], "Bob Lee Carter");
    EXPECT_EQ(chat_of(bob_, personal)["chat_name"], "Alice Marie Walker");

    // private/<username>/ lists the chats the caller shares with that user. Carol shares none with
    // Alice, and an unknown username gives 404.
    auto shared = get("/api-general/chats/v1/private/bob/", alice_.access).json();
    EXPECT_TRUE(has(shared, personal));
    EXPECT_FALSE(has(get("/api-general/chats/v1/private/carol/", alice_.access).json(), personal));
    EXPECT_EQ(get("/api-general/chats/v1/private/nobody/", alice_.access).status, 404);

    // "open%20ro" is a URL-encoded space, so the search term is "open ro". A lowercase "carter" is
    // expected to find the chat Alice sees as "Bob Lee Carter", but not for Carol, who is not a
    // member.
    auto found = get("/api-general/chats/v1/search/?search_term=open%20ro", alice_.access).json();
    ASSERT_TRUE(found.contains("data"));
    EXPECT_TRUE(has(found["data"], room));
    EXPECT_TRUE(has(get("/api-general/chats/v1/search/?search_term=carter", alice_.access).json()["data"], personal));
    EXPECT_FALSE(has(get("/api-general/chats/v1/search/?search_term=carter", carol_.access).json()["data"], personal));
}

// One invalid create body, plus the field that the 400 reply must name as a key.
struct CreateCase {
    const char* name;
    json body;
    const char* field;
    friend void PrintTo(const CreateCase& test, std::ostream* os) { *os << test.name; }
};

class ChatCreationErrors : public MessagingTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(ChatCreationErrors, AreRefused) {
    auto result = post("/api-general/chats/v1/chat/create/", GetParam().body, alice_.access);
    EXPECT_EQ(result.status, 400) << result.body;
    EXPECT_TRUE(result.json().contains(GetParam().field)) << result.body;
}

// One unknown name in an otherwise valid participant list refuses the whole request. A
// 51-character name is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChatCreationErrors,
    ::testing::Values(CreateCase{"personal_without_participants", {{"is_public", false}}, "participants"},
                      CreateCase{"personal_with_only_oneself", {{"participants", {"alice"}}}, "participants"},
                      CreateCase{"unknown_participant", {{"participants", {"bob", "mallory"}}}, "participants"},
                      CreateCase{"participants_not_a_list", {{"participants", "bob"}}, "participants"},
                      CreateCase{"public_without_name", {{"is_public", true}, {"chat_description", "x"}}, "chat_name"},
                      CreateCase{"script_avatar", {{"participants", {"bob"}}, {"chat_avatar", "javascript:alert(1)"}}, "chat_avatar"},
                      CreateCase{"name_too_long", {{"participants", {"bob"}}, {"chat_name", std::string(51, 'x')}}, "chat_name"}),
    CaseName());

// Subscribers_count 2 counts Alice and Bob. The first join writes one "joined chat" service
// message. A second join still answers 200 but adds no message.
TEST_F(Chats, JoinLeaveAndFlagsFollowTheUser) {
    auto room = create_chat(alice_, {}, true);
    auto joined = post("/api-general/chats/v1/chat/" + room + "/join/", nullptr, bob_.access);
    ASSERT_EQ(joined.status, 200);
    EXPECT_TRUE(chat_of(bob_, room)["additional_data"]["is_subscribed"]);
    EXPECT_EQ(chat_of(bob_, room)["additional_data"]["subscribers_count"], 2);
    // Joining posts the service line and joining twice changes nothing.
    auto history = messages_of(alice_, room)["data"];
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]["content"]["action"], "joined chat");
    EXPECT_EQ(history[0]["content"]["user"]["username"], "bob");
    EXPECT_EQ(post("/api-general/chats/v1/chat/" + room + "/join/", nullptr, bob_.access).status, 200);
    EXPECT_EQ(messages_of(alice_, room)["data"].size(), 1u);

    // Favorites and mute are set with GET and cleared with DELETE. The flags belong to the user
    // who set them, so Alice's is_favorite stays false.
    EXPECT_EQ(get("/api-general/chats/v1/chat/" + room + "/add-to-favorites/", bob_.access).status, 200);
    EXPECT_EQ(get("/api-general/chats/v1/chat/" + room + "/mute/", bob_.access).status, 200);
    auto flags = chat_of(bob_, room)["additional_data"];
    EXPECT_TRUE(flags["is_favorite"]);
    EXPECT_TRUE(flags["is_muted"]);
    EXPECT_FALSE(chat_of(alice_, room)["additional_data"]["is_favorite"]);
    auto in_favorites = [&] {
        auto list = get("/api-general/chats/v1/favorites/", bob_.access).json();
        return std::any_of(list.begin(), list.end(), [&](const json& chat) { return chat["chat_id"] == room; });
    };
    EXPECT_TRUE(in_favorites());
    EXPECT_EQ(call("DELETE", "/api-general/chats/v1/chat/" + room + "/unmute/", nullptr, bob_.access).status, 200);
    EXPECT_EQ(call("DELETE", "/api-general/chats/v1/chat/" + room + "/remove-from-favorites/", nullptr, bob_.access).status, 200);
    EXPECT_FALSE(chat_of(bob_, room)["additional_data"]["is_muted"]);
    EXPECT_FALSE(in_favorites());

    // After leaving, Bob still sees the public room but is refused its messages with 403. Leaving
    // again gives 400.
    ASSERT_EQ(call("DELETE", "/api-general/chats/v1/chat/" + room + "/leave/", nullptr, bob_.access).status, 200);
    EXPECT_FALSE(chat_of(bob_, room)["additional_data"]["is_subscribed"]);
    EXPECT_EQ(get("/api-general/messages/v1/" + room + "/all/", bob_.access).status, 403);
    EXPECT_EQ(call("DELETE", "/api-general/chats/v1/chat/" + room + "/leave/", nullptr, bob_.access).status, 400);

    // A personal chat is gone from the list of whoever leaves it.
    auto personal = create_chat(alice_, {"bob", "carol"});
    ASSERT_EQ(call("DELETE", "/api-general/chats/v1/chat/" + personal + "/leave/", nullptr, carol_.access).status, 200);
    EXPECT_EQ(get("/api-general/chats/v1/chat/" + personal + "/", carol_.access).status, 404);
}

// There are three participants, with Alice as creator listed first. Statistics count the two text
// messages and the poll separately: chat_messages is 2 and chat_polls is 1.
TEST_F(Chats, ParticipantsStatisticsAndInfo) {
    auto chat_id = create_chat(alice_, {"bob", "carol"});
    send_text(alice_, chat_id, "one");
    send_text(bob_, chat_id, "two");
    post("/api-general/polls/v1/poll/create/", {{"options_add", {"a", "b"}}, {"chat", chat_id}}, alice_.access);

    auto participants = get("/api-general/chats/v1/chat/" + chat_id + "/participants/", bob_.access).json();
    ASSERT_EQ(participants.size(), 3u);
    EXPECT_EQ(participants[0]["user"], "alice");
    EXPECT_EQ(participants[0]["user_data"]["fullname"], "Alice Marie Walker");
    EXPECT_TRUE(participants[0]["is_creator"]);

    auto statistics = get("/api-general/chats/v1/chat/" + chat_id + "/statistics/", bob_.access).json();
    EXPECT_EQ(statistics["chat_messages"], 2);
    EXPECT_EQ(statistics["chat_polls"], 1);
    EXPECT_EQ(statistics["participants"], 3);
    EXPECT_EQ(statistics["is_public"], false);

    auto info = get("/api-general/chats/v1/chat/" + chat_id + "/info/", carol_.access).json();
    EXPECT_EQ(info["members_count"], 3);
    EXPECT_EQ(info["creator"], "alice");

    // After Carol is removed she gets 404. Removing her again gives 404, and the creator removing
    // herself gives 400. The last message is the "removed from chat" service line naming Carol.
    ASSERT_EQ(call("DELETE", "/api-general/chats/v1/chat/" + chat_id + "/participant/carol/delete/", nullptr, alice_.access).status, 200);
    EXPECT_EQ(get("/api-general/chats/v1/chat/" + chat_id + "/", carol_.access).status, 404);
    EXPECT_EQ(call("DELETE", "/api-general/chats/v1/chat/" + chat_id + "/participant/carol/delete/", nullptr, alice_.access).status, 404);
    EXPECT_EQ(call("DELETE", "/api-general/chats/v1/chat/" + chat_id + "/participant/alice/delete/", nullptr, alice_.access).status, 400);
    auto last = messages_of(bob_, chat_id)["data"].back();
    EXPECT_EQ(last["content"]["action"], "removed from chat");
    EXPECT_EQ(last["content"]["user"]["username"], "carol");
}

// Bob listens on messages and counters, and Carol, not a member, listens on messages. Before the
// delete, Bob's unread count for the chat is 1, from Alice's message.
TEST_F(Chats, DeletingTellsTheMembersOnly) {
    auto chat_id = create_chat(alice_, {"bob"});
    send_text(alice_, chat_id, "soon gone");
    auto bob_messages = listen("messages", bob_);
    auto bob_counters = listen("counters", bob_);
    auto carol_messages = listen("messages", carol_);
    ASSERT_EQ(get("/api-general/counters/v1/get/all/", bob_.access).json()["each_chat"][chat_id]["messages"], 1);

    ASSERT_EQ(call("DELETE", "/api-general/chats/v1/chat/" + chat_id + "/delete/", nullptr, alice_.access).status, 200);
    // Bob gets a "deleted chat" frame for the chat and a counters notice setting its count to 0.
    // Carol's socket gets nothing within 300 ms, which next_frame reports as null.
    auto frame = next_frame(*bob_messages);
    ASSERT_TRUE(frame.is_object());
    EXPECT_EQ(frame["chat"], chat_id);
    EXPECT_EQ(frame["content"]["action"], "deleted chat");
    auto notice = next_frame(*bob_counters);
    ASSERT_TRUE(notice.is_object());
    EXPECT_EQ(notice["each_chat"][chat_id]["messages"], 0);
    EXPECT_TRUE(next_frame(*carol_messages, std::chrono::milliseconds(300)).is_null());

    // Afterwards the chat is 404 even for its creator, and its key is gone from Bob's each_chat
    // instead of being left at 0.
    EXPECT_EQ(get("/api-general/chats/v1/chat/" + chat_id + "/", alice_.access).status, 404);
    EXPECT_FALSE(get("/api-general/counters/v1/get/all/", bob_.access).json()["each_chat"].contains(chat_id));
}

TEST_F(Chats, MalformedIdsAreNotFound) {
    // Letters, a negative number, exponent notation and a 20-digit number too large for 64 bits
    // all give 404, the same as a missing chat.
    for (const char* id : {"abc", "-1", "1e3", "99999999999999999999"}) {
        EXPECT_EQ(get(std::string("/api-general/chats/v1/chat/") + id + "/", alice_.access).status, 404) << id;
        EXPECT_EQ(get(std::string("/api-general/messages/v1/") + id + "/all/", alice_.access).status, 404) << id;
    }
    // With no access token the reply is 401.
    EXPECT_EQ(get("/api-general/chats/v1/private/").status, 401);
}

}  // namespace
}  // namespace velmora::testing
