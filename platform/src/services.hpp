#pragma once
// What route families get to work with: storage, tokens, codes, channels and the settings.
#include <mutex>

#include "auth.hpp"
#include "channel_hub.hpp"
#include "codes.hpp"
#include "config.hpp"
#include "db.hpp"
#include "http_types.hpp"
#include "router.hpp"

namespace velmora {

struct Services {
    Database& db;
    TokenService& tokens;
    CodeService& codes;
    ChannelHub& hub;
    const ServerConfig& config;
    // API handlers run under this lock (the dispatcher takes it); control handlers and channel
    // callbacks that touch the database take it themselves.
    std::mutex& app_mutex;
};

// The bearer of the request, or a 401 answer. Also records the session's use.
Principal require_user(Services& services, const Request& request);

// Where families register: the API router (all hosts) and the test-control router.
struct Routes {
    Router& api;
    Router& control;
    Services& services;
};

// Seeds the database and registers every route family (families.cpp).
void configure_platform(Routes& routes);

}  // namespace velmora
