#pragma once
// Each route family registers its routes (and channels, and control routes) here.
#include "services.hpp"

namespace velmora {

// Adds routes of the general API whose handlers take the services beside the request:
// `ServiceRoutes route(routes); route("GET", "/chats/v1/private/", list_private);`
class ServiceRoutes {
public:
    explicit ServiceRoutes(Routes& routes) : api_(routes.api), services_(routes.services) {}

    template <class Handler>
    void operator()(const char* method, const char* path, Handler handler) {
        api_.add(method, general_path(path),
                 [&services = services_, handler](Request& request) { return handler(services, request); });
    }

private:
    Router& api_;
    Services& services_;
};

void register_utils_routes(Routes& routes);
void register_auth_routes(Routes& routes);
void register_account_routes(Routes& routes);
void register_sessions_routes(Routes& routes);
void register_counters_routes(Routes& routes);
void register_chats_routes(Routes& routes);
void register_messages_routes(Routes& routes);
void register_polls_routes(Routes& routes);
void register_storage_routes(Routes& routes);
void register_resources_routes(Routes& routes);
void register_channels(Routes& routes);

}  // namespace velmora
