// "/account/v1/": the signed-in user's profile, its edit, and the location report.
#include <algorithm>
#include <array>
#include <cctype>

#include "families.hpp"
#include "json_util.hpp"
#include "users.hpp"

namespace velmora {

namespace {

// Accepts exactly ten characters shaped "UTC ±HH:00". For example "UTC +05:00" passes, "UTC
// +13:00" fails the range check, and "UTC +5:00" fails the length check.
bool valid_timezone(std::string_view text) {
    // "UTC -12:00" ... "UTC +00:00" ... "UTC +12:00", whole hours only.
    if (text.size() != 10 || text.substr(0, 4) != "UTC " || text.substr(7) != ":00") return false;
    char sign = text[4];
    if (sign != '+' && sign != '-') return false;
    if (!std::isdigit(static_cast<unsigned char>(text[5])) || !std::isdigit(static_cast<unsigned char>(text[6])))
        return false;
    // Both characters were checked as digits above, so hours lies in 0..99 before the range test.
    int hours = (text[5] - '0') * 10 + (text[6] - '0');
    if (hours > 12) return false;
    // "UTC -00:00" is refused, so a zero offset has only the "+" spelling.
    return !(hours == 0 && sign == '-');
}

// Only the scheme prefix is checked; whatever follows it, even nothing, is accepted.
bool valid_link(std::string_view text) { return text.starts_with("https://") || text.starts_with("http://"); }

// PATCH info/edit/: any of avatar, timezone, week_start, first_name, last_name, third_name,
// showed_onboarding -> the updated profile
Response edit_profile(Services& services, Request& request) {
    auto principal = require_user(services, request);
    FieldReader fields(request);
    auto first_name = fields.optional_text("first_name", 150);
    auto last_name = fields.optional_text("last_name", 150);
    auto third_name = fields.optional_text("third_name", 150);
    auto avatar = fields.optional_text("avatar", 2048);
    auto timezone = fields.optional_text("timezone", 20);
    auto week_start = fields.optional_int("week_start", 1, 7);
    auto showed_onboarding = fields.optional_bool("showed_onboarding");
    // An empty avatar skips the link check because an empty string clears the picture below.
    if (avatar && !avatar->empty() && !valid_link(*avatar)) fields.add_error("avatar", "Enter a valid URL.");
    if (timezone && !valid_timezone(*timezone)) fields.add_error("timezone", "\"" + *timezone + "\" is not a valid choice.");
    fields.finish();

    auto& db = services.db;
    // Every requested column update runs inside this one transaction, and commit is reached only
    // after all of them.
    Database::Transaction transaction(db);
    // Writes a column only when its field was supplied, so omitted fields keep their stored
    // values. ?1 binds the user id and ?2 binds the new value.
    auto set_text = [&](const char* sql, const std::optional<std::string>& value) {
        if (value) db.run(sql, principal.user_id, *value);
    };
    set_text("UPDATE users SET first_name = ?2 WHERE id = ?1", first_name);
    set_text("UPDATE users SET last_name = ?2 WHERE id = ?1", last_name);
    set_text("UPDATE users SET third_name = ?2 WHERE id = ?1", third_name);
    set_text("UPDATE users SET timezone = ?2 WHERE id = ?1", timezone);
    // Avatar has three outcomes: a non-empty link is stored, an empty string stores NULL, and an
    // explicit null field also stores NULL. If the field is absent, the avatar is untouched.
    if (avatar) {
        db.run("UPDATE users SET avatar = ?2 WHERE id = ?1", principal.user_id,
               avatar->empty() ? std::optional<std::string>() : avatar);
    } else if (fields.is_null("avatar")) {
        db.run("UPDATE users SET avatar = NULL WHERE id = ?1", principal.user_id);
    }
    if (week_start) db.run("UPDATE users SET week_start = ?2 WHERE id = ?1", principal.user_id, *week_start);
    if (showed_onboarding)
        db.run("UPDATE users SET showed_onboarding = ?2 WHERE id = ?1", principal.user_id, *showed_onboarding);
    transaction.commit();
    // The profile is read back after commit, so the answer shows the stored values rather than the
    // request's.
    return json_response(200, user_profile(db, principal.user_id));
}

// POST track/: {type, type_id?, call_user?} -> the user's last reported place
Response track_location(Services& services, Request& request) {
    static constexpr std::array<std::string_view, 5> kTypes = {"chat", "blog", "post", "call", "all"};
    auto principal = require_user(services, request);
    FieldReader fields(request);
    auto type = fields.required_text("type", 20);
    auto type_id = fields.optional_id_text("type_id", 200);
    auto call_user = fields.optional_text("call_user", 200);
    if (fields.ok() && std::find(kTypes.begin(), kTypes.end(), type) == kTypes.end())
        fields.add_error("type", "\"" + type + "\" is not a valid choice.");
    fields.finish();
    services.db.run(
        "INSERT INTO user_locations (user_id, type, type_id, call_user, updated_at) VALUES (?1, ?2, ?3, ?4, ?5) "
        "ON CONFLICT (user_id) DO UPDATE SET type = ?2, type_id = ?3, call_user = ?4, updated_at = ?5",
        principal.user_id, type, type_id, call_user, services.tokens.now());
    json answer{{"type", type}, {"type_id", type_id ? json(*type_id) : json(nullptr)},
                {"call_user", call_user ? json(*call_user) : json(nullptr)}};
    return json_response(200, answer);
}

}  // namespace

void register_account_routes(Routes& routes) {
    ServiceRoutes route(routes);
    route("GET", "/account/v1/info/", [](Services& s, Request& r) {
        auto principal = require_user(s, r);
        return json_response(200, user_profile(s.db, principal.user_id));
    });
    route("PATCH", "/account/v1/info/edit/", edit_profile);
    route("POST", "/account/v1/track/", track_location);
}

}  // namespace velmora
