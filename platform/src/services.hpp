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

// "http://<host>:<port>" of the listener the request came to: links in answers start with it.
std::string request_origin(const Request& request);
// A numeric id from the path or query, or 404 (a malformed id names nothing).
std::int64_t path_id(const std::string& text, std::string_view what = "Not found.");

// Releases the handler lock for long work that touches no shared state (file writes, ffmpeg) and
// takes it back at the end of the scope. Only inside API handlers, which hold the lock.
class AppUnlock {
public:
    explicit AppUnlock(std::mutex& app_mutex) : mutex_(app_mutex) { mutex_.unlock(); }
    ~AppUnlock() { mutex_.lock(); }
    AppUnlock(const AppUnlock&) = delete;
    AppUnlock& operator=(const AppUnlock&) = delete;

private:
    std::mutex& mutex_;
};

// Where families register: the API router (all hosts) and the test-control router.
struct Routes {
    Router& api;
    Router& control;
    Services& services;
};

// Seeds the database and registers every route family (families.cpp).
void configure_platform(Routes& routes);

}  // namespace velmora
