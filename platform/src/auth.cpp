/*
 * Produces the random values, hashes and token lifecycle behind sign-in. random_token and
 * sha256_hex feed TokenService: issue stores only the hashes of a fresh access and refresh token
 * under a session, start_session creates the session row and its first pair, and authenticate and
 * rotate look tokens up by hash while the session is open and unexpired. end_session and
 * expire_access_tokens cut tokens off. All time inside TokenService comes from the injected clock,
 * so the TTLs and the expiry comparisons share one source.
 */
#include "auth.hpp"

#include <chrono>
#include <stdexcept>

#include <openssl/rand.h>
#include <openssl/sha.h>

namespace velmora {

std::int64_t system_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

static void fill_random(unsigned char* data, std::size_t size) {
    if (RAND_bytes(data, static_cast<int>(size)) != 1) throw std::runtime_error("random source failed");
}

// Encodes `bytes` random bytes as base64url by taking 6 bits at a time from a bit buffer. Example:
// the default 32 bytes give 256 bits, which is 42 full characters with 4 bits left over; those are
// padded into a 43rd character.
std::string random_token(std::size_t bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string raw(bytes, '\0');
    fill_random(reinterpret_cast<unsigned char*>(raw.data()), raw.size());
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (unsigned char byte : raw) {
        // Fewer than 6 bits stay unread after each loop, so at most 13 live bits sit in the
        // buffer; higher bits are dropped by the 0x3F mask and never reach the output.
        buffer = (buffer << 8) | byte;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out.push_back(alphabet[(buffer >> bits) & 0x3F]);
        }
    }
    // The leftover bits are moved to the top of the last 6-bit group and the group is padded with
    // zeros.
    if (bits > 0) out.push_back(alphabet[(buffer << (6 - bits)) & 0x3F]);
    return out;
}

std::string random_digits(std::size_t count) {
    std::string out;
    while (out.size() < count) {
        unsigned char byte = 0;
        fill_random(&byte, 1);
        // 250 is the largest multiple of 10 that fits in a byte, so each digit comes from exactly
        // 25 of the accepted values 0 to 249.
        if (byte >= 250) continue;  // rejection keeps the digits uniform
        out.push_back(static_cast<char>('0' + byte % 10));
    }
    return out;
}

// Returns 64 lower-case hex characters. Tokens are stored and looked up in this form.
std::string sha256_hex(std::string_view text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * SHA256_DIGEST_LENGTH);
    for (unsigned char byte : digest) {
        out.push_back(hex[byte >> 4]);
        out.push_back(hex[byte & 0x0F]);
    }
    return out;
}

std::string_view bearer_token(std::string_view authorization) {
    constexpr std::string_view prefix = "Bearer ";
    // The prefix is matched case-sensitively and something must follow it. Trailing spaces are
    // trimmed, so "Bearer    " yields an empty token.
    if (authorization.size() <= prefix.size() || authorization.substr(0, prefix.size()) != prefix) return {};
    auto token = authorization.substr(prefix.size());
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    return token;
}

TokenService::TokenService(Database& db, std::int64_t access_ttl_seconds, std::int64_t refresh_ttl_seconds,
                           Clock clock)
    : db_(db), access_ttl_(access_ttl_seconds), refresh_ttl_(refresh_ttl_seconds), clock_(std::move(clock)) {}

// Both rows get expiry times computed from the same clock reading. Callers run this inside their
// own transaction.
TokenPair TokenService::issue(std::int64_t user_id, std::int64_t session_id) {
    TokenPair pair{random_token(), random_token()};
    auto now = clock_();
    db_.run("INSERT INTO access_tokens (token_hash, session_id, user_id, expires_at) VALUES (?1, ?2, ?3, ?4)",
            sha256_hex(pair.access), session_id, user_id, now + access_ttl_);
    db_.run("INSERT INTO refresh_tokens (token_hash, session_id, user_id, expires_at) VALUES (?1, ?2, ?3, ?4)",
            sha256_hex(pair.refresh), session_id, user_id, now + refresh_ttl_);
    return pair;
}

SessionTokens TokenService::start_session(std::int64_t user_id, const SessionInfo& session) {
    Database::Transaction transaction(db_);
    auto now = clock_();
    db_.run("INSERT INTO sessions (user_id, name, device_id, ip, created_at, last_online) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?5)",
            user_id, session.name, session.device_id, session.ip, now);
    SessionTokens started;
    started.session_id = db_.last_insert_rowid();
    // Assigns only the TokenPair base part, so the session_id set just above is kept.
    static_cast<TokenPair&>(started) = issue(user_id, started.session_id);
    transaction.commit();
    return started;
}

std::optional<Principal> TokenService::authenticate(std::string_view access_token) {
    // Empty or over-long input is refused before any hashing or database read.
    if (access_token.empty() || access_token.size() > 512) return std::nullopt;
    auto statement = db_.prepare(
        "SELECT t.user_id, t.session_id, u.username FROM access_tokens t "
        "JOIN sessions s ON s.id = t.session_id JOIN users u ON u.id = t.user_id "
        "WHERE t.token_hash = ?1 AND t.expires_at > ?2 AND s.ended_at IS NULL");
    // The condition expires_at > now means a token whose expiry equals the current second is
    // already refused.
    statement.bind_all(sha256_hex(access_token), clock_());
    if (!statement.step()) return std::nullopt;
    return Principal{statement.int64(0), statement.int64(1), statement.text(2)};
}

std::optional<TokenPair> TokenService::rotate(std::string_view refresh_token) {
    if (refresh_token.empty() || refresh_token.size() > 512) return std::nullopt;
    Database::Transaction transaction(db_);
    auto hash = sha256_hex(refresh_token);
    std::int64_t user_id = 0;
    std::int64_t session_id = 0;
    {
        auto statement = db_.prepare(
            "SELECT t.user_id, t.session_id FROM refresh_tokens t JOIN sessions s ON s.id = t.session_id "
            "WHERE t.token_hash = ?1 AND t.expires_at > ?2 AND s.ended_at IS NULL");
        statement.bind_all(hash, clock_());
        if (!statement.step()) return std::nullopt;
        user_id = statement.int64(0);
        session_id = statement.int64(1);
    }
    // The presented refresh token is deleted, so presenting it again fails the lookup above.
    db_.run("DELETE FROM refresh_tokens WHERE token_hash = ?1", hash);
    // The session's older access tokens go with the old pair, so one session holds one live pair.
    db_.run("DELETE FROM access_tokens WHERE session_id = ?1", session_id);
    auto pair = issue(user_id, session_id);
    transaction.commit();
    return pair;
}

void TokenService::end_session(std::int64_t session_id) {
    Database::Transaction transaction(db_);
    // ended_at is written only the first time. A repeated call keeps the original end time but
    // still clears the tokens.
    db_.run("UPDATE sessions SET ended_at = ?2 WHERE id = ?1 AND ended_at IS NULL", session_id, clock_());
    db_.run("DELETE FROM access_tokens WHERE session_id = ?1", session_id);
    db_.run("DELETE FROM refresh_tokens WHERE session_id = ?1", session_id);
    transaction.commit();
}

void TokenService::expire_access_tokens(std::int64_t user_id) {
    // Setting expires_at to now makes authenticate's expires_at > now test fail at once. Tokens
    // that have already expired are left as they are.
    db_.run("UPDATE access_tokens SET expires_at = ?2 WHERE user_id = ?1 AND expires_at > ?2", user_id, clock_());
}

void TokenService::touch_session(std::int64_t session_id, std::string_view ip) {
    auto now = clock_();
    // Writes only when the stored time is over 60 seconds old or the address changed. Example:
    // last_online 1000 with the same ip, so no write at 1050 and a write at 1061.
    db_.run("UPDATE sessions SET last_online = ?2, ip = ?3 WHERE id = ?1 AND (last_online < ?4 OR ip != ?3)",
            session_id, now, ip, now - 60);
}

}  // namespace velmora
