// "/counters/v1/": the badge counters record, kept per user; the control route that changes it
// and tells the user's "counters" channels.
#include <algorithm>
#include <array>

#include "chat_store.hpp"
#include "families.hpp"
#include "json_util.hpp"
#include "users.hpp"

namespace velmora {

namespace {

// Fourteen plain integer counters. merge_counters accepts only these names, plus each_chat.
constexpr std::array<const char*, 14> kCounterFields = {
    "notifications", "timeline", "chats",           "chats_personal", "chats_public", "chats_events", "chats_favorite",
    "events",        "events_personal", "events_public", "blogs",     "blogs_feed",   "blogs_moments", "calls"};

// Every field starts at 0, with an empty each_chat object, so every name is present even when
// nothing overrides it.
json empty_counters() {
    json record = json::object();
    for (const char* field : kCounterFields) record[field] = 0;
    record["each_chat"] = json::object();
    return record;
}

// Values set through the test control, kept apart from the counts that the families derive.
json stored_overrides(Database& db, std::int64_t user_id) {
    auto statement = db.prepare("SELECT record FROM counters WHERE user_id = ?1");
    statement.bind_all(user_id);
    if (statement.step()) {
        // A parse failure gives a discarded value, which is not an object, so the caller gets an
        // empty object.
        auto stored = json::parse(statement.text(0), nullptr, false);
        if (stored.is_object()) return stored;
    }
    return json::object();
}

// The chat counts as they are now, with the control's values laid over them.
json load_counters(Database& db, std::int64_t user_id, const std::string& origin) {
    auto record = empty_counters();
    // update replaces top-level keys, so an each_chat from chat_counters replaces the empty one
    // whole.
    record.update(chat_counters(db, user_id, origin));
    auto overrides = stored_overrides(db, user_id);
    // each_chat overrides are merged chat by chat. A derived entry for chat 7 survives an override
    // that names only chat 9.
    for (const auto& [key, value] : overrides.items()) {
        if (key == "each_chat" && value.is_object()) {
            for (const auto& [chat_id, entry] : value.items()) record["each_chat"][chat_id] = entry;
        } else {
            record[key] = value;
        }
    }
    return record;
}

// Applies a partial record: plain fields replace, `each_chat` entries replace or add per chat.
json merge_counters(json record, const json& partial) {
    // Errors from every key are gathered, so one 400 lists all bad fields. A later bad entry under
    // each_chat overwrites the earlier message.
    json errors = json::object();
    for (const auto& [key, value] : partial.items()) {
        if (key == "each_chat") {
            if (!value.is_object()) {
                errors[key] = json::array({"Must be an object of chat id to {messages, last_message}."});
                continue;
            }
            for (const auto& [chat_id, entry] : value.items()) {
                // "messages" may be absent, but if present it must be an integer.
                if (!entry.is_object() || (entry.contains("messages") && !entry["messages"].is_number_integer())) {
                    errors[key] = json::array({"Each entry needs an integer \"messages\"."});
                    continue;
                }
                record["each_chat"][chat_id] = entry;
            }
        } else if (std::find(kCounterFields.begin(), kCounterFields.end(), key) != kCounterFields.end()) {
            if (!value.is_number_integer()) {
                errors[key] = json::array({"A valid integer is required."});
                continue;
            }
            record[key] = value;
        } else {
            errors[key] = json::array({"Unknown counter."});
        }
    }
    // On any error the whole request is rejected and nothing is stored.
    if (!errors.empty()) throw HttpError(400, errors);
    return record;
}

void store_counters(Database& db, std::int64_t user_id, const json& record) {
    // Upsert: one row per user, with the whole override record replaced each time.
    db.run("INSERT INTO counters (user_id, record) VALUES (?1, ?2) ON CONFLICT (user_id) DO UPDATE SET record = ?2",
           user_id, record.dump());
}

}  // namespace

void register_counters_routes(Routes& routes) {
    auto& services = routes.services;
    // The handler holds services by reference, so services must outlive the routes.
    auto current_counters = [&services](Request& request) {
        auto principal = require_user(services, request);
        return json_response(200, load_counters(services.db, principal.user_id, request_origin(request)));
    };
    // Both GET routes share this handler and return the same freshly computed record.
    routes.api.add("GET", general_path("/counters/v1/get/all/"), current_counters);
    // Recalculation: the chat counts are derived on every read; the control's values stay until chat activity.
    routes.api.add("GET", general_path("/counters/v1/sync/"), current_counters);

    routes.control.add("POST", "/control/counters/{username}", [&services](Request& request) {
        FieldReader fields(request);
        // app_mutex serialises the read-merge-write of the override row with other holders of that
        // mutex.
        std::lock_guard lock(services.app_mutex);
        auto user_id = find_user_by_username(services.db, request.params["username"]);
        if (!user_id) return detail_response(404, "Unknown user.");
        // The merge is applied to the stored overrides, not the loaded record, so derived chat
        // counts are not copied into the override row.
        store_counters(services.db, *user_id, merge_counters(stored_overrides(services.db, *user_id), fields.raw()));
        auto record = load_counters(services.db, *user_id, request_origin(request));
        // The response reports how many channels publish reached, as "notified".
        auto receivers = services.hub.publish("counters", *user_id, record.dump());
        return json_response(200, json{{"counters", record}, {"notified", receivers}});
    });
}

}  // namespace velmora
