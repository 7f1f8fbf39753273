// The composition root: which families make up the platform, and its seed data.
#include "families.hpp"

#include "seed.hpp"

namespace velmora {

void configure_platform(Routes& routes) {
    seed_database(routes.services.db, routes.services.config.seed, routes.services.tokens.now(),
                  routes.services.config.files_dir);
    register_channels(routes);
    register_utils_routes(routes);
    register_auth_routes(routes);
    register_account_routes(routes);
    register_sessions_routes(routes);
    register_counters_routes(routes);
    register_chats_routes(routes);
    register_messages_routes(routes);
    register_polls_routes(routes);
    register_storage_routes(routes);
    register_resources_routes(routes);
}

}  // namespace velmora
