/*
 * Tests the account info, edit and track routes over HTTP as a signed-in user, with a fresh
 * fixture for each test. The edit tests compare the profile before and after a request. An
 * accepted edit must show the same profile in its answer and in a later info read. A refused edit
 * must leave the profile exactly as it was.
 */
#include "support/case_name.hpp"
#include "support/platform_fixture.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;

constexpr const char* kInfo = "/api-general/account/v1/info/";
constexpr const char* kEdit = "/api-general/account/v1/info/edit/";
constexpr const char* kTrack = "/api-general/account/v1/track/";

class Account : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // This runs before each test, so every test has its own access token.
        alice_ = sign_in("alice@velmora.local");
    }
    SignedIn alice_;
};

TEST_F(Account, InfoHasTheTwelveProfileFields) {
    auto result = get(kInfo, alice_.access);
    ASSERT_EQ(result.status, 200);
    auto profile = result.json();
    for (const char* field : {"username", "avatar", "first_name", "last_name", "third_name", "main_email", "main_phone",
                              "timezone", "week_start", "is_premium", "is_specialist", "showed_onboarding"})
        EXPECT_TRUE(profile.contains(field)) << field;
    // The size check makes the field list complete, not just a minimum.
    EXPECT_EQ(profile.size(), 12u);
    EXPECT_EQ(profile["first_name"], "Alice");
    EXPECT_EQ(profile["third_name"], "Marie");
    EXPECT_EQ(profile["last_name"], "Walker");
    EXPECT_EQ(profile["week_start"], 1);
    // The same route without a token must answer 401.
    EXPECT_EQ(get(kInfo).status, 401);
}

TEST_F(Account, EditChangesOnlyTheGivenFieldsOfTheCaller) {
    auto edited = call("PATCH", kEdit, {{"week_start", 7}, {"timezone", "UTC -05:00"}, {"first_name", "Ally"},
                                        {"avatar", "http://127.0.0.1:8470/media/a.webp"}, {"showed_onboarding", false}},
                       alice_.access);
    ASSERT_EQ(edited.status, 200) << edited.body;
    auto profile = edited.json();
    EXPECT_EQ(profile["week_start"], 7);
    EXPECT_EQ(profile["timezone"], "UTC -05:00");
    EXPECT_EQ(profile["first_name"], "Ally");
    EXPECT_EQ(profile["last_name"], "Walker");
    EXPECT_EQ(profile["showed_onboarding"], false);
    // The edit answer must equal what a fresh info read returns.
    EXPECT_EQ(get(kInfo, alice_.access).json(), profile);

    // Read-only fields are ignored, other users are untouched.
    call("PATCH", kEdit, {{"username", "mallory"}, {"is_premium", true}}, alice_.access);
    EXPECT_EQ(get(kInfo, alice_.access).json()["username"], "alice");
    // Bob signs in separately, so this checks that his row kept its own first name.
    EXPECT_EQ(get(kInfo, sign_in("bob@velmora.local").access).json()["first_name"], "Bob");

    // An explicit JSON null clears a nullable field instead of being ignored.
    auto cleared = call("PATCH", kEdit, {{"avatar", nullptr}}, alice_.access);
    EXPECT_TRUE(cleared.json()["avatar"].is_null());
}

struct EditCase {
    const char* name;
    json body;
    const char* key;
    // Lets gtest print the case name in failure output instead of the raw bytes.
    friend void PrintTo(const EditCase& test, std::ostream* os) { *os << test.name; }
};

// Inherits the Account fixture, so each case runs against alice's signed-in profile.
class AccountEditErrors : public Account, public ::testing::WithParamInterface<EditCase> {};

TEST_P(AccountEditErrors, AreRefusedWithoutChanges) {
    auto before = get(kInfo, alice_.access).json();
    auto result = call("PATCH", kEdit, GetParam().body, alice_.access);
    EXPECT_EQ(result.status, 400) << result.body;
    EXPECT_TRUE(result.json().contains(GetParam().key)) << result.body;
    // The whole profile must be unchanged, so in name_not_text the valid week_start of 2 must not
    // be applied either.
    EXPECT_EQ(get(kInfo, alice_.access).json(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AccountEditErrors,
    ::testing::Values(EditCase{"week_start_zero", {{"week_start", 0}}, "week_start"},
                      EditCase{"week_start_eight", {{"week_start", 8}}, "week_start"},
                      EditCase{"week_start_text", {{"week_start", "7"}}, "week_start"},
                      EditCase{"timezone_half_hour", {{"timezone", "UTC +05:30"}}, "timezone"},
                      EditCase{"timezone_thirteen", {{"timezone", "UTC +13:00"}}, "timezone"},
                      EditCase{"script_avatar", {{"avatar", "javascript:alert(1)"}}, "avatar"},
                      EditCase{"name_not_text", {{"first_name", json::array()}, {"week_start", 2}}, "first_name"},
                      EditCase{"onboarding_text", {{"showed_onboarding", "true"}}, "showed_onboarding"}),
    CaseName());

TEST_F(Account, TrackAcceptsTheKnownPlaces) {
    auto chat = post(kTrack, {{"type", "chat"}, {"type_id", 42}}, alice_.access);
    ASSERT_EQ(chat.status, 200) << chat.body;
    // A numeric type_id comes back as the string "42".
    EXPECT_EQ(chat.json()["type_id"], "42");
    EXPECT_EQ(post(kTrack, {{"type", "call"}, {"call_user", "bob"}}, alice_.access).status, 200);
    EXPECT_EQ(post(kTrack, {{"type", "all"}}, alice_.access).status, 200);
    EXPECT_EQ(post(kTrack, {{"type", "elsewhere"}}, alice_.access).status, 400);
    // A body with no type is refused like an unknown type.
    EXPECT_EQ(post(kTrack, json::object(), alice_.access).status, 400);
    // Tracking also needs a signed-in caller.
    EXPECT_EQ(post(kTrack, {{"type", "all"}}).status, 401);
}

}  // namespace
}  // namespace velmora::testing
