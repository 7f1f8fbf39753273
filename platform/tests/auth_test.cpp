// Token service against an in-memory database with a hand-driven clock.
#include <gtest/gtest.h>

#include "auth.hpp"
#include "users.hpp"

namespace velmora {
namespace {

// Each test gets a fresh in-memory database with one user and a token service. The service reads
// time from now_, so tests move the clock by changing now_. The tests show that access tokens last
// 300 seconds and refresh tokens last 3600.
class Tokens : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = std::make_unique<Database>(":memory:");
        apply_migrations(*db_);
        user_id_ = create_user(*db_, NewUser{.username = "alice"}, now_);
        // The clock lambda captures this, so the service must not outlive the fixture.
        tokens_ = std::make_unique<TokenService>(*db_, 300, 3600, [this] { return now_; });
    }
    std::int64_t now_ = 1'700'000'000;
    std::int64_t user_id_ = 0;
    std::unique_ptr<Database> db_;
    std::unique_ptr<TokenService> tokens_;
};

TEST_F(Tokens, AccessTokenAuthenticatesUntilItExpires) {
    auto pair = tokens_->start_session(user_id_, {"s", "d", "127.0.0.1"});
    auto principal = tokens_->authenticate(pair.access);
    ASSERT_TRUE(principal);
    EXPECT_EQ(principal->user_id, user_id_);
    EXPECT_EQ(principal->username, "alice");
    EXPECT_EQ(principal->session_id, pair.session_id);
    // 301 seconds is one past the 300-second access lifetime.
    now_ += 301;
    EXPECT_FALSE(tokens_->authenticate(pair.access));
}

TEST_F(Tokens, RefreshTokenIsNotAnAccessToken) {
    auto pair = tokens_->start_session(user_id_, {"s", "d", ""});
    // Each token type is refused by the other type's method.
    EXPECT_FALSE(tokens_->authenticate(pair.refresh));
    EXPECT_FALSE(tokens_->rotate(pair.access));
}

TEST_F(Tokens, RotationRetiresTheOldPair) {
    auto first = tokens_->start_session(user_id_, {"s", "d", ""});
    auto second = tokens_->rotate(first.refresh);
    ASSERT_TRUE(second);
    EXPECT_NE(second->access, first.access);
    EXPECT_TRUE(tokens_->authenticate(second->access));
    EXPECT_FALSE(tokens_->authenticate(first.access));
    // The retired refresh token cannot be rotated again, but its successor can.
    EXPECT_FALSE(tokens_->rotate(first.refresh));
    EXPECT_TRUE(tokens_->rotate(second->refresh));
}

TEST_F(Tokens, RefreshWorksAfterAccessExpiredButNotAfterItsOwnLifetime) {
    auto pair = tokens_->start_session(user_id_, {"s", "d", ""});
    // 1000 seconds is past the access lifetime but inside the refresh lifetime, so rotation still
    // works.
    now_ += 1000;
    auto renewed = tokens_->rotate(pair.refresh);
    ASSERT_TRUE(renewed);
    // The renewed refresh token's lifetime counts from its own issue, so 3601 seconds later it has
    // expired.
    now_ += 3601;
    EXPECT_FALSE(tokens_->rotate(renewed->refresh));
}

TEST_F(Tokens, EndingTheSessionStopsBothTokens) {
    auto pair = tokens_->start_session(user_id_, {"s", "d", ""});
    auto other = tokens_->start_session(user_id_, {"t", "d", ""});
    tokens_->end_session(pair.session_id);
    EXPECT_FALSE(tokens_->authenticate(pair.access));
    EXPECT_FALSE(tokens_->rotate(pair.refresh));
    // Ending one session leaves the user's other sessions alone.
    EXPECT_TRUE(tokens_->authenticate(other.access));
}

TEST_F(Tokens, ExpireAccessKeepsRefreshWorking) {
    auto pair = tokens_->start_session(user_id_, {"s", "d", ""});
    tokens_->expire_access_tokens(user_id_);
    EXPECT_FALSE(tokens_->authenticate(pair.access));
    // Forcing access expiry keeps the session, so the refresh token still rotates.
    EXPECT_TRUE(tokens_->rotate(pair.refresh));
}

TEST_F(Tokens, OnlyHashesAreStored) {
    auto pair = tokens_->start_session(user_id_, {"s", "d", ""});
    auto statement = db_->prepare("SELECT token_hash FROM access_tokens UNION ALL SELECT token_hash FROM refresh_tokens");
    int rows = 0;
    while (statement.step()) {
        ++rows;
        EXPECT_NE(statement.text(0), pair.access);
        EXPECT_NE(statement.text(0), pair.refresh);
        // Each stored value must be the sha256_hex of one of the two tokens, never the token
        // itself.
        EXPECT_TRUE(statement.text(0) == sha256_hex(pair.access) || statement.text(0) == sha256_hex(pair.refresh));
    }
    // One access row plus one refresh row.
    EXPECT_EQ(rows, 2);
}

TEST(TokenHelpers, BearerHeaderParsing) {
    EXPECT_EQ(bearer_token("Bearer abc"), "abc");
    EXPECT_EQ(bearer_token("Bearer "), "");
    // Only the exact "Bearer " prefix counts; another scheme or a different case gives an empty
    // token, as does a bare prefix.
    EXPECT_EQ(bearer_token("Token abc"), "");
    EXPECT_EQ(bearer_token("bearer abc"), "");
}

TEST(TokenHelpers, RandomTokensDiffer) {
    auto a = random_token();
    auto b = random_token();
    // Tokens have a fixed length of 43 characters.
    EXPECT_EQ(a.size(), 43u);
    EXPECT_NE(a, b);
    // Checks sha256_hex against a fixed expected digest for a fixed input.
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace velmora
