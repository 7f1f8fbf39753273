/*
 * Exercises the session routes through the PlatformTest helpers. Each test signs users in with
 * named devices and reads one user's session list with that user's access token. It then renames,
 * closes or clears sessions and checks both the HTTP status and what later requests with the
 * affected tokens return.
 */
#include "support/platform_fixture.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;

constexpr const char* kAll = "/api-general/sessions/v1/all/";

class Sessions : public PlatformTest {
protected:
    // Builds /api-general/sessions/v1/<id>/<action>/; for example, id 7 with "rename" gives
    // /api-general/sessions/v1/7/rename/, trailing slash included.
    std::string path(std::int64_t id, const char* action) {
        return "/api-general/sessions/v1/" + std::to_string(id) + "/" + action + "/";
    }
    // Parses the body without checking the status, so a refused request shows up as an unexpected
    // JSON shape in the assertions that follow.
    json sessions_of(const SignedIn& who) { return get(kAll, who.access).json(); }
};

TEST_F(Sessions, ListMarksTheCurrentSession) {
    auto laptop = sign_in("alice@velmora.local", "1_laptop");
    auto phone = sign_in("alice@velmora.local", "2_phone");
    sign_in("bob@velmora.local", "3_bob");
    // Bob's sign-in is there so the list can be seen to hold only Alice's two sessions; the
    // assertions expect them in sign-in order.
    auto list = sessions_of(phone);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["name"], "1_laptop");
    EXPECT_EQ(list[0]["current_session"], false);
    EXPECT_EQ(list[1]["name"], "2_phone");
    EXPECT_EQ(list[1]["current_session"], true);
    EXPECT_EQ(list[1]["ip"], "127.0.0.1");
    EXPECT_TRUE(list[1]["is_online"].is_boolean());
    // Only the types of is_online and last_online are checked, not their values.
    EXPECT_TRUE(list[1]["last_online"].is_number_integer());
}

TEST_F(Sessions, RenameAcceptsEmptyNames) {
    auto alice = sign_in("alice@velmora.local", "1_laptop");
    auto id = sessions_of(alice)[0]["session_id"].get<std::int64_t>();
    EXPECT_EQ(call("PUT", path(id, "rename"), {{"name", "Work laptop"}}, alice.access).status, 200);
    EXPECT_EQ(sessions_of(alice)[0]["name"], "Work laptop");
    // An empty string is a valid name and is stored as given; only a body with no name key at all
    // is refused with 400.
    EXPECT_EQ(call("PUT", path(id, "rename"), {{"name", ""}}, alice.access).status, 200);
    EXPECT_EQ(sessions_of(alice)[0]["name"], "");
    EXPECT_EQ(call("PUT", path(id, "rename"), json::object(), alice.access).status, 400);
}

TEST_F(Sessions, OtherUsersSessionsAreOutOfReach) {
    auto alice = sign_in("alice@velmora.local");
    auto bob = sign_in("bob@velmora.local");
    auto bobs = sessions_of(bob)[0]["session_id"].get<std::int64_t>();
    // Another user's session id answers 404 for both rename and delete. The next checks confirm
    // that Bob's token still works and his session kept its name.
    EXPECT_EQ(call("PUT", path(bobs, "rename"), {{"name", "pwned"}}, alice.access).status, 404);
    EXPECT_EQ(call("DELETE", path(bobs, "delete"), nullptr, alice.access).status, 404);
    EXPECT_EQ(get("/api-general/account/v1/info/", bob.access).status, 200);
    EXPECT_EQ(sessions_of(bob)[0]["name"], "1700000000000_dev_web_1");
    // A non-numeric id in the path also answers 404.
    EXPECT_EQ(call("DELETE", "/api-general/sessions/v1/abc/delete/", nullptr, alice.access).status, 404);
}

TEST_F(Sessions, ClosingOneSessionStopsItsTokens) {
    auto laptop = sign_in("alice@velmora.local", "1_laptop");
    auto phone = sign_in("alice@velmora.local", "2_phone");
    // Index 0 is the laptop because the list follows sign-in order.
    auto laptop_id = sessions_of(phone)[0]["session_id"].get<std::int64_t>();
    EXPECT_EQ(call("DELETE", path(laptop_id, "delete"), nullptr, phone.access).status, 200);
    // Deleting the session revokes both the laptop's access token and its refresh token, as the
    // next two requests check.
    EXPECT_EQ(get(kAll, laptop.access).status, 401);
    EXPECT_EQ(post("/api-general/auth/v1/token/refresh/", {{"refresh", laptop.refresh}}).status, 401);
    EXPECT_EQ(sessions_of(phone).size(), 1u);
}

TEST_F(Sessions, ClearEndsAllOthersAndKeepsTheCurrent) {
    auto one = sign_in("alice@velmora.local", "1");
    auto two = sign_in("alice@velmora.local", "2");
    auto three = sign_in("alice@velmora.local", "3");
    auto bob = sign_in("bob@velmora.local");
    // Clear is sent from the second session. closed counts only Alice's other two sessions, so
    // Bob's session survives and his token still answers 200.
    auto cleared = call("DELETE", "/api-general/sessions/v1/all/clear/", nullptr, two.access);
    ASSERT_EQ(cleared.status, 200);
    EXPECT_EQ(cleared.json()["closed"], 2);
    auto left = sessions_of(two);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["current_session"], true);
    EXPECT_EQ(get(kAll, one.access).status, 401);
    EXPECT_EQ(get(kAll, three.access).status, 401);
    EXPECT_EQ(get(kAll, bob.access).status, 200);
}

}  // namespace
}  // namespace velmora::testing
