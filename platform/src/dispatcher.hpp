#pragma once
// The front door of every HTTP request, before and around routing: host modes set by the test
// control, origin checks and CORS, turning handler errors into JSON answers.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host_states.hpp"
#include "http_types.hpp"
#include "router.hpp"

namespace velmora {

class Dispatcher {
public:
    // `hosts` and `origins` may be empty for the control port; `lock` serialises handlers.
    Dispatcher(const Router& router, const HostStates* hosts, std::vector<std::string> allowed_origins,
               std::mutex* lock);

    Response handle(Request& request) const;
    // For a web-socket upgrade: an answer that refuses it, or nothing when it may go on.
    std::optional<Response> refuse_upgrade(const Request& request) const;
    bool origin_allowed(const std::string& origin) const;
    // CORS headers for an allowed origin (also for answers made outside handle()).
    void add_cors(const std::string& origin, Response& response) const;

private:
    Response route(Request& request) const;
    const Router& router_;
    const HostStates* hosts_;
    std::vector<std::string> allowed_origins_;
    std::mutex* lock_;
};

}  // namespace velmora
