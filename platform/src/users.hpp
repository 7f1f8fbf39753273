#pragma once
// User records: creation, look-up and the profile answer that several families return.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db.hpp"

namespace velmora {

struct NewUser {
    std::string username;
    std::optional<std::string> main_email;
    std::optional<std::string> main_phone;
    std::string first_name;
    std::string last_name;
    std::string third_name;
    std::optional<std::string> timezone;
    int week_start = 1;
    bool showed_onboarding = false;
    bool is_premium = false;
    std::optional<std::string> access_code;
};

std::int64_t create_user(Database& db, const NewUser& user, std::int64_t now);
std::optional<std::int64_t> find_user_by_username(Database& db, std::string_view username);
std::optional<std::int64_t> find_user_by_email(Database& db, std::string_view email);
std::optional<std::int64_t> find_user_by_phone(Database& db, std::string_view phone);
bool has_users(Database& db);

// The twelve profile fields of GET /account/v1/info/.
nlohmann::json user_profile(Database& db, std::int64_t user_id);

bool valid_email(std::string_view text);
bool valid_phone(std::string_view text);      // "+" and at least ten digits
bool valid_username(std::string_view text);   // 3-32 of a-z, 0-9, "_", ".", "-"
std::string lower_ascii(std::string_view text);

}  // namespace velmora
