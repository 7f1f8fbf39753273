#pragma once
// Each route family registers its routes (and channels, and control routes) here.
#include "services.hpp"

namespace velmora {

void register_utils_routes(Routes& routes);
void register_auth_routes(Routes& routes);
void register_account_routes(Routes& routes);
void register_sessions_routes(Routes& routes);
void register_counters_routes(Routes& routes);
void register_chats_routes(Routes& routes);
void register_messages_routes(Routes& routes);
void register_polls_routes(Routes& routes);
void register_storage_routes(Routes& routes);
void register_channels(Routes& routes);

}  // namespace velmora
