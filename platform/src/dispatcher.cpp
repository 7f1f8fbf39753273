#include "dispatcher.hpp"

#include <algorithm>
#include <iostream>

#include "db.hpp"
#include "json_util.hpp"

namespace velmora {

namespace {
constexpr const char* kAllowedHeaders = "Authorization, Content-type, Content-Type";
constexpr const char* kAllowedMethods = "GET, POST, PUT, PATCH, DELETE, OPTIONS";
}  // namespace

Dispatcher::Dispatcher(const Router& router, const HostStates* hosts, std::vector<std::string> allowed_origins,
                       std::mutex* lock)
    : router_(router), hosts_(hosts), allowed_origins_(std::move(allowed_origins)), lock_(lock) {}

bool Dispatcher::origin_allowed(const std::string& origin) const {
    return std::find(allowed_origins_.begin(), allowed_origins_.end(), origin) != allowed_origins_.end();
}

void Dispatcher::add_cors(const std::string& origin, Response& response) const {
    if (origin.empty() || !origin_allowed(origin)) return;
    response.headers.emplace_back("Access-Control-Allow-Origin", origin);
    response.headers.emplace_back("Vary", "Origin");
}

std::optional<Response> Dispatcher::refuse_upgrade(const Request& request) const {
    if (hosts_ != nullptr && hosts_->get(request.local_address) == HostMode::error)
        return detail_response(503, "Service temporarily unavailable.");
    // Browsers send their origin on web-socket upgrades; a page from elsewhere may not listen in.
    if (!request.origin.empty() && !origin_allowed(request.origin)) return detail_response(403, "Origin not allowed.");
    return std::nullopt;
}

Response Dispatcher::handle(Request& request) const {
    Response response;
    if (!request.origin.empty() && !origin_allowed(request.origin)) {
        // No CORS headers: the browser keeps the answer from the foreign page, and the request
        // itself is not carried out, so simple cross-site requests change nothing either.
        return detail_response(403, "Origin not allowed.");
    }
    // Preflights are answered even by a failing host: the browser then lets the page see the 5xx
    // of the real request, which is what moves the client to another host.
    if (request.method == "OPTIONS") {
        response.status = 204;
        response.content_type.clear();
        if (!request.origin.empty()) {
            response.headers.emplace_back("Access-Control-Allow-Methods", kAllowedMethods);
            response.headers.emplace_back("Access-Control-Allow-Headers", kAllowedHeaders);
            response.headers.emplace_back("Access-Control-Max-Age", "600");
        }
        response.headers.emplace_back("Allow", kAllowedMethods);
    } else if (hosts_ != nullptr && hosts_->get(request.local_address) == HostMode::error) {
        response = detail_response(503, "Service temporarily unavailable.");
    } else if (hosts_ != nullptr && request.path == kHealthCheckPath && request.method == "GET" &&
               hosts_->get(request.local_address) == HostMode::health_204) {
        response.status = 204;
        response.content_type.clear();
    } else {
        response = route(request);
    }
    add_cors(request.origin, response);
    return response;
}

Response Dispatcher::route(Request& request) const {
    try {
        std::unique_lock<std::mutex> guard;
        if (lock_ != nullptr) guard = std::unique_lock(*lock_);
        return router_.dispatch(request);
    } catch (const HttpError& error) {
        return json_response(error.status(), error.body());
    } catch (const std::exception& error) {
        std::cerr << "platform: error in " << request.method << " " << request.path << ": " << error.what()
                  << std::endl;
        return detail_response(500, "Internal server error.");
    }
}

}  // namespace velmora
