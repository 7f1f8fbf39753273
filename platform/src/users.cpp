/*
 * Stores, looks up and describes user rows, and checks the shape of usernames, emails and phones.
 * create_user inserts a row and returns its id. The find functions return the id of the first
 * matching row, or nothing. user_profile turns one row into a JSON object. The validators never
 * touch the database.
 */
#include "users.hpp"

#include <cctype>

namespace velmora {

std::int64_t create_user(Database& db, const NewUser& user, std::int64_t now) {
    // The twelfth placeholder takes now and stores it as created_at; the others follow the NewUser
    // fields in order.
    db.run("INSERT INTO users (username, main_email, main_phone, first_name, last_name, third_name, timezone, "
           "week_start, showed_onboarding, is_premium, access_code, created_at) "
           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
           user.username, user.main_email, user.main_phone, user.first_name, user.last_name, user.third_name,
           user.timezone, user.week_start, user.showed_onboarding, user.is_premium, user.access_code, now);
    // The id comes from the connection's most recent insert, so nothing else may insert on db
    // between the run above and this call.
    return db.last_insert_rowid();
}

std::optional<std::int64_t> find_user_by_username(Database& db, std::string_view username) {
    auto statement = db.prepare("SELECT id FROM users WHERE username = ?1");
    statement.bind_all(username);
    // step() returns false when no row matched; if several rows match, only the first is read.
    if (!statement.step()) return std::nullopt;
    return statement.int64(0);
}

std::optional<std::int64_t> find_user_by_email(Database& db, std::string_view email) {
    auto statement = db.prepare("SELECT id FROM users WHERE main_email = ?1");
    // Only the search value is lowercased, so a row matches only if its main_email was stored in
    // lowercase.
    statement.bind_all(lower_ascii(email));
    if (!statement.step()) return std::nullopt;
    return statement.int64(0);
}

std::optional<std::int64_t> find_user_by_phone(Database& db, std::string_view phone) {
    auto statement = db.prepare("SELECT id FROM users WHERE main_phone = ?1");
    statement.bind_all(phone);
    if (!statement.step()) return std::nullopt;
    return statement.int64(0);
}

bool has_users(Database& db) {
    auto statement = db.prepare("SELECT EXISTS (SELECT 1 FROM users)");
    return statement.step() && statement.int64(0) != 0;
}

nlohmann::json user_profile(Database& db, std::int64_t user_id) {
    auto statement = db.prepare(
        "SELECT username, avatar, first_name, last_name, third_name, main_email, main_phone, timezone, week_start, "
        "is_premium, is_specialist, showed_onboarding FROM users WHERE id = ?1");
    statement.bind_all(user_id);
    // A missing id gives JSON null, not an empty object.
    if (!statement.step()) return nullptr;
    // Nullable columns become JSON null; the name columns are read with text() directly.
    auto optional = [&](int column) -> nlohmann::json {
        if (statement.is_null(column)) return nullptr;
        return statement.text(column);
    };
    return nlohmann::json{
        {"username", statement.text(0)},
        {"avatar", optional(1)},
        {"first_name", statement.text(2)},
        {"last_name", statement.text(3)},
        {"third_name", statement.text(4)},
        {"main_email", optional(5)},
        {"main_phone", optional(6)},
        {"timezone", optional(7)},
        {"week_start", statement.int64(8)},
        {"is_premium", statement.int64(9) != 0},
        {"is_specialist", statement.int64(10) != 0},
        {"showed_onboarding", statement.int64(11) != 0},
    };
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    // The cast stops bytes above 127 from reaching tolower as negative values; in the C locale
    // only A-Z change.
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool valid_email(std::string_view text) {
    if (text.size() < 3 || text.size() > 254) return false;
    auto at = text.find('@');
    // At least one character is needed on each side of the '@'. For "a@b", at is 1 and 2 < 3, so
    // it passes; "@b" and "a@" fail.
    if (at == std::string_view::npos || at == 0 || at + 1 >= text.size()) return false;
    if (text.find('@', at + 1) != std::string_view::npos) return false;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (std::isspace(u) || std::iscntrl(u)) return false;
    }
    auto domain = text.substr(at + 1);
    // The check above guarantees a non-empty domain, so front() and back() are valid; "a@.b" and
    // "a@b." fail.
    return domain.front() != '.' && domain.back() != '.';
}

bool valid_phone(std::string_view text) {
    // The length includes the '+', so a number has 10 to 19 digits; "+155500000" has only 9 and
    // fails.
    if (text.size() < 11 || text.size() > 20 || text.front() != '+') return false;
    for (char c : text.substr(1))
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

bool valid_username(std::string_view text) {
    if (text.size() < 3 || text.size() > 32) return false;
    for (char c : text) {
        // Only lowercase letters are allowed, so "Alice" is refused.
        bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace velmora
