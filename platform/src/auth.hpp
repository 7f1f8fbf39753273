#pragma once
// Token pairs: opaque random access tokens that live briefly and rotating refresh tokens.
// Only SHA-256 hashes of tokens reach the database, so a copy of it signs nobody in.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "db.hpp"

namespace velmora {

using Clock = std::function<std::int64_t()>;  // Unix seconds
std::int64_t system_seconds();

std::string random_token(std::size_t bytes = 32);  // base64url without padding
std::string random_digits(std::size_t count);
std::string sha256_hex(std::string_view text);

struct TokenPair {
    std::string access;
    std::string refresh;
};

struct SessionTokens : TokenPair {
    std::int64_t session_id = 0;
};

struct Principal {
    std::int64_t user_id = 0;
    std::int64_t session_id = 0;
    std::string username;
};

struct SessionInfo {
    std::string name;
    std::string device_id;
    std::string ip;
};

class TokenService {
public:
    TokenService(Database& db, std::int64_t access_ttl_seconds, std::int64_t refresh_ttl_seconds,
                 Clock clock = system_seconds);

    // Starts a session for the user and gives its first token pair.
    SessionTokens start_session(std::int64_t user_id, const SessionInfo& session);
    std::optional<Principal> authenticate(std::string_view access_token);
    // Exchanges a refresh token for a new pair; the presented refresh token stops working.
    std::optional<TokenPair> rotate(std::string_view refresh_token);
    // Ends the session: its tokens stop working at once.
    void end_session(std::int64_t session_id);
    void expire_access_tokens(std::int64_t user_id);
    // Records use of the session (address, time), at most once a minute to keep reads cheap.
    void touch_session(std::int64_t session_id, std::string_view ip);

    std::int64_t now() const { return clock_(); }
    std::int64_t access_ttl() const { return access_ttl_; }

private:
    TokenPair issue(std::int64_t user_id, std::int64_t session_id);
    Database& db_;
    std::int64_t access_ttl_;
    std::int64_t refresh_ttl_;
    Clock clock_;
};

// "Bearer <token>" -> token; empty when the header has another form.
std::string_view bearer_token(std::string_view authorization);

}  // namespace velmora
