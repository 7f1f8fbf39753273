// Messages over real sockets: unread counts and read marks, live frames and counters notices to
// members only, edit history, reactions, quotes, service lines, search, tags and bad input.
#include "support/case_name.hpp"
#include "support/messaging_fixture.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;

// Builds on MessagingTest and its signed-in users alice_, bob_ and carol_. path builds routes
// under one chat's message prefix, and counters_of fetches a user's whole counters document.
class Messages : public MessagingTest {
protected:
    std::string path(const std::string& chat_id, const std::string& rest) { return "/api-general/messages/v1/" + chat_id + rest; }
    json counters_of(const SignedIn& user) { return get("/api-general/counters/v1/get/all/", user.access).json(); }
};

TEST_F(Messages, UnreadCountsAndReadMarksNeverGoBack) {
    auto chat_id = create_chat(alice_, {"bob"});
    std::vector<int> ids;
    // Three texts from the chat's creator. ids keeps their message ids in send order for the
    // read-mark calls below.
    for (const char* text : {"one", "two", "three"}) ids.push_back(send_text(alice_, chat_id, text)["message_id"]);

    auto bob_view = messages_of(bob_, chat_id);
    // The recipient has read nothing yet, so all three messages count. last_message_id stays null
    // until a read mark is set.
    EXPECT_EQ(bob_view["unread"], 3);
    EXPECT_EQ(bob_view["data"].size(), 3u);
    EXPECT_EQ(chat_of(bob_, chat_id)["unread_messages"], 3);
    EXPECT_TRUE(chat_of(bob_, chat_id)["additional_data"]["last_message_id"].is_null());
    EXPECT_EQ(counters_of(bob_)["each_chat"][chat_id]["messages"], 3);
    EXPECT_EQ(counters_of(bob_)["each_chat"][chat_id]["last_message"]["content"]["text"], "three");
    // The sender has read their own messages.
    EXPECT_EQ(messages_of(alice_, chat_id)["unread"], 0);

    // Marking the second message as read leaves only the third unread.
    auto marked = call("PATCH", path(chat_id, "/last-read/"), {{"last_message_read", ids[1]}}, bob_.access);
    ASSERT_EQ(marked.status, 200) << marked.body;
    EXPECT_EQ(marked.json()["last_message_read"], ids[1]);
    EXPECT_EQ(marked.json()["unread"], 1);
    EXPECT_EQ(chat_of(bob_, chat_id)["additional_data"]["last_message_id"], ids[1]);

    // A mark older than the current one is ignored: the response still reports the second id, with
    // one message unread.
    auto backwards = call("PATCH", path(chat_id, "/last-read/"), {{"last_message_read", ids[0]}}, bob_.access).json();
    EXPECT_EQ(backwards["last_message_read"], ids[1]);
    EXPECT_EQ(backwards["unread"], 1);

    // Past the end is clamped to the latest message.
    auto beyond = call("PATCH", path(chat_id, "/last-read/"), {{"last_message_read", ids[2] + 1000}}, bob_.access).json();
    // No message has the id ids[2] + 1000, so the mark lands on the newest message and unread
    // drops to zero.
    EXPECT_EQ(beyond["last_message_read"], ids[2]);
    EXPECT_EQ(beyond["unread"], 0);

    // The author sees the reader and the "read" state.
    auto last = messages_of(alice_, chat_id)["data"].back();
    // readed_by lists the users whose read mark covers this message, and the author's view of the
    // chat then reports the latest message as read.
    ASSERT_EQ(last["readed_by"].size(), 1u);
    EXPECT_EQ(last["readed_by"][0]["username"], "bob");
    EXPECT_EQ(chat_of(alice_, chat_id)["additional_data"]["most_recent_message"]["status"], "read");

    // A deleted unread message stops counting; mark-as-read clears the rest.
    auto fourth = send_text(alice_, chat_id, "four")["message_id"].get<int>();
    send_text(alice_, chat_id, "five");
    EXPECT_EQ(messages_of(bob_, chat_id)["unread"], 2);
    ASSERT_EQ(call("DELETE", path(chat_id, "/message/" + std::to_string(fourth) + "/delete/"), nullptr, alice_.access).status, 200);
    EXPECT_EQ(messages_of(bob_, chat_id)["unread"], 1);
    ASSERT_EQ(get("/api-general/chats/v1/chat/" + chat_id + "/mark-as-read/", bob_.access).status, 200);
    EXPECT_EQ(messages_of(bob_, chat_id)["unread"], 0);

    // A non-integer, a missing field and a negative id are each rejected with 400.
    for (const json& body : {json{{"last_message_read", "x"}}, json::object(), json{{"last_message_read", -1}}})
        EXPECT_EQ(call("PATCH", path(chat_id, "/last-read/"), body, bob_.access).status, 400) << body;
}

TEST_F(Messages, CountersFollowChatsAndMutedChatsDoNotCount) {
    auto first = create_chat(alice_, {"bob"});
    auto second = create_chat(carol_, {"bob"});
    // Counts are compared as differences from this snapshot, so whatever bob_ already had before
    // does not affect the checks.
    auto before = counters_of(bob_);
    send_text(alice_, first, "hi");
    send_text(carol_, second, "hello");
    auto after = counters_of(bob_);
    EXPECT_EQ(after["chats"].get<int>() - before["chats"].get<int>(), 2);
    EXPECT_EQ(after["chats_personal"].get<int>() - before["chats_personal"].get<int>(), 2);
    // Muting the second chat takes it out of the chats count, so the difference falls from 2 to 1.
    ASSERT_EQ(get("/api-general/chats/v1/chat/" + second + "/mute/", bob_.access).status, 200);
    EXPECT_EQ(counters_of(bob_)["chats"].get<int>() - before["chats"].get<int>(), 1);
    // Marking everything as read brings the chats count to zero, along with the first chat's
    // message count.
    ASSERT_EQ(get("/api-general/chats/v1/mark-as-read/", bob_.access).status, 200);
    EXPECT_EQ(counters_of(bob_)["chats"], 0);
    EXPECT_EQ(counters_of(bob_)["each_chat"][first]["messages"], 0);
}

TEST_F(Messages, FramesAndNoticesReachMembersOnly) {
    auto chat_id = create_chat(alice_, {"bob"});
    // All channels are opened before the send so that the frames which follow can be read in
    // order. carol_ listens on both channels but is not a member.
    auto alice_channel = listen("messages", alice_);
    auto bob_channel = listen("messages", bob_);
    auto bob_counters = listen("counters", bob_);
    auto carol_channel = listen("messages", carol_);
    auto carol_counters = listen("counters", carol_);

    auto sent = send_text(alice_, chat_id, "live");
    // Both members, the sender included, receive the new message frame with its chat id and text.
    for (auto* channel : {alice_channel.get(), bob_channel.get()}) {
        auto frame = next_frame(*channel);
        ASSERT_TRUE(frame.is_object());
        EXPECT_EQ(frame["message_id"], sent["message_id"]);
        EXPECT_EQ(frame["chat"], chat_id);
        EXPECT_EQ(frame["content"]["text"], "live");
    }
    // bob_ also gets a counters notice that shows the chat with one unread message.
    auto notice = next_frame(*bob_counters);
    ASSERT_TRUE(notice.is_object());
    EXPECT_EQ(notice["each_chat"][chat_id]["messages"], 1);
    EXPECT_GE(notice["chats"].get<int>(), 1);

    auto id = std::to_string(sent["message_id"].get<int>());
    ASSERT_EQ(call("PATCH", path(chat_id, "/message/" + id + "/update/"), {{"content", {{"text", "live, edited"}}}},
                   alice_.access).status, 200);
    // An edit pushes a fresh frame with the new text and is_edited set.
    auto edited = next_frame(*bob_channel);
    EXPECT_EQ(edited["content"]["text"], "live, edited");
    EXPECT_TRUE(edited["is_edited"]);

    // Reactions arrive with the receiver's own view of them.
    ASSERT_EQ(post(path(chat_id, "/message/" + id + "/reaction/add/"), {{"reaction", 2}}, bob_.access).status, 200);
    auto for_bob = next_frame(*bob_channel);
    // On alice_channel the send frame has already been read, so the edit frame is queued next and
    // the reaction frame comes after it.
    auto for_alice = next_frame(*alice_channel);
    for_alice = next_frame(*alice_channel);  // skip the edit frame
    // Each receiver gets its own version of the reaction frame, and is_my is true only in the
    // frame for the user who reacted.
    ASSERT_EQ(for_bob["reactions"].size(), 1u);
    EXPECT_TRUE(for_bob["reactions"][0]["is_my"]);
    ASSERT_EQ(for_alice["reactions"].size(), 1u);
    EXPECT_FALSE(for_alice["reactions"][0]["is_my"]);

    ASSERT_EQ(call("DELETE", path(chat_id, "/message/" + id + "/delete/"), nullptr, alice_.access).status, 200);
    // A deletion frame carries is_deleted and an emptied content.
    auto deleted = next_frame(*bob_channel);
    EXPECT_TRUE(deleted["is_deleted"]);
    EXPECT_TRUE(deleted["content"].empty());

    // next_frame returns null when nothing arrives within the timeout. The non-member's two
    // channels get nothing within 300 ms.
    EXPECT_TRUE(next_frame(*carol_channel, std::chrono::milliseconds(300)).is_null());
    EXPECT_TRUE(next_frame(*carol_counters, std::chrono::milliseconds(300)).is_null());
}

TEST_F(Messages, EditsKeepHistoryButCompletedUploadsAreNotEdits) {
    auto chat_id = create_chat(alice_, {"bob"});
    auto sent = send_text(alice_, chat_id, "version one");
    auto id = std::to_string(sent["message_id"].get<int>());
    // update sends the full content as the edit. history is read as bob_, so members other than
    // the author can see the edit history.
    auto update = [&](const json& content) {
        return call("PATCH", path(chat_id, "/message/" + id + "/update/"), {{"content", content}}, alice_.access);
    };
    auto history = [&] { return get(path(chat_id, "/message/" + id + "/history/"), bob_.access).json(); };

    auto updated = update({{"text", "version two"}});
    ASSERT_EQ(updated.status, 200) << updated.body;
    EXPECT_TRUE(updated.json()["is_edited"]);
    // The first edit records one history entry that holds the previous content.
    ASSERT_EQ(history().size(), 1u);
    EXPECT_EQ(history()[0]["previous_content"]["text"], "version one");

    // The client reports the same previous content: it is not recorded twice.
    ASSERT_EQ(post(path(chat_id, "/message/" + id + "/history/add/"), {{"previous_content", sent["content"]}}, alice_.access).status, 200);
    EXPECT_EQ(history().size(), 1u);
    ASSERT_EQ(post(path(chat_id, "/message/" + id + "/history/add/"), {{"previous_content", {{"text", "older"}}}}, alice_.access).status, 200);
    EXPECT_EQ(history().size(), 2u);

    // A message with one media item still uploading. Changing only that item's status to upload
    // and adding its url does not count as an edit: is_edited stays false and no history is
    // written.
    auto with_upload = send(alice_, chat_id, {{"text", "photo"}, {"media", {{{"id", "k1"}, {"type", "image"}, {"status", "uploading"}}}}});
    auto upload_id = std::to_string(with_upload["message_id"].get<int>());
    auto done = call("PATCH", path(chat_id, "/message/" + upload_id + "/update/"),
                     {{"content", {{"text", "photo"},
                                   {"media", {{{"id", "k1"}, {"type", "image"}, {"status", "upload"},
                                               {"url", "http://127.0.0.1:8470/api-sfs/files/a.1.image.10.20.png"}}}}}}},
                     alice_.access);
    ASSERT_EQ(done.status, 200) << done.body;
    EXPECT_FALSE(done.json()["is_edited"]);
    EXPECT_EQ(done.json()["content"]["media"][0]["status"], "upload");
    EXPECT_TRUE(get(path(chat_id, "/message/" + upload_id + "/history/"), alice_.access).json().empty());

    // Deleted and service messages are not edited.
    ASSERT_EQ(call("DELETE", path(chat_id, "/message/" + id + "/delete/"), nullptr, alice_.access).status, 200);
    // Once the message is deleted, an edit is refused with 400 and its history is no longer
    // returned.
    EXPECT_EQ(update({{"text", "again"}}).status, 400);
    EXPECT_TRUE(get(path(chat_id, "/message/" + id + "/history/"), alice_.access).json().empty());
}

TEST_F(Messages, ServiceLinesNameTheRealSenderAndQuotesTheRealAuthor) {
    auto chat_id = create_chat(alice_, {"bob"});
    // bob_ sends a service action that names another user. The server puts the real sender's
    // username and full name in its place and adds a timestamp.
    auto forged = send(bob_, chat_id, {{"action", "left chat"}, {"user", {{"username", "alice"}, {"fullname", "Alice"}}}});
    EXPECT_EQ(forged["content"]["user"]["username"], "bob");
    EXPECT_EQ(forged["content"]["user"]["fullname"], "Bob Lee Carter");
    EXPECT_TRUE(forged["content"].contains("timestamp"));

    auto original = send_text(alice_, chat_id, "quotable");
    // A quote of a message in the same chat. Its user block names the real author, with a leading
    // @ on the username, and is accepted.
    auto quote = send(bob_, chat_id, {{"text", "indeed"},
                                      {"quote", {{"text", "quotable"}}},
                                      {"message_id", original["message_id"]},
                                      {"user", {{"username", "@alice"}, {"fullname", "@alice Alice Walker"}}}});
    EXPECT_EQ(quote["content"]["quote"]["text"], "quotable");

    // Naming someone other than the quoted message's real author is refused with 400.
    auto lie = post("/api-general/messages/v1/message/" + chat_id + "/create/",
                    {{"content", {{"text", "x"}, {"quote", {{"text", "quotable"}}}, {"message_id", original["message_id"]},
                                  {"user", {{"username", "@carol"}}}}}},
                    bob_.access);
    EXPECT_EQ(lie.status, 400) << lie.body;

    auto elsewhere = create_chat(carol_, {"bob"});
    auto foreign = send_text(carol_, elsewhere, "secret");
    // Quoting a message from another chat is refused even though the sender belongs to that chat
    // too, so a quote cannot copy text from one chat into another.
    auto leak = post("/api-general/messages/v1/message/" + chat_id + "/create/",
                     {{"content", {{"text", "x"}, {"quote", {{"text", "?"}}}, {"message_id", foreign["message_id"]}}}},
                     bob_.access);
    EXPECT_EQ(leak.status, 400) << leak.body;
}

// A named request body for the bad-input suite. PrintTo shows the name in gtest output.
struct ContentCase {
    const char* name;
    json body;
    friend void PrintTo(const ContentCase& test, std::ostream* os) { *os << test.name; }
};

// Wraps the content in depth levels of quote, each level holding the previous content. A depth of
// 7 gives seven quotes nested around the innermost text.
json nested_quotes(int depth) {
    json content = {{"text", "deep"}};
    for (int i = 0; i < depth; ++i) content = {{"text", "level"}, {"quote", {{"text", "q"}, {"content", content}}}};
    return content;
}

class BadMessages : public MessagingTest, public ::testing::WithParamInterface<ContentCase> {};

// Each case posts to a fresh chat and must get a 400 with a JSON object body, with nothing stored
// in the chat.
TEST_P(BadMessages, AreRefusedAndNothingIsStored) {
    auto chat_id = create_chat(alice_, {"bob"});
    auto result = post("/api-general/messages/v1/message/" + chat_id + "/create/", GetParam().body, alice_.access);
    EXPECT_EQ(result.status, 400) << result.body;
    EXPECT_TRUE(result.json().is_object()) << result.body;
    EXPECT_TRUE(messages_of(alice_, chat_id)["data"].empty());
}

// Covers content of the wrong shape, a text of 10001 characters, script and data media urls, 21
// media items, a service action clients may not send, unknown poll and quote ids, and quotes
// nested seven deep. CaseName turns each case's name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadMessages,
    ::testing::Values(
        ContentCase{"no_content", json::object()},
        ContentCase{"content_not_object", {{"content", "hello"}}},
        ContentCase{"empty_content", {{"content", json::object()}}},
        ContentCase{"empty_text", {{"content", {{"text", ""}}}}},
        ContentCase{"text_not_string", {{"content", {{"text", 42}}}}},
        ContentCase{"text_too_long", {{"content", {{"text", std::string(10001, 'a')}}}}},
        ContentCase{"media_not_list", {{"content", {{"media", "x"}}}}},
        ContentCase{"media_unknown_type", {{"content", {{"media", {{{"type", "exe"}}}}}}}},
        ContentCase{"media_script_url", {{"content", {{"media", {{{"type", "image"}, {"url", "javascript:alert(1)"}}}}}}}},
        ContentCase{"media_data_url", {{"content", {{"media", {{{"type", "image"}, {"url", "data:text/html,<script>"}}}}}}}},
        ContentCase{"too_many_media", {{"content", {{"media", json(21, json{{"type", "file"}})}}}}},
        ContentCase{"server_only_action", {{"content", {{"action", "deleted chat"}}}}},
        ContentCase{"unknown_poll", {{"content", {{"text", "vote"}, {"poll", 987654}}}}},
        ContentCase{"poll_not_integer", {{"content", {{"text", "vote"}, {"poll", "abc"}}}}},
        ContentCase{"quote_of_unknown_message", {{"content", {{"text", "x"}, {"quote", {{"text", "y"}}}, {"message_id", 987654}}}}},
        ContentCase{"deep_quotes", {{"content", nested_quotes(7)}}}),
    CaseName());

TEST_F(Messages, MalformedBodyIsA400) {
    auto chat_id = create_chat(alice_, {"bob"});
    // Built by hand because the body is not valid JSON and so cannot be sent through the helpers,
    // which take a json value.
    HttpCall request;
    request.method = "POST";
    request.target = "/api-general/messages/v1/message/" + chat_id + "/create/";
    request.body = R"({"content": {"text": "unterminated)";
    request.headers["Authorization"] = "Bearer " + alice_.access;
    auto result = raw(request);
    EXPECT_EQ(result.status, 400);
    // The parse failure is reported under detail rather than as field errors.
    EXPECT_TRUE(result.json().contains("detail"));
}

TEST_F(Messages, UnknownFieldsAreDroppedAndOgpIsAdded) {
    auto chat_id = create_chat(alice_, {"bob"});
    // html is not a known content field and is dropped. A client-supplied ogp list is replaced by
    // an empty one.
    auto sent = send(alice_, chat_id, {{"text", "hi"}, {"html", "<script>x</script>"}, {"ogp", {{{"url", "http://evil"}}}}});
    EXPECT_FALSE(sent["content"].contains("html"));
    EXPECT_EQ(sent["content"]["ogp"], json::array());
}

TEST_F(Messages, ReactionsReplaceAndRemove) {
    auto chat_id = create_chat(alice_, {"bob", "carol"});
    auto id = std::to_string(send_text(alice_, chat_id, "react")["message_id"].get<int>());
    auto add = [&](const SignedIn& user, const json& reaction) {
        return post(path(chat_id, "/message/" + id + "/reaction/add/"), {{"reaction", reaction}}, user.access);
    };
    ASSERT_EQ(add(bob_, 1).status, 200);
    // The reaction id may come as a numeric string, as "1" shows. Unknown ids such as 999 and
    // non-numeric ones such as "x" are refused.
    ASSERT_EQ(add(carol_, "1").status, 200);
    // A second reaction from bob_ replaces his first instead of adding to it. Two entries remain:
    // carol_'s id 1 with count 1, not marked as the caller's, and bob_'s new one marked is_my.
    auto replaced = add(bob_, 3).json()["reactions"];
    ASSERT_EQ(replaced.size(), 2u);
    EXPECT_EQ(replaced[0]["reaction_id"], 1);
    EXPECT_EQ(replaced[0]["count"], 1);
    EXPECT_FALSE(replaced[0]["is_my"]);
    EXPECT_EQ(replaced[1]["emoji"]["emoji"], "😂");
    EXPECT_TRUE(replaced[1]["is_my"]);
    EXPECT_EQ(add(bob_, 999).status, 400);
    EXPECT_EQ(add(bob_, "x").status, 400);

    // The removal route takes no reaction id. It removes the caller's own reaction and leaves
    // carol_'s in place.
    auto removed = call("DELETE", "/api-general/messages/v1/message/" + chat_id + "/reaction/" + id + "/delete/", nullptr, bob_.access);
    ASSERT_EQ(removed.status, 200);
    ASSERT_EQ(removed.json()["reactions"].size(), 1u);
    EXPECT_EQ(removed.json()["reactions"][0]["reaction_id"], 1);
    // The catalogue lists at least six reactions, and the first carries reaction_data.
    auto catalogue = get("/api-general/reactions/v1/get/all/", alice_.access).json();
    ASSERT_GE(catalogue.size(), 6u);
    EXPECT_TRUE(catalogue[0].contains("reaction_data"));
}

TEST_F(Messages, SearchFindsTextOnlyInTheChat) {
    auto chat_id = create_chat(alice_, {"bob"});
    send_text(alice_, chat_id, "Budget for March");
    send_text(bob_, chat_id, "the budget is 100%");
    send_text(bob_, chat_id, "unrelated");
    auto other = create_chat(carol_, {"alice"});
    send_text(carol_, other, "budget elsewhere");

    // Matching ignores case, and results come newest first unless oldest_first is set. The budget
    // message in the other chat is never included.
    auto found = get("/api-general/messages/v1/chat/" + chat_id + "/search/?search_term=BUDGET", alice_.access);
    ASSERT_EQ(found.status, 200) << found.body;
    auto newest_first = found.json()["data"];
    ASSERT_EQ(newest_first.size(), 2u);
    EXPECT_EQ(newest_first[0]["content"]["text"], "the budget is 100%");
    auto oldest_first = get("/api-general/messages/v1/chat/" + chat_id + "/search/?search_term=budget&oldest_first=1", alice_.access).json()["data"];
    EXPECT_EQ(oldest_first[0]["content"]["text"], "Budget for March");
    // "%" is a character, not a wildcard.
    EXPECT_EQ(get("/api-general/messages/v1/chat/" + chat_id + "/search/?search_term=100%25", alice_.access).json()["data"].size(), 1u);
    // %25 decodes to a literal percent sign, which matches only the one message that contains it.
    // A user outside the chat gets 404.
    EXPECT_EQ(get("/api-general/messages/v1/chat/" + chat_id + "/search/?search_term=%25", alice_.access).json()["data"].size(), 1u);
    EXPECT_EQ(get("/api-general/messages/v1/chat/" + chat_id + "/search/?search_term=budget", carol_.access).status, 404);
}

TEST_F(Messages, TagsArePerUserAndNotAssignedTwice) {
    auto chat_id = create_chat(alice_, {"bob"});
    auto id = std::to_string(send_text(alice_, chat_id, "tag me")["message_id"].get<int>());
    auto base = "/api-general/messages/v1/message/" + id;
    // Tag names are stored in lower case, so adding Work and then work is a duplicate. Tags are
    // kept per user, so the other member sees none on the same message.
    ASSERT_EQ(get(base + "/tag/Work/add/", alice_.access).status, 200);
    auto twice = get(base + "/tag/work/add/", alice_.access);
    EXPECT_EQ(twice.status, 400);
    EXPECT_EQ(twice.json()["detail"], "This tag has already been assigned");
    EXPECT_EQ(get(base + "/tags/all/", alice_.access).json(), json::array({json{{"tag_name", "work"}}}));
    EXPECT_TRUE(get(base + "/tags/all/", bob_.access).json().empty());
    // A name containing a space is refused. Removing the same tag twice gives 404 the second time.
    EXPECT_EQ(get(base + "/tag/a%20b/add/", alice_.access).status, 400);
    EXPECT_EQ(call("DELETE", base + "/tag/work/remove/", nullptr, alice_.access).status, 200);
    EXPECT_EQ(call("DELETE", base + "/tag/work/remove/", nullptr, alice_.access).status, 404);
}

}  // namespace
}  // namespace velmora::testing
