// The token channels of the platform. Families publish on them by name; "qr-login" belongs to
// the auth family, which defines it with its own opening behaviour.
#include "families.hpp"
#include "json_util.hpp"
#include "users.hpp"

namespace velmora {

void register_channels(Routes& routes) {
    for (const char* name : {"counters", "call-intent", "messages", "comments", "new-feed-posts", "new-blog-posts",
                             "new-moments", "new-timeline-items"}) {
        routes.services.hub.define(name, ChannelSpec{true, {}});
    }

    // Tests drive channels that have no family behind them yet (e.g. "call-intent") through this:
    // the body is sent as it is to every authenticated connection of that user on that channel.
    auto& services = routes.services;
    routes.control.add("POST", "/control/push/{channel}/{username}", [&services](Request& request) {
        auto& channel = request.params["channel"];
        if (!services.hub.has(channel) || channel == "qr-login") return detail_response(404, "Unknown channel.");
        std::optional<std::int64_t> user_id;
        {
            std::lock_guard lock(services.app_mutex);
            user_id = find_user_by_username(services.db, request.params["username"]);
        }
        if (!user_id) return detail_response(404, "Unknown user.");
        auto receivers = services.hub.publish(channel, *user_id, request.body.empty() ? "[]" : request.body);
        return json_response(200, json{{"notified", receivers}});
    });
}

}  // namespace velmora
