// Sign-in, registration, QR sign-in, refresh, validation and logout over real sockets.
#include <atomic>
#include <fstream>
#include <thread>

#include "support/case_name.hpp"
#include "support/platform_fixture.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;

constexpr const char* kAuth = "/api-general/auth/v1/";
// Builds the full path from the part after the auth prefix, such as "logout/".
std::string auth(const std::string& rest) { return kAuth + rest; }

class AuthFlow : public PlatformTest {
protected:
    HttpResult info(const std::string& access) { return get("/api-general/account/v1/info/", access); }
    // Fails the current test unless the code request answers 200; returns the verify_id, or an
    // empty string when the answer has none.
    std::string send_code(const std::string& route, const std::string& address) {
        auto sent = post(auth(route), {{"data", address}});
        EXPECT_EQ(sent.status, 200) << sent.body;
        return sent.json().value("verify_id", "");
    }
    // Sign-in confirmation carries the session and device names along with the verify pair.
    HttpResult confirm(const std::string& route, const std::string& verify_id, const std::string& code) {
        return post(auth(route),
                    {{"verify_id", verify_id}, {"verify_token", code}, {"session_name", "1_dev_web"}, {"device_id", "dev_web"}});
    }
};

TEST_F(AuthFlow, EmailCodeSignsInAndTokensReadTheProfile) {
    // The address is sent in mixed case, but the code is looked up under the lowercased form, so
    // the route must normalise before it sends.
    auto verify_id = send_code("login-email/", "Alice@Velmora.local");
    auto code = last_code_for("alice@velmora.local");
    // Codes are six characters long.
    ASSERT_EQ(code.size(), 6u);
    auto confirmed = confirm("login-email/confirm/", verify_id, code);
    ASSERT_EQ(confirmed.status, 200) << confirmed.body;
    auto tokens = confirmed.json();
    ASSERT_TRUE(tokens["access"].is_string());
    ASSERT_TRUE(tokens["refresh"].is_string());
    auto profile = info(tokens["access"]);
    ASSERT_EQ(profile.status, 200);
    EXPECT_EQ(profile.json()["username"], "alice");
}

TEST_F(AuthFlow, PhoneCodeSignsIn) {
    // The phone number resolves to bob's account, which the profile read below confirms.
    auto verify_id = send_code("login-phone/", "+15550000002");
    auto confirmed = confirm("login-phone/confirm/", verify_id, last_code_for("+15550000002"));
    ASSERT_EQ(confirmed.status, 200) << confirmed.body;
    EXPECT_EQ(info(confirmed.json()["access"]).json()["username"], "bob");
}

// One refused send-code request, with the expected status and a key that must appear in the error
// body.
struct SendCase {
    const char* name;
    const char* route;
    const char* data;
    int status;
    const char* key;
    // Lets gtest print the case name in failure output.
    friend void PrintTo(const SendCase& test, std::ostream* os) { *os << test.name; }
};

class SendCodeErrors : public AuthFlow, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendCodeErrors, AnswerWithTheRightShape) {
    auto result = post(auth(GetParam().route), {{"data", GetParam().data}});
    // Unknown addresses give 404 with "detail"; malformed ones give 400 keyed by field.
    EXPECT_EQ(result.status, GetParam().status) << result.body;
    EXPECT_TRUE(result.json().contains(GetParam().key)) << result.body;
}

// "+155500000" has nine digits, under valid_phone's minimum of ten. The inner blank in "+1555
// 0000001" fails the digit check.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendCodeErrors,
    ::testing::Values(SendCase{"unknown_email", "login-email/", "nobody@velmora.local", 404, "detail"},
                      SendCase{"not_an_email", "login-email/", "alice", 400, "email"},
                      SendCase{"unknown_phone", "login-phone/", "+15559999999", 404, "detail"},
                      SendCase{"nine_digits", "login-phone/", "+155500000", 400, "phone"},
                      SendCase{"no_plus", "login-phone/", "15550000001", 400, "phone"},
                      SendCase{"blank_inside", "login-phone/", "+1555 0000001", 400, "phone"}),
    CaseName());

TEST_F(AuthFlow, CodeWorksOnceAndWrongCodesAreRejected) {
    auto verify_id = send_code("login-email/", "alice@velmora.local");
    auto code = last_code_for("alice@velmora.local");
    // The wrong code is chosen to differ from the real one: if the real code is "000000", "111111"
    // is sent instead.
    auto wrong = confirm("login-email/confirm/", verify_id, code == "000000" ? "111111" : "000000");
    EXPECT_EQ(wrong.status, 400);
    EXPECT_EQ(wrong.json()["ERR_CODE"], "BODY_NOT_VALID");
    EXPECT_TRUE(wrong.json()["detail"].is_string());

    // The right code still works after a wrong attempt, but only once; the reuse below is refused.
    EXPECT_EQ(confirm("login-email/confirm/", verify_id, code).status, 200);
    auto reused = confirm("login-email/confirm/", verify_id, code);
    EXPECT_EQ(reused.status, 400);
    EXPECT_EQ(reused.json()["ERR_CODE"], "BODY_NOT_VALID");
}

TEST_F(AuthFlow, FifthWrongCodeVoidsTheRightOne) {
    auto verify_id = send_code("login-email/", "alice@velmora.local");
    auto code = last_code_for("alice@velmora.local");
    auto wrong = code == "000000" ? "111111" : "000000";
    // Five wrong attempts use up the verification.
    for (int attempt = 0; attempt < 5; ++attempt) EXPECT_EQ(confirm("login-email/confirm/", verify_id, wrong).status, 400);
    // After those five attempts, even the right code is refused.
    EXPECT_EQ(confirm("login-email/confirm/", verify_id, code).status, 400);
}

TEST_F(AuthFlow, ConfirmationNeedsAllItsFields) {
    // Only verify_id is sent, so every other required field must be reported in the same answer.
    auto result = post(auth("login-email/confirm/"), {{"verify_id", "x"}});
    EXPECT_EQ(result.status, 400);
    auto body = result.json();
    EXPECT_TRUE(body.contains("verify_token"));
    EXPECT_TRUE(body.contains("session_name"));
    EXPECT_TRUE(body.contains("device_id"));
}

TEST_F(AuthFlow, RegistrationCreatesUserAndSession) {
    // Registration with an access code; the mixed-case email must come back lowercased in the
    // profile.
    auto sent = post(auth("register/"), {{"username", "dave"}, {"main_email", "Dave@Velmora.local"}, {"access_code", "abc"}});
    ASSERT_EQ(sent.status, 200) << sent.body;
    auto code = last_code_for("dave@velmora.local");
    // Registration confirmation names its session field "session", while sign-in uses
    // "session_name".
    auto confirmed = post(auth("register/confirm/"), {{"verify_id", sent.json()["verify_id"]},
                                                      {"verify_token", code},
                                                      {"session", "1700000000000_dave_web"},
                                                      {"device_id", "dave_web"}});
    ASSERT_EQ(confirmed.status, 200) << confirmed.body;
    auto access = confirmed.json()["access"].get<std::string>();
    auto profile = info(access).json();
    EXPECT_EQ(profile["username"], "dave");
    EXPECT_EQ(profile["main_email"], "dave@velmora.local");
    EXPECT_EQ(profile["showed_onboarding"], false);
    auto sessions = get("/api-general/sessions/v1/all/", access).json();
    // Exactly one session exists, named by the "session" field sent above.
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0]["name"], "1700000000000_dave_web");

    // The new user can sign in with a code afterwards.
    EXPECT_FALSE(sign_in("dave@velmora.local").access.empty());
}

TEST_F(AuthFlow, RegistrationResendReplacesTheCode) {
    auto sent = post(auth("register/"), {{"username", "erin"}, {"main_phone", "+15550000009"}});
    ASSERT_EQ(sent.status, 200) << sent.body;
    auto old_code = last_code_for("+15550000009");
    // A resend issues a new verify_id, and the code recorded for the phone number changes with it.
    auto resent = post(auth("register/resend/"), {{"verify_id", sent.json()["verify_id"]}});
    ASSERT_EQ(resent.status, 200) << resent.body;
    auto new_verify_id = resent.json()["verify_id"];
    EXPECT_NE(new_verify_id, sent.json()["verify_id"]);

    // The first verify_id and its code are retired by the resend.
    auto with_old = post(auth("register/confirm/"), {{"verify_id", sent.json()["verify_id"]}, {"verify_token", old_code},
                                                     {"session", "s"}, {"device_id", "d"}});
    EXPECT_EQ(with_old.status, 400);
    EXPECT_EQ(with_old.json()["ERR_CODE"], "BODY_NOT_VALID");
    auto with_new = post(auth("register/confirm/"), {{"verify_id", new_verify_id}, {"verify_token", last_code_for("+15550000009")},
                                                     {"session", "s"}, {"device_id", "d"}});
    EXPECT_EQ(with_new.status, 200) << with_new.body;

    // An unknown verify_id on resend gets the same error shape as a bad code.
    auto bad_resend = post(auth("register/resend/"), {{"verify_id", "nonsense"}});
    EXPECT_EQ(bad_resend.status, 400);
    EXPECT_EQ(bad_resend.json()["ERR_CODE"], "BODY_NOT_VALID");
}

// One refused registration body, with the field key that must hold the errors.
struct RegisterCase {
    const char* name;
    json body;
    const char* key;
    friend void PrintTo(const RegisterCase& test, std::ostream* os) { *os << test.name; }
};

class RegisterErrors : public AuthFlow, public ::testing::WithParamInterface<RegisterCase> {};

// Field errors are arrays of messages under their key.
TEST_P(RegisterErrors, AreFieldErrors) {
    auto result = post(auth("register/"), GetParam().body);
    EXPECT_EQ(result.status, 400) << result.body;
    auto body = result.json();
    ASSERT_TRUE(body.contains(GetParam().key)) << result.body;
    EXPECT_TRUE(body[GetParam().key].is_array());
}

// Email and phone errors use the keys "email" and "phone", not the request field names. A body
// with neither address gives non_field_errors.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterErrors,
    ::testing::Values(RegisterCase{"taken_username", {{"username", "alice"}, {"main_email", "new@velmora.local"}}, "username"},
                      RegisterCase{"taken_email", {{"username", "newbie"}, {"main_email", "bob@velmora.local"}}, "email"},
                      RegisterCase{"taken_phone", {{"username", "newbie"}, {"main_phone", "+15550000003"}}, "phone"},
                      RegisterCase{"short_username", {{"username", "ab"}, {"main_email", "new@velmora.local"}}, "username"},
                      RegisterCase{"blank_in_username", {{"username", "new bie"}, {"main_email", "new@velmora.local"}}, "username"},
                      RegisterCase{"no_address", {{"username", "newbie"}}, "non_field_errors"},
                      RegisterCase{"bad_email", {{"username", "newbie"}, {"main_email", "new"}}, "email"},
                      RegisterCase{"username_not_text", {{"username", 12345}, {"main_email", "new@velmora.local"}}, "username"}),
    CaseName());

TEST_F(AuthFlow, RefreshRotatesThePair) {
    auto first = sign_in("alice@velmora.local");
    // A refresh returns a whole new pair.
    auto refreshed = post(auth("token/refresh/"), {{"refresh", first.refresh}});
    ASSERT_EQ(refreshed.status, 200) << refreshed.body;
    auto second_access = refreshed.json()["access"].get<std::string>();
    auto second_refresh = refreshed.json()["refresh"].get<std::string>();
    EXPECT_EQ(info(second_access).status, 200);
    // The refresh retires both old tokens at once.
    EXPECT_EQ(info(first.access).status, 401);
    EXPECT_EQ(post(auth("token/refresh/"), {{"refresh", first.refresh}}).status, 401);
    // The new refresh token can be used in turn.
    EXPECT_EQ(post(auth("token/refresh/"), {{"refresh", second_refresh}}).status, 200);
}

TEST_F(AuthFlow, ConcurrentRefreshesOfOneTokenLetOnlyOneWin) {
    auto alice = sign_in("alice@velmora.local");
    std::vector<std::thread> racers;
    std::atomic<int> winners{0};
    std::atomic<int> refused{0};
    for (int i = 0; i < 6; ++i) {
        // Six threads race the same refresh token; the lambdas capture by reference, and all
        // threads are joined before the counts are read.
        racers.emplace_back([&] {
            auto result = post(auth("token/refresh/"), {{"refresh", alice.refresh}});
            (result.status == 200 ? winners : refused)++;
        });
    }
    for (auto& racer : racers) racer.join();
    // Exactly one refresh may succeed, so a token cannot be spent twice even under concurrency.
    EXPECT_EQ(winners, 1);
    EXPECT_EQ(refused, 5);
}

TEST_F(AuthFlow, ExpiredAccessIsRefusedUntilRefreshed) {
    auto alice = sign_in("alice@velmora.local");
    auto bob = sign_in("bob@velmora.local");
    // This control call expires only alice's access tokens; bob's stay valid, as checked below.
    ASSERT_EQ(control("POST", "/control/expire-access/alice").status, 200);
    auto refused = info(alice.access);
    EXPECT_EQ(refused.status, 401);
    EXPECT_TRUE(refused.json().contains("detail"));
    EXPECT_EQ(get(auth("token/validate/"), alice.access).status, 401);
    EXPECT_EQ(info(bob.access).status, 200);

    // Refresh tokens outlive the forced expiry, so alice gets a working access token back.
    auto refreshed = post(auth("token/refresh/"), {{"refresh", alice.refresh}});
    ASSERT_EQ(refreshed.status, 200);
    EXPECT_EQ(info(refreshed.json()["access"]).status, 200);
    // The control route answers 404 for a username that does not exist.
    EXPECT_EQ(control("POST", "/control/expire-access/nobody").status, 404);
}

TEST_F(AuthFlow, ValidateAnswersForGoodTokenOnly) {
    auto alice = sign_in("alice@velmora.local");
    auto valid = get(auth("token/validate/"), alice.access);
    EXPECT_EQ(valid.status, 200);
    EXPECT_EQ(valid.json()["username"], "alice");
    // Both a missing header and a token that is not real give 401.
    EXPECT_EQ(get(auth("token/validate/")).status, 401);
    EXPECT_EQ(get(auth("token/validate/"), "forged").status, 401);
    // raw sends a hand-built call, which allows a header that uses a scheme other than Bearer.
    HttpCall malformed;
    malformed.target = auth("token/validate/");
    malformed.headers["Authorization"] = "Token " + alice.access;
    EXPECT_EQ(raw(malformed).status, 401);
}

TEST_F(AuthFlow, LogoutEndsOnlyThatSession) {
    // Two sessions for the same user, told apart by session name.
    auto laptop = sign_in("alice@velmora.local", "1_laptop");
    auto phone = sign_in("alice@velmora.local", "2_phone");
    // DELETE with a null body ends the session that the access token belongs to.
    EXPECT_EQ(call("DELETE", auth("logout/"), nullptr, laptop.access).status, 200);
    EXPECT_EQ(info(laptop.access).status, 401);
    EXPECT_EQ(post(auth("token/refresh/"), {{"refresh", laptop.refresh}}).status, 401);
    // The other session of the same user keeps working.
    EXPECT_EQ(info(phone.access).status, 200);
    EXPECT_EQ(call("DELETE", auth("logout/")).status, 401);
}

TEST_F(AuthFlow, QrSignInDeliversTokensToTheWaitingClient) {
    // The waiting client opens the channel with no credentials; its first message is the id it
    // shows for approval.
    auto waiting = open_channel("qr-login");
    auto client_id = waiting->receive();
    ASSERT_TRUE(client_id);
    // The id must carry no token material: neither "refresh" nor '$' may appear in it.
    EXPECT_EQ(client_id->find("refresh"), std::string::npos);
    EXPECT_EQ(client_id->find('$'), std::string::npos);

    auto approver = sign_in("bob@velmora.local");
    json approval{{"client_id", *client_id}, {"session_name", "1_qr_web"}, {"device_id", "qr_web"}};
    EXPECT_EQ(post(auth("login-qr/"), approval).status, 401);  // approval needs a signed-in user
    // The tokens go to the approver's account, so the waiting client is signed in as bob.
    auto approved = post(auth("login-qr/"), approval, approver.access);
    ASSERT_EQ(approved.status, 200) << approved.body;

    // Approval pushes the token pair to the waiting channel as one JSON message.
    auto delivered = waiting->receive();
    ASSERT_TRUE(delivered);
    auto tokens = json::parse(*delivered);
    ASSERT_TRUE(tokens["access"].is_string());
    ASSERT_TRUE(tokens["refresh"].is_string());
    EXPECT_EQ(info(tokens["access"]).json()["username"], "bob");

    // The id is single-use.
    EXPECT_EQ(post(auth("login-qr/"), approval, approver.access).status, 404);
    approval["client_id"] = "0123456789abcdef";
    // An id that was never issued gets the same 404 as a used one.
    EXPECT_EQ(post(auth("login-qr/"), approval, approver.access).status, 404);
}

TEST_F(AuthFlow, TokensSurviveARestart) {
    auto alice = sign_in("alice@velmora.local");
    // Tokens must be stored in a way that survives a restart of the platform process.
    restart_platform();
    EXPECT_EQ(info(alice.access).status, 200);
    EXPECT_EQ(post(auth("token/refresh/"), {{"refresh", alice.refresh}}).status, 200);
}

TEST_F(AuthFlow, CodesFileRecordsPurposeAndDestination) {
    // The answer is not checked; only the side effect on the codes file matters.
    post(auth("register/"), {{"username", "frank"}, {"main_email", "frank@velmora.local"}});
    std::ifstream file(dir_ / "codes.jsonl");
    std::string line;
    json last;
    while (std::getline(file, line)) last = json::parse(line);
    EXPECT_EQ(last["to"], "frank@velmora.local");
    EXPECT_EQ(last["purpose"], "register");
    // The recorded code has the same six-character length that sign-in codes have.
    EXPECT_EQ(last["code"].get<std::string>().size(), 6u);
}

}  // namespace
}  // namespace velmora::testing
