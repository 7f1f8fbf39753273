#pragma once
// One-time codes for sign-in, registration and address confirmation. A code is delivered
// through the sink (the terminal and the codes file stand in for mail and SMS), stored only
// as a hash, works once, expires, and is void after too many wrong tries.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "auth.hpp"
#include "db.hpp"

namespace velmora {

struct CodeDelivery {
    std::string to;
    std::string code;
    std::string purpose;
};
using CodeSink = std::function<void(const CodeDelivery&)>;

// Prints "platform: code for <to>: <code>" and appends a JSON line to the codes file.
class TerminalCodeSink {
public:
    explicit TerminalCodeSink(std::string codes_file);
    void operator()(const CodeDelivery& delivery);

private:
    std::string codes_file_;
    std::mutex mutex_;
};

struct PendingCode {
    std::string verify_id;
    std::string purpose;
    std::string destination;
    std::optional<std::int64_t> user_id;
    nlohmann::json payload;
};

enum class CodeCheck { ok, wrong, expired, unknown, too_many_attempts };

class CodeService {
public:
    static constexpr int kMaxAttempts = 5;
    static constexpr std::int64_t kLifetimeSeconds = 600;

    CodeService(Database& db, CodeSink sink, Clock clock = system_seconds);

    // Creates a code and delivers it; returns the verify_id the client confirms with.
    std::string issue(std::string_view purpose, std::string_view destination, std::optional<std::int64_t> user_id,
                      const nlohmann::json& payload = nlohmann::json::object());
    // Checks a code for that verify_id and purpose. A right code is used up; a wrong one counts
    // an attempt. On `ok`, `pending` holds what was issued.
    CodeCheck consume(std::string_view verify_id, std::string_view purpose, std::string_view code,
                      PendingCode* pending = nullptr);
    // Voids the old code and issues a new one to the same destination with the same payload.
    std::optional<std::string> reissue(std::string_view verify_id, std::string_view purpose);

private:
    std::optional<PendingCode> find_open(std::string_view verify_id, std::string_view purpose, bool allow_expired);
    Database& db_;
    CodeSink sink_;
    Clock clock_;
};

// Codes are compared after trimming blanks and upper-casing, as clients send them.
std::string normalise_code(std::string_view code);

}  // namespace velmora
