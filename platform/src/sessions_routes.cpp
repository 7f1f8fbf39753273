// "/sessions/v1/": the signed-in user's sessions: list, rename, close one, close all others.
#include "families.hpp"
#include "json_util.hpp"

namespace velmora {

namespace {

// The session must be the caller's own and still open; anything else is "not found".
std::int64_t own_session(Services& services, const Principal& principal, const std::string& text) {
    // stoll accepts leading whitespace and a sign, but trailing characters leave `used` short of
    // the size ("12a" stops at 2). Those, and numbers out of range, all become the same 404.
    std::int64_t session_id = 0;
    try {
        std::size_t used = 0;
        session_id = std::stoll(text, &used);
        if (used != text.size()) throw std::invalid_argument(text);
    } catch (const std::exception&) {
        throw detail_error(404, "Session not found.");
    }
    // Ownership and openness are checked in one query, so another user's session, an ended one and
    // an unknown id all give the same 404.
    auto statement =
        services.db.prepare("SELECT 1 FROM sessions WHERE id = ?1 AND user_id = ?2 AND ended_at IS NULL");
    statement.bind_all(session_id, principal.user_id);
    if (!statement.step()) throw detail_error(404, "Session not found.");
    return session_id;
}

// Every route that closes a session comes through here: first the token service ends it, then the
// hub closes its channels.
void end_session(Services& services, std::int64_t session_id) {
    services.tokens.end_session(session_id);
    services.hub.close_session(session_id);
}

}  // namespace

void register_sessions_routes(Routes& routes) {
    auto& services = routes.services;
    routes.api.add("GET", general_path("/sessions/v1/all/"), [&services](Request& request) {
        auto principal = require_user(services, request);
        auto statement = services.db.prepare(
            "SELECT id, name, ip, last_online FROM sessions WHERE user_id = ?1 AND ended_at IS NULL ORDER BY id");
        statement.bind_all(principal.user_id);
        json list = json::array();
        while (statement.step()) {
            // is_online comes from the hub's live channels; last_online is the stored column.
            auto session_id = statement.int64(0);
            list.push_back(json{{"session_id", session_id},
                                {"name", statement.text(1)},
                                {"ip", statement.text(2)},
                                {"is_online", services.hub.session_online(session_id)},
                                {"last_online", statement.int64(3)},
                                {"current_session", session_id == principal.session_id}});
        }
        return json_response(200, list);
    });
    routes.api.add("PUT", general_path("/sessions/v1/{session_id}/rename/"), [&services](Request& request) {
        auto principal = require_user(services, request);
        // Ownership is checked before the body is read, so a foreign or ended session gives 404
        // even when the fields are bad.
        auto session_id = own_session(services, principal, request.params["session_id"]);
        FieldReader fields(request);
        auto name = fields.required_text("name", 300, true);
        fields.finish();
        // The name is written only after fields.finish() has accepted the whole body.
        services.db.run("UPDATE sessions SET name = ?2 WHERE id = ?1", session_id, name);
        return json_response(200, json{{"session_id", session_id}, {"name", name}});
    });
    routes.api.add("DELETE", general_path("/sessions/v1/{session_id}/delete/"), [&services](Request& request) {
        auto principal = require_user(services, request);
        end_session(services, own_session(services, principal, request.params["session_id"]));
        return detail_response(200, "Session closed.");
    });
    routes.api.add("DELETE", general_path("/sessions/v1/all/clear/"), [&services](Request& request) {
        auto principal = require_user(services, request);
        // Ids are gathered inside their own scope, and that scope ends before any session is
        // ended. Ending sessions therefore never interleaves with stepping the query.
        std::vector<std::int64_t> others;
        {
            auto statement = services.db.prepare(
                "SELECT id FROM sessions WHERE user_id = ?1 AND ended_at IS NULL AND id != ?2");
            // The caller's own session is excluded. With no other open sessions, "closed" is 0.
            statement.bind_all(principal.user_id, principal.session_id);
            while (statement.step()) others.push_back(statement.int64(0));
        }
        for (auto session_id : others) end_session(services, session_id);
        return json_response(200, json{{"detail", "Other sessions closed."}, {"closed", others.size()}});
    });
}

}  // namespace velmora
