/*
 * Exercises CodeService end to end against a fresh in-memory database with migrations applied and
 * one user created. The service is built with a delivery callback that appends every CodeDelivery
 * to delivered_, and a clock that reads the mutable now_ field. Tests call issue, read the
 * delivered digits back from delivered_, and pass them to consume, so delivery has to happen
 * inside issue for delivered_ to hold anything. Moving now_ forward between calls drives expiry
 * without sleeping. The last test checks normalise_code on its own.
 */
#include <gtest/gtest.h>

#include "codes.hpp"
#include "users.hpp"

namespace velmora {
namespace {

class Codes : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own in-memory database, so codes issued in one test never reach
        // another. Migrations run before create_user so the schema exists when the user is
        // inserted.
        db_ = std::make_unique<Database>(":memory:");
        apply_migrations(*db_);
        user_id_ = create_user(*db_, NewUser{.username = "alice"}, now_);
        // Both lambdas capture this, so the fixture has to outlive codes_. The clock returns now_
        // on each call, so later changes to now_ are seen by the service.
        codes_ = std::make_unique<CodeService>(
            *db_, [this](const CodeDelivery& delivery) { delivered_.push_back(delivery); }, [this] { return now_; });
    }
    std::string issue() { return codes_->issue("login", "alice@velmora.local", user_id_); }
    // Yields six digits that always differ from the last delivered code: when that code happens to
    // be 000000, the answer is 111111 instead.
    std::string wrong_code() { return delivered_.back().code == "000000" ? "111111" : "000000"; }

    std::int64_t now_ = 1'700'000'000;
    std::int64_t user_id_ = 0;
    std::vector<CodeDelivery> delivered_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<CodeService> codes_;
};

TEST_F(Codes, DeliversSixDigitsToTheDestination) {
    issue();
    ASSERT_EQ(delivered_.size(), 1u);
    EXPECT_EQ(delivered_[0].to, "alice@velmora.local");
    EXPECT_EQ(delivered_[0].purpose, "login");
    EXPECT_EQ(delivered_[0].code.size(), 6u);
    EXPECT_EQ(delivered_[0].code.find_first_not_of("0123456789"), std::string::npos);
}

TEST_F(Codes, RightCodeWorksOnceAndCarriesTheUser) {
    auto verify_id = issue();
    PendingCode pending;
    // The code is wrapped in spaces to show that consume normalises its input before comparing. On
    // success pending is filled with the stored row, including the user id.
    EXPECT_EQ(codes_->consume(verify_id, "login", " " + delivered_[0].code + " ", &pending), CodeCheck::ok);
    EXPECT_EQ(pending.user_id, user_id_);
    // A second use of the same verify id reports unknown rather than wrong, so a consumed code is
    // removed, not merely counted.
    EXPECT_EQ(codes_->consume(verify_id, "login", delivered_[0].code), CodeCheck::unknown);
}

TEST_F(Codes, PurposeMustMatch) {
    auto verify_id = issue();
    // A purpose mismatch also reports unknown and neither consumes nor spoils the code, since the
    // following login check still succeeds.
    EXPECT_EQ(codes_->consume(verify_id, "register", delivered_[0].code), CodeCheck::unknown);
    EXPECT_EQ(codes_->consume(verify_id, "login", delivered_[0].code), CodeCheck::ok);
}

TEST_F(Codes, ExpiresAfterTenMinutes) {
    auto verify_id = issue();
    // Adding exactly kLifetimeSeconds is already enough to expire the code, so a code is valid
    // only strictly before issue time plus the lifetime.
    now_ += CodeService::kLifetimeSeconds;
    EXPECT_EQ(codes_->consume(verify_id, "login", delivered_[0].code), CodeCheck::expired);
}

TEST_F(Codes, FiveWrongAttemptsVoidTheCode) {
    auto verify_id = issue();
    auto right = delivered_[0].code;
    // The loop makes kMaxAttempts - 1 wrong attempts, each answered wrong. The next wrong one
    // reaches the limit, and after that even the right code gets too_many_attempts.
    for (int attempt = 1; attempt < CodeService::kMaxAttempts; ++attempt)
        EXPECT_EQ(codes_->consume(verify_id, "login", wrong_code()), CodeCheck::wrong) << attempt;
    EXPECT_EQ(codes_->consume(verify_id, "login", wrong_code()), CodeCheck::too_many_attempts);
    EXPECT_EQ(codes_->consume(verify_id, "login", right), CodeCheck::too_many_attempts);
}

TEST_F(Codes, ReissueVoidsTheOldCodeAndKeepsThePayload) {
    auto verify_id = codes_->issue("register", "new@velmora.local", std::nullopt, {{"username", "newbie"}});
    auto old_code = delivered_.back().code;
    now_ += CodeService::kLifetimeSeconds + 5;  // a late resend still works
    // reissue returns a new verify id, resends to the stored destination and carries over the
    // payload given to issue. The old id stops working, and the resend is accepted even after the
    // first code's lifetime has passed.
    auto fresh = codes_->reissue(verify_id, "register");
    ASSERT_TRUE(fresh);
    EXPECT_NE(*fresh, verify_id);
    EXPECT_EQ(delivered_.back().to, "new@velmora.local");
    EXPECT_EQ(codes_->consume(verify_id, "register", old_code), CodeCheck::unknown);
    PendingCode pending;
    EXPECT_EQ(codes_->consume(*fresh, "register", delivered_.back().code, &pending), CodeCheck::ok);
    EXPECT_EQ(pending.payload.value("username", ""), "newbie");
}

TEST_F(Codes, CodesAreStoredHashed) {
    issue();
    auto statement = db_->prepare("SELECT code_hash FROM verification_codes");
    ASSERT_TRUE(statement.step());
    // Checks only that the plain digits do not occur anywhere inside the stored value.
    EXPECT_EQ(statement.text(0).find(delivered_[0].code), std::string::npos);
}

TEST(CodeNormalising, TrimsAndUpperCases) {
    EXPECT_EQ(normalise_code("  ab12 \n"), "AB12");
    EXPECT_EQ(normalise_code(""), "");
}

}  // namespace
}  // namespace velmora
