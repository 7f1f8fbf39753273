// Polls over real sockets: creation rules, votes, results, options, deletion.
#include "support/messaging_fixture.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;

// Uses the signed-in users and request helpers inherited from MessagingTest. The helpers below fix
// the poll URLs, so each test only spells out the rule it checks.
class Polls : public MessagingTest {
protected:
    // Creates a poll as alice_ with options named "option 1" to "option N" (three by default) and
    // returns the server's JSON. Later calls read "poll_id" and "options[i].option_id" from that
    // JSON. A non-200 answer is recorded as a failure, but the test goes on and the body is still
    // parsed and returned.
    json create_poll(const std::string& chat_id, bool multiple, bool anonymous, int options = 3) {
        json names = json::array();
        for (int i = 1; i <= options; ++i) names.push_back("option " + std::to_string(i));
        auto created = post("/api-general/polls/v1/poll/create/",
                            {{"options_add", names}, {"chat", chat_id}, {"poll_name", "Where?"},
                             {"is_multiple_choices", multiple}, {"is_anonymous", anonymous}},
                            alice_.access);
        EXPECT_EQ(created.status, 200) << created.body;
        return created.json();
    }
    // Picks the option by its index in the options array as it came back from creation, so index 0
    // is the first option. Both numeric ids go into the URL and the request carries no body.
    HttpResult vote(const SignedIn& user, const json& poll, int option_index) {
        return post("/api-general/polls/v1/poll/" + std::to_string(poll["poll_id"].get<int>()) + "/vote/" +
                        std::to_string(poll["options"][option_index]["option_id"].get<int>()) + "/",
                    nullptr, user.access);
    }
    // Appends rest to ".../poll/<id>". rest must begin with a slash, for example "/result/".
    std::string poll_path(const json& poll, const std::string& rest) {
        return "/api-general/polls/v1/poll/" + std::to_string(poll["poll_id"].get<int>()) + rest;
    }
};

TEST_F(Polls, SingleChoiceVotesReplaceAndResultsCount) {
    auto chat_id = create_chat(alice_, {"bob", "carol"});
    auto poll = create_poll(chat_id, false, false);
    ASSERT_EQ(poll["options"].size(), 3u);
    auto message = send(alice_, chat_id, {{"text", "Please take the poll:"}, {"poll", poll["poll_id"]}});
    EXPECT_EQ(message["poll"]["poll_id"], poll["poll_id"]);

    // Bob votes option 0 and then option 1. voted_for then holds only option 1, which shows that a
    // single-choice vote replaces the earlier one instead of adding to it.
    ASSERT_EQ(vote(bob_, poll, 0).status, 200);
    auto changed = vote(bob_, poll, 1).json();
    EXPECT_EQ(changed["voted_for"], json::array({poll["options"][1]["option_id"]}));
    ASSERT_EQ(vote(carol_, poll, 1).status, 200);
    ASSERT_EQ(vote(carol_, poll, 1).status, 200);  // twice for one option changes nothing

    // Both remaining votes are on option 1, so it has 2 of 2 votes (100.0 percent) and option 0
    // has 0.
    auto result = get(poll_path(poll, "/result/"), alice_.access).json();
    EXPECT_EQ(result["options"][0]["votes_count"], 0);
    EXPECT_EQ(result["options"][1]["votes_count"], 2);
    EXPECT_EQ(result["options"][1]["percentage_votes"], 100.0);
    // The votes map is keyed by option id as a string, not by index. Its users are listed because
    // this poll is not anonymous.
    auto voters = result["votes"][std::to_string(poll["options"][1]["option_id"].get<int>())]["users"];
    ASSERT_EQ(voters.size(), 2u);

    // The message carries the poll as each member sees it.
    auto id = std::to_string(message["message_id"].get<int>());
    // voted_for depends on who is looking: bob sees his one vote, and alice, who did not vote,
    // sees an empty list.
    auto for_bob = get("/api-general/messages/v1/" + chat_id + "/message/" + id + "/", bob_.access).json();
    EXPECT_EQ(for_bob["poll"]["voted_for"].size(), 1u);
    EXPECT_TRUE(get("/api-general/messages/v1/" + chat_id + "/message/" + id + "/", alice_.access).json()["poll"]["voted_for"].empty());
}

TEST_F(Polls, MultipleChoiceKeepsEveryVoteAndAnonymousHidesVoters) {
    auto chat_id = create_chat(alice_, {"bob", "carol"});
    auto poll = create_poll(chat_id, true, true, 5);
    // In a multiple-choice poll a second vote by the same user adds to the first, so bob ends with
    // two votes.
    ASSERT_EQ(vote(bob_, poll, 1).status, 200);
    auto both = vote(bob_, poll, 4).json();
    EXPECT_EQ(both["voted_for"].size(), 2u);
    auto result = get(poll_path(poll, "/result/"), bob_.access).json();
    EXPECT_TRUE(result["is_anonymous"]);
    EXPECT_EQ(result["options"][1]["votes_count"], 1);
    // The percentage is taken over votes cast, not over voters: bob's 2 votes with 1 on option 1
    // give 50.0.
    EXPECT_EQ(result["options"][1]["percentage_votes"], 50.0);
    // Anonymous polls list no users for any option, even though the counts are non-zero. The
    // option key is printed if this fails.
    for (const auto& [option, entry] : result["votes"].items()) EXPECT_TRUE(entry["users"].empty()) << option;
}

TEST_F(Polls, OptionsChangeButNeverBelowTwo) {
    auto chat_id = create_chat(alice_, {"bob"});
    auto poll = create_poll(chat_id, false, false, 3);
    // Bob votes for the third option, which is deleted further down.
    ASSERT_EQ(vote(bob_, poll, 2).status, 200);
    // Option names are trimmed, so "  later  " is stored as "later", and a name made only of
    // spaces is refused with 400.
    auto added = post(poll_path(poll, "/option/add/"), {{"option_name", "  later  "}}, alice_.access);
    ASSERT_EQ(added.status, 200) << added.body;
    EXPECT_EQ(added.json()["option_name"], "later");
    EXPECT_EQ(post(poll_path(poll, "/option/add/"), {{"option_name", "   "}}, alice_.access).status, 400);

    // Sends a DELETE with no body as alice_, the poll's creator.
    auto remove = [&](const json& option) {
        return call("DELETE", poll_path(poll, "/option/" + std::to_string(option.get<int>()) + "/delete/"), nullptr, alice_.access);
    };
    ASSERT_EQ(remove(poll["options"][2]["option_id"]).status, 200);  // the voted option: its vote goes too
    ASSERT_EQ(remove(added.json()["option_id"]).status, 200);
    // Four options minus the two removed leaves two. A summed count of 0 shows that bob's vote
    // went away with its option.
    auto left = get(poll_path(poll, "/result/"), alice_.access).json()["options"];
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0]["votes_count"].get<int>() + left[1]["votes_count"].get<int>(), 0);
    // Removing another option would leave one, so it is refused with 400. An id that matches no
    // option gets 404 instead.
    EXPECT_EQ(remove(poll["options"][0]["option_id"]).status, 400);
    EXPECT_EQ(remove(json(987654)).status, 404);
}

TEST_F(Polls, DeletedPollLeavesItsMessageWithoutPoll) {
    auto chat_id = create_chat(alice_, {"bob"});
    auto poll = create_poll(chat_id, false, false);
    auto message = send(alice_, chat_id, {{"text", "Please take the poll:"}, {"poll", poll["poll_id"]}});
    // Bob subscribes before the deletion so that the update frame is not missed.
    auto bob_channel = listen("messages", bob_);
    ASSERT_EQ(call("DELETE", poll_path(poll, "/delete/"), nullptr, alice_.access).status, 200);
    // Deleting the poll pushes the message again. The frame has no "poll" object, but its content
    // still holds the poll id as it was sent.
    auto frame = next_frame(*bob_channel);
    ASSERT_TRUE(frame.is_object());
    EXPECT_EQ(frame["message_id"], message["message_id"]);
    EXPECT_FALSE(frame.contains("poll"));
    EXPECT_EQ(frame["content"]["poll"], poll["poll_id"]);
    EXPECT_EQ(get(poll_path(poll, "/result/"), alice_.access).status, 404);
}

TEST_F(Polls, CreationRulesAndTheirOwnersList) {
    auto chat_id = create_chat(alice_, {"bob"});
    // Returns only the status of a create request sent by alice_.
    auto bad = [&](const json& body) { return post("/api-general/polls/v1/poll/create/", body, alice_.access).status; };
    // Fewer than two options, a blank option, a string instead of an array, a non-string entry and
    // an empty body are each refused with 400.
    EXPECT_EQ(bad({{"options_add", {"only"}}}), 400);
    EXPECT_EQ(bad({{"options_add", {"a", "  "}}}), 400);
    EXPECT_EQ(bad({{"options_add", "a,b"}}), 400);
    EXPECT_EQ(bad({{"options_add", {"a", 2}}}), 400);
    EXPECT_EQ(bad(json::object()), 400);
    auto foreign = create_chat(carol_, {"bob"});
    // A chat that alice_ does not belong to answers 404, not 403.
    EXPECT_EQ(bad({{"options_add", {"a", "b"}}, {"chat", foreign}}), 404);

    // The "my/all/chat" listing holds only polls the caller created: alice_ gets both, and bob
    // gets none even though he is a member.
    create_poll(chat_id, false, false);
    create_poll(chat_id, true, false);
    EXPECT_EQ(get("/api-general/polls/v1/my/all/chat/" + chat_id + "/", alice_.access).json().size(), 2u);
    EXPECT_TRUE(get("/api-general/polls/v1/my/all/chat/" + chat_id + "/", bob_.access).json().empty());

    // A poll travels only in the chat it was made for and only from its creator.
    auto poll = create_poll(chat_id, false, false);
    // Bob is a member of the chat but did not create the poll, so attaching it to his message is
    // refused with 400.
    auto stolen = post("/api-general/messages/v1/message/" + chat_id + "/create/",
                       {{"content", {{"text", "mine"}, {"poll", poll["poll_id"]}}}}, bob_.access);
    EXPECT_EQ(stolen.status, 400);
    auto elsewhere = create_chat(alice_, {"carol"});
    // alice_ cannot carry her poll into another chat either.
    auto moved = post("/api-general/messages/v1/message/" + elsewhere + "/create/",
                      {{"content", {{"text", "moved"}, {"poll", poll["poll_id"]}}}}, alice_.access);
    EXPECT_EQ(moved.status, 400);
}

}  // namespace
}  // namespace velmora::testing
